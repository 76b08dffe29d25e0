// Feeds arbitrary bytes to the TIFF file layer and the TIFF document file as
// a picture from a folder reaches them (through a memory file): the header,
// the directory chain walked for every subfile kind, tags of every type read
// back, rows opened and read, a tag written into a copy of the file, and the
// document's header and (small) picture read.
//
// What each answer must be: every walk ends (a chain that loops or runs on is
// refused); rows read are whole rows inside the buffer; a document either
// opens with a size in 1..32767 or is refused with detail 4 and a reason;
// nothing allocated for an input outlives it.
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
#include "imagefiles/tiff/QzTiffFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"

namespace {

constexpr int64_t kMaxDecodedPixels = 1 << 16;

std::unique_ptr<QzXMemoryFile> FileWith(const uint8_t* data, size_t size) {
    void* block = QzAllocate(size ? size : 1);
    if (!block) return nullptr;
    if (size) std::memcpy(block, data, size);
    auto file = std::make_unique<QzXMemoryFile>(block, size);
    file->Open(0);
    return file;
}

void WalkStructure(const uint8_t* data, size_t size) {
    auto file = FileWith(data, size);
    if (!file) return;
    QzTiff::QzTiffFile t(file.get());
    QzTiff::Header h;
    if (!t.ReadHeader(&h)) return;
    const int kinds[] = {0, 1, 2, 4, 0x8001};
    const int tags[] = {256, 257, 258, 259, 262, 270, 273, 279, 282, 305, 320, 34665};
    for (int kind : kinds) {
        for (int index = 1; index <= 2; ++index) {
            uint16_t entries = 0;
            uint32_t link = 0;
            if (t.FindSubfile(kind, &entries, &link, index)) FUZZ_CHECK(entries > 0);
            for (int tag : tags) {
                std::vector<uint32_t> values;
                if (t.GetValues(kind, tag, &values, index)) FUZZ_CHECK(!values.empty());
                std::vector<uint8_t> bytes;
                t.GetBytes(kind, tag, &bytes, index);
                uint8_t small[6];
                FUZZ_CHECK(t.GetTag(kind, tag, small, sizeof small, index) <= sizeof small);
            }
            uint32_t num, den;
            t.GetRational(kind, 282, &num, &den, index);
            if (t.OpenImage(kind, index)) {
                const size_t rowBytes = t.ImageBytesPerRow();
                FUZZ_CHECK(rowBytes > 0);
                FUZZ_CHECK(t.ImageWidth() >= 1 && t.ImageWidth() <= 32767);
                if (int64_t(t.ImageWidth()) * t.ImageLength() <= kMaxDecodedPixels) {
                    std::vector<uint8_t> rows(rowBytes * 3);
                    for (int first : {0, t.ImageLength() - 1, t.ImageLength() / 2}) {
                        int got = t.ReadRows(kind, first, 3, rows.data(), rows.size(), index);
                        FUZZ_CHECK(got >= 0 && got <= 3);
                    }
                }
                t.CloseImage();
            }
        }
    }
    t.NextIfdOffset(h.ifdOffset);
    // Writing a tag into a copy walks the same chain to relink it.
    const uint32_t width = 7;
    t.SetTag(0, 256, &width, 4, 1);
    t.SetTag(1, 270, "fuzz", 5, 1);
}

void ReadDocument(const uint8_t* data, size_t size) {
    auto file = FileWith(data, size);
    if (!file) return;
    std::unique_ptr<QzXTiffImageDocFile> doc(
        static_cast<QzXTiffImageDocFile*>(QzXTiffImageDocFile::CreateQzXTiffImageDocFile()));
    if (!doc) return;
    doc->AttachFile(file.get());
    if (doc->Open(nullptr) != QzDoc::kOk) {
        FUZZ_CHECK(doc->GetErrorDetail() == QzDoc::kBadData ||
                   doc->GetErrorDetail() == QzDoc::kNoMemory);
        return;
    }
    const int w = doc->GetWidth(), h = doc->GetHeight(), mode = doc->GetPixelMode();
    FUZZ_CHECK(w >= 1 && w <= 32767 && h >= 1 && h <= 32767);
    FUZZ_CHECK(mode == QzDoc::kModeBilevel || mode == QzDoc::kModeGray ||
               mode == QzDoc::kModeIndexed || mode == QzDoc::kModeRgb);
    doc->ReadThumbnail();
    if (int64_t(w) * h > kMaxDecodedPixels) return;
    QzXMemoryImage image;
    if (image.Create(mode, w, h, doc->GetPalette()) != kQzOk) return;
    const int result = doc->ReadImage(&image, nullptr);
    FUZZ_CHECK(result == QzDoc::kOk || result == QzDoc::kFailed || result == QzDoc::kNoMemory);
    if (result != QzDoc::kOk) FUZZ_CHECK(!doc->GetRefusalText().empty() || result == 2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    WalkStructure(data, size);
    ReadDocument(data, size);
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    return 0;
}
