// Reads arbitrary bytes as a JPEG's Exif block and writes the picture's
// properties back as a new block, as a re-save does.
//
// What each answer must be: whatever a file held, the block we write reads
// again through our reader (in both forms, the APP1 block and the Exif TIFF
// header), with every camera property it carried unchanged; nothing
// allocated for an input outlives it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/exif/QzExifDocumentProperties.h"
#include "imagefiles/exif/QzExifReader.h"
#include "imagefiles/exif/QzExifWriter.h"

namespace {

constexpr uint64_t kBlockAt = 12;  // SOI, APP1 marker and length, "Exif" NUL NUL

// Camera properties a new block carries as they were read.
constexpr uint32_t kKeptAsRead[] = {0x16829A, 0x16829D, 0x168822, 0x168827, 0x169204,
                                    0x169205, 0x169207, 0x169208, 0x169209, 0x16920A,
                                    0x160200, 0x160201, 0x160202, 0x160203, 0x160204,
                                    0x160205, 0x160206, 0x160207, 0x160209, 0x16A301};

bool SameProperty(const QzXImageFileProperty* a, const QzXImageFileProperty* b) {
    std::vector<uint8_t> x, y;
    return a && b && a->GetType() == b->GetType() && a->GetCount() == b->GetCount() &&
           a->CopyValueBytes(&x) && b->CopyValueBytes(&y) && x == y;
}

void Rewrite(const QzXImageFilePropertySet& document, bool tiff) {
    QzExifWriter writer;
    QzExifWriter::Input in;
    in.properties = &document;
    in.width = 640;
    in.height = 480;
    in.pixelMode = QzDoc::kModeRgb;
    in.headerPosition = tiff ? 0 : kBlockAt;
    in.dateTime = "2001:02:03 04:05:06";
    in.thumbnail = [](int, std::vector<uint8_t>* jpeg) {
        jpeg->assign(100, 0);
        return 0;
    };
    std::vector<uint8_t> block;
    QzExifWriter::StripLayout strips;
    const int built =
        tiff ? writer.BuildTiffHeader(in, &block, &strips) : writer.BuildJpegBlock(in, &block);
    FUZZ_CHECK(built == 0);
    QzExifReader reader;
    FUZZ_CHECK(reader.Read(block.data(), block.size(), in.headerPosition, !tiff) == 0);
    QzXImageFilePropertySet again;
    QzExifDocument::CopySetToDocument(*reader.GetMainSet(), &again);
    for (uint32_t id : kKeptAsRead)
        if (document.Find(id)) FUZZ_CHECK(SameProperty(document.Find(id), again.Find(id)));
    if (tiff) FUZZ_CHECK(strips.pixelStart == block.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    {
        QzExifReader reader;
        if (reader.Read(data, size, kBlockAt, true) == 0) {
            QzXImageFilePropertySet document;
            QzExifDocument::CopySetToDocument(*reader.GetMainSet(), &document);
            Rewrite(document, false);
            Rewrite(document, true);
        }
    }
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    return 0;
}
