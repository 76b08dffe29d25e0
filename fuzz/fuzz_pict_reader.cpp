// Feeds arbitrary bytes to the PICT document file: as a disk file (with the
// 512-byte header) or as a picture in memory, chosen by the input's last
// byte; the header always, then the picture when it is small.
//
// What each answer must be: a picture either opens with a size in 1..32767,
// a mode it can hand out and, for palette modes, a palette to match, or it is
// refused with detail 4 and a reason; reading the pixels then either fills
// the picture or fails with a reason (the rows are checked only as they are
// read); nothing allocated for an input outlives it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXMemoryImage.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzSupport.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/pict/QzXPictImageDocFile.h"

namespace {

constexpr int64_t kMaxDecodedPixels = 1 << 16;

void ReadPicture(const uint8_t* data, size_t size) {
    const bool disk = size > 0 && (data[size - 1] & 1);
    void* block = QzAllocate(size ? size : 1);
    if (!block) return;
    if (size) std::memcpy(block, data, size);
    std::unique_ptr<QzXMemoryFile> file(disk ? new fuzzsupport::DiskLikeMemoryFile(block, size)
                                             : new QzXMemoryFile(block, size));
    std::unique_ptr<QzXPictImageDocFile> doc(
        static_cast<QzXPictImageDocFile*>(QzXPictImageDocFile::CreateQzXPictImageDocFile()));
    if (!doc) return;
    doc->AttachFile(file.get());
    if (doc->Open(nullptr) != QzDoc::kOk) {
        FUZZ_CHECK(doc->GetErrorDetail() == QzDoc::kBadData ||
                   doc->GetErrorDetail() == QzDoc::kNoMemory);
        if (doc->GetErrorDetail() == QzDoc::kBadData) FUZZ_CHECK(!doc->GetRefusalText().empty());
        return;
    }
    const int w = doc->GetWidth(), h = doc->GetHeight(), mode = doc->GetPixelMode();
    FUZZ_CHECK(w >= 1 && w <= 32767 && h >= 1 && h <= 32767);
    if (mode == QzDoc::kModeIndexed) FUZZ_CHECK(doc->GetPalette() != nullptr);
    FUZZ_CHECK(mode == QzDoc::kModeBilevel || mode == QzDoc::kModeGray ||
               mode == QzDoc::kModeIndexed || mode == QzDoc::kModeRgb);
    if (int64_t(w) * h > kMaxDecodedPixels) return;
    QzXMemoryImage image;
    if (image.Create(mode, w, h, doc->GetPalette()) != kQzOk) return;
    if (doc->ReadImage(&image, nullptr) != QzDoc::kOk) FUZZ_CHECK(!doc->GetRefusalText().empty());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    ReadPicture(data, size);
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    return 0;
}
