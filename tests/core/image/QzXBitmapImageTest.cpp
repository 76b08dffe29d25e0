// Packed-bitmap pictures: the block Create builds, rows bottom-up with red and
// blue swapped, and AttachDib's checks and round trips.
#include "core/base/QzMemory.h"
#include "core/image/QzDibLayout.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXBitmapImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "tests/core/CoreTestSupport.h"

namespace {

// Assembles the value byte by byte, lowest byte first, so header fields read the same on a host of
// either byte order. It needs four readable bytes at p.
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Overwrites four bytes that must already exist; it never grows b, so callers size the vector
// first.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A packed bitmap built by hand: header fields, colour table, rows.
struct Dib {
    // The defaults describe a valid 2 x 2 picture at 24 bits: 6 bytes a row, padded to 8, so rows
    // needs 16 bytes. Tests change single fields from there.
    int32_t width = 2, height = 2;
    uint16_t planes = 1, bits = 24;
    uint32_t headerSize = 40, compression = 0, colorsUsed = 0;
    // 2952 per metre x 0.0254 = 74.98, which reads back as 75 dpi.
    int32_t pelsPerMeter = 2952;
    std::vector<uint8_t> extra;      // after the header (bit-field masks)
    std::vector<uint8_t> table;      // 4 bytes an entry
    std::vector<uint8_t> rows;       // as stored
    long cut = 0;                    // bytes taken off the end
    // headerSize decides how many header bytes are really laid out, while this changes just the
    // number in the size field. The two can therefore disagree, as malformed blocks need.
    uint32_t claimedHeaderSize = 0;  // written in place of headerSize when set

    // Lays out header, masks, colour table and rows in that order with no consistency checks, so
    // broken blocks can be built too. headerSize must be at least 36, because the last field is
    // written at bytes 32 to 35. The image size at 20 and the vertical resolution at 28 stay zero,
    // and AttachDib is expected to accept that.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b(headerSize, 0);
        Put32(b, 0, claimedHeaderSize ? claimedHeaderSize : headerSize);
        Put32(b, 4, uint32_t(width));
        // The cast keeps the two's complement bits, so a height of -2 is stored as 0xFFFFFFFE and
        // reads back as negative.
        Put32(b, 8, uint32_t(height));
        b[12] = uint8_t(planes);
        b[14] = uint8_t(bits);
        b[15] = uint8_t(bits >> 8);
        Put32(b, 16, compression);
        Put32(b, 24, uint32_t(pelsPerMeter));
        Put32(b, 32, colorsUsed);
        b.insert(b.end(), extra.begin(), extra.end());
        b.insert(b.end(), table.begin(), table.end());
        b.insert(b.end(), rows.begin(), rows.end());
        // cut must not exceed the bytes built so far, or the unsigned subtraction wraps to a huge
        // size.
        b.resize(b.size() - size_t(cut));
        return b;
    }

    // Copies the bytes into a fresh global memory block. The caller owns the handle until an
    // AttachDib succeeds; after a refusal it must free the block itself.
    QzMemHandle Block() const {
        std::vector<uint8_t> b = Bytes();
        QzMemHandle h = GlobalMemAlloc(b.size());
        std::memcpy(GlobalMemLock(h), b.data(), b.size());
        GlobalMemUnlock(h);
        return h;
    }
};

// Returns a copy, taken under the lock, so it stays valid for comparison after the block is
// changed, handed on or freed.
std::vector<uint8_t> BlockBytes(QzMemHandle h) {
    std::vector<uint8_t> b(GlobalMemSize(h));
    std::memcpy(b.data(), GlobalMemLock(h), b.size());
    GlobalMemUnlock(h);
    return b;
}

// Checks the raw bytes against the layout: a 40-byte header, four bytes for each table entry, then
// two rows padded to a multiple of four. Gray, for example, gives 40 + 1024 + 2 x 8 = 1080 bytes.
TEST(QzXBitmapImage, CreateBuildsHeaderTableAndPaddedRows) {
    QzPalette palette(3);
    palette.SetColor(2, 1, 2, 3);
    struct Case {
        int type;
        int width;
        int bits;
        int entries;
        size_t rowBytes;
        int mask;
    };
    // Rows round up to four bytes: 33 one-bit pixels take 5 bytes and become 8, one YCC pixel
    // takes 3 and becomes 4. The last column has one bit for each channel, so CMYK gives 15.
    const Case cases[] = {
        {kQzPixRGB, 3, 24, 0, 12, 7},  // 9 bytes rounded up
        {kQzPixBilevel, 33, 1, 2, 8, 1}, {kQzPixGray, 5, 8, 256, 8, 1},
        {kQzPixIndexed, 4, 8, 3, 4, 1},  {kQzPixCMYK, 3, 32, 0, 12, 15},
        {kQzPixYCC, 1, 24, 0, 4, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QzXBitmapImage img;
        // Set before Create to show that Create puts the resolution back to 75 and does not keep
        // the 300.
        img.SetResolution(300);
        ASSERT_EQ(img.Create(c.type, c.width, 2, c.type == kQzPixIndexed ? &palette : nullptr),
                  kQzOk);
        EXPECT_EQ(img.GetRowBytes(), c.rowBytes);
        EXPECT_EQ(img.GetChannelMask(), c.mask);
        EXPECT_EQ(img.GetResolution(), 75);
        std::vector<uint8_t> b = BlockBytes(img.GetHandle());
        ASSERT_EQ(b.size(), 40 + 4 * size_t(c.entries) + 2 * c.rowBytes);
        EXPECT_EQ(Get32(&b[0]), 40u);
        EXPECT_EQ(Get32(&b[4]), uint32_t(c.width));
        EXPECT_EQ(Get32(&b[8]), 2u);
        EXPECT_EQ(b[12], 1);
        EXPECT_EQ(b[14], c.bits);
        EXPECT_EQ(Get32(&b[16]), 0u);
        EXPECT_EQ(Get32(&b[20]), 2 * c.rowBytes);
        EXPECT_EQ(Get32(&b[24]), 2952u);
        EXPECT_EQ(Get32(&b[28]), 2952u);
        EXPECT_EQ(Get32(&b[32]), uint32_t(c.entries));
        if (c.type == kQzPixGray) {
            // Entry 200 starts at 40 + 4 x 200 = 840. Each gray entry repeats its own index, with
            // a zero fourth byte.
            EXPECT_EQ(std::vector<uint8_t>(&b[40 + 4 * 200], &b[40 + 4 * 201]),
                      (std::vector<uint8_t>{200, 200, 200, 0}));
        }
        if (c.type == kQzPixBilevel) {
            // Entry 0 is black and entry 1 white, so a set bit means white.
            EXPECT_EQ(std::vector<uint8_t>(&b[40], &b[48]),
                      (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
        }
        if (c.type == kQzPixIndexed) {
            // Palette entry 2 lies at 40 + 4 x 2 = 48. It was set as 1, 2, 3 and is stored blue
            // first, like the pixels.
            EXPECT_EQ(std::vector<uint8_t>(&b[48], &b[52]), (std::vector<uint8_t>{3, 2, 1, 0}));
        }
        // For the 3-pixel RGB row this last byte is padding, so the background fill has to cover
        // the padding as well.
        EXPECT_EQ(b.back(), 255) << "rows start as the background";
    }
    QzXBitmapImage img;
    EXPECT_EQ(img.Create(kQzPixIndexed, 4, 4, nullptr), kQzNotSupported);
    // 32768 is one more than a signed 16-bit width can hold.
    EXPECT_EQ(img.Create(kQzPixRGB, 32768, 1, nullptr), kQzNotSupported);
}

// Picture row 0 is the block's last row; RGB pixels are stored B, G, R.
TEST(QzXBitmapImage, RowsAreBottomUpAndRgbIsStoredBgr) {
    QzXBitmapImage img;
    ASSERT_EQ(img.Create(kQzPixRGB, 3, 2, nullptr), kQzOk);
    const uint8_t top[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(img.PutPixels(top, 9, R(0, 0, 3, 1), 0, 1, 0), kQzOk);
    std::vector<uint8_t> b = BlockBytes(img.GetHandle());
    // Each row takes 12 bytes and there is no colour table, so the stored rows start at 40 and 52.
    // Picture row 0 is the second of them, and its 9 pixel bytes end at 61.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 52, b.begin() + 61),
              (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
    EXPECT_EQ(b[40], 255) << "picture row 1 is the first stored row";
    EXPECT_EQ(ReadRows(img, R(0, 0, 3, 1), 0, 9), std::vector<uint8_t>(top, top + 9));

    // Single channels and pairs keep their meaning.
    EXPECT_EQ(ReadRows(img, R(0, 0, 3, 1), kQzChan0, 3), (std::vector<uint8_t>{1, 4, 7}));
    // Green and blue lie in the block as blue, green; the pair must still come out in channel
    // order, 5 then 6.
    EXPECT_EQ(ReadRows(img, R(1, 0, 2, 1), kQzChan1 | kQzChan2, 2), (std::vector<uint8_t>{5, 6}));
    const uint8_t blue = 99;
    ASSERT_EQ(img.PutPixels(&blue, 1, R(2, 0, 3, 1), kQzChan2, 1, 0), kQzOk);
    const uint8_t redGreen[2] = {50, 60};
    // Writes two of the three channels of pixel 0, so its blue value 3 must survive between the
    // new bytes.
    ASSERT_EQ(img.PutPixels(redGreen, 2, R(0, 0, 1, 1), kQzChan0 | kQzChan1, 1, 0), kQzOk);
    EXPECT_EQ(ReadRows(img, R(0, 0, 3, 1), 0, 9),
              (std::vector<uint8_t>{50, 60, 3, 4, 5, 6, 7, 8, 99}));
    EXPECT_EQ(img.GetPixels(std::vector<uint8_t>(4).data(), 4, R(0, 0, 1, 1), kQzChan3, 1),
              kQzNotSupported);

    // Bilevel rows move bits.
    QzXBitmapImage bits;
    ASSERT_EQ(bits.Create(kQzPixBilevel, 20, 1, nullptr), kQzOk);
    const uint8_t zeros[2] = {0, 0};
    // The source starts at the top bit of its first byte but lands on pixel 10, so the bits have
    // to be shifted. Pixels 0 to 9 keep their white, which gives 0xFF, 0xC0.
    ASSERT_EQ(bits.PutPixels(zeros, 2, R(10, 0, 20, 1), 0, 1, 0), kQzOk);
    std::vector<uint8_t> row = ReadRows(bits, R(0, 0, 20, 1), 0, 3);
    row[2] &= 0xF0;  // bits past the row's 20 are the caller's
    EXPECT_EQ(row, (std::vector<uint8_t>{0xFF, 0xC0, 0x00}));
}

// A bitmap made by Create, detached and attached again comes back as it was.
TEST(QzXBitmapImage, DetachAndAttachRoundTrip) {
    QzPalette palette(2);
    palette.SetColor(0, 10, 20, 30);
    palette.SetColor(1, 200, 100, 0);
    struct Case {
        int type;
        int expectedType;
        // Bytes a pixel takes in the caller's rows; 0 stands for one-bit pixels, where 7 pixels
        // fit in one byte.
        int bytes;
    };
    const Case cases[] = {
        {kQzPixGray, kQzPixGray, 1},
        {kQzPixIndexed, kQzPixIndexed, 1},
        {kQzPixRGB, kQzPixRGB, 3},
        {kQzPixBilevel, kQzPixBilevel, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QzXBitmapImage img;
        ASSERT_EQ(img.Create(c.type, 7, 5, c.type == kQzPixIndexed ? &palette : nullptr), kQzOk);
        const size_t rowBytes = c.bytes ? size_t(7 * c.bytes) : 1;
        // The caller's rows are tightly packed, 21 bytes for RGB, while the block pads them to 24.
        // The round trip therefore also covers the change of row length.
        std::vector<uint8_t> rows(rowBytes * 5);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = uint8_t(c.type == kQzPixIndexed ? i % 2 : i * 37);
        ASSERT_EQ(img.PutPixels(rows.data(), rowBytes, img.GetBounds(), 0, 1, 0), kQzOk);
        // Detaching passes the block to the caller and leaves the picture empty. The attach below
        // takes it over, so h is not freed here.
        QzMemHandle h = img.DetachDib();
        EXPECT_EQ(img.GetWidth(), 0);
        EXPECT_EQ(img.GetHandle(), nullptr);

        QzXBitmapImage back;
        ASSERT_EQ(back.AttachDib(h), kQzOk);
        EXPECT_EQ(back.GetPixelType(), c.expectedType);
        EXPECT_EQ(back.GetWidth(), 7);
        EXPECT_EQ(back.GetHeight(), 5);
        EXPECT_EQ(back.GetResolution(), 75);
        if (c.type == kQzPixBilevel)
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i] &= 0xFE;  // only 7 bits a row are pixels
        std::vector<uint8_t> got = ReadRows(back, back.GetBounds(), 0, rowBytes);
        if (c.type == kQzPixBilevel)
            for (uint8_t& byte : got) byte &= 0xFE;
        EXPECT_EQ(got, rows);
        if (c.type == kQzPixIndexed) {
            ASSERT_NE(back.GetPalette(), nullptr);
            EXPECT_EQ(back.GetPalette()->IsEqual(palette), 1);
        }
    }
}

// Each case pairs a well-formed block with the type, resolution and first picture row expected
// from it. The bytes in topLeft are in picture order, top row and red first, not as stored.
TEST(QzXBitmapImage, AttachReadsTypeTableAndResolution) {
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 256; ++i) ramp.insert(ramp.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    std::vector<uint8_t> almost = ramp;
    // Clears the green byte of entry 77, so a single differing entry is enough to make the picture
    // indexed instead of gray.
    almost[4 * 77 + 1] = 0;  // one entry not gray
    // Still all grays, but index 0 now means white. Read as a gray picture it would come out
    // inverted, so it has to stay indexed.
    std::vector<uint8_t> reversed;
    for (int i = 255; i >= 0; --i)
        reversed.insert(reversed.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});

    struct Case {
        const char* what;
        Dib dib;
        int type;
        int resolution;
        std::vector<uint8_t> topLeft;
    };
    std::vector<Case> cases;
    {
        Dib d;
        d.bits = 8;
        d.colorsUsed = 256;
        d.table = ramp;
        d.rows.assign(8, 9);
        cases.push_back({"gray ramp", d, kQzPixGray, 75, {9}});
    }
    {
        Dib d;
        d.bits = 8;
        d.colorsUsed = 256;
        d.table = almost;
        d.rows.assign(8, 77);
        cases.push_back({"one colour entry", d, kQzPixIndexed, 75, {77}});
    }
    {
        Dib d;
        d.bits = 8;
        d.colorsUsed = 256;
        d.table = reversed;
        d.rows.assign(8, 0);
        cases.push_back({"grays in another order", d, kQzPixIndexed, 75, {0}});
    }
    {
        Dib d;
        d.bits = 1;
        // Zero stands for the full table of the depth, here two entries, so the rows start at 40 +
        // 8.
        d.colorsUsed = 0;
        d.table = {0, 0, 0, 0, 255, 255, 255, 0};
        // The top picture row is the second one, 0x80, with pixels 1 and 0. The expected byte is
        // 0xAE, whose low six bits differ from the stored zeros, so the read must not copy those.
        d.rows = {0x40, 0, 0, 0, 0x80, 0, 0, 0};  // stored bottom row first
        cases.push_back(
            {"1 bit, 2 colours implied", d, kQzPixBilevel, 75, {0x80 | 0x2E}});  // 2 bits read
    }
    {
        Dib d;
        // 3780 x 0.0254 = 96.01, so 96 dpi. The vertical field is zero here, which shows that the
        // horizontal one is used.
        d.pelsPerMeter = 3780;
        d.rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
        cases.push_back({"24 bits, 96 dpi", d, kQzPixRGB, 96, {9, 8, 7, 12, 11, 10}});
    }
    {
        Dib d;
        // A negative height means the first stored row is the top one, so 1, 2, 3 comes back
        // first, as 3, 2, 1.
        d.height = -2;
        d.pelsPerMeter = 0;
        d.rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
        cases.push_back({"top-down, no resolution", d, kQzPixRGB, 75, {3, 2, 1, 6, 5, 4}});
    }
    {
        Dib d;
        d.bits = 32;
        d.rows = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
        cases.push_back({"32 bits are RGB", d, kQzPixRGB, 75, {9, 8, 7, 12, 11, 10}});
    }
    {
        Dib d;
        d.bits = 32;
        d.compression = 3;
        // Read low byte first, the masks are red 0xFF0000, green 0xFF00 and blue 0xFF, the same
        // order as plain 32-bit pixels. They take 12 bytes, so the rows start at 52.
        d.extra = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
        d.rows = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
        cases.push_back({"32 bits, plain bit fields", d, kQzPixRGB, 75, {9, 8, 7, 12, 11, 10}});
    }
    {
        Dib d;
        // The rows follow 124 header bytes, so the reader must go by the size field and not assume
        // 40.
        d.headerSize = 124;
        d.rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
        cases.push_back({"longer header", d, kQzPixRGB, 75, {9, 8, 7, 12, 11, 10}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QzXBitmapImage img;
        ASSERT_EQ(img.AttachDib(c.dib.Block()), kQzOk);
        EXPECT_EQ(img.GetPixelType(), c.type);
        EXPECT_EQ(img.GetResolution(), c.resolution);
        const size_t n = c.topLeft.size();
        EXPECT_EQ(
            ReadRows(
                img,
                R(0, 0, c.type == kQzPixBilevel ? 2 : int(n / (c.type == kQzPixRGB ? 3 : 1)), 1), 0,
                n),
            c.topLeft);
    }
}

// Every malformed block is refused with sub-code 2; the caller keeps it
// untouched and the picture keeps what it had.
TEST(QzXBitmapImage, AttachRefusesMalformedBlocks) {
    // 16 bytes of rows are enough for 2 x 2 pixels at 24 or at 32 bits, so cases at those depths
    // do not fail merely for missing rows.
    auto base = [] {
        Dib d;
        d.rows.assign(16, 1);
        return d;
    };
    struct Case {
        const char* what;
        Dib dib;
    };
    std::vector<Case> cases;
    {
        Dib d = base();
        d.bits = 16;
        cases.push_back({"16 bits", d});
    }
    {
        Dib d = base();
        d.bits = 4;
        cases.push_back({"4 bits", d});
    }
    {
        Dib d = base();
        d.headerSize = 39;
        cases.push_back({"short header", d});
    }
    {
        Dib d = base();
        d.claimedHeaderSize = 4000;
        cases.push_back({"header beyond the block", d});
    }
    {
        Dib d = base();
        d.planes = 2;
        cases.push_back({"two planes", d});
    }
    {
        Dib d = base();
        d.compression = 1;
        cases.push_back({"run-length", d});
    }
    {
        Dib d = base();
        d.compression = 3;
        d.extra = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
        cases.push_back({"bit fields at 24 bits", d});
    }
    {
        Dib d = base();
        d.bits = 32;
        d.compression = 3;
        // Red and blue masks are exchanged here; such pixels are refused, not converted.
        d.extra = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0};
        d.rows.assign(16, 1);
        cases.push_back({"odd bit fields", d});
    }
    // Masks at the end of a 40-byte header, but a header that claims to
    // end inside them: the rows would start over the masks.
    for (uint32_t claimed : {41u, 51u}) {
        Dib d = base();
        d.bits = 32;
        d.compression = 3;
        d.claimedHeaderSize = claimed;
        d.extra = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
        d.rows.assign(16, 1);
        cases.push_back({claimed == 41 ? "header of 41 bytes ending in the masks"
                                       : "header of 51 bytes ending in the masks",
                         d});
    }
    {
        Dib d = base();
        d.width = 0;
        cases.push_back({"width 0", d});
    }
    {
        Dib d = base();
        d.width = -2;
        cases.push_back({"negative width", d});
    }
    {
        Dib d = base();
        d.height = 0;
        cases.push_back({"height 0", d});
    }
    {
        Dib d = base();
        d.width = 32768;
        cases.push_back({"too wide", d});
    }
    {
        Dib d = base();
        // Top-down heights are limited by their magnitude: 32768 rows is one too many, although
        // -32768 itself fits in 16 bits.
        d.height = -32768;
        cases.push_back({"too high", d});
    }
    {
        Dib d = base();
        d.bits = 8;
        d.colorsUsed = 257;
        cases.push_back({"too many colours", d});
    }
    {
        Dib d = base();
        d.bits = 8;
        // Zero implies 256 entries, 1024 bytes of table, in a block of 56 bytes.
        d.colorsUsed = 0;
        cases.push_back({"table beyond the block", d});
    }
    {
        Dib d = base();
        // Leaves 55 of the 56 bytes needed. The missing byte is just padding of the last stored
        // row, yet the block is still refused.
        d.cut = 1;
        cases.push_back({"rows beyond the block", d});
    }
    {
        Dib d = base();
        // Takes off the 16 row bytes and 20 of the header, so 20 bytes remain and fields such as
        // the resolution at 24 lie outside the block.
        d.cut = 16 + 20;
        cases.push_back({"shorter than a header", d});
    }

    // One picture with content serves all the cases, so a refusal that disturbed it would show in
    // the handle and type checks below.
    QzXBitmapImage img;
    ASSERT_EQ(img.Create(kQzPixGray, 3, 3, nullptr), kQzOk);
    QzMemHandle mine = img.GetHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QzMemHandle h = c.dib.Block();
        std::vector<uint8_t> before = BlockBytes(h);
        EXPECT_EQ(img.AttachDib(h), kQzNotSupported);
        EXPECT_EQ(img.GetErrorCode(), kQzSubBadInput);
        EXPECT_EQ(BlockBytes(h), before);
        GlobalMemFree(h);  // still the caller's
        EXPECT_EQ(img.GetHandle(), mine);
        EXPECT_EQ(img.GetPixelType(), kQzPixGray);
    }
    EXPECT_EQ(img.AttachDib(nullptr), kQzNotSupported);
    // This block came from Create and is well formed, so it is refused for being the picture's
    // own, not by the header checks.
    EXPECT_EQ(img.AttachDib(mine), kQzNotSupported) << "its own block";
}

TEST(QzXBitmapImage, ClonesAndLockedBits) {
    QzXBitmapImage img;
    ASSERT_EQ(img.Create(kQzPixRGB, 2, 2, nullptr), kQzOk);
    const uint8_t px[3] = {10, 20, 30};
    // Picture row 1 is the bottom row and so the first one stored. That is why LockBits, which
    // points at the rows past the header, shows this pixel at once, blue first.
    ASSERT_EQ(img.PutPixels(px, 3, R(0, 1, 1, 2), 0, 1, 0), kQzOk);
    uint8_t* bits = img.LockBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 3), (std::vector<uint8_t>{30, 20, 10}));
    img.UnlockBits();
    QzXImage* clone = img.Clone();
    ASSERT_NE(clone, nullptr);
    const uint8_t other[3] = {1, 1, 1};
    // Changes the original after cloning; the clone must still read the old pixel, which proves it
    // has its own storage. The caller deletes the clone.
    ASSERT_EQ(img.PutPixels(other, 3, R(0, 1, 1, 2), 0, 1, 0), kQzOk);
    EXPECT_EQ(ReadRows(*clone, R(0, 1, 1, 2), 0, 3), (std::vector<uint8_t>{10, 20, 30}));
    delete clone;
    QzXBitmapImage empty;
    EXPECT_EQ(empty.LockBits(), nullptr);
    EXPECT_EQ(empty.DetachDib(), nullptr);
}

}  // namespace
