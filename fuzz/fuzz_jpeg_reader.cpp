// Feeds arbitrary bytes to the JPEG document file's header reader, its
// embedded-thumbnail reader and its decoder (through a memory file), as a
// picture from a camera or a folder would reach them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/base/QzAllocator.h"
#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    void* block = QzAllocate(size);
    if (!block) return 0;
    if (size) std::memcpy(block, data, size);
    QzXMemoryFile file(block, size);
    std::unique_ptr<QzXJPEGImageDocFile> doc(
        static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    doc->AttachFile(&file);
    doc->ReadThumbnail();
    if (doc->Open(nullptr) != QzDoc::kOk) return 0;
    // Whole decodes of huge frames only cost time; their headers were read.
    const int64_t pixels = static_cast<int64_t>(doc->GetWidth()) * doc->GetHeight();
    if (pixels > (1 << 20)) return 0;
    QzXMemoryImage image;
    int type = doc->GetPixelMode() == QzDoc::kModeRgb ? kQzPixRGB : kQzPixGray;
    if (image.Create(type, doc->GetWidth(), doc->GetHeight(), nullptr) == kQzOk)
        doc->ReadImage(&image, nullptr);
    doc->LoadImage(nullptr);
    return 0;
}
