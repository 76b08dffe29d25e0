// The tiled memory manager: tile shapes, row access, copy-on-write, fills,
// the budget with its low-memory callback, eviction and the spill files.

#include "core/base/QzAllocator.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "platform/os/QzTempFolder.h"
#include "tests/core/tiled/TmmFakeFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kTile = kTmmTileBytes;

class TmmTest : public ::testing::Test
{
protected:
    void TearDown() override { TmmTerminate(); }

    // Starts the manager with a budget of so many tiles and one spill file.
    void Start(uint64_t tiles, uint64_t spillTiles = 0, uint64_t reserveBytes = 0) {
        QzTmmSpillFileSpec spec;
        spec.sizeBytes = spillTiles * kTile;
        spec.reserveBytes = reserveBytes;
        ASSERT_EQ(TmmInitialize(
                      0, tiles * kTile, 1, &spec,
                      [this](int reason) {
                          reasons.push_back(reason);
                          return onCallback ? onCallback(reason) : 0;
                      },
                      &files),
                  kQzOk);
    }

    static uint16_t Create(int width, int height, int mask, int bits = 8) {
        uint16_t h = 0;
        EXPECT_EQ(TmmCreateImage(&h, width, height, mask, bits), kQzOk);
        return h;
    }

    // Writes one byte value into every pixel byte of rect in the channel set.
    static int Put(uint16_t h, QzRect rect, int channels, int bytesPerPixel, uint8_t value) {
        std::vector<uint8_t> rows(size_t(rect.Width()) * rect.Height() * bytesPerPixel, value);
        return TmmPutRows(rows.data(), size_t(rect.Width()) * bytesPerPixel, rect, channels, h);
    }

    static std::vector<uint8_t> Get(uint16_t h, QzRect rect, int channels, int bytesPerPixel,
                                    int* rc = nullptr) {
        std::vector<uint8_t> rows(size_t(rect.Width()) * rect.Height() * bytesPerPixel, 0xEE);
        int r = TmmGetRows(rows.data(), size_t(rect.Width()) * bytesPerPixel, rect, channels, h);
        if (rc != nullptr)
            *rc = r;
        else
            EXPECT_EQ(r, kQzOk);
        return rows;
    }

    // Bit rows of rect, (width + 7) / 8 bytes each.
    static std::vector<uint8_t> GetBits(uint16_t h, QzRect rect, int channels) {
        const size_t rowBytes = (size_t(rect.Width()) + 7) / 8;
        std::vector<uint8_t> rows(rowBytes * rect.Height(), 0xEE);
        EXPECT_EQ(TmmGetRows(rows.data(), rowBytes, rect, channels, h), kQzOk);
        return rows;
    }

    TmmFakeFiles files;
    std::vector<int> reasons;
    std::function<int(int)> onCallback;
};

// Each layer's tile holds exactly 48 KB; the grid is counted from the width
// in pixels, bilevel layers included.
TEST_F(TmmTest, TileShapesFollowBytesPerPixel) {
    Start(64);
    struct Case {
        int width, height, mask, bits;
        int tileWidth, tileHeight, across, down;  // colour layer
        int maskAcross, maskDown;                 // 0x80 layer; 0 when none
    };
    const Case cases[] = {
        {300, 200, 0x87, 8, 128, 128, 3, 2, 2, 2},  // RGB: 3 x 2 colour tiles, 2 x 2 mask tiles
        {300, 200, 0x81, 8, 256, 192, 2, 2, 2, 2},  // gray
        {300, 200, 0x83, 8, 128, 192, 3, 2, 2, 2},  // two bytes a pixel
        {300, 200, 0x8F, 8, 128, 96, 3, 3, 2, 2},   // CMYK
        {300, 200, 0x81, 1, 256, 192, 2, 2, 2, 2},  // bilevel: 256-byte tile rows, yet 2 across
        {2049, 1, 0x01, 1, 256, 192, 9, 1, 0, 0},   // no mask layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " bits " << c.bits);
        uint16_t h = Create(c.width, c.height, c.mask, c.bits);
        QzTmmPictureTable::LayerInfo info;
        ASSERT_EQ(TmmGetLayerInfo(h, &info), kQzOk);
        EXPECT_EQ(info.tileWidth, c.tileWidth);
        EXPECT_EQ(info.tileHeight, c.tileHeight);
        EXPECT_EQ(info.tilesAcross, c.across);
        EXPECT_EQ(info.tilesDown, c.down);
        int bytes = c.bits == 1 ? 1 : std::popcount(unsigned(c.mask & 0x0F));
        EXPECT_EQ(size_t(info.tileWidth) * info.tileHeight * bytes, kTmmTileBytes);
        if (c.maskAcross == 0) {
            EXPECT_NE(TmmGetLayerInfo(h + 7, &info), kQzOk);
        } else {
            ASSERT_EQ(TmmGetLayerInfo(h + 7, &info), kQzOk);
            EXPECT_EQ(info.tileWidth, 256);
            EXPECT_EQ(info.tileHeight, 192);
            EXPECT_EQ(info.tilesAcross, c.maskAcross);
            EXPECT_EQ(info.tilesDown, c.maskDown);
        }
        EXPECT_EQ(TmmFreeImage(h), kQzOk);
    }
}

TEST_F(TmmTest, CreateRefusesBadArguments) {
    Start(8);
    struct Case {
        int width, height, mask, bits;
    };
    const Case cases[] = {
        {10, 10, 0x87, 4},   // bits
        {10, 10, 0x00, 8},   // no channel
        {10, 10, 0x10, 8},   // neither colour nor mask
        {10, 10, 0x187, 8},  // bits beyond the low byte
        {10, 10, 0x83, 1},   // bilevel with two colour channels
        {0, 10, 0x81, 8},   {10, 32768, 0x81, 8},
    };
    for (const Case& c : cases) {
        uint16_t h = 0;
        EXPECT_EQ(TmmCreateImage(&h, c.width, c.height, c.mask, c.bits), kQzTmmFailure)
            << c.width << "x" << c.height << " mask " << c.mask << " bits " << c.bits;
    }
    EXPECT_EQ(TmmGetPictureCount(), 0);
}

TEST_F(TmmTest, NewPictureReadsWhiteWithoutTileMemory) {
    Start(8);
    uint16_t h = Create(300, 200, 0x87);
    const QzRect all(0, 0, 300, 200);
    for (auto [channels, bytes] : {std::pair{0x87, 4}, {0x07, 3}, {0x02, 1}, {0x80, 1}}) {
        std::vector<uint8_t> rows = Get(h, all, channels, bytes);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), 255), std::ptrdiff_t(rows.size()))
            << "channels " << channels;
    }
    QzTmmStatistics s = TmmGetStatistics();
    EXPECT_EQ(s.residentTiles, 0u);
    EXPECT_EQ(s.liveTiles, 0u);
    EXPECT_EQ(files.writes + files.reads, 0);
}

// Rows of every channel set a picture accepts, from a picture whose bytes all
// differ; and the sets it refuses.
TEST_F(TmmTest, ChannelSetsLayRowsOut) {
    Start(16);
    const int w = 140, height = 3;  // crosses a tile edge at x = 128
    uint16_t h = Create(w, height, 0x87);
    std::vector<uint8_t> mrgb(size_t(w) * height * 4);
    for (size_t i = 0; i < mrgb.size(); ++i) mrgb[i] = uint8_t(i * 7 + i / 5);
    const QzRect all(0, 0, w, height);
    ASSERT_EQ(TmmPutRows(mrgb.data(), size_t(w) * 4, all, 0x87, h), kQzOk);

    struct Case {
        int channels;
        std::vector<int> bytesOfMRGB;
    };
    const Case cases[] = {
        {0x87, {0, 1, 2, 3}}, {0x07, {1, 2, 3}}, {0x01, {1}}, {0x02, {2}}, {0x04, {3}}, {0x80, {0}},
    };
    for (const Case& c : cases) {
        const int n = int(c.bytesOfMRGB.size());
        std::vector<uint8_t> rows = Get(h, all, c.channels, n);
        std::vector<uint8_t> expected;
        for (size_t p = 0; p < size_t(w) * height; ++p)
            for (int b : c.bytesOfMRGB) expected.push_back(mrgb[p * 4 + b]);
        EXPECT_EQ(rows, expected) << "channels " << c.channels;
    }

    // Writing one channel leaves the others.
    ASSERT_EQ(Put(h, all, 0x02, 1, 9), kQzOk);
    std::vector<uint8_t> rows = Get(h, all, 0x87, 4);
    for (size_t p = 0; p < size_t(w) * height; ++p) {
        EXPECT_EQ(rows[p * 4 + 2], 9);
        EXPECT_EQ(rows[p * 4 + 1], mrgb[p * 4 + 1]);
        EXPECT_EQ(rows[p * 4 + 3], mrgb[p * 4 + 3]);
        EXPECT_EQ(rows[p * 4 + 0], mrgb[p * 4 + 0]);
    }

    for (int channels : {0x03, 0x05, 0x06, 0x83, 0x90, 0x00, 0x08, 0x10, 0x187}) {
        std::vector<uint8_t> buffer(size_t(w) * 8 * height);
        EXPECT_EQ(TmmGetRows(buffer.data(), size_t(w) * 8, all, channels, h), kQzTmmFailure)
            << "channels " << channels;
        EXPECT_EQ(TmmPutRows(buffer.data(), size_t(w) * 8, all, channels, h), kQzTmmFailure)
            << "channels " << channels;
    }
    uint16_t noMask = Create(20, 20, 0x07);
    std::vector<uint8_t> buffer(20 * 20 * 4);
    EXPECT_EQ(TmmGetRows(buffer.data(), 80, QzRect(0, 0, 20, 20), 0x87, noMask), kQzTmmFailure);
}

TEST_F(TmmTest, RectanglesOutsideTheLayerAreRefused) {
    Start(8);
    uint16_t h = Create(100, 50, 0x81);
    std::vector<uint8_t> buffer(200 * 100);
    for (QzRect r : {QzRect(-1, 0, 10, 10), QzRect(0, -1, 10, 10), QzRect(0, 0, 101, 10),
                     QzRect(0, 0, 10, 51), QzRect(5, 0, 4, 10)}) {
        EXPECT_EQ(TmmGetRows(buffer.data(), 200, r, 0x01, h), kQzTmmFailure);
        EXPECT_EQ(TmmPutRows(buffer.data(), 200, r, 0x80, h), kQzTmmFailure);
        EXPECT_EQ(TmmFillValue(0, r, 0x01, h), kQzTmmFailure);
    }
    EXPECT_EQ(TmmGetRows(buffer.data(), 200, QzRect(0, 0, 10, 10), 0x01, 0), kQzTmmFailure);
    EXPECT_EQ(TmmGetRows(buffer.data(), 200, QzRect(0, 0, 10, 10), 0x01, h + 8), kQzTmmFailure);
    EXPECT_EQ(TmmGetRows(buffer.data(), 200, QzRect(3, 3, 3, 9), 0x01, h), kQzOk);  // empty
}

// A copy shares every tile; a write makes private only the tiles it crosses,
// and neither side sees the other's writes.
TEST_F(TmmTest, CopySharesTilesUntilWritten) {
    Start(64);
    uint16_t source = Create(300, 200, 0x87);
    ASSERT_EQ(Put(source, QzRect(0, 0, 300, 200), 0x07, 3, 40), kQzOk);
    EXPECT_EQ(TmmGetStatistics().liveTiles, 6u);

    uint16_t copy = 0;
    ASSERT_EQ(TmmCopyImage(&copy, source), kQzOk);
    EXPECT_NE(copy, source);
    EXPECT_EQ(TmmGetStatistics().liveTiles, 6u);

    struct Step {
        uint16_t picture;
        QzRect row;
        int channels;
        int bytes;
        uint8_t value;
        unsigned live;
    };
    const Step steps[] = {
        {copy, QzRect(0, 130, 300, 131), 0x07, 3, 50, 9},     // tile row 1: three new tiles
        {copy, QzRect(0, 131, 300, 132), 0x07, 3, 51, 9},     // the same tiles, now private
        {copy, QzRect(0, 10, 300, 11), 0x80, 1, 0, 11},       // mask markers: two new tiles
        {source, QzRect(200, 0, 201, 200), 0x07, 3, 60, 12},  // shared tile copied, private one not
    };
    for (const Step& s : steps) {
        ASSERT_EQ(Put(s.picture, s.row, s.channels, s.bytes, s.value), kQzOk);
        EXPECT_EQ(TmmGetStatistics().liveTiles, s.live);
    }
    auto pixel = [&](uint16_t h, int x, int y) {
        return Get(h, QzRect(x, y, x + 1, y + 1), 0x87, 4);
    };
    EXPECT_EQ(pixel(copy, 5, 130), (std::vector<uint8_t>{255, 50, 50, 50}));
    EXPECT_EQ(pixel(source, 5, 130), (std::vector<uint8_t>{255, 40, 40, 40}));
    EXPECT_EQ(pixel(copy, 5, 10), (std::vector<uint8_t>{0, 40, 40, 40}));
    EXPECT_EQ(pixel(source, 5, 10), (std::vector<uint8_t>{255, 40, 40, 40}));
    EXPECT_EQ(pixel(copy, 200, 50), (std::vector<uint8_t>{255, 40, 40, 40}));
    EXPECT_EQ(pixel(source, 200, 50), (std::vector<uint8_t>{255, 60, 60, 60}));

    // Freeing one side leaves the other whole.
    ASSERT_EQ(TmmFreeImage(source), kQzOk);
    EXPECT_EQ(pixel(copy, 200, 50), (std::vector<uint8_t>{255, 40, 40, 40}));
    EXPECT_EQ(TmmFreeImage(source), kQzTmmFailure);
    ASSERT_EQ(TmmFreeImage(copy), kQzOk);
    EXPECT_EQ(TmmGetStatistics().liveTiles, 0u);
    EXPECT_EQ(TmmGetStatistics().residentTiles, 0u);
}

TEST_F(TmmTest, FillsStorePatternsInTheirLayer) {
    Start(64);
    uint16_t h = Create(300, 200, 0x87);
    const uint8_t colour[3] = {10, 20, 30};
    ASSERT_EQ(TmmFillColor(colour, QzRect(100, 100, 200, 150), 0x07, h), kQzOk);
    ASSERT_EQ(TmmFillValue(77, QzRect(0, 0, 50, 50), 0x07, h), kQzOk);
    ASSERT_EQ(TmmFillValue(0, QzRect(120, 100, 300, 200), 0x80, h), kQzOk);
    EXPECT_EQ(Get(h, QzRect(150, 120, 151, 121), 0x87, 4), (std::vector<uint8_t>{0, 10, 20, 30}));
    EXPECT_EQ(Get(h, QzRect(110, 120, 111, 121), 0x87, 4), (std::vector<uint8_t>{255, 10, 20, 30}));
    EXPECT_EQ(Get(h, QzRect(49, 49, 50, 50), 0x87, 4), (std::vector<uint8_t>{255, 77, 77, 77}));
    EXPECT_EQ(Get(h, QzRect(50, 49, 51, 50), 0x87, 4), (std::vector<uint8_t>{255, 255, 255, 255}));

    // A CMYK fill colour's fourth byte is 0.
    uint16_t cmyk = Create(10, 10, 0x0F);
    ASSERT_EQ(TmmFillColor(colour, QzRect(0, 0, 10, 10), 0x0F, cmyk), kQzOk);
    EXPECT_EQ(Get(cmyk, QzRect(9, 9, 10, 10), 0x0F, 4), (std::vector<uint8_t>{10, 20, 30, 0}));

    // Fills name a whole layer: one channel of a colour layer is refused.
    EXPECT_EQ(TmmFillValue(1, QzRect(0, 0, 5, 5), 0x02, h), kQzTmmFailure);
    EXPECT_EQ(TmmFillValue(1, QzRect(0, 0, 5, 5), 0x87, h), kQzTmmFailure);

    // Filling white into never-written tiles needs no memory.
    uint16_t fresh = Create(600, 600, 0x87);
    unsigned live = TmmGetStatistics().liveTiles;
    ASSERT_EQ(TmmFillValue(255, QzRect(0, 0, 600, 600), 0x80, fresh), kQzOk);
    EXPECT_EQ(TmmGetStatistics().liveTiles, live);
}

// Bilevel layers move bit rows; a fill that covers a whole tile makes it a
// fill marker again.
TEST_F(TmmTest, BilevelRowsAndFills) {
    Start(64);
    uint16_t h = Create(2100, 200, 0x81, 1);
    struct Case {
        int left, right;
        uint8_t bits;
        std::vector<uint8_t> row0to5;
    };
    // Starting from all set bits, each case writes rows 1..2 of bits left..right-1
    // with the given byte pattern and reads bytes 0..4 of row 1 back.
    const Case cases[] = {
        {10, 20, 0x00, {0xFF, 0xC0, 0x0F, 0xFF, 0xFF}},  // bits 10..19 clear only
        {0, 8, 0x5A, {0x5A, 0xC0, 0x0F, 0xFF, 0xFF}},
        {3, 13, 0x00, {0x40, 0x00, 0x0F, 0xFF, 0xFF}},
        {30, 34, 0xA0, {0x40, 0x00, 0x0F, 0xFE, 0xBF}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bits(2 * 8, c.bits);
        ASSERT_EQ(TmmPutRows(bits.data(), 8, QzRect(c.left, 1, c.right, 3), 0x01, h), kQzOk);
        std::vector<uint8_t> row = GetBits(h, QzRect(0, 1, 40, 2), 0x01);
        EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 5), c.row0to5)
            << c.left << ".." << c.right;
    }
    // Reading from an odd bit starts the caller's row at its first bit and
    // clears the rest of its last byte; the bytes after the row are the
    // caller's (a buffer's last row may end there).
    std::vector<uint8_t> odd(4, 0xEE);
    ASSERT_EQ(TmmGetRows(odd.data(), 4, QzRect(9, 1, 21, 2), 0x01, h), kQzOk);
    EXPECT_EQ(odd, (std::vector<uint8_t>{0x00, 0x10, 0xEE, 0xEE}));
    std::vector<uint8_t> twoRows(4 + 2, 0xEE);  // the last row ends with its bits
    ASSERT_EQ(TmmGetRows(twoRows.data(), 4, QzRect(9, 1, 21, 3), 0x01, h), kQzOk);
    EXPECT_EQ(twoRows, (std::vector<uint8_t>{0x00, 0x10, 0xEE, 0xEE, 0x00, 0x10}));
    EXPECT_EQ(GetBits(h, QzRect(0, 0, 16, 1), 0x01), (std::vector<uint8_t>{0xFF, 0xFF}));

    // Whole tile (2048 bits x 192 rows) filled: a marker; partial tiles: bits.
    ASSERT_EQ(TmmPutRows(std::vector<uint8_t>(263 * 200, 0).data(), 263, QzRect(0, 0, 2100, 200),
                         0x01, h),
              kQzOk);
    EXPECT_EQ(TmmGetStatistics().liveTiles, 4u);
    ASSERT_EQ(TmmFillValue(0x80, QzRect(0, 0, 2100, 200), 0x01, h), kQzOk);
    EXPECT_EQ(TmmGetStatistics().liveTiles, 3u);
    std::vector<uint8_t> all = GetBits(h, QzRect(0, 0, 2100, 200), 0x01);
    for (int y = 0; y < 200; ++y) {
        for (int b = 0; b < 262; ++b) ASSERT_EQ(all[size_t(y) * 263 + b], 0xFF) << y << " " << b;
        ASSERT_EQ(all[size_t(y) * 263 + 262], 0xF0);  // 2100 = 262 * 8 + 4
    }
    ASSERT_EQ(TmmFillValue(0x7F, QzRect(0, 0, 2048, 192), 0x01, h), kQzOk);
    EXPECT_EQ(GetBits(h, QzRect(2040, 191, 2056, 192), 0x01), (std::vector<uint8_t>{0x00, 0xFF}));
    ASSERT_EQ(TmmFillValue(0, QzRect(2050, 195, 2052, 196), 0x01, h), kQzOk);
    EXPECT_EQ(GetBits(h, QzRect(2048, 195, 2056, 196), 0x01), (std::vector<uint8_t>{0xCF}));

    // The mask layer of a bilevel picture is bits as well.
    ASSERT_EQ(TmmFillValue(0, QzRect(4, 0, 12, 1), 0x80, h), kQzOk);
    EXPECT_EQ(GetBits(h, QzRect(0, 0, 16, 1), 0x80), (std::vector<uint8_t>{0xF0, 0x0F}));
}

TEST_F(TmmTest, HandlesRunOutAfter1024Pictures) {
    Start(8);
    std::vector<uint16_t> handles;
    for (int i = 0; i < kTmmMaxPictures; ++i) {
        uint16_t h = 0;
        ASSERT_EQ(TmmCreateImage(&h, 1, 1, 0x81, 8), kQzOk) << i;
        EXPECT_EQ(h % 8, 0);
        EXPECT_GE(h, 8);
        EXPECT_LE(h, 8192);
        handles.push_back(h);
    }
    uint16_t h = 0;
    EXPECT_EQ(TmmCreateImage(&h, 1, 1, 0x81, 8), kQzTmmFailure);
    EXPECT_EQ(TmmCopyImage(&h, handles[0]), kQzTmmFailure);
    ASSERT_EQ(TmmFreeImage(handles[500]), kQzOk);
    ASSERT_EQ(TmmCreateImage(&h, 1, 1, 0x81, 8), kQzOk);
    EXPECT_EQ(h, handles[500]);
    EXPECT_EQ(TmmSelectImage(h + 7), kQzOk);
    EXPECT_EQ(TmmSelectImage(h + 3), kQzTmmFailure);  // gray: no channel 3
}

// With a budget of three tiles, the fourth tile asks the callback first and
// then sends the least recently used tile to disk; a tile read back and not
// changed is never written again.
TEST_F(TmmTest, BudgetCallsBackThenEvictsLeastRecentlyUsed) {
    Start(3);
    const int band = 192;
    uint16_t h = Create(256, band * 6, 0x01);  // one tile a band
    auto band_ = [&](int i) { return QzRect(0, int16_t(i * band), 256, int16_t((i + 1) * band)); };
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Put(h, band_(i), 0x01, 1, uint8_t(i)), kQzOk);
    EXPECT_TRUE(reasons.empty());
    EXPECT_EQ(files.writes, 0);

    ASSERT_EQ(Put(h, band_(3), 0x01, 1, 3), kQzOk);
    EXPECT_EQ(reasons, std::vector<int>{kTmmReasonMemory});
    EXPECT_EQ(files.writes, 1);  // band 0, the oldest
    EXPECT_EQ(TmmGetStatistics().residentTiles, 3u);

    // Touch band 1, so band 2 is now the oldest.
    Get(h, band_(1), 0x01, 1);
    ASSERT_EQ(Put(h, band_(4), 0x01, 1, 4), kQzOk);
    EXPECT_EQ(files.writes, 2);
    int reads = files.reads;
    Get(h, band_(1), 0x01, 1);
    EXPECT_EQ(files.reads, reads) << "band 1 stayed in memory";
    EXPECT_EQ(Get(h, band_(2), 0x01, 1)[0], 2);
    EXPECT_EQ(files.reads, reads + 1) << "band 2 came back from disk";

    // Read band 0 back and evict it again, unchanged: no second write of it.
    EXPECT_EQ(Get(h, band_(0), 0x01, 1)[100], 0);
    const uint64_t band0Offset = 0;  // the first slot
    EXPECT_EQ((files.writesAt[std::pair<int, uint64_t>(0, band0Offset)]), 1);
    for (int i = 1; i <= 4; ++i) Get(h, band_(i), 0x01, 1);
    QzTmmPictureTable::LayerInfo info;
    ASSERT_EQ(TmmGetLayerInfo(h, &info), kQzOk);
    EXPECT_EQ(info.residentTiles, 3);
    EXPECT_EQ((files.writesAt[std::pair<int, uint64_t>(0, band0Offset)]), 1);
    // Changed after reading back, it is written again when it leaves.
    ASSERT_EQ(Put(h, band_(0), 0x01, 1, 100), kQzOk);
    for (int i = 1; i <= 4; ++i) Get(h, band_(i), 0x01, 1);
    EXPECT_EQ((files.writesAt[std::pair<int, uint64_t>(0, band0Offset)]), 2);
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(Get(h, band_(i), 0x01, 1)[band * 256 - 1], i == 0 ? 100 : i);
    for (int r : reasons) EXPECT_EQ(r, kTmmReasonMemory);
    EXPECT_EQ(TmmGetStatistics().evictions, TmmGetStatistics().callbacks[kTmmReasonMemory]);
}

// Memory the callback gives back is used before anything goes to disk.
TEST_F(TmmTest, CallbackThatFreesAPictureSparesTheDisk) {
    Start(2);
    uint16_t keep = Create(256, 192, 0x01);
    uint16_t undo = Create(256, 192, 0x01);
    ASSERT_EQ(Put(keep, QzRect(0, 0, 256, 192), 0x01, 1, 1), kQzOk);
    ASSERT_EQ(Put(undo, QzRect(0, 0, 256, 192), 0x01, 1, 2), kQzOk);
    uint16_t third = Create(256, 192, 0x01);
    onCallback = [&](int) { return TmmFreeImage(undo) == kQzOk ? 1 : 0; };
    ASSERT_EQ(Put(third, QzRect(0, 0, 256, 192), 0x01, 1, 3), kQzOk);
    EXPECT_EQ(reasons, std::vector<int>{kTmmReasonMemory});
    EXPECT_EQ(files.writes, 0);
    EXPECT_EQ(TmmGetStatistics().evictions, 0u);
    EXPECT_EQ(TmmGetPictureCount(), 2);

    // A callback that claims success without giving anything back is not
    // asked again and again: eviction follows.
    uint16_t fourth = Create(256, 192, 0x01);
    onCallback = [&](int) { return 1; };
    reasons.clear();
    ASSERT_EQ(Put(fourth, QzRect(0, 0, 256, 192), 0x01, 1, 4), kQzOk);
    EXPECT_EQ(reasons, std::vector<int>{kTmmReasonMemory});
    EXPECT_EQ(files.writes, 1);
}

// The callback may free the very picture an operation works on: the
// operation fails, nothing else is hurt, and nothing leaks.
TEST_F(TmmTest, CallbackFreeingThePictureInUseFailsTheOperation) {
    Start(2);
    uint16_t a = Create(256, 192 * 3, 0x01);
    uint16_t b = Create(256, 192, 0x01);
    ASSERT_EQ(Put(b, QzRect(0, 0, 256, 192), 0x01, 1, 7), kQzOk);
    ASSERT_EQ(Put(a, QzRect(0, 0, 256, 192), 0x01, 1, 1), kQzOk);
    uint16_t copyOfA = 0;
    ASSERT_EQ(TmmCopyImage(&copyOfA, a), kQzOk);
    onCallback = [&](int) { return TmmFreeImage(a) == kQzOk ? 1 : 0; };
    // Writing into a's shared first band needs a new tile: the callback frees
    // a meanwhile.
    EXPECT_EQ(Put(a, QzRect(0, 0, 256, 400), 0x01, 1, 9), kQzTmmFailure);
    EXPECT_EQ(TmmSelectImage(a), kQzTmmFailure);
    onCallback = nullptr;
    EXPECT_EQ(Get(copyOfA, QzRect(0, 0, 256, 192), 0x01, 1)[5], 1);
    EXPECT_EQ(Get(b, QzRect(0, 0, 256, 192), 0x01, 1)[5], 7);
    ASSERT_EQ(TmmFreeImage(copyOfA), kQzOk);
    ASSERT_EQ(TmmFreeImage(b), kQzOk);
    EXPECT_EQ(TmmGetStatistics().liveTiles, 0u);
    EXPECT_EQ(TmmGetStatistics().residentTiles, 0u);
}

// When every spill file is full and its file system has no room beyond the
// reserve, the callback hears reason 2 and the operation fails.
TEST_F(TmmTest, FullSpillCallsBackWithReasonTwoThenFails) {
    const uint64_t reserve = 10 * kTile;
    struct Case {
        uint64_t freeBytes;
        bool grows;
    };
    const Case cases[] = {
        {reserve + kTile - 1, false},
        {reserve - 1, false},
        {0, false},
        {reserve + kTile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        files = TmmFakeFiles();
        reasons.clear();
        Start(2, 1, reserve);
        files.freeBytes = c.freeBytes;
        uint16_t h = Create(256, 192 * 4, 0x01);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(Put(h, QzRect(0, int16_t(192 * i), 256, int16_t(192 * (i + 1))), 0x01, 1, 1),
                      kQzOk);
        int rc = Put(h, QzRect(0, 192 * 3, 256, 192 * 4), 0x01, 1, 1);
        if (c.grows) {
            EXPECT_EQ(rc, kQzOk);
            EXPECT_EQ(reasons, (std::vector<int>{1, 1}));
            EXPECT_EQ(TmmGetStatistics().spillFileBytes, 2 * kTile);
        } else {
            EXPECT_EQ(rc, kQzTmmFailure);
            EXPECT_EQ(reasons, (std::vector<int>{1, 1, 2}));
            EXPECT_EQ(TmmGetStatistics().spillFileBytes, kTile);
        }
        TmmTerminate();
    }
}

// A freed tile's slot serves the next tile: pictures made and freed in turn
// do not make the spill file grow.
TEST_F(TmmTest, FreedSlotsAreReused) {
    Start(2);
    uint32_t slots = 0;
    for (int round = 0; round < 4; ++round) {
        uint16_t h = Create(256, 192 * 5, 0x01);
        ASSERT_EQ(Put(h, QzRect(0, 0, 256, 192 * 5), 0x01, 1, uint8_t(round)), kQzOk);
        EXPECT_EQ(Get(h, QzRect(0, 0, 256, 1), 0x01, 1)[0], round);
        if (round == 0) slots = TmmGetStatistics().spillSlots;
        EXPECT_EQ(TmmGetStatistics().spillSlots, slots) << round;
        ASSERT_EQ(TmmFreeImage(h), kQzOk);
    }
    EXPECT_EQ(slots, 4u);  // three written out, one more when band 0 came back
    EXPECT_EQ(TmmGetStatistics().spillFileBytes, 4 * kTile);
}

TEST_F(TmmTest, ReleaseMemoryWritesOneTileOut) {
    Start(8);
    EXPECT_NE(TmmReleaseMemory(), 0) << "nothing resident";
    uint16_t h = Create(256, 192 * 2, 0x01);
    ASSERT_EQ(Put(h, QzRect(0, 0, 256, 384), 0x01, 1, 33), kQzOk);
    EXPECT_EQ(TmmReleaseMemory(), 0);
    EXPECT_EQ(files.writes, 1);
    EXPECT_EQ(TmmGetStatistics().residentTiles, 1u);
    EXPECT_EQ(Get(h, QzRect(0, 0, 256, 384), 0x01, 1)[0], 33);
    EXPECT_EQ(files.reads, 1);
    // The tile read back is clean: giving its memory back writes nothing.
    EXPECT_EQ(TmmReleaseMemory(), 0);
    EXPECT_EQ(TmmReleaseMemory(), 0);
    EXPECT_EQ(files.writes, 2);
    EXPECT_NE(TmmReleaseMemory(), 0);
    files.failWrites = true;
    ASSERT_EQ(Put(h, QzRect(0, 0, 1, 1), 0x01, 1, 1), kQzOk);
    EXPECT_NE(TmmReleaseMemory(), 0) << "the write failed";
}

// A failed read leaves the tile on disk as it was; a later read succeeds.
TEST_F(TmmTest, FailedSpillReadLeavesTheTileOnDisk) {
    Start(2);
    uint16_t h = Create(256, 192 * 3, 0x01);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Put(h, QzRect(0, int16_t(192 * i), 256, int16_t(192 * (i + 1))), 0x01, 1,
                      uint8_t(i + 1)),
                  kQzOk);
    files.failReads = true;
    int rc = 0;
    Get(h, QzRect(0, 0, 256, 1), 0x01, 1, &rc);
    EXPECT_EQ(rc, kQzTmmFailure);
    files.failReads = false;
    EXPECT_EQ(Get(h, QzRect(0, 0, 256, 1), 0x01, 1)[0], 1);
    EXPECT_EQ(Get(h, QzRect(0, 192, 256, 193), 0x01, 1)[0], 2);
    EXPECT_EQ(Get(h, QzRect(0, 384, 256, 385), 0x01, 1)[0], 3);
}

// An allocation that fails below the budget is met like a spent budget.
TEST_F(TmmTest, FailedAllocationCallsBackAndEvicts) {
    Start(16);
    uint16_t h = Create(256, 192 * 2, 0x01);
    ASSERT_EQ(Put(h, QzRect(0, 0, 256, 192), 0x01, 1, 5), kQzOk);
    {
        QzAllocationFailure fail(1);
        ASSERT_EQ(Put(h, QzRect(0, 192, 256, 384), 0x01, 1, 6), kQzOk);
    }
    EXPECT_EQ(reasons, std::vector<int>{kTmmReasonMemory});
    EXPECT_EQ(files.writes, 1);
    EXPECT_EQ(Get(h, QzRect(0, 0, 256, 384), 0x01, 1)[0], 5);
}

// A freed tile's memory serves the next new tile without the heap, within the
// budget, until memory is given back.
TEST_F(TmmTest, FreedTileMemoryServesNewTilesWithinTheBudget) {
    Start(4);
    const QzRect fourTiles(0, 0, 256, 192 * 4);
    uint16_t a = Create(256, 192 * 4, 0x01);
    ASSERT_EQ(Put(a, fourTiles, 0x01, 1, 5), kQzOk);
    ASSERT_EQ(TmmFreeImage(a), kQzOk);
    uint16_t b = Create(256, 192 * 5, 0x01);
    {
        // The next heap allocation would fail: none is made.
        QzAllocationFailure fail(1);
        ASSERT_EQ(Put(b, fourTiles, 0x01, 1, 6), kQzOk);
        EXPECT_TRUE(fail.Pending());
    }
    EXPECT_EQ(Get(b, fourTiles, 0x01, 1), std::vector<uint8_t>(256 * 192 * 4, 6));
    EXPECT_TRUE(reasons.empty());
    // A fifth is past the budget as ever: the callback, then the spill file.
    ASSERT_EQ(Put(b, QzRect(0, 192 * 4, 256, 192 * 5), 0x01, 1, 7), kQzOk);
    EXPECT_EQ(reasons, std::vector<int>{kTmmReasonMemory});
    EXPECT_EQ(TmmGetStatistics().residentTiles, 4u);
    // Memory given back leaves nothing kept for the next tile.
    ASSERT_EQ(TmmFreeImage(b), kQzOk);
    EXPECT_NE(TmmReleaseMemory(), kQzOk);  // no resident tile is left
    uint16_t c = Create(256, 192, 0x01);
    QzAllocationFailure fail(1);
    EXPECT_NE(Put(c, QzRect(0, 0, 256, 192), 0x01, 1, 8), kQzOk);
}

// Spill files on the real file system: private, unlinked at once, and the
// tiles come back intact.
TEST_F(TmmTest, SystemSpillFileRoundTrips) {
    QzTmmSpillFileSpec spec;
    spec.sizeBytes = 2 * kTile;
    ASSERT_EQ(TmmInitialize(0, 2 * kTile, 1, &spec, nullptr), kQzOk);
    DIR* dir = opendir(QzTempFolder::Path().c_str());
    ASSERT_NE(dir, nullptr);
    int entries = 0;
    while (dirent* e = readdir(dir)) entries += e->d_name[0] != '.';
    closedir(dir);
    EXPECT_EQ(entries, 0) << "the spill file has no name";

    uint16_t h = Create(256, 192 * 6, 0x01);
    std::vector<uint8_t> rows(size_t(256) * 192 * 6);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 31 / 7);
    ASSERT_EQ(TmmPutRows(rows.data(), 256, QzRect(0, 0, 256, 192 * 6), 0x01, h), kQzOk);
    EXPECT_EQ(Get(h, QzRect(0, 0, 256, 192 * 6), 0x01, 1), rows);
    QzTmmStatistics s = TmmGetStatistics();
    EXPECT_GE(s.tileWrites, 4u);
    EXPECT_GE(s.tileReads, 4u);
    EXPECT_EQ(s.spillFileBytes, 6 * kTile);  // grown from 2 tiles, one at a time
}

TEST_F(TmmTest, StartingAndStopping) {
    files.failCreate = true;
    QzTmmSpillFileSpec spec;
    EXPECT_EQ(TmmInitialize(0, kTile, 1, &spec, nullptr, &files), kQzTmmFailure);
    EXPECT_FALSE(TmmIsStarted());
    uint16_t h = 0;
    EXPECT_EQ(TmmCreateImage(&h, 1, 1, 0x81, 8), kQzTmmFailure);
    QzTmmSpillFileSpec five[5];
    EXPECT_EQ(TmmInitialize(0, kTile, 5, five, nullptr, &files), kQzTmmFailure);

    files.failCreate = false;
    Start(4);
    EXPECT_EQ(TmmInitialize(0, kTile, 1, &spec, nullptr, &files), kQzTmmFailure) << "runs already";
    EXPECT_EQ(TmmGetStatistics().residentLimit, 4u);
    h = Create(256, 192, 0x01);
    ASSERT_EQ(Put(h, QzRect(0, 0, 256, 192), 0x01, 1, 1), kQzOk);
    EXPECT_EQ(TmmTerminate(), kQzOk);
    EXPECT_FALSE(files.open[0]);
    EXPECT_EQ(TmmSelectImage(h), kQzTmmFailure);
    EXPECT_EQ(TmmTerminate(), kQzOk);

    // Without a spill file the budget is a hard limit.
    ASSERT_EQ(TmmInitialize(0, 2 * kTile, 0, nullptr, nullptr), kQzOk);
    h = Create(256, 192 * 3, 0x01);
    EXPECT_EQ(Put(h, QzRect(0, 0, 256, 192 * 2), 0x01, 1, 1), kQzOk);
    EXPECT_EQ(Put(h, QzRect(0, 0, 256, 192 * 3), 0x01, 1, 1), kQzTmmFailure);
}

// Every session counts its own work: a later session (another test in the
// same process, say) starts from zero.
TEST_F(TmmTest, EachSessionCountsFromZero) {
    Start(2, 16);
    const uint16_t h = Create(256, 192 * 4, 0x01);
    ASSERT_EQ(Put(h, QzRect(0, 0, 256, 192 * 4), 0x01, 1, 1), kQzOk);
    const QzTmmStatistics busy = TmmGetStatistics();
    ASSERT_GT(busy.tileWrites, 0u);
    ASSERT_GT(busy.evictions, 0u);
    ASSERT_GT(busy.callbacks[kTmmReasonMemory], 0u);
    ASSERT_EQ(TmmTerminate(), kQzOk);

    Start(2, 16);
    const QzTmmStatistics fresh = TmmGetStatistics();
    EXPECT_EQ(fresh.tileWrites, 0u);
    EXPECT_EQ(fresh.tileReads, 0u);
    EXPECT_EQ(fresh.evictions, 0u);
    for (uint64_t calls : fresh.callbacks) EXPECT_EQ(calls, 0u);
}

TEST_F(TmmTest, OtherThreadsAreRefused) {
    Start(4);
    uint16_t h = Create(10, 10, 0x81);
    int create = -1, get = -1, release = -1;
    std::thread other([&] {
        uint16_t x = 0;
        create = TmmCreateImage(&x, 10, 10, 0x81, 8);
        uint8_t buffer[100];
        get = TmmGetRows(buffer, 10, QzRect(0, 0, 10, 10), 0x01, h);
        release = TmmReleaseMemory();
    });
    other.join();
    EXPECT_EQ(create, kQzTmmFailure);
    EXPECT_EQ(get, kQzTmmFailure);
    EXPECT_NE(release, 0);
    EXPECT_EQ(TmmGetPictureCount(), 1);
}

TEST(TmmBudget, SeventyPercentLessTwoAndAHalfMegabytes) {
    struct Case {
        uint64_t physical;
        uint64_t kb;
    };
    const Case cases[] = {
        {64ull << 20, 43315},    {128ull << 20, 89190},  // no 64 MB ceiling
        {4ull << 20, 3072},      {0, 3072},
        {16ull << 30, 11741491},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TmmBudgetForPhysicalMemory(c.physical), c.kb * 1024) << c.physical;
}

}  // namespace
