// Feeds arbitrary bytes to the JPEG document file, as a picture from a camera
// or a folder reaches it (through a memory file): the header reader on every
// input, then one decode, chosen by the input's last byte: the embedded
// thumbnail, the whole picture, or the reduced picture a sheet of thumbnails
// shows. Pictures are decoded only up to kMaxDecodedPixels (a thumbnail's size
// is read from its own header first), so a decode costs no more than reading a
// header does and a night's run goes through millions of inputs.
//
// What each answer must be: a refused read leaves the document without a
// picture, and once the document is deleted nothing it allocated is left; a
// decoded picture has the size and mode its header gave and reads back the
// same whole and row by row; reading the thumbnail leaves the picture's own
// header as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/QzAllocator.h"
#include "core/image/QzXMemoryImage.h"
#include "fuzz/FuzzSupport.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"

namespace {

constexpr int64_t kMaxDecodedPixels = 1 << 16;
// Embedded thumbnails are looked for in the file's first bytes; no camera
// writes one larger than this on a side.
constexpr size_t kThumbnailScanBytes = 1024;
constexpr int kMaxThumbnailSide = 1024;

using DocPtr = std::unique_ptr<QzXJPEGImageDocFile>;

DocPtr MakeDocument(const uint8_t* data, size_t size) {
    void* block = QzAllocate(size);
    if (!block) return nullptr;
    if (size) std::memcpy(block, data, size);
    QzXMemoryFile file(block, size);
    DocPtr doc(static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    if (doc) doc->AttachFile(&file);
    return doc;
}

// The whole picture and each of its rows read the same bytes.
void CheckReadsBack(QzXImage* image) {
    FUZZ_CHECK(image != nullptr);
    const int type = image->GetPixelType();
    FUZZ_CHECK(type == kQzPixRGB || type == kQzPixGray);
    const int w = image->GetWidth(), h = image->GetHeight();
    FUZZ_CHECK(w >= 1 && h >= 1);
    const int channels = type == kQzPixRGB ? kQzChanThree : kQzChanOne;
    const size_t rowBytes = static_cast<size_t>(w) * (type == kQzPixRGB ? 3 : 1);
    std::vector<uint8_t> whole(rowBytes * static_cast<size_t>(h));
    std::vector<uint8_t> row(rowBytes);
    FUZZ_CHECK(image->GetPixels(whole.data(), rowBytes, QzRect(0, 0, int16_t(w), int16_t(h)),
                                channels, 1) == kQzOk);
    for (int y = 0; y < h; ++y) {
        FUZZ_CHECK(image->GetPixels(row.data(), rowBytes,
                                    QzRect(0, int16_t(y), int16_t(w), int16_t(y + 1)), channels,
                                    1) == kQzOk);
        FUZZ_CHECK(std::memcmp(row.data(), whole.data() + rowBytes * size_t(y), rowBytes) == 0);
    }
}

// Where a JFIF extension segment holding a JPEG-coded thumbnail puts the
// thumbnail's stream within the first bytes, or -1.
long FindJfxxStream(const uint8_t* data, size_t size) {
    static const uint8_t kId[5] = {'J', 'F', 'X', 'X', 0};
    const size_t n = std::min(size, kThumbnailScanBytes);
    size_t p = 0;
    while (p + 1 < n) {
        if (data[p] != 0xFF || data[p + 1] != 0xE0) {
            ++p;
            continue;
        }
        if (p + 10 <= n && std::memcmp(data + p + 4, kId, sizeof kId) == 0 && data[p + 9] == 0x10)
            return static_cast<long>(p + 10);
        if (p + 4 > n) break;
        const size_t length = size_t(data[p + 2]) << 8 | data[p + 3];
        p += 2 + std::max<size_t>(length, 2);
    }
    return -1;
}

// Too many pixels to decode quickly: the thumbnail's own header says so.
bool ThumbnailTooLarge(const uint8_t* data, size_t size) {
    const long at = FindJfxxStream(data, size);
    if (at < 0) return false;
    DocPtr header = MakeDocument(data + at, size - size_t(at));
    if (!header || header->Open(nullptr) != QzDoc::kOk) return false;
    return int64_t(header->GetWidth()) * header->GetHeight() > kMaxDecodedPixels;
}

void ReadThumbnail(const uint8_t* data, size_t size) {
    if (ThumbnailTooLarge(data, size)) return;
    DocPtr doc = MakeDocument(data, size);
    if (!doc) return;
    const bool opened = doc->Open(nullptr) == QzDoc::kOk;
    const int width = opened ? doc->GetWidth() : 0, height = opened ? doc->GetHeight() : 0;
    const int mode = opened ? doc->GetPixelMode() : 0;
    if (doc->ReadThumbnail() == QzDoc::kOk) {
        QzXImage* thumbnail = doc->GetImage();
        FUZZ_CHECK(thumbnail != nullptr);
        FUZZ_CHECK(thumbnail->GetWidth() <= kMaxThumbnailSide);
        FUZZ_CHECK(thumbnail->GetHeight() <= kMaxThumbnailSide);
        CheckReadsBack(thumbnail);
    } else {
        FUZZ_CHECK(doc->GetImage() == nullptr);
    }
    if (opened) {
        FUZZ_CHECK(doc->GetWidth() == width);
        FUZZ_CHECK(doc->GetHeight() == height);
        FUZZ_CHECK(doc->GetPixelMode() == mode);
    }
}

void ReadWhole(QzXJPEGImageDocFile* doc) {
    const int mode = doc->GetPixelMode();
    FUZZ_CHECK(mode == QzDoc::kModeRgb || mode == QzDoc::kModeGray);
    QzXMemoryImage image;
    if (image.Create(mode == QzDoc::kModeRgb ? kQzPixRGB : kQzPixGray, doc->GetWidth(),
                     doc->GetHeight(), nullptr) != kQzOk)
        return;
    if (doc->ReadImage(&image, nullptr) == QzDoc::kOk) CheckReadsBack(&image);
    FUZZ_CHECK(doc->GetImage() == nullptr);  // a whole read goes to the caller's picture
}

void ReadReduced(QzXJPEGImageDocFile* doc) {
    const int width = doc->GetWidth(), height = doc->GetHeight();
    if (doc->LoadImage(nullptr) != QzDoc::kOk) {
        FUZZ_CHECK(doc->GetImage() == nullptr);
        return;
    }
    QzXImage* reduced = doc->GetImage();
    FUZZ_CHECK(reduced != nullptr);
    // At most the box, never enlarged.
    FUZZ_CHECK(reduced->GetWidth() <= std::min(width, QzDoc::kReducedBox));
    FUZZ_CHECK(reduced->GetHeight() <= std::min(height, QzDoc::kReducedBox));
    FUZZ_CHECK(reduced->GetPixelType() ==
               (doc->GetPixelMode() == QzDoc::kModeRgb ? kQzPixRGB : kQzPixGray));
    CheckReadsBack(reduced);
}

void ReadPicture(const uint8_t* data, size_t size, int choice) {
    if (choice == 0) {
        ReadThumbnail(data, size);
        return;
    }
    DocPtr doc = MakeDocument(data, size);
    if (!doc) return;
    if (doc->Open(nullptr) != QzDoc::kOk) {
        FUZZ_CHECK(doc->GetImage() == nullptr);
        return;
    }
    FUZZ_CHECK(doc->GetWidth() >= QzDoc::kMinSide && doc->GetWidth() <= QzDoc::kMaxSide);
    FUZZ_CHECK(doc->GetHeight() >= QzDoc::kMinSide && doc->GetHeight() <= QzDoc::kMaxSide);
    // Larger pictures only cost time; their headers were read.
    if (int64_t(doc->GetWidth()) * doc->GetHeight() > kMaxDecodedPixels) return;
    if (choice == 1)
        ReadWhole(doc.get());
    else
        ReadReduced(doc.get());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    ReadPicture(data, size, size == 0 ? 0 : data[size - 1] % 3);
    // Whatever the file held, everything read for it has gone with the document.
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    return 0;
}
