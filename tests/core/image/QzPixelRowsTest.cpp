// Row routines and tables, each checked against a plain per-bit or per-pixel
// reference.
#include "core/base/QzRect.h"
#include "core/image/QzPixelRows.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Bit 0 is the top bit of the first byte: i = 10 reads row[1] shifted right by 5.
int GetBit(const uint8_t* row, int i) { return (row[i >> 3] >> (7 - (i & 7))) & 1; }

QzRect Size(int w, int h) { return QzRect(0, 0, int16_t(w), int16_t(h)); }

TEST(QzPixelRows, Tables) {
    for (int v = 0; v < 256; ++v) EXPECT_EQ(BitCount(uint8_t(v)), __builtin_popcount(v));
    // The expected size is one byte for each set channel bit, wherever it stands: 0x0187 has five
    // bits set and takes 5 bytes.
    struct {
        int channels, bytes;
    } bpp[] = {{0, 0},    {1, 1},    {7, 3},      {15, 4},    {0x80, 1},
               {0x87, 4}, {0x8F, 5}, {0x0300, 2}, {0x0187, 5}};
    for (auto c : bpp) EXPECT_EQ(BytesPerPixel(c.channels), c.bytes) << c.channels;

    // Weights are out of 256, not 255. Skipping 128 lets mask 255 reach the full 256, so that a
    // shift by 8 can return a pixel unchanged.
    const uint16_t* w = GetBlendWeights();
    struct {
        int mask, weight;
    } weights[] = {{0, 0}, {1, 1}, {127, 127}, {128, 129}, {200, 201}, {255, 256}};
    for (auto c : weights) EXPECT_EQ(w[c.mask], c.weight);

    // The pointer stands at the entry for 0 inside a larger table, so indexes from -256 to 511 are
    // valid without an offset.
    const uint8_t* clamp = GetClampTable();
    for (int i = -256; i < 512; ++i) EXPECT_EQ(clamp[i], i < 0 ? 0 : i > 255 ? 255 : i) << i;
}

TEST(QzPixelRows, ChannelOffsetsPutTheMaskFirst) {
    struct Case {
        int own, channels;
        std::vector<int> offsets;  // empty with n == -1: refused
        int n;
    } cases[] = {
        {0x07, 0x07, {0, 1, 2}, 3}, {0x07, 0x04, {2}, 1},    {0x87, 0x87, {0, 1, 2, 3}, 4},
        {0x87, 0x80, {0}, 1},       {0x87, 0x05, {1, 3}, 2}, {0x0F, 0x08, {3}, 1},
        {0x07, 0x80, {}, -1},       {0x01, 0x02, {}, -1},    {0x07, 0x00, {}, 0},
    };
    for (const Case& c : cases) {
        int off[8];
        const int n = ChannelOffsets(c.own, c.channels, off);
        // This has to stop the case on a wrong count, because the loop below would otherwise read
        // past the end of the expected offsets.
        ASSERT_EQ(n, c.n) << c.own << "/" << c.channels;
        for (int i = 0; i < n; ++i) EXPECT_EQ(off[i], c.offsets[i]);
    }
}

// Every offset 0..15 and length 1..64, against a per-bit reference, with the
// bits around the copied span checked to be kept.
TEST(QzPixelRows, ExtractAndInsertBitsAtEveryOffset) {
    std::mt19937 rng(7);
    for (int from = 0; from <= 15; ++from) {
        for (int len = 1; len <= 64; ++len) {
            // The end is exclusive. The furthest span ends at bit 79, which leaves untouched bits
            // to check in the 96-bit buffers.
            const int to = from + len;
            std::vector<uint8_t> src(12), dest(12), row(12);
            for (auto& b : src) b = uint8_t(rng());
            for (auto& b : dest) b = uint8_t(rng());
            for (auto& b : row) b = uint8_t(rng());
            const std::vector<uint8_t> dest0 = dest, row0 = row;

            // Bits from up to to move to the front of dest, so the source can start at any bit
            // while the result starts on a byte.
            ExtractBits(dest.data(), src.data(), from, to);
            for (int i = 0; i < 96; ++i) {
                const int want = i < len ? GetBit(src.data(), from + i) : GetBit(dest0.data(), i);
                ASSERT_EQ(GetBit(dest.data(), i), want)
                    << "extract " << from << "+" << len << " bit " << i;
            }

            // The opposite direction: the first len bits of src land at bit from, and the bits on
            // both sides of the span must survive even where they share a byte with it.
            InsertBits(row.data(), from, to, src.data());
            for (int i = 0; i < 96; ++i) {
                const bool in = i >= from && i < to;
                const int want = in ? GetBit(src.data(), i - from) : GetBit(row0.data(), i);
                ASSERT_EQ(GetBit(row.data(), i), want)
                    << "insert " << from << "+" << len << " bit " << i;
            }
        }
    }
    // The worked examples.
    const uint8_t ff00[2] = {0xFF, 0x00};
    uint8_t out[2] = {0, 0};
    // Bits 3 to 10 are five ones followed by three zeros, 11111000.
    ExtractBits(out, ff00, 3, 11);
    EXPECT_EQ(out[0], 0xF8);
    uint8_t zero[2] = {0, 0};
    const uint8_t four = 0xF0;
    // Four ones at bits 6 to 9 straddle the byte boundary: two end the first byte and two begin
    // the second.
    InsertBits(zero, 6, 10, &four);
    EXPECT_EQ(zero[0], 0x03);
    EXPECT_EQ(zero[1], 0xC0);
}

TEST(QzPixelRows, BlendRowsByPixelSize) {
    // The values crowd around 128, where the weight skips a step, and around both ends, where one
    // side must come through unchanged.
    const uint8_t masks[] = {0, 1, 127, 128, 129, 254, 255};
    const int count = int(sizeof masks);
    // Up to the mask with four colour channels (5 bytes), all eight low
    // channels and a set that reaches into the high byte.
    for (int channels : {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x87, 0x8F, 0xFF, 0x0187}) {
        const int b = BytesPerPixel(channels);
        for (int flag : {0, 1}) {
            std::vector<uint8_t> dest(count * b), src(count * b);
            for (int i = 0; i < count * b; ++i) {
                // The two ramps run in opposite directions so that swapped operands show. The
                // source ramp wraps below zero in the 8-byte layout, which does no harm because
                // the wanted value is computed from the stored bytes.
                dest[i] = uint8_t(10 + 3 * i);
                src[i] = uint8_t(250 - 5 * i);
            }
            const std::vector<uint8_t> old = dest;
            BlendRows(dest.data(), src.data(), masks, count, channels, flag);
            // There is one mask byte per pixel, so the b bytes of pixel p share a weight, a mask
            // channel inside the pixel included.
            for (int p = 0; p < count; ++p)
                for (int k = 0; k < b; ++k) {
                    // The weight of mask m: m below 128, m + 1 from 128 on.
                    const int i = p * b + k, w = masks[p] < 128 ? masks[p] : masks[p] + 1;
                    // With flag 1 the mask weighs the source, with flag 0 the old pixel. The
                    // weights add up to 256 and the shift drops the fraction, so a rounding blend
                    // would fail here.
                    const int want = flag ? ((256 - w) * old[i] + w * src[i]) >> 8
                                          : ((256 - w) * src[i] + w * old[i]) >> 8;
                    ASSERT_EQ(dest[i], want)
                        << "channels " << channels << " flag " << flag << " px " << p;
                }
        }
    }
    // Mask 255 copies the new byte exactly, 0 keeps the old, 128 is (127 old + 129 new) >> 8.
    uint8_t d[3] = {17, 17, 17};
    const uint8_t s[3] = {240, 240, 240}, m[3] = {255, 0, 128};
    BlendRows(d, s, m, 3, 1, 1);
    EXPECT_EQ(d[0], 240);
    EXPECT_EQ(d[1], 17);
    // (2159 + 30960) >> 8 is 129.
    EXPECT_EQ(d[2], (127 * 17 + 129 * 240) >> 8);
}

TEST(QzPixelRows, BlendBitsTakesTheSourceWhereTheMaskSays) {
    // Source and destination are exact complements, so a bit taken or kept by mistake always
    // shows.
    const uint8_t dest0[2] = {0b11001100, 0b10101010};
    const uint8_t src[2] = {0b00110011, 0b01010101};
    const uint8_t mask[2] = {0b11110000, 0b00001111};
    for (int flag : {0, 1})
        for (int count : {3, 8, 13, 16}) {
            uint8_t dest[2] = {dest0[0], dest0[1]};
            BlendBits(dest, src, mask, count, 1, flag);
            for (int i = 0; i < 16; ++i) {
                // Bits from count on are kept whatever the mask says. With flag 1 and count 3 the
                // first three bits come from src, and the first byte becomes 00101100.
                const bool take = i < count && (GetBit(mask, i) == (flag ? 1 : 0));
                EXPECT_EQ(GetBit(dest, i), take ? GetBit(src, i) : GetBit(dest0, i))
                    << "flag " << flag << " count " << count << " bit " << i;
            }
        }
}

TEST(QzPixelRows, SwapAndReversePixels) {
    uint8_t rgb[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The arguments after the row are its size in bytes, the pixel count and the channels.
    SwapRedBlue(rgb, 9, 3, 7);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 9),
              (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
    uint8_t gray[2] = {1, 2};
    SwapRedBlue(gray, 2, 2, 1);  // one-byte pixels have no blue to swap
    EXPECT_EQ(gray[1], 2);

    struct Case {
        int channels, count;
    } cases[] = {{1, 1}, {1, 5}, {7, 4}, {7, 5}, {15, 3}};
    for (const Case& c : cases) {
        const int b = BytesPerPixel(c.channels);
        std::vector<uint8_t> row(c.count * b);
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i);
        // Pixels change places but the bytes inside a pixel keep their order: four RGB pixels then
        // begin 9, 10, 11. An odd count leaves the middle pixel where it is.
        ReversePixels(row.data(), row.size(), c.count, c.channels);
        for (int p = 0; p < c.count; ++p)
            for (int k = 0; k < b; ++k) EXPECT_EQ(row[p * b + k], (c.count - 1 - p) * b + k);
    }
}

// Blocks of odd sizes, with rows wider than their pixels, every pixel a
// distinct value so a misplaced one shows.
struct Block {
    int w, h, b;
    // Must stay declared before bytes: members are initialised in declaration order, and the size
    // of bytes is computed from it.
    size_t rowBytes;
    std::vector<uint8_t> bytes;
    Block(int w_, int h_, int b_, size_t pad = 3)
        : w(w_), h(h_), b(b_), rowBytes(size_t(w_) * b_ + pad), bytes(rowBytes * h_, 0xEE) {}
    // There is no range check. At(w, y) is used below to reach the first padding byte of a row,
    // which needs a pad of at least 1.
    uint8_t* At(int x, int y) { return &bytes[y * rowBytes + x * b]; }
    void FillDistinct() {
        // The steps 37 and 5 keep the bytes distinct for blocks up to 7 x 7 with 4-byte pixels,
        // whose last byte is 222 + 30 + 3 = 255. Larger blocks would repeat values and could hide
        // a misplaced pixel.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < b; ++k) At(x, y)[k] = uint8_t(y * 37 + x * 5 + k);
    }
};

TEST(QzPixelRows, FlipsAndTurnsOfOddBlocks) {
    // Single rows and columns, a single pixel, and odd and even sides cover the cases where a
    // middle row or pixel has no partner to swap with.
    const int sizes[][2] = {{3, 5}, {5, 3}, {1, 7}, {7, 1}, {1, 1}, {4, 4}};
    for (auto sz : sizes)
        for (int channels : {1, 7, 15}) {
            const int w = sz[0], h = sz[1], b = BytesPerPixel(channels);
            Block src(w, h, b);
            src.FillDistinct();
            // A failed ASSERT in here leaves the lambda, not the test, so the remaining pixels are
            // still compared.
            auto same = [&](Block& got, int x, int y, int sx, int sy) {
                for (int k = 0; k < b; ++k)
                    ASSERT_EQ(got.At(x, y)[k], src.At(sx, sy)[k])
                        << w << "x" << h << "x" << b << " at " << x << "," << y;
            };

            Block mirror = src;
            ReverseEachRow(mirror.bytes.data(), mirror.rowBytes, Size(w, h), channels);
            Block flip = src;
            FlipRowsInPlace(flip.bytes.data(), flip.rowBytes, Size(w, h), channels);
            Block half = src;
            RotateRowsHalf(half.bytes.data(), half.rowBytes, Size(w, h), channels);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    same(mirror, x, y, w - 1 - x, y);
                    same(flip, x, y, x, h - 1 - y);
                    same(half, x, y, w - 1 - x, h - 1 - y);
                }
            // The padding after each row's pixels stays as it was.
            for (Block* blk : {&mirror, &flip, &half})
                for (int y = 0; y < h; ++y) EXPECT_EQ(blk->At(w, y)[0], 0xEE);

            // A quarter turn swaps width and height, so these have their own row size, while the
            // calls are given the size of the source.
            Block cw(h, w, b), ccw(h, w, b);
            RotateRowsClockwise(cw.bytes.data(), cw.rowBytes, src.bytes.data(), src.rowBytes,
                                Size(w, h), channels);
            RotateRowsCounterClockwise(ccw.bytes.data(), ccw.rowBytes, src.bytes.data(),
                                       src.rowBytes, Size(w, h), channels);
            for (int r = 0; r < h; ++r)
                for (int x = 0; x < w; ++x) {
                    // Source row r becomes column h - 1 - r clockwise, or column r
                    // counter-clockwise. In the 3 x 5 block the top left pixel goes to (4, 0) and
                    // to (0, 2).
                    same(cw, h - 1 - r, x, x, r);
                    same(ccw, r, w - 1 - x, x, r);
                }
        }
    // The 2 x 1 block (A B): clockwise gives A above B, counter-clockwise B above A.
    const uint8_t ab[2] = {'A', 'B'};
    uint8_t col[2];
    RotateRowsClockwise(col, 1, ab, 2, Size(2, 1), 1);
    EXPECT_EQ(col[0], 'A');
    EXPECT_EQ(col[1], 'B');
    RotateRowsCounterClockwise(col, 1, ab, 2, Size(2, 1), 1);
    EXPECT_EQ(col[0], 'B');
    EXPECT_EQ(col[1], 'A');
}

// Surface pixels picked from a row that ends with the last pixel picked, as
// a picture's last row does: each word is 0xFF, R, G, B of its pixel, and no
// pick reads past the row (the row is a block of its own, exactly its size).
TEST(QzPixelRows, PickingIntoWordsStaysInsideTheRow) {
    struct Case {
        const char* name;
        std::vector<int32_t> xs;
    } cases[] = {
        {"every pixel", {0, 1, 2, 3, 4, 5, 6}},
        {"every third, ending on the last", {0, 3, 6}},
        {"the last repeated (zoomed in)", {4, 4, 5, 5, 6, 6, 6}},
        {"the last alone", {6}},
        {"one pixel repeated", {2, 2, 2}},
    };
    constexpr int kPixels = 7;
    for (const Case& c : cases) {
        // The row is 21 bytes and its last pixel starts at byte 18, so loading four bytes there
        // would run one past the end, which a memory checker can catch.
        const auto row = std::make_unique<uint8_t[]>(kPixels * 3);
        for (int i = 0; i < kPixels * 3; ++i) row[i] = uint8_t(17 * i + 5);
        // Columns counted from 10: origin moves them back onto the row.
        std::vector<int32_t> xs;
        for (int32_t x : c.xs) xs.push_back(x + 10);
        const auto word = [&](int x) {
            const uint8_t* p = row.get() + x * 3;
            return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        };
        std::vector<uint32_t> words(xs.size());
        // The last argument is subtracted from each column: 16 becomes pixel 6.
        PickPixelsAsWords(words.data(), row.get(), xs.data(), int(xs.size()), 10);
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_EQ(words[i], word(c.xs[i])) << c.name << " at " << i;
        // The whole row, each pixel once.
        std::vector<uint32_t> all(kPixels);
        RgbToOpaqueWords(all.data(), row.get(), kPixels);
        for (int x = 0; x < kPixels; ++x) EXPECT_EQ(all[size_t(x)], word(x)) << x;
    }
    uint32_t word = 0;
    const uint8_t rgb[3] = {0x12, 0x34, 0x56};
    RgbToOpaqueWords(&word, rgb, 1);
    // The comparison is on the value of the word, with red above green above blue, and not on the
    // order of its bytes in memory.
    EXPECT_EQ(word, 0xFF123456u);
}

}  // namespace
