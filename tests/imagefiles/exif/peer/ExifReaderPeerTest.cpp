// Exif blocks written by exiftool, in both byte orders, read back to the
// values exiftool itself reports and to equal property sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/image/QzXImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/exif/QzExifReader.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/exif/ExifTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

std::string PropertyText(const QzXImageFileProperty* p) {
    const uint8_t* d = nullptr;
    if (!p || p->GetData(&d) != 0) return "<none>";
    return std::string(reinterpret_cast<const char*>(d));
}

// The first 8 bytes are numerator and denominator in the machine's own byte order: parts {1, 250}
// give 0.004. A missing property, a failed GetData or a zero denominator gives -1, which no
// exposure time or f-number can equal.
double PropertyRational(const QzXImageFileProperty* p) {
    const uint8_t* d = nullptr;
    if (!p || p->GetData(&d) != 0) return -1;
    uint32_t parts[2];
    // Copied rather than cast, since a byte pointer need not be aligned for uint32_t.
    std::memcpy(parts, d, 8);
    return parts[1] ? double(parts[0]) / parts[1] : -1;
}

// A null property comes back as 0xFFFFFFFF, far outside the orientation, ISO and thumbnail length
// values compared here.
uint32_t PropertyInteger(const QzXImageFileProperty* p) {
    uint32_t v = 0xFFFFFFFF;
    if (p) p->GetInteger(&v);
    return v;
}

// id, type, count and value bytes of every property, in set order.
std::string Describe(const QzXImageFilePropertySet* set) {
    std::ostringstream out;
    // A null set yields an empty string.
    for (const QzXImageFileProperty* p = set ? set->GetFirst() : nullptr; p; p = p->GetNext()) {
        // std::hex stays in force for the whole stream, so counts, integers and bytes are
        // hexadecimal too: a count of 16 prints as 10.
        out << std::hex << p->GetId() << ' ' << p->GetType() << ' ' << p->GetCount() << ':';
        uint32_t v;
        const uint8_t* d = nullptr;
        // Integers are compared by value; other properties fall back to their raw bytes, cast to
        // int so that they print as numbers and not as characters.
        if (p->GetInteger(&v) == 0)
            out << v;
        else if (p->GetData(&d) == 0)
            for (size_t i = 0; i < p->GetByteSize(); ++i) out << int(d[i]) << ',';
        out << '\n';
    }
    return out.str();
}

}  // namespace

TEST(QzExifReaderPeer, ExiftoolBlocksReadInBothByteOrders) {
    TestTempDir dir;
    const std::string thumb = dir.Path("thumb.jpg");
    // Made once and embedded in both passes, so the thumbnail cannot cause a difference between
    // the two descriptions.
    ASSERT_EQ(std::system(("convert -size 16x12 xc:red '" + thumb + "'").c_str()), 0);
    std::string described[2];
    for (int order = 0; order < 2; ++order) {
        const bool big = order == 1;
        SCOPED_TRACE(big ? "MM" : "II");
        const std::string path = dir.Path(big ? "mm.jpg" : "ii.jpg");
        ASSERT_EQ(std::system(("convert -size 32x24 xc:gray '" + path + "'").c_str()), 0);
        // The # in -Orientation#=6 passes the raw number instead of exiftool's wording. The single
        // quotes keep the spaces together and stop the shell from taking <= as a redirection.
        const std::string command =
            std::string("exiftool -q -overwrite_original -ExifByteOrder=") + (big ? "MM" : "II") +
            " -Make=Velmo '-Model=VPC X1' -Orientation#=6 -ExposureTime=0.004 -FNumber=2.8"
            " -ISO=100 '-DateTimeOriginal=2026:12:17 09:30:00' -UserComment=hello"
            " -InteropIndex=R98 '-ThumbnailImage<=" +
            thumb + "' '" + path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::map<std::string, std::string> peer = exiftest::ExiftoolValues(path);

        const std::string jpeg = ImageFileTest::ReadFile(path);
        std::string payload;
        size_t position = 0;
        ASSERT_TRUE(exiftest::FindExifPayload(jpeg, &payload, &position));
        QzExifReader reader;
        ASSERT_EQ(reader.Read(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(),
                              position, true),
                  0)
            << reader.LastError();
        EXPECT_EQ(reader.IsBigEndian(), big);
        const QzXImageFilePropertySet* main = reader.GetMainSet();
        ASSERT_NE(main, nullptr);
        // The low 16 bits of an id are the Exif tag and the bits above them depend on the
        // directory: 0x1010F is 0x1 with Make's 0x010F, while 0x16829A is 0x16 with ExposureTime's
        // 0x829A. A tag exiftool did not report makes at() throw, which fails the test.
        EXPECT_EQ(PropertyText(main->Find(0x1010F)), peer.at("IFD0:Make"));
        EXPECT_EQ(PropertyText(main->Find(0x10110)), peer.at("IFD0:Model"));
        EXPECT_EQ(PropertyInteger(main->Find(0x10112)), std::stoul(peer.at("IFD0:Orientation")));
        EXPECT_NEAR(PropertyRational(main->Find(0x16829A)),
                    std::stod(peer.at("ExifIFD:ExposureTime")), 1e-9);
        EXPECT_NEAR(PropertyRational(main->Find(0x16829D)), std::stod(peer.at("ExifIFD:FNumber")),
                    1e-9);
        EXPECT_EQ(PropertyInteger(main->Find(0x168827)), std::stoul(peer.at("ExifIFD:ISO")));
        EXPECT_EQ(PropertyText(main->Find(0x169003)), peer.at("ExifIFD:DateTimeOriginal"));
        EXPECT_EQ(PropertyText(main->Find(0x160001)), peer.at("InteropIFD:InteropIndex"));

        // exiftool gives the thumbnail's place from the file's start.
        ASSERT_NE(reader.GetThumbnailSet(), nullptr);
        // The reader counts from the start of the Exif payload, so the payload's own place in the
        // file is added before comparing.
        const uint64_t thumbnailAt = position + reader.GetThumbnailOffset();
        EXPECT_EQ(thumbnailAt, std::stoull(peer.at("IFD1:ThumbnailOffset")));
        EXPECT_EQ(PropertyInteger(reader.GetThumbnailSet()->Find(0x10202)),
                  std::stoul(peer.at("IFD1:ThumbnailLength")));
        // Keeps both byte reads below inside the file; FF D8 is the marker that starts a JPEG.
        ASSERT_LT(thumbnailAt + 1, jpeg.size());
        EXPECT_EQ(uint8_t(jpeg[thumbnailAt]), 0xFF);
        EXPECT_EQ(uint8_t(jpeg[thumbnailAt + 1]), 0xD8);
        // The separator keeps a property that slipped from one set into the other from producing
        // the same text.
        described[order] = Describe(main) + "--\n" + Describe(reader.GetThumbnailSet());
    }
    // Covers every property in both sets, including those not checked by name above.
    EXPECT_EQ(described[0], described[1]);
}

// The JPEG document file takes the Exif block of its APP1 segment: the tags
// and the thumbnail exiftool put there; a block that cannot be read is left
// out and the picture still opens.
TEST(QzExifReaderPeer, JpegDocumentTakesTheExifBlock) {
    TestTempDir dir;
    const std::string thumb = dir.Path("thumb.jpg");
    const std::string path = dir.Path("exif.jpg");
    ASSERT_EQ(std::system(("convert -size 16x12 xc:red '" + thumb + "'").c_str()), 0);
    ASSERT_EQ(std::system(("convert -size 32x24 xc:gray '" + path + "'").c_str()), 0);
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original -Make=Velmo '-ThumbnailImage<=" +
                           thumb + "' '" + path + "'")
                              .c_str()),
              0);
    {
        // Declared before doc and therefore destroyed after it, since doc is attached to it by
        // pointer. The block ends both before the file is rewritten below.
        QzXDiskFile file(path.c_str());
        std::unique_ptr<QzXJPEGImageDocFile> doc(
            static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
        doc->AttachFile(&file);
        ASSERT_EQ(doc->Open(nullptr), QzDoc::kOk);
        EXPECT_TRUE(doc->HasExif());
        ASSERT_NE(doc->GetExifMainSet(), nullptr);
        EXPECT_EQ(PropertyText(doc->GetExifMainSet()->Find(0x1010F)), "Velmo");
        // The thumbnail is 16x12 and the main picture 32x24, so the size shows which of them
        // GetImage holds.
        ASSERT_EQ(doc->ReadThumbnail(), QzDoc::kOk);
        ASSERT_NE(doc->GetImage(), nullptr);
        EXPECT_EQ(doc->GetImage()->GetWidth(), 16);
        EXPECT_EQ(doc->GetImage()->GetHeight(), 12);
    }

    // IFD0's offset pointed far past the block.
    std::string jpeg = ImageFileTest::ReadFile(path);
    std::string payload;
    size_t position = 0;
    ASSERT_TRUE(exiftest::FindExifPayload(jpeg, &payload, &position));
    // The payload opens with its byte order mark, "MM" for big-endian or "II" for little-endian.
    const bool big = jpeg[position] == 'M';
    // Bytes 4 to 7 of the payload hold IFD0's offset. Either order ends up as 0x7F000000: 7F 00 00
    // 00 for big-endian, 00 00 00 7F for little-endian. That is far beyond the 64 KB a JPEG
    // segment can hold.
    for (int i = 0; i < 4; ++i)
        jpeg[position + 4 + i] = char(big ? (i == 0 ? 0x7F : 0) : (i == 3 ? 0x7F : 0));
    ImageFileTest::WriteFile(path, jpeg);
    QzXDiskFile file(path.c_str());
    std::unique_ptr<QzXJPEGImageDocFile> doc(
        static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    doc->AttachFile(&file);
    ASSERT_EQ(doc->Open(nullptr), QzDoc::kOk);
    EXPECT_EQ(doc->GetWidth(), 32);
    EXPECT_FALSE(doc->HasExif());
    EXPECT_EQ(doc->GetExifMainSet(), nullptr);
    // The missing thumbnail is reported by this call, not by Open, so the error detail is read
    // after it.
    EXPECT_EQ(doc->ReadThumbnail(), QzDoc::kFailed);
    EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kNoThumbnail);
}
