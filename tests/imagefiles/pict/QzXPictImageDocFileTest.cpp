// The PICT document file: the bytes it writes at the format's fixed places,
// pictures of every kind written and read back on disk and in memory,
// pictures made here byte by byte (both versions, comments and clip regions
// before the pixels), and what it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/QzPalette.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/pict/QzXPictImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/PictureTestSupport.h"
#include "tests/imagefiles/pict/PictTestSupport.h"

namespace {

using PictTest::Bytes;

int Be16At(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s.at(at)) << 8 | static_cast<uint8_t>(s.at(at + 1));
}

std::string WrittenBytes(QzXFile* file) {
    std::string out(static_cast<size_t>(file->GetSize()), '\0');
    file->Open(QzFile::kModeRead);
    file->Read(out.data(), out.size());
    file->Close(0);
    return out;
}

// Writes source through the driver into a new disk or memory file; the bytes.
std::string WritePict(QzXImage* source, bool disk, ImageFileTest::TempDir* dir, int options = 0) {
    auto doc = PictTest::NewPictDoc();
    std::unique_ptr<QzXFile> file;
    if (disk)
        file.reset(new QzXDiskFile(dir->Path("out.pct").c_str()));
    else
        file.reset(new QzXMemoryFile);
    doc->AttachFile(file.get());
    doc->SetWriteOptions(options);
    doc->TakeImageInfo(source);
    EXPECT_EQ(doc->WriteImage(source, nullptr), 0) << doc->GetRefusalText();
    return WrittenBytes(doc->GetFile());
}

PictureTest::Picture ReadPict(const std::string& bytes, bool disk, ImageFileTest::TempDir* dir,
                              std::string* refusal = nullptr) {
    std::unique_ptr<QzXPictImageDocFile> doc;
    if (disk) {
        ImageFileTest::WriteFile(dir->Path("in.pct"), bytes);
        doc = PictTest::PictDocAt(dir->Path("in.pct"));
    } else {
        doc = PictTest::PictDocOnMemory(bytes);
    }
    PictureTest::Picture p = PictureTest::ReadPicture(doc.get());
    if (refusal) *refusal = doc->GetRefusalText();
    return p;
}

QzPalette* RampPalette() {
    auto* palette = new QzPalette(256);
    for (int i = 0; i < 256; ++i)
        palette->SetColor(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                          static_cast<uint8_t>(i * 7));
    return palette;
}

}  // namespace

TEST(PictDocFile, WritesTheVersionTwoLayoutAtItsFixedPlaces) {
    ImageFileTest::TempDir dir;
    // 640 x 480 RGB: direct bits, row bytes 2560 with the flag bit, two-byte
    // row counts. Offsets from the layout: 512 header, 2 size, 8 frame,
    // 4 version, 2 + 24 header, 12 clip, 2 opcode, 4 base address = 570.
    auto rgb = PictureTest::MakeImage(QzDoc::kModeRgb, 640, 480, [](size_t i, int y) {
        return static_cast<uint8_t>((i / 3 + y * 5) % 251);
    });
    const std::string bytes = WritePict(rgb.get(), true, &dir);
    EXPECT_EQ(bytes.substr(0, 512), std::string(512, '\0'));
    EXPECT_EQ(Be16At(bytes, 512), int((bytes.size() - 512) & 0xFFFF));
    EXPECT_EQ(Be16At(bytes, 514 + 4), 480);
    EXPECT_EQ(Be16At(bytes, 514 + 6), 640);
    EXPECT_EQ(Be16At(bytes, 522), 0x0011);
    EXPECT_EQ(Be16At(bytes, 524), 0x02FF);
    EXPECT_EQ(Be16At(bytes, 526), 0x0C00);
    EXPECT_EQ(Be16At(bytes, 528), 0xFFFE);
    EXPECT_EQ(Be16At(bytes, 552), 0x0001);
    EXPECT_EQ(Be16At(bytes, 564), 0x009A);
    EXPECT_EQ(Be16At(bytes, 570), 2560 | 0x8000);
    EXPECT_EQ(Be16At(bytes, 570 + 12), 4);   // packing type: planar components
    EXPECT_EQ(Be16At(bytes, 570 + 28), 32);  // pixel size
    EXPECT_EQ(Be16At(bytes, 570 + 30), 3);
    EXPECT_EQ(Be16At(bytes, 570 + 32), 8);
    // After the record and the two rectangles and mode, a two-byte count
    // whose packed row follows; the next row's count comes right after it.
    const size_t first = 570 + 46 + 18;
    const int count = Be16At(bytes, first);
    EXPECT_GT(count, 0);
    EXPECT_LE(count, 3 * 640 + 3 * 640 / 128 + 1);
    EXPECT_GT(Be16At(bytes, first + 2 + size_t(count)), 0);
    EXPECT_EQ(Be16At(bytes, bytes.size() - 2), 0x00FF);
    EXPECT_EQ(bytes.size() % 2, 0u);

    // A bilevel picture 80 wide: packed bits, row bytes 10, a two-entry
    // table, one-byte counts. 512 + 2 + 8 + 4 + 26 + 12 + 2 = 566.
    auto bits = PictureTest::MakeImage(QzDoc::kModeBilevel, 80, 3, [](size_t i, int y) {
        return static_cast<uint8_t>(i * 37 + y);
    });
    const std::string b = WritePict(bits.get(), true, &dir);
    EXPECT_EQ(Be16At(b, 564), 0x0098);
    EXPECT_EQ(Be16At(b, 566), 10 | 0x8000);
    EXPECT_EQ(Be16At(b, 566 + 28), 1);
    EXPECT_EQ(Be16At(b, 612 + 6), 1);           // table size: two entries
    EXPECT_EQ(Be16At(b, 612 + 8 + 2), 0xFFFF);  // value 0 is white
    EXPECT_EQ(Be16At(b, 612 + 16 + 2), 0);      // value 1 is black
    const size_t row = 612 + 24 + 18;
    const int c1 = static_cast<uint8_t>(b[row]);
    EXPECT_GE(c1, 2);
    EXPECT_LE(c1, 11);
    EXPECT_LE(static_cast<uint8_t>(b[row + 1 + size_t(c1)]), 11);

    // In memory the picture starts at once, its size field first.
    const std::string m = WritePict(bits.get(), false, &dir);
    EXPECT_EQ(m.size(), b.size() - 512);
    EXPECT_EQ(m, b.substr(512));
    EXPECT_EQ(Be16At(m, 0), int(m.size()));
}

TEST(PictDocFile, EveryKindOfPictureComesBackUnchanged) {
    ImageFileTest::TempDir dir;
    std::unique_ptr<QzPalette> ramp(RampPalette());
    struct Case {
        int mode;
        int width, height;
    };
    // Widths that make rows below eight bytes (stored unpacked), odd widths
    // (padding), short and long row counts.
    const Case cases[] = {
        {QzDoc::kModeRgb, 640, 480},    {QzDoc::kModeRgb, 1, 3},      {QzDoc::kModeRgb, 63, 5},
        {QzDoc::kModeGray, 7, 4},       {QzDoc::kModeGray, 301, 9},   {QzDoc::kModeIndexed, 255, 6},
        {QzDoc::kModeIndexed, 3, 2},    {QzDoc::kModeBilevel, 80, 7}, {QzDoc::kModeBilevel, 13, 5},
        {QzDoc::kModeBilevel, 2100, 3},
    };
    for (const Case& c : cases)
        for (bool disk : {true, false}) {
            auto source = PictureTest::MakeImage(
                c.mode, c.width, c.height,
                [&](size_t i, int y) {
                    // Runs and noise, so both kinds of packed runs occur.
                    return i % 40 < 20 ? static_cast<uint8_t>(y * 3)
                                       : static_cast<uint8_t>((i * 131 + y * 17) >> 1);
                },
                c.mode == QzDoc::kModeIndexed ? ramp.get() : nullptr, 150);
            const std::string bytes = WritePict(source.get(), disk, &dir);
            std::string why;
            PictureTest::Picture p = ReadPict(bytes, disk, &dir, &why);
            ASSERT_EQ(p.result, 0) << c.mode << " " << c.width << " " << why;
            EXPECT_EQ(p.mode, c.mode);
            EXPECT_EQ(p.width, c.width);
            EXPECT_EQ(p.height, c.height);
            EXPECT_EQ(p.dpi[0], 150);
            if (c.mode == QzDoc::kModeBilevel) {
                // Bits past the width are not part of the picture.
                const size_t rowBytes = (size_t(c.width) + 7) / 8;
                std::vector<uint8_t> want = PictureTest::RawOf(source.get());
                for (int y = 0; y < c.height && c.width % 8; ++y) {
                    const uint8_t keep = static_cast<uint8_t>(0xFF00 >> (c.width % 8));
                    want[y * rowBytes + rowBytes - 1] &= keep;
                    p.raw[y * rowBytes + rowBytes - 1] &= keep;
                }
                EXPECT_EQ(p.raw, want) << c.width;
            } else if (c.mode == QzDoc::kModeIndexed) {
                // The file stores indices inverted against a reversed table:
                // the colours come back, index i as 255 - i.
                ASSERT_EQ(p.palette.size(), 256u);
                const std::vector<uint8_t> raw = PictureTest::RawOf(source.get());
                std::vector<uint8_t> want;
                for (uint8_t index : raw) {
                    want.push_back(index);
                    want.push_back(static_cast<uint8_t>(255 - index));
                    want.push_back(static_cast<uint8_t>(index * 7));
                }
                EXPECT_EQ(p.Rgb(), want) << c.width;
                for (size_t i = 0; i < raw.size(); ++i) ASSERT_EQ(p.raw[i], 255 - raw[i]);
            } else {
                EXPECT_EQ(p.raw, PictureTest::RawOf(source.get())) << c.mode << " " << c.width;
            }
        }
}

TEST(PictDocFile, SixteenBitAndFourBitGreyComeBackAsTheirTablesSay) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("hooks.pct");
    // 16-bit: five bits a component, read back as c << 3 | c >> 2.
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 17 * 3; ++i) rgb.push_back(static_cast<uint8_t>(i * 29 + 3));
    std::vector<uint8_t> rows;
    for (int y = 0; y < 3; ++y) rows.insert(rows.end(), rgb.begin(), rgb.end());
    ASSERT_EQ(PictTest::WriteThroughHooks(path, QzXOldImageDescriptor::kClassKeep, 17, 3, rows), 0);
    auto doc = PictTest::PictDocAt(path);
    PictureTest::Picture p = PictureTest::ReadPicture(doc.get());
    ASSERT_EQ(p.result, 0) << doc->GetRefusalText();
    EXPECT_EQ(doc->GetFilePixelSize(), 16);
    EXPECT_EQ(p.mode, QzDoc::kModeRgb);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 51; ++i) {
            const int c = rgb[size_t(i)] >> 3;
            ASSERT_EQ(p.raw[size_t(y) * 51 + size_t(i)], (c << 3) | (c >> 2)) << i;
        }

    // 4-bit grey: samples are levels 0..15 and come back as grey 17 x level.
    std::vector<uint8_t> levels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 21; ++x) levels.push_back(static_cast<uint8_t>((x + y) % 16));
    ASSERT_EQ(PictTest::WriteThroughHooks(path, QzXOldImageDescriptor::kClassGray4, 21, 4, levels),
              0);
    doc = PictTest::PictDocAt(path);
    p = PictureTest::ReadPicture(doc.get());
    ASSERT_EQ(p.result, 0) << doc->GetRefusalText();
    EXPECT_EQ(doc->GetFilePixelSize(), 4);
    EXPECT_EQ(p.mode, QzDoc::kModeGray);
    for (size_t i = 0; i < levels.size(); ++i) ASSERT_EQ(p.raw[i], levels[i] * 17) << i;
}

TEST(PictDocFile, ReadsPicturesMadeByHand) {
    ImageFileTest::TempDir dir;
    // Version 2 (older header) with a long comment, a clip region with an
    // extra span, a pen size and a comment that leaves an odd length before
    // packed bits of 8-bit colour; then version 1 with an unpacked bitmap.
    Bytes v2;
    v2.U16(0).Rect(0, 0, 2, 4);
    v2.U16(0x0011).U16(0x02FF).U16(0x0C00).U16(0xFFFF).U16(0xFFFF);
    v2.U32(0).U32(0).U32(4 << 16).U32(2 << 16).U32(0);
    v2.U16(0x00A1).U16(100).U16(3).Raw("abc").U8(0);  // padded to even
    v2.U16(0x0001).U16(18).Rect(0, 0, 2, 4).Raw(std::string(8, 'r'));
    v2.U16(0x0007).U32(0x00010001);  // pen size
    v2.U16(0x0098).U16(0x8000 | 8).Rect(0, 0, 2, 4);
    v2.U16(0).U16(0).U32(0).U32(72 << 16).U32(72 << 16).U16(0).U16(8).U16(1).U16(8);
    v2.U32(0).U32(0).U32(0);
    v2.U32(0).U16(0).U16(2);  // three colours
    v2.U16(0).U16(0xFF00).U16(0).U16(0);
    v2.U16(1).U16(0).U16(0xFF00).U16(0);
    v2.U16(2).U16(0).U16(0).U16(0xFF00);
    v2.Rect(0, 0, 2, 4).Rect(0, 0, 2, 4).U16(0);
    // Row bytes 8, so rows are packed: a run of 0, 1, 2, 1 then zeros.
    v2.U8(7).U8(3).U8(0).U8(1).U8(2).U8(1).U8(0xFD).U8(0);
    v2.U8(3).U8(0x80).U8(0xF9).U8(2);  // a no-op byte, then a run of eight
    v2.U16(0x00FF);
    for (bool disk : {true, false}) {
        const std::string bytes = (disk ? std::string(512, '\0') : std::string()) + v2.out;
        std::string why;
        PictureTest::Picture p = ReadPict(bytes, disk, &dir, &why);
        ASSERT_EQ(p.result, 0) << why;
        EXPECT_EQ(p.mode, QzDoc::kModeIndexed);
        EXPECT_EQ(p.Rgb(), (std::vector<uint8_t>{255, 0,   0, 0, 255, 0, 0, 0,   255, 0, 255, 0, 0,
                                                 0,   255, 0, 0, 255, 0, 0, 255, 0,   0, 255}));
    }

    Bytes v1;
    v1.U16(0).Rect(0, 0, 2, 12).U8(0x11).U8(0x01);
    v1.U8(0x1E);  // default highlight, no data
    v1.U8(0x90).U16(2).Rect(0, 0, 2, 12).Rect(0, 0, 2, 12).Rect(0, 0, 2, 12).U16(0);
    v1.U8(0xF0).U8(0x10).U8(0x0F).U8(0xF0).U8(0xFF);
    std::string why;
    PictureTest::Picture p = ReadPict(std::string(512, '\0') + v1.out, true, &dir, &why);
    ASSERT_EQ(p.result, 0) << why;
    EXPECT_EQ(p.mode, QzDoc::kModeBilevel);
    // PICT's set bits are black, ours white; bits past the width are not kept.
    EXPECT_EQ(p.raw, (std::vector<uint8_t>{0x0F, 0xE0, 0xF0, 0x00}));
}

TEST(PictDocFile, RefusesWhatItCannotRead) {
    ImageFileTest::TempDir dir;
    // A valid 8 x 1 grey picture in memory, then one fault at a time.
    auto grey = PictureTest::MakeImage(QzDoc::kModeGray, 8, 1,
                                       [](size_t i, int) { return static_cast<uint8_t>(i * 30); });
    const std::string good = WritePict(grey.get(), false, &dir);
    ASSERT_EQ(ReadPict(good, false, &dir).result, 0);
    // Offsets in the memory layout: frame 2, header opcode 14, source
    // rectangle 28, clip 40, pixel opcode 52, its record 54, colour table
    // 100, rows at 100 + 8 + 256 x 8 + 18 = 2174.
    ASSERT_EQ(Be16At(good, 52), 0x0098);
    auto with = [&](size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    auto be = [](int v) { return std::string{char(v >> 8), char(v & 0xFF)}; };
    struct Case {
        const char* what;
        std::string bytes;
        bool disk;
    };
    const Case cases[] = {
        {"header not empty", std::string(100, '\0') + "x" + std::string(411, '\0') + good, true},
        {"frame upside down", with(2, be(5) + be(0) + be(0) + be(8)), false},
        {"no header opcode", with(14, be(0x0C01)), false},
        {"opcode above 0xFF", with(52, be(0x0100)), false},
        {"end before pixels", with(52, be(0x00FF)), false},
        {"unskippable opcode", with(52, be(0x0012)), false},
        {"two components", with(54 + 30, be(2)), false},
        {"components too big", with(54 + 32, be(9)), false},
        {"pixel size 3", with(54 + 28, be(3)), false},
        {"row bytes too short", with(54, be(0x8000 | 4)), false},
        {"bounds empty", with(54 + 6, be(0)), false},
        {"source rectangle does not match", with(32, be(9)), false},
        {"table too long", with(100 + 6, be(256)), false},
        {"rows cut short", good.substr(0, 2177), false},
        {"run past the row", with(2174, std::string("\x02\xF0\x00", 3)), false},
        {"row comes out short", with(2174, std::string("\x02\x00\x01", 3)), false},
        {"empty file", std::string(), true},
        {"only the header", std::string(512, '\0'), true},
    };
    for (const Case& c : cases) {
        std::string why;
        PictureTest::Picture p = ReadPict(c.bytes, c.disk, &dir, &why);
        EXPECT_NE(p.result, 0) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // Direct bits packed 16 bits at a time are refused, not misread.
    auto rgb = PictureTest::MakeImage(QzDoc::kModeRgb, 4, 1, [](size_t i, int) { return i; });
    std::string direct = WritePict(rgb.get(), false, &dir);
    ASSERT_EQ(Be16At(direct, 52), 0x009A);
    direct.replace(58 + 12, 2, be(3));
    std::string why;
    EXPECT_NE(ReadPict(direct, false, &dir, &why).result, 0);
    EXPECT_NE(why.find("packed"), std::string::npos) << why;
}

TEST(PictDocFile, ATooWidePictureIsRefusedAndTheOldFileKept) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("keep.pct");
    ImageFileTest::WriteFile(path, "old contents");
    // 8192 RGB pixels need 32768 row bytes, past what the row-bytes field holds.
    auto wide = PictureTest::MakeImage(QzDoc::kModeRgb, 8192, 1, [](size_t, int) { return 1; });
    auto doc = PictTest::PictDocAt(path);
    doc->TakeImageInfo(wide.get());
    EXPECT_NE(doc->WriteImage(wide.get(), nullptr), 0);
    EXPECT_FALSE(doc->GetRefusalText().empty());
    EXPECT_EQ(ImageFileTest::ReadFile(path), "old contents");
    EXPECT_EQ(ImageFileTest::TempFilesIn(dir.Path("")), 0);
}

TEST(PictDocFile, AReductionTo8BitsWritesThePaletteItUsed) {
    ImageFileTest::TempDir dir;
    // Colours that are cube colours come back exactly through the standard
    // palette; the optimal palette finds the four colours of the picture.
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 102, 204}, {51, 51, 51}, {255, 255, 255}};
    auto rgb = PictureTest::MakeImage(QzDoc::kModeRgb, 40, 10, [&](size_t i, int y) {
        return colours[(i / 3 / 10 + size_t(y)) % 4][i % 3];
    });
    const std::vector<uint8_t> want = PictureTest::RawOf(rgb.get());
    const std::string bytes =
        WritePict(rgb.get(), true, &dir, QzXPictImageDocFile::kOptionReduceStandard);
    EXPECT_EQ(Be16At(bytes, 564), 0x0098);
    PictureTest::Picture p = ReadPict(bytes, true, &dir);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.mode, QzDoc::kModeIndexed);
    EXPECT_EQ(p.Rgb(), want);
    // A palette cut from the picture comes close to each of its four colours.
    p = ReadPict(WritePict(rgb.get(), true, &dir, QzXPictImageDocFile::kOptionReduceOptimal), true,
                 &dir);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.mode, QzDoc::kModeIndexed);
    const std::vector<uint8_t> got = p.Rgb();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got[i], want[i], 8) << i;
}
