// Our Exif JPEG and camera segment as independent tools read them: exiftool
// finds every tag we wrote with the value we wrote and warns of nothing the
// layout does not cause; the thumbnail passes jpeginfo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXExifJPEGImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/exif/ExifTestSupport.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"

namespace {

// The rows are packed tight, three bytes a pixel, so the stride is width times 3 with no padding.
// The checks are EXPECT and not ASSERT because a fatal gtest assertion may stand only in a
// function that returns void, and this one returns the picture.
std::unique_ptr<QzXMemoryImage> PeerTestPicture(int width, int height) {
    auto image = std::make_unique<QzXMemoryImage>();
    EXPECT_EQ(image->Create(kQzPixRGB, width, height, nullptr), 0);
    std::vector<uint8_t> pattern = ImageFileTest::TestPattern(width, height, 3);
    EXPECT_EQ(image->PutPixels(pattern.data(), size_t(width) * 3, QzRect(0, 0, width, height),
                               kQzChanThree, 1, 0),
              0);
    return image;
}

// Writes a camera picture with every property the Exif block carries.
void WriteCameraExifJpeg(const std::string& path) {
    // The creator's result is cast down to the JPEG class, because the calls below (MakeThumbnail,
    // WriteImage) are made through that type.
    std::unique_ptr<QzXJPEGImageDocFile> doc(static_cast<QzXJPEGImageDocFile*>(
        QzXExifJPEGImageDocFile::CreateQzXExifJPEGImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    // Rationals are pairs of numerator and denominator: 1/60 s, 28/10 = f/2.8, 63/10 = 6.3 mm. The
    // bias needs the signed type for its -1/3. The aperture 30/10 is the APEX value 3, which the
    // test expects back as the f-number sqrt(2)^3, about 2.83.
    const uint32_t exposure[2] = {1, 60}, fnumber[2] = {28, 10}, focal[2] = {63, 10};
    const int32_t bias[2] = {-1, 3};
    const uint32_t aperture[2] = {30, 10};
    const uint16_t iso = 100, flash = 1, metering = 2, light = 1, program = 2, quality = 3;
    const uint32_t mode[3] = {0, 0, 0};
    // The low sixteen bits of an id such as 0x1010E or 0x16829A are the tag number of the Exif
    // standard. For a text the third argument counts the terminating NUL too: "A lake." has 7
    // characters and is given as 8, a date has 19 and is given as 20.
    doc->SetProperty(0x1010E, QzProp::kAscii, 8, "A lake.");
    doc->SetProperty(0x1010F, QzProp::kAscii, 8, "VELMORA");
    doc->SetProperty(0x10110, QzProp::kAscii, 6, "PV-10");
    doc->SetProperty(0x16829A, QzProp::kRational, 1, exposure);
    doc->SetProperty(0x16829D, QzProp::kRational, 1, fnumber);
    doc->SetProperty(0x168822, QzProp::kShort, 1, &program);
    doc->SetProperty(0x168827, QzProp::kShort, 1, &iso);
    doc->SetProperty(0x169003, QzProp::kAscii, 20, "2001:02:03 04:05:06");
    doc->SetProperty(0x169004, QzProp::kAscii, 20, "2001:02:03 04:05:07");
    doc->SetProperty(0x169204, QzProp::kSRational, 1, bias);
    doc->SetProperty(0x169205, QzProp::kRational, 1, aperture);
    doc->SetProperty(0x169207, QzProp::kShort, 1, &metering);
    doc->SetProperty(0x169208, QzProp::kShort, 1, &light);
    doc->SetProperty(0x169209, QzProp::kShort, 1, &flash);
    doc->SetProperty(0x16920A, QzProp::kRational, 1, focal);
    doc->SetProperty(0x160200, QzProp::kLong, 3, mode);
    doc->SetProperty(0x160201, QzProp::kShort, 1, &quality);
    doc->SetProperty(0x160207, QzProp::kAscii, 5, "PV-1");
    // Here the count is 11, the characters of the text without a NUL, unlike the texts above.
    doc->SetProperty(QzProp::kUserComment, QzProp::kAscii, 11, "Hello lake.");
    auto picture = PeerTestPicture(640, 480);
    // The thumbnail has to be made before WriteImage, since it goes into the file's Exif block
    // ahead of the picture.
    ASSERT_EQ(doc->MakeThumbnail(picture.get()), 0);
    ASSERT_EQ(doc->WriteImage(picture.get(), nullptr), 0) << doc->GetErrorDetail();
}

}  // namespace

// One file is written and then looked at in three ways: tag by tag, through its thumbnail, and by
// exiftool's own validation. Several expected tags, such as Orientation, the resolutions,
// ExifVersion and the interop entries, were not set by the helper, so the check also covers what
// the writer fills in by itself.
TEST(ExifJpegPeer, ExiftoolReadsEveryTagWeWrote) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("camera.jpg");
    WriteCameraExifJpeg(path);
    // The map's keys are group and tag name, as in "IFD1:XResolution". That keeps the thumbnail's
    // directory apart from IFD0, which has tags of the same name.
    const std::map<std::string, std::string> tags = exiftest::ExiftoolValues(path);
    // Texts and whole numbers exactly.
    const std::map<std::string, std::string> exact = {
        {"IFD0:ImageDescription", "A lake."},
        {"IFD0:Make", "VELMORA"},
        {"IFD0:Model", "PV-10"},
        {"IFD0:Orientation", "1"},
        {"IFD0:XResolution", "72"},
        {"IFD0:YResolution", "72"},
        {"IFD0:ResolutionUnit", "2"},
        {"IFD0:YCbCrPositioning", "2"},
        {"ExifIFD:ExposureProgram", "2"},
        {"ExifIFD:ISO", "100"},
        {"ExifIFD:ExifVersion", "0210"},
        {"ExifIFD:DateTimeOriginal", "2001:02:03 04:05:06"},
        {"ExifIFD:CreateDate", "2001:02:03 04:05:07"},
        {"ExifIFD:ComponentsConfiguration", "1 2 3 0"},
        {"ExifIFD:CompressedBitsPerPixel", "1"},
        {"ExifIFD:MeteringMode", "2"},
        {"ExifIFD:LightSource", "1"},
        {"ExifIFD:Flash", "1"},
        {"ExifIFD:UserComment", "Hello lake."},
        {"ExifIFD:FlashpixVersion", "0100"},
        {"ExifIFD:ColorSpace", "1"},
        {"ExifIFD:ExifImageWidth", "640"},
        {"ExifIFD:ExifImageHeight", "480"},
        {"ExifIFD:FileSource", "3"},
        {"InteropIFD:InteropIndex", "R98"},
        {"InteropIFD:InteropVersion", "0100"},
        {"IFD1:Compression", "6"},
        {"IFD1:XResolution", "72"},
        {"IFD1:YResolution", "72"},
        {"IFD1:ResolutionUnit", "2"},
        {"File:ExifByteOrder", "II"},
    };
    // The ASSERT on the iterator must come before its use, as a missing tag gives end(). Tags that
    // exiftool reports beyond this list are not looked at.
    for (const auto& [tag, value] : exact) {
        auto it = tags.find(tag);
        ASSERT_NE(it, tags.end()) << tag;
        EXPECT_EQ(it->second, value) << tag;
    }
    // Rationals as exiftool's decimals; MaxApertureValue is an APEX value,
    // shown as the f-number sqrt(2)^3.
    const std::map<std::string, double> rational = {
        {"ExifIFD:ExposureTime", 1.0 / 60},
        {"ExifIFD:FNumber", 2.8},
        {"ExifIFD:FocalLength", 6.3},
        {"ExifIFD:ExposureCompensation", -1.0 / 3},
        {"ExifIFD:MaxApertureValue", std::pow(std::sqrt(2.0), 3.0)},
    };
    // The values come as decimal text, and 1/60 or -1/3 has no exact decimal, so they are compared
    // within 1e-6 and not as strings.
    for (const auto& [tag, value] : rational) {
        auto it = tags.find(tag);
        ASSERT_NE(it, tags.end()) << tag;
        EXPECT_NEAR(std::stod(it->second), value, 1e-6) << tag;
    }
    // DateTime is the time of writing.
    ASSERT_TRUE(tags.count("IFD0:ModifyDate"));
    // The value depends on the clock, so just its form is checked: "YYYY:MM:DD HH:MM:SS" is 19
    // characters.
    EXPECT_EQ(tags.at("IFD0:ModifyDate").size(), 19u);

    // The thumbnail: exiftool gives its file position (12 bytes of SOI, APP1
    // marker, length and "Exif" NUL NUL lie before the TIFF header); even and
    // at or after 2024, and a JPEG that jpeginfo checks clean.
    ASSERT_TRUE(tags.count("IFD1:ThumbnailOffset"));
    // This is a position in the file, not in the Exif block. The block's own offsets count from
    // the TIFF header at 12, so 2024 here is 2012 there; as 12 is even, a position even in the
    // file is even in the block too.
    const long offset = std::stol(tags.at("IFD1:ThumbnailOffset"));
    EXPECT_GE(offset, 2024);
    EXPECT_EQ(offset % 2, 0);
    const std::string bytes = ImageFileTest::ReadFile(path);
    // Guards the two byte reads below, at offset and offset + 1.
    ASSERT_LT(size_t(offset + 1), bytes.size());
    // FF D8 is the JPEG start marker. The casts matter: where char is signed, the byte 0xFF would
    // read as -1 and never equal 0xFF.
    EXPECT_EQ(uint8_t(bytes[size_t(offset)]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[size_t(offset) + 1]), 0xD8);
    const std::string thumb = dir.Path("thumb.jpg");
    // The shell redirects the binary thumbnail into a file, which jpeginfo needs as its input
    // anyway. The size of that file must then equal the length given in IFD1.
    exiftest::RunPeer("exiftool -b -ThumbnailImage '" + path + "' > '" + thumb + "'");
    EXPECT_EQ(ImageFileTest::ReadFile(thumb).size(), std::stoul(tags.at("IFD1:ThumbnailLength")));
    int status = -1;
    const std::string check = exiftest::RunPeer("jpeginfo -c '" + thumb + "'", &status);
    EXPECT_EQ(status, 0) << check;
    // 640 x 480 reduced to 160 x 120 keeps its shape. The two spaces before 120 belong to
    // jpeginfo's column layout, so the text must match them exactly.
    EXPECT_NE(check.find("160 x  120"), std::string::npos) << check;
    EXPECT_NE(check.find(" OK"), std::string::npos) << check;

    // exiftool's validation finds nothing to warn about.
    const std::string validate =
        exiftest::RunPeer("exiftool -validate -warning -a -s -s -s '" + path + "'");
    // With the tag names suppressed, the output is the bare values, one to a line. Comparing the
    // whole text means that a single warning, which would add a line or change the verdict, fails
    // the test.
    EXPECT_EQ(validate, "OK\n");
}

// exiftool knows the camera segment: every text line we wrote comes back with
// its raw value, and PicLen is the number of bytes after the segment.
TEST(ExifJpegPeer, ExiftoolReadsTheCameraSegment) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("info.jpg");
    // This is the plain JPEG document, not the Exif one used above; the properties reach it as a
    // whole set instead of through SetProperty.
    std::unique_ptr<QzXJPEGImageDocFile> doc(
        static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    // The set is made with new and handed over in SetPropertySet; the test does not delete it
    // afterwards.
    auto* props = new QzXImageFilePropertySet;
    // The origin tag marks the set as picture info, and the file written from it carries the text
    // segment searched for below.
    props->SetOriginTag(QzProp::kOriginPictureInfo);
    props->SetValue(QzProp::kMake, QzProp::kAscii, 4, "ABC");
    const uint16_t flash = 1, quality = 2;
    props->SetValue(0x169209, QzProp::kShort, 1, &flash);
    props->SetValue(QzProp::kMakerQuality, QzProp::kShort, 1, &quality);
    props->SetValue(0x160207, QzProp::kAscii, 5, "PV-1");
    props->SetValue(0xC0021, QzProp::kAscii, 6, "S1234");
    props->SetValue(0x10131, QzProp::kAscii, 4, "1.0");
    props->SetValue(0x160209, QzProp::kAscii, 3, "42");
    doc->SetPropertySet(props);
    auto picture = PeerTestPicture(80, 60);
    // As with the Exif file, the thumbnail comes before the write.
    ASSERT_EQ(doc->MakeThumbnail(picture.get()), 0);
    ASSERT_EQ(doc->WriteImage(picture.get(), nullptr), 0) << doc->GetErrorDetail();

    // Our lines, straight from the file.
    const std::string bytes = ImageFileTest::ReadFile(path);
    // FF EC is the APP12 marker. The search takes its first occurrence, and the length 2 is passed
    // because the bytes are raw data, not text.
    const size_t segment = bytes.find(std::string("\xFF\xEC", 2));
    ASSERT_NE(segment, std::string::npos);
    // A JPEG segment length is big-endian and counts its own two bytes but not the marker: bytes
    // 01 2C give 300. The casts keep bytes of 0x80 and above from becoming negative.
    const size_t length = size_t(uint8_t(bytes[segment + 2])) << 8 | uint8_t(bytes[segment + 3]);
    const size_t textStart = bytes.find("[picture info]", segment);
    const size_t textEnd = bytes.find("[user]", textStart);
    std::map<std::string, std::string> ours;
    std::istringstream lines(bytes.substr(textStart, textEnd - textStart));
    std::string line;
    while (std::getline(lines, line)) {
        // getline splits at the line feed, so a carriage return would stay at the end of the value
        // and spoil the comparison.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The split is at the first '=', so a value may hold further ones. Section headings have
        // no '=' and are skipped.
        const size_t eq = line.find('=');
        if (eq != std::string::npos) ours[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // The count guards the comparison below, which walks this map and would pass without checking
    // anything if no line had been found. Being a map, it counts distinct keys.
    ASSERT_EQ(ours.size(), 17u);  // 11 picture lines, 4 camera lines, 2 diagnostic lines

    // exiftool's raw reading: "| Name = value" in its verbose listing. It
    // names some keys its own way.
    std::map<std::string, std::string> peer;
    const std::string listing = exiftest::RunPeer("exiftool -v2 '" + path + "'");
    std::istringstream verbose(listing);
    while (std::getline(verbose, line)) {
        const size_t bar = line.find("| ");
        const size_t eq = line.find(" = ");
        // Lines without both separators in this order are not name and value pairs. For "  | Flash
        // = 1" bar is 2 and eq is 9, so the name is the 5 characters from 4 and the value starts
        // at 12. If a name comes twice, the later line wins.
        if (bar == std::string::npos || eq == std::string::npos || eq < bar) continue;
        peer[line.substr(bar + 2, eq - bar - 2)] = line.substr(eq + 3);
    }
    const std::map<std::string, std::string> names = {{"TimeDate", "DateTimeOriginal"},
                                                      {"Shutter", "ExposureTime"},
                                                      {"Type", "CameraType"},
                                                      {"Serial#", "SerialNumber"}};
    // The walk goes over our keys, so whatever else exiftool lists (other segments, the picture
    // itself) does no harm. On a missing key the whole listing is printed.
    for (const auto& [key, value] : ours) {
        const std::string name = names.count(key) ? names.at(key) : key;
        auto it = peer.find(name);
        ASSERT_NE(it, peer.end()) << key << " (" << name << ")\n" << listing;
        EXPECT_EQ(it->second, value) << key;
    }
    // The marker's 2 bytes are added because the length leaves them out: a segment at 20 with
    // length 300 ends at 322, and PicLen must be the file size less 322.
    const size_t after = segment + 2 + length;
    EXPECT_EQ(std::stoul(ours.at("PicLen")), bytes.size() - after);
}
