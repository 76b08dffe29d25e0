// Our Exif TIFF as independent tools read it: tiffinfo reads it cleanly,
// libtiff finds the strips where our layout puts them and decodes the same
// pixels, exiftool reads the camera's properties, and the thumbnail in the
// maker note passes jpeginfo.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/tiff/QzXExifTiffImageDocFile.h"
#include "resources/QzResourceModule.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/PictureTestSupport.h"
#include "tests/imagefiles/exif/ExifTestSupport.h"

// One picture with camera properties and a thumbnail is written once, and every tool then looks at
// that same file. The strip offset 6072 and the thumbnail offset 2024 are fixed numbers of the
// layout, so moving any block in the writer means changing them here too.
TEST(ExifTiffPeer, ToolsReadOurExifTiff) {
    // Software is the program's title from its string table.
    std::unique_ptr<QzResourceModule> module(QzResourceModule::OpenProgramModule());
    ASSERT_NE(module, nullptr);
    // The module has to be current before the file is written, or the title could not be looked up
    // for the Software tag checked below.
    QzResourceModule::SetCurrent(module.get());
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("camera.tif");
    auto source = PictureTest::MakeImage(QzDoc::kModeRgb, 200, 150, [](size_t i, int y) {
        return static_cast<uint8_t>(i * 3 + y * 5);
    });
    ASSERT_TRUE(source);
    std::unique_ptr<QzXTiffImageDocFile> doc(static_cast<QzXTiffImageDocFile*>(
        QzXExifTiffImageDocFile::CreateQzXExifTiffImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    // Text counts include the terminating zero: 8 for the seven letters here, 6 for the model and
    // 20 for the 19 characters of the date.
    doc->SetProperty(QzProp::kMake, QzProp::kAscii, 8, "VELMORA");
    doc->SetProperty(QzProp::kModel, QzProp::kAscii, 6, "PV-10");
    // Rationals are numerator and denominator: 28 / 10 is the 2.8 and 1 / 125 the 0.008 that
    // exiftool must report. The low 16 bits of the two property numbers below are the Exif tags
    // 0x829D (FNumber) and 0x829A (ExposureTime).
    const uint32_t fnumber[2] = {28, 10}, exposure[2] = {1, 125};
    doc->SetProperty(0x16829D, QzProp::kRational, 1, fnumber);
    doc->SetProperty(0x16829A, QzProp::kRational, 1, exposure);
    doc->SetProperty(QzProp::kDateTimeOriginal, QzProp::kAscii, 20, "2001:02:03 04:05:06");
    doc->SetProperty(QzProp::kUserComment, QzProp::kAscii, 6, "Hello");
    doc->TakeImageInfo(source.get());
    // The thumbnail is made before WriteImage because it is stored inside the written file, where
    // it is looked for further down.
    ASSERT_EQ(doc->MakeThumbnail(source.get()), 0);
    ASSERT_EQ(doc->WriteImage(source.get(), nullptr), 0) << doc->GetRefusalText();

    int status = -1;
    // Error output is merged into the captured text, so that complaints printed there are found by
    // the searches for Error and Warning.
    const std::string info = exiftest::RunPeer("tiffinfo '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Image Width: 200 Image Length: 150"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    EXPECT_EQ(info.find("Warning"), std::string::npos) << info;

    // libtiff: the first strip at 6072 and every strip's pixels as written.
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint64_t* offsets = nullptr;
    ASSERT_EQ(TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets), 1);
    EXPECT_EQ(offsets[0], 6072u);
    const std::vector<uint8_t> raw = PictureTest::RawOf(source.get());
    std::vector<uint8_t> decoded;
    // TIFFStripSize gives the size of a full strip. The last strip may be shorter, so only the n
    // bytes that were really decoded are appended.
    std::vector<uint8_t> strip(TIFFStripSize(tiff));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
        const tmsize_t n = TIFFReadEncodedStrip(tiff, s, strip.data(), tmsize_t(strip.size()));
        ASSERT_GT(n, 0);
        decoded.insert(decoded.end(), strip.begin(), strip.begin() + n);
    }
    EXPECT_EQ(decoded, raw);
    TIFFClose(tiff);

    const std::map<std::string, std::string> tags = exiftest::ExiftoolValues(path);
    // The two strip offsets lie 61200 bytes apart, room for 102 rows of 200 * 3 = 600 bytes, which
    // leaves 48 of the 150 rows for the second strip.
    const std::map<std::string, std::string> exact = {
        {"IFD0:Make", "VELMORA"},
        {"IFD0:Model", "PV-10"},
        {"IFD0:ImageDescription", std::string(31, ' ')},
        {"IFD0:Software", "Velmora Pixenta"},
        {"IFD0:Orientation", "1"},
        {"IFD0:StripOffsets", "6072 67272"},
        {"ExifIFD:DateTimeOriginal", "2001:02:03 04:05:06"},
        {"ExifIFD:FNumber", "2.8"},
        {"ExifIFD:ExposureTime", "0.008"},
        {"ExifIFD:UserComment", "Hello"},
        {"ExifIFD:ExifVersion", "0210"},
        {"ExifIFD:FileSource", "3"},
    };
    for (const auto& [tag, value] : exact) {
        auto it = tags.find(tag);
        ASSERT_NE(it, tags.end()) << tag;
        // exiftool trims trailing blanks of texts.
        if (value.find_first_not_of(' ') == std::string::npos)
            EXPECT_TRUE(it->second.find_first_not_of(' ') == std::string::npos) << tag;
        else
            EXPECT_EQ(it->second, value) << tag;
    }

    // The thumbnail the maker note names is a JPEG that jpeginfo checks clean.
    const std::string bytes = ImageFileTest::ReadFile(path);
    // The maker note is found by its signature, whose explicit length makes the zero byte part of
    // the search.
    const size_t maker = bytes.find(std::string("VELMO\0", 6));
    ASSERT_NE(maker, std::string::npos);
    uint32_t length = 0, at = 0;
    const size_t entry = maker + 10;  // the first entry: tag 0x0100
    ASSERT_EQ(uint8_t(bytes[entry]) | uint8_t(bytes[entry + 1]) << 8, 0x0100);
    // A directory entry is tag (2 bytes), type (2), count (4) and value or offset (4), so the
    // length is at +4 and the position at +8. Copying the bytes directly works on a little-endian
    // machine, matching the file's byte order.
    std::memcpy(&length, &bytes[entry + 4], 4);
    std::memcpy(&at, &bytes[entry + 8], 4);
    EXPECT_EQ(at, 2024u);
    const std::string thumb = dir.Path("thumb.jpg");
    // The offset counts from the start of the file and not from the maker note, so it can be used
    // on the file's bytes as it is.
    ImageFileTest::WriteFile(thumb, bytes.substr(at, length));
    const std::string check = exiftest::RunPeer("jpeginfo -c '" + thumb + "'", &status);
    EXPECT_EQ(status, 0) << check;
    // 200 x 150 shrunk by 0.8 gives 160 x 120, so the proportions are kept. The two blanks are
    // part of the text jpeginfo prints.
    EXPECT_NE(check.find("160 x  120"), std::string::npos) << check;
    EXPECT_NE(check.find(" OK"), std::string::npos) << check;
    // Cleared while the module still exists, so that no pointer to it is left behind when the test
    // ends.
    QzResourceModule::SetCurrent(nullptr);

    // exiftool's validation warns only of what the layout must cause: the
    // maker note is the maker's own, and a picture without a digitizing
    // date carries the blank one.
    const std::string validate =
        exiftest::RunPeer("exiftool -validate -warning -a -s -s -s '" + path + "'");
    // The whole output is compared, so any additional warning fails the test, and so does the loss
    // of an expected one.
    EXPECT_EQ(validate,
              "2 Warnings (all minor)\n"
              "[minor] Month+Day out of range for EXIF:CreateDate\n"
              "[minor] Unrecognized MakerNotes\n");
}

// Exif data that exiftool adds to TIFF files of either byte order reads to
// the same camera properties.
TEST(ExifTiffPeer, ExiftoolExifInBothByteOrders) {
    ImageFileTest::TempDir dir;
    auto source = PictureTest::MakeImage(
        QzDoc::kModeRgb, 40, 30, [](size_t i, int y) { return static_cast<uint8_t>(i + y); });
    ASSERT_TRUE(source);
    const std::string plain = dir.Path("plain.tif");
    {
        // The block ends the life of the writing document and its file before tiffcp opens the
        // result.
        std::unique_ptr<QzXTiffImageDocFile> doc(
            static_cast<QzXTiffImageDocFile*>(QzXTiffImageDocFile::CreateQzXTiffImageDocFile()));
        QzXDiskFile file(plain.c_str());
        doc->AttachFile(&file);
        doc->TakeImageInfo(source.get());
        ASSERT_EQ(doc->WriteImage(source.get(), nullptr), 0) << doc->GetRefusalText();
    }
    // tiffcp writes little-endian with -L and big-endian with -B.
    for (const char* order : {"-L", "-B"}) {
        SCOPED_TRACE(order);
        const std::string path = dir.Path(std::string("exif") + order + ".tif");
        int status = -1;
        exiftest::RunPeer(std::string("tiffcp ") + order + " '" + plain + "' '" + path + "'",
                          &status);
        ASSERT_EQ(status, 0);
        // The # after Flash makes exiftool take 1 as the raw number and not as a description to
        // translate.
        exiftest::RunPeer(
            "exiftool -q -overwrite_original -FNumber=2.8 -ExposureTime=1/250 "
            "-ISO=200 -DateTimeOriginal='2003:04:05 06:07:08' -ExifIFD:Flash#=1 '" +
                path + "'",
            &status);
        ASSERT_EQ(status, 0);
        std::unique_ptr<QzXTiffImageDocFile> doc(
            static_cast<QzXTiffImageDocFile*>(QzXTiffImageDocFile::CreateQzXTiffImageDocFile()));
        QzXDiskFile file(path.c_str());
        doc->AttachFile(&file);
        PictureTest::Picture p = PictureTest::ReadPicture(doc.get());
        ASSERT_EQ(p.result, 0) << doc->GetRefusalText();
        EXPECT_EQ(p.raw, PictureTest::RawOf(source.get()));
        // The document was created as a plain TIFF one; the kind must follow from the Exif data
        // found in the file.
        EXPECT_EQ(doc->GetKind(), QzDoc::kKindExifTiff);
        const QzXImageFilePropertySet* set = doc->GetPropertySet();
        ASSERT_NE(set, nullptr);
        std::vector<uint8_t> v;
        ASSERT_NE(set->Find(0x16829D), nullptr);
        set->Find(0x16829D)->CopyValueBytes(&v);
        // The bytes are taken as two numbers in the machine's own order, so for the big-endian
        // file the reader must already have swapped them.
        uint32_t f[2];
        std::memcpy(f, v.data(), 8);
        // The quotient is compared and not the pair, since exiftool is free to choose the
        // fraction: 14 / 5 and 28 / 10 are both right.
        EXPECT_NEAR(double(f[0]) / f[1], 2.8, 1e-9);
        ASSERT_NE(set->Find(0x16829A), nullptr);
        set->Find(0x16829A)->CopyValueBytes(&v);
        std::memcpy(f, v.data(), 8);
        EXPECT_NEAR(double(f[0]) / f[1], 1.0 / 250, 1e-12);
        uint32_t iso = 0, flash = 0;
        ASSERT_NE(set->Find(0x168827), nullptr);
        ASSERT_NE(set->Find(0x169209), nullptr);
        set->Find(0x168827)->GetInteger(&iso);
        set->Find(0x169209)->GetInteger(&flash);
        EXPECT_EQ(iso, 200u);
        EXPECT_EQ(flash, 1u);
        const uint8_t* date = nullptr;
        ASSERT_NE(set->Find(QzProp::kDateTimeOriginal), nullptr);
        ASSERT_EQ(set->Find(QzProp::kDateTimeOriginal)->GetData(&date), 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(date), "2003:04:05 06:07:08");
    }
}
