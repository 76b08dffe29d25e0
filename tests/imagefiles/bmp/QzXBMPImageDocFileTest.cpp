// The BMP document file on bitmaps built here byte by byte: the stored layout
// it writes, resolution both ways, palettes behind headers of every length,
// top-down rows, packed bitmaps in memory, and what it refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/image/QzPalette.h"
#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/PictureTestSupport.h"
#include "tests/imagefiles/tiff/TiffTestSupport.h"

namespace {

// The low n bytes of v, least significant first: Le(78, 4) gives 4E 00 00 00. n may be at most 4,
// since a shift by 32 or more is undefined for a 32-bit value.
std::string Le(uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// By default a 2 x 2 uncompressed bitmap of 8 bits a pixel at 72 dpi. The test supplies rows with
// their padding already in place. Nothing here is checked against anything else, which lets a test
// describe a bitmap that contradicts itself.
struct BmpSpec {
    uint32_t headerBytes = 40;
    int32_t width = 2, height = 2;
    uint16_t bits = 8;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    int32_t pelsPerMeter = 2835;
    std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
    std::string rows;                             // as stored
    bool fileHeader = true;
};

// A bitmap as the format lays it out; the palette follows the header.
std::string BuildBmp(const BmpSpec& s) {
    // These fields come to 40 bytes, so the loop below adds 68 for a 108-byte header and 84 for a
    // 124-byte one. A headerBytes of 12 changes only the stored length. A negative height is
    // stored as its two's complement bits.
    std::string info =
        Le(s.headerBytes, 4) + Le(static_cast<uint32_t>(s.width), 4) +
        Le(static_cast<uint32_t>(s.height), 4) + Le(1, 2) + Le(s.bits, 2) + Le(s.compression, 4) +
        Le(static_cast<uint32_t>(s.rows.size()), 4) + Le(static_cast<uint32_t>(s.pelsPerMeter), 4) +
        Le(static_cast<uint32_t>(s.pelsPerMeter), 4) + Le(s.coloursUsed, 4) + Le(0, 4);
    // The rest of a V4 or V5 header: bytes a palette read from the wrong
    // place would take for colours.
    while (info.size() < s.headerBytes) info.push_back(static_cast<char>(0x5A + info.size()));
    std::string table;
    // Stored entries run blue, green, red and a zero byte, the reverse of the order in the spec.
    for (const auto& e : s.palette) table += std::string{char(e[2]), char(e[1]), char(e[0]), 0};
    std::string body = info + table;
    // A packed bitmap has no file header and so no stored offset to its pixels: a reader has to
    // work out their place from the header length and the palette size.
    if (!s.fileHeader) return body + s.rows;
    // The file header is 14 bytes: "BM", the file size, four zero bytes and this offset. With a
    // 40-byte header and 256 colours the pixels start at 14 + 40 + 1024 = 1078.
    const uint32_t offset = static_cast<uint32_t>(14 + body.size());
    return "BM" + Le(static_cast<uint32_t>(offset + s.rows.size()), 4) + Le(0, 4) + Le(offset, 4) +
           body + s.rows;
}

// A document attached to the given bytes, on disk or in memory. The file object made here is gone
// on return, so the tests rely on the document not needing it after AttachFile. The disk path is
// the same on each call: a second call with the same folder overwrites the bytes an earlier
// document would read.
std::unique_ptr<QzXBMPImageDocFile> BmpDocOnBytes(const std::string& bytes, bool disk,
                                                  ImageFileTest::TempDir* dir) {
    std::unique_ptr<QzXBMPImageDocFile> doc(
        static_cast<QzXBMPImageDocFile*>(QzXBMPImageDocFile::CreateQzXBMPImageDocFile()));
    if (disk) {
        const std::string path = dir->Path("in.bmp");
        ImageFileTest::WriteFile(path, bytes);
        QzXDiskFile file(path.c_str());
        doc->AttachFile(&file);
    } else {
        auto file = TiffTest::MemoryFileWith(bytes);
        doc->AttachFile(file.get());
    }
    return doc;
}

// Goes through the QzXFile interface, so disk and memory files are read back by the same steps.
std::string Bytes(QzXFile* file) {
    std::string out(static_cast<size_t>(file->GetSize()), '\0');
    file->Open(QzFile::kModeRead);
    file->Read(out.data(), out.size());
    file->Close(0);
    return out;
}

}  // namespace

// Checks the stored bytes first, against values worked out by hand, and only then reads them back.
// A round trip alone would miss a layout mistake made the same way in both directions.
TEST(BmpDocFile, Writes24BitRowsBottomUpPaddedToFourBytes) {
    ImageFileTest::TempDir dir;
    // The fill function counts bytes, not pixels: the top row is 0 to 8 and the bottom row 10 to
    // 18. No value occurs twice, so a swapped channel or row shows.
    auto source = PictureTest::MakeImage(
        QzDoc::kModeRgb, 3, 2, [](size_t i, int y) { return uint8_t(10 * y + i); }, nullptr, 300);
    std::unique_ptr<QzXBMPImageDocFile> doc(
        static_cast<QzXBMPImageDocFile*>(QzXBMPImageDocFile::CreateQzXBMPImageDocFile()));
    QzXDiskFile file(dir.Path("a.bmp").c_str());
    doc->AttachFile(&file);
    doc->TakeImageInfo(source.get());
    ASSERT_EQ(doc->WriteImage(source.get(), nullptr), 0);
    const std::string bytes = ImageFileTest::ReadFile(dir.Path("a.bmp"));
    // 14 + 40 header bytes, then two rows of 9 bytes padded to 12.
    ASSERT_EQ(bytes.size(), 54u + 24u);
    // The size field at offset 2 is 54 + 24 = 78; the field at offset 10 says that the pixels
    // start right after the 54 header bytes.
    EXPECT_EQ(bytes.substr(2, 4), Le(78, 4));
    EXPECT_EQ(bytes.substr(10, 4), Le(54, 4));
    // 300 dpi: (300 x 3937 + 50) / 100 = 11811 pixels per metre.
    EXPECT_EQ(bytes.substr(14 + 24, 8), Le(11811, 4) + Le(11811, 4));
    // The bottom row (y = 1: 10, 11, 12 | 13, 14, 15 | 16, 17, 18) first, as B, G, R.
    const std::string bottom = {12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0};
    const std::string topRow = {2, 1, 0, 5, 4, 3, 8, 7, 6, 0, 0, 0};
    EXPECT_EQ(bytes.substr(54, 12), bottom);
    EXPECT_EQ(bytes.substr(66, 12), topRow);

    // Reading has to undo the row flip, the channel swap and the padding, and turn 11811 pixels
    // per metre back into 300 dpi.
    auto back = BmpDocOnBytes(bytes, true, &dir);
    PictureTest::Picture p = PictureTest::ReadPicture(back.get());
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.dpi[0], 300);
    EXPECT_EQ(p.raw, PictureTest::RawOf(source.get()));
}

// Writes each mode, then reads the bytes into a new document through the same kind of file. The
// bits column also fixes the depth chosen for a palette: 16 colours are stored in 4 bits, 100
// colours in 8.
TEST(BmpDocFile, RoundTripsEveryModeOnDiskAndInMemory) {
    ImageFileTest::TempDir dir;
    QzPalette sixteen(16), many(100);
    for (int i = 0; i < 16; ++i) sixteen.SetColor(i, uint8_t(i * 16), uint8_t(200 - i), 7);
    for (int i = 0; i < 100; ++i) many.SetColor(i, uint8_t(i), uint8_t(i * 2), uint8_t(255 - i));
    struct Case {
        int mode;
        const QzPalette* palette;
        int bits;
        // Keeps indices inside the palette; 0 leaves the byte as it is.
        uint8_t modulo;
    } cases[] = {
        {QzDoc::kModeRgb, nullptr, 24, 0},      {QzDoc::kModeGray, nullptr, 8, 0},
        {QzDoc::kModeIndexed, &sixteen, 4, 16}, {QzDoc::kModeIndexed, &many, 8, 100},
        {QzDoc::kModeBilevel, nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        for (bool disk : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.mode << " bits " << c.bits << " disk " << disk);
            // At a width of 40 a bilevel row fills exactly 5 bytes, so the raw comparison below
            // meets no spare bits at the end of a row.
            auto source = PictureTest::MakeImage(
                c.mode, 40, 35,
                [&](size_t i, int y) {
                    // The sum wraps at 256 before the modulo. With 16 colours, i = 19 and y = 34
                    // give 57 + 170 = 227, which becomes index 3.
                    uint8_t v = uint8_t(i * 3 + y * 5);
                    return c.modulo ? uint8_t(v % c.modulo) : v;
                },
                c.palette);
            std::unique_ptr<QzXBMPImageDocFile> doc(
                static_cast<QzXBMPImageDocFile*>(QzXBMPImageDocFile::CreateQzXBMPImageDocFile()));
            std::unique_ptr<QzXFile> file;
            if (disk)
                file.reset(new QzXDiskFile(dir.Path("rt.bmp").c_str()));
            else
                file.reset(new QzXMemoryFile);
            doc->AttachFile(file.get());
            doc->TakeImageInfo(source.get());
            ASSERT_EQ(doc->WriteImage(source.get(), nullptr), 0);
            // Taken from the document's own file, which need not be the object attached above.
            const std::string bytes = Bytes(doc->GetFile());
            auto back = BmpDocOnBytes(bytes, disk, &dir);
            PictureTest::Picture p = PictureTest::ReadPicture(back.get());
            ASSERT_EQ(p.result, 0) << back->GetRefusalText();
            EXPECT_EQ(back->GetBitsPerPixel(), c.bits);
            EXPECT_EQ(p.mode, c.mode);
            EXPECT_EQ(p.raw, PictureTest::RawOf(source.get()));
        }
    }
}

TEST(BmpDocFile, ReadsThePaletteBehindHeadersOfEveryLength) {
    ImageFileTest::TempDir dir;
    // Three colours used, one of them coloured; pixel indices 0, 1, 2, 1.
    for (uint32_t header : {40u, 108u, 124u}) {
        for (bool disk : {true, false}) {
            BmpSpec s;
            s.headerBytes = header;
            // The table is then 12 bytes long. A reader that assumed 256 entries would look for
            // the packed bitmap's pixels far past their start.
            s.coloursUsed = 3;
            s.palette = {{0, 0, 0}, {255, 0, 0}, {9, 9, 9}};
            // The explicit length is needed because the literal holds zero bytes. Each row is two
            // indices and two bytes of padding.
            s.rows = std::string("\x02\x01\0\0\x00\x01\0\0", 8);  // bottom row first
            // The memory case is a packed bitmap, which begins with the information header.
            s.fileHeader = disk;
            auto doc = BmpDocOnBytes(BuildBmp(s), disk, &dir);
            PictureTest::Picture p = PictureTest::ReadPicture(doc.get());
            ASSERT_EQ(p.result, 0) << header << " " << doc->GetRefusalText();
            EXPECT_EQ(p.mode, QzDoc::kModeIndexed) << header;
            EXPECT_EQ(p.Rgb(), (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 9, 9, 9, 255, 0, 0}))
                << header << (disk ? " disk" : " memory");
        }
    }
    // A grey ramp is a grey picture; the values come through the palette.
    BmpSpec grey;
    // coloursUsed stays 0, which in this format means the full 256 entries for 8 bits.
    for (int i = 0; i < 256; ++i) grey.palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
    grey.rows = std::string("\x10\x20\0\0\x30\x40\0\0", 8);
    auto doc = BmpDocOnBytes(BuildBmp(grey), true, &dir);
    PictureTest::Picture p = PictureTest::ReadPicture(doc.get());
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.mode, QzDoc::kModeGray);
    // The second stored row, 30 40, is the top one and so comes first.
    EXPECT_EQ(p.raw, (std::vector<uint8_t>{0x30, 0x40, 0x10, 0x20}));
}

// The same stored rows, F0 and then 0F, are read in three ways. With a positive height the first
// is the bottom row, giving 0F, F0 from the top. A white-first palette inverts those bits to F0,
// 0F. A negative height keeps the stored order and gives F0, 0F without inverting.
TEST(BmpDocFile, ReadsBilevelTopDownAndWhiteFirstBitmaps) {
    ImageFileTest::TempDir dir;
    struct Case {
        const char* name;
        int32_t height;
        std::vector<std::array<uint8_t, 3>> palette;
        std::vector<uint8_t> raw;  // the picture's rows, top first; set bits white
    } cases[] = {
        {"black then white", 2, {{0, 0, 0}, {255, 255, 255}}, {0x0F, 0xF0}},
        {"white then black", 2, {{255, 255, 255}, {0, 0, 0}}, {0xF0, 0x0F}},
        {"top-down", -2, {{0, 0, 0}, {255, 255, 255}}, {0xF0, 0x0F}},
    };
    for (const Case& c : cases) {
        BmpSpec s;
        s.width = 8;
        s.height = c.height;
        s.bits = 1;
        s.palette = c.palette;
        s.rows = std::string("\xF0\0\0\0\x0F\0\0\0", 8);
        auto doc = BmpDocOnBytes(BuildBmp(s), true, &dir);
        PictureTest::Picture p = PictureTest::ReadPicture(doc.get());
        ASSERT_EQ(p.result, 0) << c.name;
        EXPECT_EQ(p.mode, QzDoc::kModeBilevel);
        EXPECT_EQ(p.raw, c.raw) << c.name;
    }
}

TEST(BmpDocFile, RefusesWhatItCannotRead) {
    ImageFileTest::TempDir dir;
    // Builds a readable bitmap and applies one change to it, so that each refusal below can be put
    // down to that change.
    auto with = [](auto change) {
        BmpSpec s;
        s.palette.assign(256, {1, 2, 3});
        s.rows = std::string(8, '\0');
        change(s);
        return BuildBmp(s);
    };
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"16 bits", with([](BmpSpec& s) { s.bits = 16, s.palette.clear(); })},
        {"run-length", with([](BmpSpec& s) { s.compression = 1; })},
        {"2 bits", with([](BmpSpec& s) { s.bits = 2; })},
        {"width 0", with([](BmpSpec& s) { s.width = 0; })},
        {"height 40000", with([](BmpSpec& s) { s.height = 40000; })},
        {"more colours than bits allow", with([](BmpSpec& s) { s.bits = 4, s.coloursUsed = 17; })},
        {"core header", with([](BmpSpec& s) { s.headerBytes = 12; })},
        {"rows cut short", with([](BmpSpec& s) { s.rows = "\x01"; })},
        {"not BM", "XX" + with([](BmpSpec&) {}).substr(2)},
        {"truncated header", with([](BmpSpec&) {}).substr(0, 30)},
    };
    for (const Case& c : cases) {
        auto doc = BmpDocOnBytes(c.bytes, true, &dir);
        // ReadPicture keeps the result of Open or, if that succeeded, of ReadImage, so a case
        // passes whichever of the two refuses it.
        EXPECT_EQ(PictureTest::ReadPicture(doc.get()).result, 7) << c.name;
        EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kBadData) << c.name;
        EXPECT_FALSE(doc->GetRefusalText().empty()) << c.name;
    }
    // Even the unchanged bitmap answers a request for a thumbnail with the same refusal.
    auto doc = BmpDocOnBytes(with([](BmpSpec&) {}), true, &dir);
    EXPECT_EQ(doc->ReadThumbnail(), 7);
    EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kBadData);
}

// The pairs check rounding to the nearest whole number: 75 dpi is 2952.75 pixels per metre and
// must become 2953, where cutting off the fraction would give 2952. A stored 0 reads as 72 dpi.
TEST(BmpDocFile, ConvertsResolutionBothWays) {
    struct Case {
        int dpi;
        int32_t pelsPerMeter;
    } cases[] = {{300, 11811}, {72, 2835}, {96, 3780}, {75, 2953}};
    for (const Case& c : cases) {
        EXPECT_EQ(QzXBMPImageDocFile::DpiToPelsPerMeter(c.dpi), c.pelsPerMeter);
        EXPECT_EQ(QzXBMPImageDocFile::PelsPerMeterToDpi(c.pelsPerMeter), c.dpi);
    }
    EXPECT_EQ(QzXBMPImageDocFile::PelsPerMeterToDpi(0), 72);
}
