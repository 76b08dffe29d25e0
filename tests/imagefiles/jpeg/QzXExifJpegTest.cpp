// Exif pictures through the JPEG document file: saved with their Exif block
// and thumbnail and read back, kept with their camera segment when saved
// again, made from a handed-over Exif set, and refused when their properties
// cannot fit the segment.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/exif/QzExifReader.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzPictureInfoSegment.h"
#include "imagefiles/jpeg/QzXExifJPEGImageDocFile.h"
#include "imagefiles/jpeg/QzXJFIFTemplateImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/exif/ExifTestSupport.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"

namespace {

// Builds a document on path, of the Exif kind when exifKind is set and of the plain kind
// otherwise. The path need not exist yet: writers use it for files they are about to make. The
// disk file is a local that ends with this function, so the document must not depend on that
// object once AttachFile has returned.
std::unique_ptr<QzXJPEGImageDocFile> ExifJpegOn(const std::string& path, bool exifKind) {
    // The cast is unchecked, so both factories must return an object that really is a
    // QzXJPEGImageDocFile. The unique_ptr owns it from here on.
    std::unique_ptr<QzXJPEGImageDocFile> doc(static_cast<QzXJPEGImageDocFile*>(
        exifKind ? QzXExifJPEGImageDocFile::CreateQzXExifJPEGImageDocFile()
                 : QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

// Uses EXPECT and not ASSERT because the function returns a value, and gtest allows ASSERT only in
// void functions. A failed step is thus recorded, but the picture still goes back to the caller.
std::unique_ptr<QzXMemoryImage> ExifTestPicture(int width, int height) {
    auto image = std::make_unique<QzXMemoryImage>();
    EXPECT_EQ(image->Create(kQzPixRGB, width, height, nullptr), 0);
    std::vector<uint8_t> pattern = ImageFileTest::TestPattern(width, height, 3);
    // The rows are packed without padding, so the stride is width * 3: 960 bytes for a picture 320
    // wide.
    EXPECT_EQ(image->PutPixels(pattern.data(), size_t(width) * 3, QzRect(0, 0, width, height),
                               kQzChanThree, 1, 0),
              0);
    return image;
}

std::string TextProperty(const QzXImageFilePropertySet* set, uint32_t id) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    const uint8_t* d = nullptr;
    if (!p || p->GetData(&d) != 0) return "<none>";
    return std::string(reinterpret_cast<const char*>(d),
                       strnlen(reinterpret_cast<const char*>(d), p->GetByteSize()));
}

// The markers of a JPEG stream up to the scan, in order.
std::vector<int> MarkersOf(const std::string& jpeg) {
    // Starts behind the two bytes of SOI and hops from segment to segment. The walk ends at the
    // scan, at a byte that is not 0xFF, or when fewer than four bytes are left, so an empty stream
    // gives an empty list.
    std::vector<int> markers;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
        const int marker = uint8_t(jpeg[at + 1]);
        markers.push_back(marker);
        // The scan marker is put in the list first and then ends the walk, because the coded data
        // behind the scan header is not a chain of segments with lengths.
        if (marker == 0xDA) break;
        // The length is big-endian and counts its own two bytes but not the marker, hence the
        // extra 2. A segment at offset 2 with length 16 puts the next marker at 2 + 2 + 16 = 20.
        at += 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
    }
    return markers;
}

}  // namespace

// A round trip: an Exif document saves properties and a thumbnail, then a document of the plain
// kind reads the file. The reader starts out as the other kind, so the Exif kind it reports must
// come from the bytes of the file.
TEST(ExifJpeg, SavedWithItsBlockAndThumbnailAndReadBack) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("exif.jpg");
    auto source = ExifTestPicture(320, 200);
    auto writer = ExifJpegOn(path, true);
    // The counts of text properties include the closing zero: 7 letters + 1 = 8 here, 5 + 1 = 6
    // for the model and 19 + 1 = 20 for the date.
    writer->SetProperty(QzProp::kMake, QzProp::kAscii, 8, "VELMORA");
    writer->SetProperty(QzProp::kModel, QzProp::kAscii, 6, "PV-10");
    // One rational is a numerator and a denominator of 32 bits each, so the count handed over is 1
    // for these two numbers; 28 / 10 stands for 2.8.
    const uint32_t fnumber[2] = {28, 10};
    writer->SetProperty(0x16829D, QzProp::kRational, 1, fnumber);
    writer->SetProperty(QzProp::kDateTimeOriginal, QzProp::kAscii, 20, "2001:02:03 04:05:06");
    writer->SetProperty(QzProp::kUserComment, QzProp::kAscii, 6, "Hello");
    // The thumbnail has to be made before the save, as the save puts out the one the document
    // holds at that time.
    ASSERT_EQ(writer->MakeThumbnail(source.get()), 0);
    ASSERT_EQ(writer->WriteImage(source.get(), nullptr), 0) << writer->GetErrorDetail();

    // SOI, APP1 and no JFIF header.
    const std::string bytes = ImageFileTest::ReadFile(path);
    const std::vector<int> markers = MarkersOf(bytes);
    // Stops the test here if the walk found nothing, since markers[0] would otherwise read outside
    // the vector.
    ASSERT_FALSE(markers.empty());
    EXPECT_EQ(markers[0], 0xE1);
    // Counts over the whole list, so a JFIF header behind the Exif block would fail the test as
    // well as one in front of it.
    EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xE0), 0);

    auto reader = ExifJpegOn(path, false);
    ASSERT_EQ(reader->ReadHeader(nullptr), 0);
    EXPECT_EQ(reader->GetKind(), QzDoc::kKindExifJpeg);
    EXPECT_EQ(reader->HasExif(), 1);
    EXPECT_EQ(reader->GetWidth(), 320);
    const QzXImageFilePropertySet* props = reader->GetPropertySet();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->GetOriginTag(), QzProp::kOriginExifJpeg);
    EXPECT_EQ(TextProperty(props, QzProp::kMake), "VELMORA");
    EXPECT_EQ(TextProperty(props, QzProp::kModel), "PV-10");
    EXPECT_EQ(TextProperty(props, QzProp::kDateTimeOriginal), "2001:02:03 04:05:06");
    EXPECT_EQ(TextProperty(props, QzProp::kUserComment), "Hello");
    std::vector<uint8_t> f;
    ASSERT_NE(props->Find(0x16829D), nullptr);
    props->Find(0x16829D)->CopyValueBytes(&f);
    // The eight bytes are the two numbers with the low byte first: 28 as 28, 0, 0, 0 and then 10
    // as 10, 0, 0, 0.
    EXPECT_EQ(f, std::vector<uint8_t>({28, 0, 0, 0, 10, 0, 0, 0}));
    EXPECT_NE(reader->GetMetadataSet(), nullptr);
    // The thumbnail's directory is kept as a set of its own beside the picture's, so both have to
    // be there after the header is read.
    EXPECT_NE(reader->GetThumbnailMetadataSet(), nullptr);

    // The thumbnail: 160 x 120, decoded from its place in IFD1.
    ASSERT_EQ(reader->ReadThumbnail(), 0);
    ASSERT_NE(reader->GetImage(), nullptr);
    // The source is 320 x 200, a shape of 8 : 5, while the thumbnail is 4 : 3. Its size is
    // therefore fixed and does not follow the shape of the picture.
    EXPECT_EQ(reader->GetImage()->GetWidth(), QzDoc::kExifThumbWidth);
    EXPECT_EQ(reader->GetImage()->GetHeight(), QzDoc::kExifThumbHeight);
}

// A camera picture with both an Exif block and the camera segment keeps both
// when it is saved again; the Exif block used to be dropped.
TEST(ExifJpeg, ResaveKeepsExifAndCameraSegment) {
    ImageFileTest::TempDir dir;
    // The Exif block of an exiftool-style camera file, built by our writer's
    // peer: a block with Make, written by hand.
    exiftest::BlockBuilder exif(false);
    // A TIFF directory starts with its number of entries, so this has to agree with the two Entry
    // calls below.
    exif.U16(2);
    exif.Entry(0x010F, 2, 4, 0);  // Make "CAM" inline
    // A value of up to four bytes stands in the entry itself, in the entry's last four bytes.
    // Entry leaves 0 there and the letters are patched in, counted back from the end of the data.
    // This must happen before the next Entry call moves the end; the untouched last byte closes
    // the text.
    exif.Data()[exif.Size() - 4] = 'C';
    exif.Data()[exif.Size() - 3] = 'A';
    exif.Data()[exif.Size() - 2] = 'M';
    exif.Entry(0x0110, 2, 4, 0);  // Model "X1" inline
    // Only two of the four bytes are filled. The other two stay zero, so the value reads back as
    // "X1" although its count is 4.
    exif.Data()[exif.Size() - 4] = 'X';
    exif.Data()[exif.Size() - 3] = '1';
    // The offset of the next directory; zero means that none follows.
    exif.U32(0);
    // The explicit length of 6 keeps the two zero bytes of the identifier; without it the string
    // would end after "Exif".
    std::string app1 =
        std::string("Exif\0\0", 6) + std::string(exif.Data().begin(), exif.Data().end());
    QzXImageFilePropertySet camera;
    // Make stands in both segments with the same text. The model is only in the Exif block, while
    // the quality and the comment are only in the camera segment, so each of these three shows
    // that its own source was read.
    camera.SetValue(QzProp::kMake, QzProp::kAscii, 4, "CAM");
    const uint16_t quality = 3;
    camera.SetValue(QzProp::kMakerQuality, QzProp::kShort, 1, &quality);
    camera.SetValue(QzProp::kUserComment, QzProp::kAscii, 8, "Comment");
    QzPictureInfo::WriteInput in;
    // The input holds only a pointer to the set, so camera has to live until BuildSegment has run.
    in.document = &camera;
    in.width = 64;
    in.height = 48;
    std::vector<uint8_t> payload;
    size_t picLen = 0;
    ASSERT_TRUE(QzPictureInfo::BuildSegment(in, &payload, &picLen));
    ImageFileTest::JpegSpec spec;
    // Without a JFIF header the Exif segment is the first thing after SOI, and the resaved file is
    // expected to keep it there.
    spec.jfif = false;
    spec.segments = {{0xE1, app1}, {0xEC, std::string(payload.begin(), payload.end())}};
    const std::string original = dir.Path("camera.jpg");
    ImageFileTest::WriteFile(original, ImageFileTest::EncodeJpeg(spec));

    auto doc = ExifJpegOn(original, false);
    ASSERT_EQ(doc->ReadHeader(nullptr), 0);
    EXPECT_EQ(doc->GetKind(), QzDoc::kKindExifJpeg);
    // Both sources show: Exif's Make, the segment's quality and comment.
    EXPECT_EQ(TextProperty(doc->GetPropertySet(), QzProp::kMake), "CAM");
    EXPECT_EQ(TextProperty(doc->GetPropertySet(), QzProp::kModel), "X1");
    EXPECT_NE(doc->GetPropertySet()->Find(QzProp::kMakerQuality), nullptr);
    EXPECT_EQ(TextProperty(doc->GetPropertySet(), QzProp::kUserComment), "Comment");

    auto picture = ExifTestPicture(64, 48);
    const std::string saved = dir.Path("saved.jpg");
    QzXDiskFile target(saved.c_str());
    // The document keeps the metadata it read from the original and is only pointed at another
    // file, so the save below writes that metadata to saved.jpg and leaves camera.jpg alone.
    doc->AttachFile(&target);
    ASSERT_EQ(doc->WriteImage(picture.get(), nullptr), 0) << doc->GetErrorDetail();
    const std::string bytes = ImageFileTest::ReadFile(saved);
    const std::vector<int> markers = MarkersOf(bytes);
    ASSERT_GE(markers.size(), 2u);
    EXPECT_EQ(markers[0], 0xE1);
    EXPECT_EQ(markers[1], 0xEC);

    // A fresh document is used, so what it shows can only come from the saved file and not from
    // state left over in the one that wrote it.
    auto again = ExifJpegOn(saved, false);
    ASSERT_EQ(again->ReadHeader(nullptr), 0);
    EXPECT_EQ(again->GetKind(), QzDoc::kKindExifJpeg);
    EXPECT_EQ(TextProperty(again->GetPropertySet(), QzProp::kModel), "X1");
    EXPECT_EQ(TextProperty(again->GetPropertySet(), QzProp::kUserComment), "Comment");
    EXPECT_NE(again->GetMetadataSet(), nullptr);

    // The camera segment's PicLen counts the bytes that follow it.
    std::string seg;
    size_t segAt = bytes.find("PicLen=");
    ASSERT_NE(segAt, std::string::npos);
    // Takes the first FF EC pair in the file as the camera segment's marker, which counts on no
    // earlier segment holding these two bytes in its payload.
    const size_t segmentStart = bytes.find(std::string("\xFF\xEC", 2));
    const size_t segmentLength =
        size_t(uint8_t(bytes[segmentStart + 2])) << 8 | uint8_t(bytes[segmentStart + 3]);
    // The length includes its own two bytes but not the marker. With the marker at 100 and a
    // length of 0x0200, which is 512, the segment ends at 100 + 2 + 512 = 614.
    const size_t after = segmentStart + 2 + segmentLength;
    // The number starts 7 characters on, behind "PicLen=", and at most six characters are taken.
    // It has to equal everything from the end of the segment to the end of the file, so any byte
    // written or dropped after the number was worked out shows here.
    EXPECT_EQ(std::stoul(bytes.substr(segAt + 7, 6)), bytes.size() - after);
}

// The document starts as the plain kind; taking over a metadata set whose origin is an Exif JPEG
// is what turns it into an Exif document, before anything is read or written.
TEST(ExifJpeg, HandedOverExifSetIsWritten) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("handed.jpg");
    auto doc = ExifJpegOn(path, false);
    // The test does not delete this set: SetMetadataSet hands it over to the document. The raw
    // pointer is only good for comparing while the document still holds the set.
    auto* raw = new QzXImageFilePropertySet;
    raw->SetOriginTag(QzProp::kOriginExifJpeg);
    raw->SetValue(QzProp::kMake, QzProp::kAscii, 6, "Other");
    // A count of 1 with a null value. The save below still has to succeed with such an entry in
    // the set.
    raw->SetValue(0x1011A, QzProp::kShort, 1, nullptr);  // not a shown tag
    doc->SetMetadataSet(raw);
    EXPECT_EQ(doc->GetKind(), QzDoc::kKindExifJpeg);
    EXPECT_EQ(doc->HasExif(), 1);
    EXPECT_EQ(doc->GetMetadataSet(), raw);
    auto picture = ExifTestPicture(32, 32);
    ASSERT_EQ(doc->WriteImage(picture.get(), nullptr), 0) << doc->GetErrorDetail();
    auto reader = ExifJpegOn(path, false);
    ASSERT_EQ(reader->ReadHeader(nullptr), 0);
    EXPECT_EQ(reader->HasExif(), 1);
    EXPECT_EQ(TextProperty(reader->GetPropertySet(), QzProp::kMake), "Other");

    // A set of another origin is not taken.
    doc->SetMetadataSet(new QzXImageFilePropertySet);
    EXPECT_EQ(doc->GetMetadataSet(), nullptr);
}

// A block that would not fit the APP1 segment's 16-bit length is refused: the
// save fails and the old file stays as it was.
TEST(ExifJpeg, BlockTooLargeForTheSegmentIsRefused) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("big.jpg");
    // The old contents are no JPEG at all, and comparing this short text afterwards shows whether
    // the refused save touched the file.
    ImageFileTest::WriteFile(path, "old contents");
    auto doc = ExifJpegOn(path, true);
    // With its closing zero the text takes 65001 bytes. The 16-bit length allows 65535, of which
    // the length itself takes 2 and the identifier 6, leaving at most 65527 for the whole block
    // with its directories.
    const std::string huge(65000, 'd');
    doc->SetProperty(0x1010E, QzProp::kAscii, uint32_t(huge.size() + 1), huge.c_str());
    auto picture = ExifTestPicture(32, 32);
    EXPECT_NE(doc->WriteImage(picture.get(), nullptr), 0);
    // The detail tells a refusal of the data from a write that failed on the disk.
    EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kBadData);
    EXPECT_EQ(ImageFileTest::ReadFile(path), "old contents");

    // Just under the bound it is written.
    const std::string fits(60000, 'd');
    // Sets the same property on the same document again, so this also shows that a document can
    // still save after a refused save. The 60001 bytes leave 5526 of the 65527 for the rest of the
    // block.
    doc->SetProperty(0x1010E, QzProp::kAscii, uint32_t(fits.size() + 1), fits.c_str());
    EXPECT_EQ(doc->WriteImage(picture.get(), nullptr), 0);
    const std::string bytes = ImageFileTest::ReadFile(path);
    std::string block;
    size_t at = 0;
    // Finds the block and its offset in the file. The reader needs both, and the ASSERT keeps it
    // from running on an empty block.
    ASSERT_TRUE(exiftest::FindExifPayload(bytes, &block, &at));
    QzExifReader reader;
    EXPECT_EQ(reader.Read(reinterpret_cast<const uint8_t*>(block.data()), block.size(), at, true),
              0);
}

TEST(ExifJpeg, PictureInformationWrittenAndReadThroughTheDocument) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("info.jpg");
    auto doc = ExifJpegOn(path, false);
    auto* props = new QzXImageFilePropertySet;
    // The origin tag, and not a kind set on the document, is what makes the save below write a
    // camera segment. The document owns the set after SetPropertySet.
    props->SetOriginTag(QzProp::kOriginPictureInfo);
    props->SetValue(QzProp::kMake, QzProp::kAscii, 4, "ABC");
    props->SetValue(0x160207, QzProp::kAscii, 5, "PV-1");
    doc->SetPropertySet(props);
    auto picture = ExifTestPicture(80, 60);
    ASSERT_EQ(doc->MakeThumbnail(picture.get()), 0);
    ASSERT_EQ(doc->WriteImage(picture.get(), nullptr), 0) << doc->GetErrorDetail();
    const std::string bytes = ImageFileTest::ReadFile(path);
    // JFIF, the JFXX thumbnail padded to 4048, then the camera segment.
    ASSERT_GT(bytes.size(), 4060u);
    EXPECT_EQ(uint8_t(bytes[4048]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[4049]), 0xEC);
    // The payload starts at 4048 + 2 for the marker + 2 for the length = 4052. The make fills a
    // field of 28 bytes: 3 letters, 24 spaces and a closing zero.
    EXPECT_EQ(bytes.substr(4052, 28), "ABC" + std::string(24, ' ') + std::string(1, '\0'));

    auto reader = ExifJpegOn(path, false);
    ASSERT_EQ(reader->ReadHeader(nullptr), 0);
    // A camera segment alone does not change the kind of the document; only the metadata kind
    // tells that one was found.
    EXPECT_EQ(reader->GetKind(), QzDoc::kKindJpeg);
    EXPECT_EQ(reader->GetMetadataKind(), QzXJPEGImageDocFile::kMetaPictureInfo);
    EXPECT_EQ(TextProperty(reader->GetPropertySet(), 0x160207), "PV-1");
    // The same text is kept under two ids: 0x160207 in the document's properties and 0xC0020 in
    // the metadata set of the segment.
    EXPECT_EQ(TextProperty(reader->GetMetadataSet(), 0xC0020), "PV-1");
}

// The comment of a saved picture is rewritten in its field, in place: in the
// Exif block after its character code, in the camera segment at the start of
// the user area. A text longer than the field is cut at a character boundary.
TEST(ExifJpeg, CommentIsRewrittenInItsField) {
    ImageFileTest::TempDir dir;
    struct CommentCase {
        const char* what;
        // Chooses where the comment is kept: true writes an Exif document, false a plain one with
        // a camera segment.
        bool exif;
        std::string text;
        std::string expected;
    };
    // The Exif field holds 117 bytes of text, the camera segment's 118: a
    // two-byte character at the end of either does not fit.
    const std::string e = "\xC3\xA9";
    // In the Exif case 116 letters and the two-byte character need 118 bytes and the field has
    // 117, so the whole character goes and 116 remain. In the camera segment 117 + 2 = 119 is over
    // 118 and leaves 117, while 116 + 2 = 118 fits exactly and is kept whole.
    const CommentCase cases[] = {
        {"exif", true, "A new comment", "A new comment"},
        {"exif, cut", true, std::string(116, 'a') + e + "tail", std::string(116, 'a')},
        {"camera segment", false, "A new comment", "A new comment"},
        {"camera segment, cut", false, std::string(117, 'a') + e + "tail", std::string(117, 'a')},
        {"camera segment, fits", false, std::string(116, 'a') + e, std::string(116, 'a') + e},
    };
    for (const CommentCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Path("comment.jpg");
        auto writer = ExifJpegOn(path, c.exif);
        if (!c.exif) {
            auto* props = new QzXImageFilePropertySet;
            props->SetOriginTag(QzProp::kOriginPictureInfo);
            props->SetValue(QzProp::kMake, QzProp::kAscii, 4, "ABC");
            writer->SetPropertySet(props);
        }
        // The first save has to carry a comment, because only then does the file hold a field that
        // can be rewritten later.
        writer->SetProperty(QzProp::kUserComment, QzProp::kAscii, 6, "Hello");
        auto picture = ExifTestPicture(64, 48);
        ASSERT_EQ(writer->WriteImage(picture.get(), nullptr), 0) << writer->GetErrorDetail();
        const size_t size = ImageFileTest::ReadFile(path).size();

        auto doc = ExifJpegOn(path, false);
        // The header must be read before the comment is set: reading it is how this document gets
        // to know the old value and its place in the file.
        ASSERT_EQ(doc->ReadHeader(nullptr), 0);
        ASSERT_EQ(TextProperty(doc->GetPropertySet(), QzProp::kUserComment), "Hello");
        // On a document read from a file this call changes the file at once; no WriteImage
        // follows. The count leaves out the closing zero here, so the text may end at its last
        // byte.
        EXPECT_EQ(doc->SetProperty(QzProp::kUserComment, QzProp::kAscii,
                                   static_cast<uint32_t>(c.text.size()), c.text.data()),
                  0);
        // An unchanged size shows that the field was overwritten where it stands and the file was
        // not saved anew.
        EXPECT_EQ(ImageFileTest::ReadFile(path).size(), size);
        auto again = ExifJpegOn(path, false);
        ASSERT_EQ(again->ReadHeader(nullptr), 0);
        EXPECT_EQ(TextProperty(again->GetPropertySet(), QzProp::kUserComment), c.expected);
    }
}

// A template picture is known by its camera segment: a plain JPEG document
// reading one takes the template kind back from the segment's Type line.
TEST(ExifJpeg, TemplateKindComesBackFromTheCameraSegment) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("template.jpg");
    std::unique_ptr<QzXJPEGImageDocFile> writer(static_cast<QzXJPEGImageDocFile*>(
        QzXJFIFTemplateImageDocFile::CreateQzXJFIFTemplateImageDocFile()));
    QzXDiskFile file(path.c_str());
    writer->AttachFile(&file);
    // A template picture has to be exactly 640 x 480, otherwise the save is refused.
    auto picture = ExifTestPicture(640, 480);
    ASSERT_EQ(writer->WriteImage(picture.get(), nullptr), 0) << writer->GetErrorDetail();
    const std::string bytes = ImageFileTest::ReadFile(path);
    // The line end belongs to the search text, so a longer value that merely starts the same way,
    // such as "Protect=10", would not match.
    EXPECT_NE(bytes.find("TimeDate=-1\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Protect=1\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Type=TMPL\r\n"), std::string::npos);

    auto reader = ExifJpegOn(path, false);
    ASSERT_EQ(reader->ReadHeader(nullptr), 0);
    EXPECT_EQ(reader->GetKind(), QzDoc::kKindJfifTemplate);
    EXPECT_EQ(reader->GetMetadataKind(), QzXJPEGImageDocFile::kMetaTemplate);
    // Read again as a plain picture file, the kind starts over.
    const std::string plain = dir.Path("plain.jpg");
    ImageFileTest::WriteFile(plain, ImageFileTest::EncodeJpeg(ImageFileTest::JpegSpec()));
    QzXDiskFile other(plain.c_str());
    // Attaching another file has to drop the header already read. Otherwise the next ReadHeader
    // could leave the template kind and its metadata set in place.
    reader->AttachFile(&other);
    ASSERT_EQ(reader->ReadHeader(nullptr), 0);
    EXPECT_EQ(reader->GetKind(), QzDoc::kKindJpeg);
    EXPECT_EQ(reader->GetMetadataSet(), nullptr);
}

// A picture whose coding is given (a lossless turn's blocks) is written with
// the metadata a save of the same document writes, in the same order, and
// the given blocks as they are after them.
TEST(ExifJpeg, ACodedPictureGoesOutWithTheMetadataOfASave) {
    ImageFileTest::TempDir dir;
    exiftest::BlockBuilder exif(false);
    exif.U16(1);
    exif.Entry(0x010F, 2, 4, 0);  // Make "CAM" inline
    exif.Data()[exif.Size() - 4] = 'C';
    exif.Data()[exif.Size() - 3] = 'A';
    exif.Data()[exif.Size() - 2] = 'M';
    exif.U32(0);
    const std::string app1 =
        std::string("Exif\0\0", 6) + std::string(exif.Data().begin(), exif.Data().end());
    QzXImageFilePropertySet camera;
    camera.SetValue(QzProp::kMake, QzProp::kAscii, 4, "CAM");
    camera.SetValue(QzProp::kUserComment, QzProp::kAscii, 8, "Comment");
    QzPictureInfo::WriteInput in;
    in.document = &camera;
    in.width = 64;
    in.height = 48;
    std::vector<uint8_t> payload;
    size_t picLen = 0;
    ASSERT_TRUE(QzPictureInfo::BuildSegment(in, &payload, &picLen));
    const std::string app12(payload.begin(), payload.end());

    // Each case gives the segments of the original, whether it has a JFIF header, and the kind
    // that the coded file must read back as.
    const struct {
        const char* what;
        std::vector<std::pair<int, std::string>> segments;
        bool jfif;
        uint32_t kind;
    } cases[] = {
        {"Exif and the camera segment", {{0xE1, app1}, {0xEC, app12}}, false, QzDoc::kKindExifJpeg},
        {"the camera segment", {{0xEC, app12}}, true, QzDoc::kKindJpeg},
        {"no metadata", {}, true, QzDoc::kKindJpeg},
    };
    // The blocks of another picture of the size: what follows the metadata.
    ImageFileTest::JpegSpec blocksSpec;
    blocksSpec.jfif = false;
    const std::string blocksStream = ImageFileTest::EncodeJpeg(blocksSpec);
    // Drops the two bytes of SOI. WriteCodedImage writes its own start marker and the metadata
    // first, so leaving them in would put a second start marker in the middle of the file.
    const std::vector<uint8_t> coded(blocksStream.begin() + 2, blocksStream.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageFileTest::JpegSpec spec;
        spec.jfif = c.jfif;
        spec.segments = c.segments;
        const std::string original = dir.Path("original.jpg");
        ImageFileTest::WriteFile(original, ImageFileTest::EncodeJpeg(spec));
        auto saver = ExifJpegOn(original, false);
        ASSERT_EQ(saver->ReadHeader(nullptr), 0);
        auto picture = ExifTestPicture(64, 48);
        ASSERT_EQ(saver->MakeThumbnail(picture.get()), 0);
        // The copy is taken after the header is read and the thumbnail made, and before the first
        // one saves, so both documents start from the same metadata and differ only in how they
        // write the picture.
        std::unique_ptr<QzXJPEGImageDocFile> coder(
            static_cast<QzXJPEGImageDocFile*>(saver->Clone()));

        const std::string saved = dir.Path("saved.jpg"), written = dir.Path("coded.jpg");
        QzXDiskFile savedFile(saved.c_str()), codedFile(written.c_str());
        saver->AttachFile(&savedFile);
        ASSERT_EQ(saver->WriteImage(picture.get(), nullptr), 0) << saver->GetErrorDetail();
        coder->AttachFile(&codedFile);
        ASSERT_EQ(coder->WriteCodedImage(picture.get(), coded, nullptr), 0)
            << coder->GetErrorDetail();

        const std::string bytes = ImageFileTest::ReadFile(written);
        // The segments before the picture's own are those of the save.
        auto metadataOf = [](const std::vector<int>& markers) {
            std::vector<int> out;
            for (int m : markers)
                if (m >= 0xE0 && m <= 0xEF) out.push_back(m);
            return out;
        };
        const std::vector<int> markers = MarkersOf(bytes);
        // Compares which segments there are and their order, not their contents; the properties
        // read back further down cover the contents.
        EXPECT_EQ(metadataOf(markers), metadataOf(MarkersOf(ImageFileTest::ReadFile(saved))));
        // Without this check the unsigned subtraction in the next line would wrap round for a file
        // shorter than the blocks.
        ASSERT_GE(bytes.size(), coded.size());
        EXPECT_EQ(bytes.substr(bytes.size() - coded.size()), blocksStream.substr(2));
        int w = 0, h = 0, n = 0, w2 = 0, h2 = 0, n2 = 0;
        EXPECT_EQ(ImageFileTest::DecodeJpeg(bytes, &w, &h, &n),
                  ImageFileTest::DecodeJpeg(blocksStream, &w2, &h2, &n2));

        auto reader = ExifJpegOn(written, false);
        ASSERT_EQ(reader->ReadHeader(nullptr), 0);
        auto savedReader = ExifJpegOn(saved, false);
        ASSERT_EQ(savedReader->ReadHeader(nullptr), 0);
        EXPECT_EQ(reader->GetKind(), c.kind);
        EXPECT_EQ(reader->GetWidth(), 64);
        EXPECT_EQ(reader->GetHeight(), 48);
        for (uint32_t id : {QzProp::kMake, QzProp::kUserComment})
            EXPECT_EQ(TextProperty(reader->GetPropertySet(), id),
                      TextProperty(savedReader->GetPropertySet(), id));
        if (!c.segments.empty()) {
            EXPECT_EQ(TextProperty(reader->GetPropertySet(), QzProp::kUserComment), "Comment");
        }
        const size_t segAt = bytes.find("PicLen=");
        // Every case that has segments includes the camera segment, so the length line must be
        // there exactly when the list is not empty.
        EXPECT_EQ(segAt != std::string::npos, c.segments.size() > 0);
        if (segAt != std::string::npos) {
            // The camera segment's picture length counts the blocks too.
            const size_t segment = bytes.find(std::string("\xFF\xEC", 2));
            const size_t after =
                segment + 2 +
                (size_t(uint8_t(bytes[segment + 2])) << 8 | uint8_t(bytes[segment + 3]));
            EXPECT_EQ(std::stoul(bytes.substr(segAt + 7, 6)), bytes.size() - after);
        }
    }
}

// A template picture stores coded pixel values: coded blocks cannot be
// written for it, and nothing is written.
TEST(ExifJpeg, ATemplatePictureTakesNoCodedBlocks) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("template.jpg");
    ImageFileTest::WriteFile(path, "old");
    std::unique_ptr<QzXJPEGImageDocFile> writer(static_cast<QzXJPEGImageDocFile*>(
        QzXJFIFTemplateImageDocFile::CreateQzXJFIFTemplateImageDocFile()));
    QzXDiskFile file(path.c_str());
    writer->AttachFile(&file);
    // The size is the one a template takes, so the refusal comes from the coded blocks and not
    // from the size of the picture.
    auto picture = ExifTestPicture(640, 480);
    const std::string stream = ImageFileTest::EncodeJpeg(ImageFileTest::JpegSpec());
    EXPECT_NE(writer->WriteCodedImage(
                  picture.get(), std::vector<uint8_t>(stream.begin() + 2, stream.end()), nullptr),
              0);
    // The old text has to be there still, so the refusal must come before the target file is
    // replaced.
    EXPECT_EQ(ImageFileTest::ReadFile(path), "old");
}
