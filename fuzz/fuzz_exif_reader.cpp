// Feeds arbitrary bytes to the Exif block reader as a JPEG's APP1 payload and
// as the Exif header of a TIFF file.
//
// What each answer must be: the read ends (directory loops are refused);
// either it fails with a detail code and keeps no set, or every property it
// kept has a value, and every value read from the block lies inside the block;
// nothing allocated for an input outlives it.
#include <cstddef>
#include <cstdint>

#include <cstring>

#include "core/base/QzAllocator.h"
#include "fuzz/FuzzSupport.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/exif/QzExifReader.h"
#include "imagefiles/files/QzXMemoryFile.h"

namespace {

constexpr uint64_t kBlockAt = 30;  // where an APP1 payload typically starts

void CheckSet(const QzXImageFilePropertySet* set, size_t size) {
    if (!set) return;
    for (const QzXImageFileProperty* p = set->GetFirst(); p; p = p->GetNext()) {
        uint32_t v;
        const uint8_t* d = nullptr;
        FUZZ_CHECK(p->GetInteger(&v) == 0 || p->GetData(&d) == 0);
        FUZZ_CHECK(p->GetByteSize() <= size);
        uint64_t at = 0;
        uint32_t length = 0;
        p->GetFileLocation(&at, &length);
        if (length) FUZZ_CHECK(at >= kBlockAt && at - kBlockAt + length <= size);
    }
}

void ReadAs(const uint8_t* data, size_t size, bool inJpeg, bool tolerateOrder) {
    QzExifReader reader;
    reader.SetTolerateTagOrder(tolerateOrder);
    const int r = reader.Read(data, size, kBlockAt, inJpeg);
    if (r != 0) {
        FUZZ_CHECK(r == QzDoc::kBadStructure || r == QzDoc::kNoMemory || r == QzDoc::kCannotStore);
        FUZZ_CHECK(!reader.GetMainSet() && !reader.GetThumbnailSet());
        return;
    }
    FUZZ_CHECK(reader.GetMainSet() != nullptr);
    CheckSet(reader.GetMainSet(), size);
    CheckSet(reader.GetThumbnailSet(), size);
}

// The same bytes as a whole TIFF file whose Exif IFD is at 8: offsets count
// from the file's start and every value must lie inside the file.
void ReadAsTiffFile(const uint8_t* data, size_t size) {
    if (size < 8) return;
    void* copy = QzAllocate(size);
    if (!copy) return;
    std::memcpy(copy, data, size);
    QzXMemoryFile file(copy, size);
    file.Open(QzFile::kModeRead);
    QzExifReader reader;
    reader.SetTolerateTagOrder(true);
    if (reader.ReadTiffExifIfd(&file, size, 8) != 0) {
        FUZZ_CHECK(!reader.GetMainSet());
        return;
    }
    const QzXImageFilePropertySet* set = reader.GetMainSet();
    FUZZ_CHECK(set != nullptr);
    for (const QzXImageFileProperty* p = set->GetFirst(); p; p = p->GetNext()) {
        FUZZ_CHECK(p->GetByteSize() <= size);
        uint64_t at = 0;
        uint32_t length = 0;
        p->GetFileLocation(&at, &length);
        if (length) FUZZ_CHECK(at + length <= size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    ReadAs(data, size, true, false);
    ReadAs(data, size, false, false);
    ReadAs(data, size, true, true);
    ReadAsTiffFile(data, size);
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    return 0;
}
