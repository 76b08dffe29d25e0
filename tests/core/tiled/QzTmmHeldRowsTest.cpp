// Rows of tiled pictures held in memory for reads from other threads: the
// same bytes as the manager's own reads, refusals outside what is held, the
// budget left to the working slots, tiles kept in memory while held and
// freed at let-go, and block copies of tiled pictures through zoomed views
// that read on several threads.

#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzCopyImage.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/tiled/TmmFakeFiles.h"
#include "tests/core/views/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

class HeldTiledRows : public ::testing::Test
{
protected:
    void TearDown() override { TmmTerminate(); }

    void Start(uint64_t tiles, uint64_t spillTiles = 0) {
        QzTmmSpillFileSpec spec;
        spec.sizeBytes = spillTiles * kTmmTileBytes;
        ASSERT_EQ(TmmInitialize(0, tiles * kTmmTileBytes, spillTiles ? 1 : 0, &spec, nullptr,
                                spillTiles ? &files : nullptr),
                  kQzOk);
    }

    // Rows of rect through the manager, on this thread.
    static std::vector<uint8_t> Managed(uint16_t h, const QzRect& rect, int channels, int bytes) {
        std::vector<uint8_t> rows(size_t(rect.Width()) * rect.Height() * bytes, 0xEE);
        EXPECT_EQ(TmmGetRows(rows.data(), size_t(rect.Width()) * bytes, rect, channels, h), kQzOk);
        return rows;
    }

    TmmFakeFiles files;
};

// A picture whose tiles are of every kind: written with a pattern, filled
// whole with one value, and never written (reading 255).
uint16_t MixedPicture(int width, int height, int mask) {
    uint16_t h = 0;
    EXPECT_EQ(TmmCreateImage(&h, width, height, mask, 8), kQzOk);
    const int colourBytes = std::popcount(unsigned(mask & kQzChanColorBits));
    // The left two thirds written, a band of them filled with 7.
    const int written = width * 2 / 3;
    std::vector<uint8_t> row(size_t(written) * colourBytes);
    for (int y = 0; y < height; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7 + y * 13 + (i >> 5));
        EXPECT_EQ(TmmPutRows(row.data(), row.size(),
                             QzRect(0, int16_t(y), int16_t(written), int16_t(y + 1)),
                             mask & kQzChanColorBits, h),
                  kQzOk);
        if (mask & kQzChanMask) {
            std::vector<uint8_t> maskRow(size_t(written), uint8_t(y * 3));
            EXPECT_EQ(
                TmmPutRows(maskRow.data(), maskRow.size(),
                           QzRect(0, int16_t(y), int16_t(written), int16_t(y + 1)), kQzChanMask, h),
                kQzOk);
        }
    }
    EXPECT_EQ(TmmFillValue(7, QzRect(0, 0, int16_t(written), 40), mask & kQzChanColorBits, h),
              kQzOk);
    return h;
}

TEST_F(HeldTiledRows, ReadsOnAnotherThreadGiveTheManagersBytes) {
    Start(512);
    struct Case {
        const char* name;
        int pictureMask;
        int channels;
        int bytes;
    };
    const Case cases[] = {
        {"RGB", kQzChanThree | kQzChanMask, kQzChanThree, 3},
        {"RGB with its mask", kQzChanThree | kQzChanMask, kQzChanThree | kQzChanMask, 4},
        {"mask alone", kQzChanThree | kQzChanMask, kQzChanMask, 1},
        {"grey", kQzChanOne, kQzChanOne, 1},
        {"CMYK", kQzChanFour, kQzChanFour, 4},
    };
    // Rectangles across tile edges, inside one tile, down to one pixel.
    const QzRect rects[] = {QzRect(0, 0, 700, 450), QzRect(120, 90, 530, 401),
                            QzRect(300, 200, 301, 201), QzRect(690, 0, 700, 450)};
    const int32_t xs[] = {0, 1, 1, 127, 128, 300, 466, 467, 699};
    const int32_t ys[] = {0, 39, 40, 95, 96, 191, 192, 300, 449};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t h = MixedPicture(700, 450, c.pictureMask);
        QzTmmHeldRows held;
        ASSERT_EQ(TmmHoldRows(&held, QzRect(0, 0, 700, 450), c.channels, h), kQzOk);
        std::vector<std::vector<uint8_t>> seen(std::size(rects));
        std::vector<uint8_t> sampled(std::size(xs) * std::size(ys) * c.bytes, 0xEE);
        std::vector<int> answers;
        std::thread reader([&] {
            for (size_t i = 0; i < std::size(rects); ++i) {
                const QzRect& r = rects[i];
                seen[i].assign(size_t(r.Width()) * r.Height() * c.bytes, 0xEE);
                answers.push_back(
                    held.GetRows(seen[i].data(), size_t(r.Width()) * c.bytes, r, c.channels));
            }
            answers.push_back(held.GetSampledRows(sampled.data(), std::size(xs) * c.bytes, xs,
                                                  int(std::size(xs)), ys, int(std::size(ys)), 0, 0,
                                                  c.channels));
        });
        reader.join();
        for (int answer : answers) EXPECT_EQ(answer, kTmmOk);
        for (size_t i = 0; i < std::size(rects); ++i)
            EXPECT_TRUE(seen[i] == Managed(h, rects[i], c.channels, c.bytes)) << i;
        // The sampled pixels against single-pixel reads through the manager.
        for (size_t r = 0; r < std::size(ys); ++r)
            for (size_t i = 0; i < std::size(xs); ++i) {
                const auto one = Managed(
                    h,
                    QzRect(int16_t(xs[i]), int16_t(ys[r]), int16_t(xs[i] + 1), int16_t(ys[r] + 1)),
                    c.channels, c.bytes);
                ASSERT_TRUE(std::equal(one.begin(), one.end(),
                                       sampled.begin() + (r * std::size(xs) + i) * size_t(c.bytes)))
                    << xs[i] << "," << ys[r];
            }
        EXPECT_EQ(TmmLetGoRows(&held), kQzOk);
        EXPECT_FALSE(held.IsHeld());
        EXPECT_EQ(TmmFreeImage(h), kQzOk);
    }
}

TEST_F(HeldTiledRows, OnlyWhatIsHeldCanBeRead) {
    Start(512);
    const uint16_t h = MixedPicture(700, 450, kQzChanThree | kQzChanMask);
    QzTmmHeldRows held;
    // Tiles of the RGB layer are 128 x 128: this holds columns 128 .. 383.
    const QzRect part(130, 130, 380, 250);
    ASSERT_EQ(TmmHoldRows(&held, part, kQzChanThree, h), kQzOk);
    std::vector<uint8_t> rows(700 * 450 * 4);
    EXPECT_EQ(held.GetRows(rows.data(), 3 * 250, part, kQzChanThree), kTmmOk);
    // Past the held rectangle, another channel set, a list reaching outside.
    EXPECT_EQ(held.GetRows(rows.data(), 3 * 251, QzRect(129, 130, 380, 250), kQzChanThree),
              kTmmErrBadArgument);
    EXPECT_EQ(held.GetRows(rows.data(), 4 * 250, part, kQzChanThree | kQzChanMask),
              kTmmErrBadArgument);
    const int32_t inside[] = {130, 200}, outside[] = {130, 380}, backwards[] = {200, 130};
    EXPECT_EQ(held.GetSampledRows(rows.data(), 6, inside, 2, inside, 2, 0, 0, kQzChanThree),
              kTmmOk);
    EXPECT_EQ(held.GetSampledRows(rows.data(), 6, outside, 2, inside, 2, 0, 0, kQzChanThree),
              kTmmErrBadArgument);
    EXPECT_EQ(held.GetSampledRows(rows.data(), 6, inside, 2, inside, 2, 0, 50, kQzChanThree),
              kTmmErrBadArgument);
    EXPECT_EQ(held.GetSampledRows(rows.data(), 6, backwards, 2, inside, 2, 0, 0, kQzChanThree),
              kTmmErrBadArgument);
    // Bit rows go through a band buffer of the manager's: never held.
    uint16_t bits = 0;
    ASSERT_EQ(TmmCreateImage(&bits, 64, 64, kQzChanOne, 1), kQzOk);
    QzTmmHeldRows bitRows;
    EXPECT_NE(TmmHoldRows(&bitRows, QzRect(0, 0, 64, 64), kQzChanOne, bits), kQzOk);
    EXPECT_FALSE(bitRows.IsHeld());
    // From a thread other than the manager's, holding is refused.
    QzTmmHeldRows elsewhere;
    int answer = kQzOk;
    std::thread([&] { answer = TmmHoldRows(&elsewhere, part, kQzChanThree, h); }).join();
    EXPECT_NE(answer, kQzOk);
    EXPECT_FALSE(elsewhere.IsHeld());
}

TEST_F(HeldTiledRows, HeldTilesStayInMemoryAndTwoAreLeftToTheWorkingSlots) {
    // 12 tiles of budget and a spill file: a 6 x 3-tile picture spills, yet
    // held tiles keep their memory while the others are written.
    Start(12, 64);
    uint16_t h = 0;
    ASSERT_EQ(TmmCreateImage(&h, 6 * 128, 3 * 128, kQzChanThree, 8), kQzOk);
    std::vector<uint8_t> band(6 * 128 * 3 * 128);
    for (size_t i = 0; i < band.size(); ++i) band[i] = uint8_t(i / 3 % 251);
    const auto writeBand = [&](int top) {
        return TmmPutRows(band.data(), 6 * 128 * 3,
                          QzRect(0, int16_t(top), 6 * 128, int16_t(top + 128)), kQzChanThree, h);
    };
    for (int top : {0, 128, 256}) ASSERT_EQ(writeBand(top), kQzOk);
    // Ten tiles leave two of twelve to the working slots; twelve would
    // leave none, and holding them is refused with nothing kept.
    QzTmmHeldRows tooMany;
    EXPECT_NE(TmmHoldRows(&tooMany, QzRect(0, 0, 6 * 128, 2 * 128), kQzChanThree, h), kQzOk);
    EXPECT_FALSE(tooMany.IsHeld());
    QzTmmHeldRows held;
    ASSERT_EQ(TmmHoldRows(&held, QzRect(0, 0, 6 * 128, 128), kQzChanThree, h), kQzOk);
    const uint64_t evictionsBefore = TmmGetStatistics().evictions;
    for (int top : {128, 256, 128}) ASSERT_EQ(writeBand(top), kQzOk);
    EXPECT_GT(TmmGetStatistics().evictions, evictionsBefore);
    std::vector<uint8_t> seen(band.size(), 0);
    std::thread([&] {
        EXPECT_EQ(held.GetRows(seen.data(), 6 * 128 * 3, QzRect(0, 0, 6 * 128, 128), kQzChanThree),
                  kTmmOk);
    }).join();
    EXPECT_TRUE(seen == band);
    // A held tile whose picture goes is freed when let go, not before.
    EXPECT_EQ(TmmGetStatistics().liveTiles, 18u);
    EXPECT_EQ(TmmFreeImage(h), kQzOk);
    EXPECT_EQ(TmmGetStatistics().liveTiles, 6u);
    EXPECT_EQ(TmmLetGoRows(&held), kQzOk);
    EXPECT_EQ(TmmGetStatistics().liveTiles, 0u);
}

// A tiled picture that notes which threads read its rows.
class ThreadNotingTmmImage : public QzXTmmImage
{
public:
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override {
        Note();
        return QzXTmmImage::DoGetPixels(buffer, rowBytes, rect, channels, flag);
    }
    int GetSampledPixels(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                         const int32_t* ys, int rows, int dx, int dy, int channels,
                         int flag) override {
        Note();
        return QzXTmmImage::GetSampledPixels(buffer, rowBytes, xs, count, ys, rows, dx, dy,
                                             channels, flag);
    }
    size_t Readers() {
        std::lock_guard lock(mutex_);
        return readers_.size();
    }

private:
    void Note() {
        std::lock_guard lock(mutex_);
        readers_.insert(std::this_thread::get_id());
    }
    std::mutex mutex_;
    std::set<std::thread::id> readers_;
};

TEST_F(HeldTiledRows, ZoomedCopiesOfTiledPicturesReadOnSeveralThreadsAndMatchOneThread) {
    Start(1024);
    ThreadNotingTmmImage picture;
    ASSERT_EQ(picture.Create(kQzPixRGB, 900, 700, nullptr), kQzOk);
    QzXMemoryImage painted;
    viewtest::MakeCoordinatePicture(painted, kQzPixRGB, 900, 650);
    // The bottom rows never written: their tiles read as 255.
    ASSERT_EQ(CopyImageRect(&picture, QzRect(0, 0, 900, 650), &painted, painted.GetBounds(),
                            kQzChanThree, 0, nullptr, 0),
              kQzOk);
    struct Zoom {
        const char* name;
        QzRect part;
        int width, height, quality;
    };
    const Zoom zooms[] = {
        {"whole picture reduced", QzRect(0, 0, 900, 700), 300, 233, 0},
        {"part enlarged", QzRect(100, 500, 340, 700), 720, 600, 0},
        {"part reduced, bilinear", QzRect(33, 17, 877, 690), 401, 333, 1},
        {"framed, one size", QzRect(129, 129, 600, 500), 471, 371, 0},
    };
    const auto copy = [&](const Zoom& z) {
        QzXMemoryImage target;
        EXPECT_EQ(target.Create(kQzPixRGB, z.width, z.height, nullptr), kQzOk);
        EXPECT_EQ(CopyImageRect(&target, target.GetBounds(), &picture, z.part, kQzChanThree, 0,
                                nullptr, z.quality),
                  kQzOk);
        return viewtest::ReadAll(target, 0);
    };
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(z.name);
        viewtest::Bytes alone;
        {
            const SharedPoolThreads pool(1);
            alone = copy(z);
        }
        const SharedPoolThreads pool(4);
        EXPECT_TRUE(copy(z) == alone);
    }
    EXPECT_GT(picture.Readers(), 1u);
    // Everything held was let go: the picture can be written again and the
    // manager's reads answer on this thread.
    const uint8_t red[3] = {255, 0, 0};
    EXPECT_EQ(picture.FillColor(red, QzRect(0, 0, 10, 10), kQzChanThree, 0), kQzOk);
}

TEST_F(HeldTiledRows, ACopyTooBigToHoldWorksOnOneThread) {
    // Twelve tiles of budget cannot hold the 24 tiles of the picture: the
    // copy reads on this thread alone, with the same bytes.
    Start(12, 128);
    ThreadNotingTmmImage picture;
    ASSERT_EQ(picture.Create(kQzPixRGB, 6 * 128, 4 * 128, nullptr), kQzOk);
    QzXMemoryImage painted;
    viewtest::MakeCoordinatePicture(painted, kQzPixRGB, 6 * 128, 4 * 128);
    ASSERT_EQ(CopyImage(&picture, &painted, kQzChanThree, 0, nullptr, 0), kQzOk);
    const SharedPoolThreads pool(4);
    QzXMemoryImage target;
    ASSERT_EQ(target.Create(kQzPixRGB, 6 * 128, 4 * 128, nullptr), kQzOk);
    ASSERT_EQ(CopyImage(&target, &picture, kQzChanThree, 0, nullptr, 0), kQzOk);
    EXPECT_TRUE(viewtest::ReadAll(target, 0) == viewtest::ReadAll(painted, 0));
    EXPECT_EQ(picture.Readers(), 1u);
}

}  // namespace
