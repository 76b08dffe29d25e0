// Real camera and phone pictures from Debian's gdk-pixbuf test images: their
// Exif properties and thumbnail place as exiftool reads them, and damaged or
// out-of-order Exif blocks that leave the picture itself readable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/exif/QzExifReader.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/exif/ExifTestSupport.h"

namespace {

// Installed by the gdk-pixbuf-tests package (scripts/setup-deps).
const char kCameraSamples[] = "/usr/libexec/installed-tests/gdk-pixbuf/";

std::string SamplePath(const char* name) { return std::string(kCameraSamples) + name; }

std::unique_ptr<QzXJPEGImageDocFile> SampleDoc(const std::string& path) {
    std::unique_ptr<QzXJPEGImageDocFile> doc(
        static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

std::string SampleText(const QzXImageFilePropertySet* set, uint32_t id) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    const uint8_t* d = nullptr;
    if (!p || p->GetData(&d) != 0) return "<none>";
    return std::string(reinterpret_cast<const char*>(d),
                       strnlen(reinterpret_cast<const char*>(d), p->GetByteSize()));
}

double SampleRational(const QzXImageFilePropertySet* set, uint32_t id) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    const uint8_t* d = nullptr;
    if (!p || p->GetData(&d) != 0) return -1;
    uint32_t parts[2];
    std::memcpy(parts, d, 8);
    return parts[1] ? double(parts[0]) / parts[1] : -1;
}

bool SamplesInstalled(const char* name) { return ImageFileTest::FileExists(SamplePath(name)); }

// Opens the picture and decodes it whole.
int DecodeWhole(QzXJPEGImageDocFile* doc) {
    QzXMemoryImage image;
    const int mode = doc->GetPixelMode();
    if (image.Create(mode == QzDoc::kModeRgb ? kQzPixRGB : kQzPixGray, doc->GetWidth(),
                     doc->GetHeight(), nullptr) != kQzOk)
        return -1;
    return doc->ReadImage(&image, nullptr);
}

}  // namespace

// The phone's picture (issue70.jpg) has its directories out of order; its
// properties are read all the same.
TEST(CameraSamplesPeer, CameraPicturesGiveTheirPropertiesAndThumbnail) {
    if (!SamplesInstalled("bug143608-comment.jpg") || !SamplesInstalled("issue70.jpg"))
        GTEST_SKIP()
            << "the gdk-pixbuf-tests package is not installed (scripts/setup-deps installs it)";
    for (const char* name : {"bug143608-comment.jpg", "bug725582-testrotate.jpg", "issue70.jpg"}) {
        SCOPED_TRACE(name);
        const std::string path = SamplePath(name);
        const std::map<std::string, std::string> peer = exiftest::ExiftoolValues(path);
        auto doc = SampleDoc(path);
        ASSERT_EQ(doc->ReadHeader(nullptr), 0);
        EXPECT_EQ(doc->GetKind(), QzDoc::kKindExifJpeg);
        EXPECT_EQ(doc->GetWidth(), std::stoi(peer.at("File:ImageWidth")));
        const QzXImageFilePropertySet* props = doc->GetPropertySet();
        EXPECT_EQ(SampleText(props, QzProp::kMake), peer.at("IFD0:Make"));
        EXPECT_EQ(SampleText(props, QzProp::kModel), peer.at("IFD0:Model"));
        EXPECT_EQ(SampleText(props, QzProp::kDateTimeOriginal),
                  peer.at("ExifIFD:DateTimeOriginal"));
        EXPECT_NEAR(SampleRational(props, 0x16829D), std::stod(peer.at("ExifIFD:FNumber")), 1e-9);
        EXPECT_NEAR(SampleRational(props, 0x16829A), std::stod(peer.at("ExifIFD:ExposureTime")),
                    1e-9);

        // exiftool gives the thumbnail's file position.
        const std::string bytes = ImageFileTest::ReadFile(path);
        std::string block;
        size_t at = 0;
        ASSERT_TRUE(exiftest::FindExifPayload(bytes, &block, &at));
        QzExifReader reader;
        reader.SetTolerateTagOrder(true);
        ASSERT_EQ(
            reader.Read(reinterpret_cast<const uint8_t*>(block.data()), block.size(), at, true), 0)
            << reader.LastError();
        EXPECT_EQ(at + reader.GetThumbnailOffset(), std::stoul(peer.at("IFD1:ThumbnailOffset")));
        ASSERT_EQ(doc->ReadThumbnail(), 0);
        ASSERT_NE(doc->GetImage(), nullptr);
        EXPECT_GT(doc->GetImage()->GetWidth(), 0);
        EXPECT_EQ(DecodeWhole(doc.get()), 0);
    }
}

// A camera picture whose Exif block we break: the block is left out (the
// reader says why) and the picture itself opens and decodes. The phone's
// picture is refused only by a reader that insists on ordered tags.
TEST(CameraSamplesPeer, DamagedExifLeavesThePictureReadable) {
    if (!SamplesInstalled("issue70.jpg") || !SamplesInstalled("bug143608-comment.jpg"))
        GTEST_SKIP()
            << "the gdk-pixbuf-tests package is not installed (scripts/setup-deps installs it)";
    {
        const std::string bytes = ImageFileTest::ReadFile(SamplePath("issue70.jpg"));
        std::string block;
        size_t at = 0;
        ASSERT_TRUE(exiftest::FindExifPayload(bytes, &block, &at));
        QzExifReader strict;
        EXPECT_EQ(
            strict.Read(reinterpret_cast<const uint8_t*>(block.data()), block.size(), at, true),
            QzDoc::kBadStructure);
        EXPECT_EQ(strict.LastError(), "tags are not in ascending order");
    }
    ImageFileTest::TempDir dir;
    // IFD0 of the camera picture claims 65535 entries: far past its block.
    std::string broken = ImageFileTest::ReadFile(SamplePath("bug143608-comment.jpg"));
    std::string block;
    size_t at = 0;
    ASSERT_TRUE(exiftest::FindExifPayload(broken, &block, &at));
    broken[at + 8] = '\xFF';  // IFD0 follows the little-endian header
    broken[at + 9] = '\xFF';
    const std::string path = dir.Path("broken-exif.jpg");
    ImageFileTest::WriteFile(path, broken);
    ASSERT_TRUE(exiftest::FindExifPayload(broken, &block, &at));
    QzExifReader reader;
    reader.SetTolerateTagOrder(true);
    EXPECT_EQ(reader.Read(reinterpret_cast<const uint8_t*>(block.data()), block.size(), at, true),
              QzDoc::kBadStructure);
    EXPECT_EQ(reader.LastError(), "a directory runs past the block's end");
    auto doc = SampleDoc(path);
    ASSERT_EQ(doc->ReadHeader(nullptr), 0);
    EXPECT_EQ(doc->GetKind(), QzDoc::kKindJpeg);
    EXPECT_EQ(doc->HasExif(), 0);
    const std::map<std::string, std::string> peer = exiftest::ExiftoolValues(path);
    EXPECT_EQ(doc->GetWidth(), std::stoi(peer.at("File:ImageWidth")));
    EXPECT_EQ(doc->GetHeight(), std::stoi(peer.at("File:ImageHeight")));
    EXPECT_EQ(DecodeWhole(doc.get()), 0);
}

// A fuzzed file whose stream cannot be decoded at all is refused as bad data,
// not reported as a lack of memory.
TEST(CameraSamplesPeer, UndecodableSampleIsBadData) {
    if (!SamplesInstalled("bug775218.jpg"))
        GTEST_SKIP()
            << "the gdk-pixbuf-tests package is not installed (scripts/setup-deps installs it)";
    auto doc = SampleDoc(SamplePath("bug775218.jpg"));
    const int header = doc->ReadHeader(nullptr);
    if (header == 0) {
        EXPECT_NE(DecodeWhole(doc.get()), 0);
    }
    EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kBadData);
}
