// Exif TIFF through the TIFF document file: the header block at its fixed
// places, the strips behind it, the camera's properties and the thumbnail
// read back; a noisy thumbnail is coded again until it fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/tiff/QzXExifTiffImageDocFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/PictureTestSupport.h"

namespace {

std::unique_ptr<QzXTiffImageDocFile> ExifTiffOn(const std::string& path, bool exifKind) {
    std::unique_ptr<QzXTiffImageDocFile> doc(static_cast<QzXTiffImageDocFile*>(
        exifKind ? QzXExifTiffImageDocFile::CreateQzXExifTiffImageDocFile()
                 : QzXTiffImageDocFile::CreateQzXTiffImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

uint32_t FileLe32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t FileLe16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// The value field of tag in the directory at ifd, and its count.
bool FileEntry(const std::string& b, size_t ifd, uint16_t tag, uint32_t* count, uint32_t* value) {
    const uint16_t n = FileLe16(b, ifd);
    for (size_t i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + 12 * i;
        if (FileLe16(b, e) != tag) continue;
        *count = FileLe32(b, e + 4);
        *value = FileLe32(b, e + 8);
        return true;
    }
    return false;
}

std::string Text(const QzXImageFilePropertySet* set, uint32_t id) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    const uint8_t* d = nullptr;
    if (!p || p->GetData(&d) != 0) return "<none>";
    return std::string(reinterpret_cast<const char*>(d),
                       strnlen(reinterpret_cast<const char*>(d), p->GetByteSize()));
}

}  // namespace

TEST(ExifTiff, WrittenAndReadBack) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("camera.tif");
    auto source = PictureTest::MakeImage(QzDoc::kModeRgb, 200, 150, [](size_t i, int y) {
        return static_cast<uint8_t>(i * 3 + y * 5);
    });
    ASSERT_TRUE(source);
    auto writer = ExifTiffOn(path, true);
    writer->SetProperty(QzProp::kMake, QzProp::kAscii, 8, "VELMORA");
    const uint32_t fnumber[2] = {28, 10};
    writer->SetProperty(0x16829D, QzProp::kRational, 1, fnumber);
    writer->SetProperty(QzProp::kDateTimeOriginal, QzProp::kAscii, 20, "2001:02:03 04:05:06");
    writer->SetProperty(0x160207, QzProp::kAscii, 5, "PV-1");
    writer->TakeImageInfo(source.get());
    ASSERT_EQ(writer->MakeThumbnail(source.get()), 0);
    ASSERT_EQ(writer->WriteImage(source.get(), nullptr), 0) << writer->GetRefusalText();

    // The layout: one strip (200 x 3 x 150 bytes is under 61440? no: 90000,
    // so 102 rows a strip and two strips), the pixels at 6072.
    const std::string bytes = ImageFileTest::ReadFile(path);
    uint32_t count = 0, value = 0;
    ASSERT_TRUE(FileEntry(bytes, 8, 0x0111, &count, &value));
    ASSERT_EQ(count, 2u);
    EXPECT_GE(value, 318u);
    EXPECT_EQ(FileLe32(bytes, value), 6072u);
    EXPECT_EQ(FileLe32(bytes, value + 4), 6072u + 102 * 600);
    ASSERT_TRUE(FileEntry(bytes, 8, 0x0116, &count, &value));
    EXPECT_EQ(value, 102u);  // 61440 / 600
    EXPECT_EQ(bytes.size(), 6072u + 150 * 600);

    auto reader = ExifTiffOn(path, false);
    PictureTest::Picture p = PictureTest::ReadPicture(reader.get());
    ASSERT_EQ(p.result, 0) << reader->GetRefusalText();
    EXPECT_EQ(p.raw, PictureTest::RawOf(source.get()));
    EXPECT_EQ(reader->GetKind(), QzDoc::kKindExifTiff);
    EXPECT_TRUE(reader->IsExifTiff());
    EXPECT_EQ(Text(reader->GetPropertySet(), QzProp::kMake), "VELMORA");
    EXPECT_EQ(Text(reader->GetPropertySet(), QzProp::kDateTimeOriginal), "2001:02:03 04:05:06");
    EXPECT_EQ(Text(reader->GetPropertySet(), 0x160207), "PV-1");
    ASSERT_NE(reader->GetPropertySet()->Find(0x16829D), nullptr);
    // Reading the header again does not repeat the camera's properties.
    int fnumbers = 0;
    for (const QzXImageFileProperty* q = reader->GetPropertySet()->GetFirst(); q; q = q->GetNext())
        fnumbers += q->GetId() == 0x16829D;
    EXPECT_EQ(fnumbers, 1);

    ASSERT_EQ(reader->ReadThumbnail(), 0);
    ASSERT_NE(reader->GetImage(), nullptr);
    EXPECT_EQ(reader->GetImage()->GetWidth(), QzDoc::kExifThumbWidth);
    EXPECT_EQ(reader->GetImage()->GetHeight(), QzDoc::kExifThumbHeight);
}

// Noise does not compress: the thumbnail is coded at lower qualities until it
// is under 4048 bytes, or the last try stands and the pixels move behind it.
TEST(ExifTiff, NoisyThumbnailIsCodedAgainUntilItFits) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("noise.tif");
    std::mt19937 random(7);
    auto source = PictureTest::MakeImage(
        QzDoc::kModeRgb, 160, 120, [&](size_t, int) { return static_cast<uint8_t>(random()); });
    ASSERT_TRUE(source);
    auto writer = ExifTiffOn(path, true);
    writer->TakeImageInfo(source.get());
    ASSERT_EQ(writer->MakeThumbnail(source.get()), 0);
    ASSERT_EQ(writer->WriteImage(source.get(), nullptr), 0) << writer->GetRefusalText();
    const std::string bytes = ImageFileTest::ReadFile(path);
    const size_t maker = bytes.find(std::string("VELMO\0", 6));
    ASSERT_NE(maker, std::string::npos);
    EXPECT_GE(maker, 1282u);
    uint32_t length = 0, at = 0;
    ASSERT_TRUE(FileEntry(bytes, maker + 8, 0x0100, &length, &at));
    EXPECT_EQ(at, 2024u);
    // Coded at quality 75 the noise takes far more than 4048 bytes.
    std::vector<uint8_t> first;
    ASSERT_EQ(QzXJPEGImageDocFile::EncodeThumbnailStream(writer->GetImage(), 75, &first), 0);
    EXPECT_GT(first.size(), 4048u);
    EXPECT_LT(length, first.size());
    uint32_t count = 0, offset = 0;
    ASSERT_TRUE(FileEntry(bytes, 8, 0x0111, &count, &offset));
    const uint64_t end = 2024 + length;
    const uint64_t expected = std::max<uint64_t>(6072, (end + 7) / 8 * 8);
    EXPECT_EQ(offset, expected);
    // The thumbnail decodes.
    auto reader = ExifTiffOn(path, false);
    ASSERT_EQ(reader->Open(nullptr), 0);
    ASSERT_EQ(reader->ReadThumbnail(), 0);
}

// A grey picture is stored with one sample; modes an Exif TIFF cannot hold
// are answered with the nearest one it can.
TEST(ExifTiff, GreyPicturesAndStorableModes) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("grey.tif");
    auto source = PictureTest::MakeImage(
        QzDoc::kModeGray, 70, 30, [](size_t i, int y) { return static_cast<uint8_t>(i + y); });
    auto writer = ExifTiffOn(path, true);
    writer->TakeImageInfo(source.get());
    ASSERT_EQ(writer->WriteImage(source.get(), nullptr), 0) << writer->GetRefusalText();
    auto reader = ExifTiffOn(path, false);
    PictureTest::Picture p = PictureTest::ReadPicture(reader.get());
    ASSERT_EQ(p.result, 0) << reader->GetRefusalText();
    EXPECT_EQ(p.mode, QzDoc::kModeGray);
    EXPECT_EQ(p.raw, PictureTest::RawOf(source.get()));
    EXPECT_EQ(reader->GetKind(), QzDoc::kKindExifTiff);
    int nearest = -1;
    EXPECT_EQ(writer->CanStoreMode(QzDoc::kModeIndexed, &nearest), 0);
    EXPECT_EQ(nearest, QzDoc::kModeRgb);
}
