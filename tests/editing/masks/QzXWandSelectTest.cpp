// Magic-wand regions: which colours the seeds tolerate (RGB in cells of
// eight values a channel, grey exactly), growth from the last seed through
// 4-connected tolerated pixels only, intersecting, feathering, pictures of
// other layouts, and a large ragged region checked against a flood fill.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/QzList.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzPalette.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzTmmConstants.h"
#include "core/tiled/QzXTmmImage.h"
#include "editing/masks/QzXWandSelect.h"

namespace {

class QzXWandSelectTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 1024 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }

    // An RGB (or grey) picture whose pixel (x, y) is colour(x, y), mask 0.
    static std::unique_ptr<QzXTmmImage> Painted(
        int type, int width, int height,
        const std::function<std::array<uint8_t, 3>(int, int)>& colour,
        const QzPalette* palette = nullptr) {
        auto picture = std::make_unique<QzXTmmImage>();
        if (picture->Create(type, width, height, palette) != kQzOk) return nullptr;
        const int channels = type == kQzPixRGB ? 3 : 1;
        std::vector<uint8_t> row(size_t(width) * channels);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto c = colour(x, y);
                for (int k = 0; k < channels; ++k) row[size_t(x) * channels + k] = c[size_t(k)];
            }
            picture->PutPixels(row.data(), row.size(),
                               QzRect(0, int16_t(y), int16_t(width), int16_t(y + 1)),
                               channels == 3 ? kQzChanThree : kQzChanOne, 1, 0);
        }
        picture->FillValue(0, picture->GetBounds(), kQzChanMask, 0);
        return picture;
    }
    static std::vector<uint8_t> Mask(QzXImage& picture) {
        std::vector<uint8_t> mask(size_t(picture.GetWidth()) * picture.GetHeight());
        EXPECT_EQ(
            picture.GetPixels(mask.data(), picture.GetWidth(), picture.GetBounds(), kQzChanMask, 1),
            kQzOk);
        return mask;
    }
    // What a flood fill from seed through tolerated(x, y) reaches: 255, else 0.
    static std::vector<uint8_t> Reached(int width, int height, QzPoint seed,
                                        const std::function<bool(int, int)>& tolerated) {
        std::vector<uint8_t> out(size_t(width) * height, 0);
        if (!tolerated(seed.x, seed.y)) return out;
        std::vector<QzPoint> todo{seed};
        out[size_t(seed.y) * width + seed.x] = 255;
        while (!todo.empty()) {
            const QzPoint p = todo.back();
            todo.pop_back();
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                const int x = p.x + dx[k], y = p.y + dy[k];
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                uint8_t& m = out[size_t(y) * width + x];
                if (m || !tolerated(x, y)) continue;
                m = 255;
                todo.push_back(QzPoint{int16_t(x), int16_t(y)});
            }
        }
        return out;
    }
};

struct Seeds {
    explicit Seeds(std::vector<QzPoint> at) : points(std::move(at)) {
        for (QzPoint& p : points) list.Add(&p);
    }
    std::vector<QzPoint> points;
    QzList list;
};

// Inside [c - below, c + above] clamped, taken to cells of eight.
bool InCells(int value, int seed, int below, int above) {
    const int lo = std::max(0, seed - below) >> 3, hi = std::min(255, seed + above) >> 3;
    return (value >> 3) >= lo && (value >> 3) <= hi;
}

TEST_F(QzXWandSelectTest, RgbToleranceWorksInCellsOfEightAndGrowsFromTheLastSeed) {
    // A smooth field: red follows x, green follows y, blue is constant.
    const int w = 120, h = 90;
    auto colour = [](int x, int y) {
        return std::array<uint8_t, 3>{uint8_t(x * 2), uint8_t(y * 2 + 10), 77};
    };
    struct Case {
        int16_t tol[6];
        std::vector<QzPoint> seeds;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, {{40, 30}}},
        {{32, 32, 32, 32, 32, 32}, {{60, 45}}},
        {{5, 30, 0, 12, 0, 0}, {{10, 80}}},
        // Two seeds: the colours of both, the region only from the last.
        {{4, 4, 4, 4, 4, 4}, {{100, 10}, {20, 20}}},
    };
    for (const Case& c : cases) {
        auto picture = Painted(kQzPixRGB, w, h, colour);
        Seeds seeds(c.seeds);
        QzXWandSelect wand;
        wand.SetTolerances(c.tol[0], c.tol[1], c.tol[2], c.tol[3], c.tol[4], c.tol[5]);
        ASSERT_EQ(wand.MakeRegion(picture.get(), &seeds.list, QzXMaskSelect::kNew, 0, 0), kQzOk);
        EXPECT_TRUE(picture->HasMask());
        auto tolerated = [&](int x, int y) {
            const auto px = colour(x, y);
            for (const QzPoint& s : c.seeds) {
                const auto sc = colour(s.x, s.y);
                bool all = true;
                for (int k = 0; k < 3; ++k)
                    all = all &&
                          InCells(px[size_t(k)], sc[size_t(k)], c.tol[2 * k], c.tol[2 * k + 1]);
                if (all) return true;
            }
            return false;
        };
        const auto want = Reached(w, h, c.seeds.back(), tolerated);
        EXPECT_EQ(Mask(*picture), want) << c.seeds.back().x;
    }
}

TEST_F(QzXWandSelectTest, RegionsJoinOnlyThroughEdgesNotCorners) {
    // A checkerboard of two colours: a seed on one square takes that square
    // alone, however tolerant of its own colour.
    auto picture = Painted(kQzPixRGB, 8, 8, [](int x, int y) {
        return ((x + y) % 2) ? std::array<uint8_t, 3>{250, 250, 250}
                             : std::array<uint8_t, 3>{0, 0, 0};
    });
    Seeds seeds({{3, 3}});
    QzXWandSelect wand;
    ASSERT_EQ(wand.MakeRegion(picture.get(), &seeds.list, QzXMaskSelect::kNew, 0, 0), kQzOk);
    const auto mask = Mask(*picture);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(mask[size_t(i)], i == 3 * 8 + 3 ? 255 : 0) << i;
}

TEST_F(QzXWandSelectTest, GreyIsComparedByValueAndOtherLayoutsByColour) {
    // Grey: exactly the values from seed - below to seed + above.
    auto grey = Painted(kQzPixGray, 256, 3, [](int x, int) {
        return std::array<uint8_t, 3>{uint8_t(x), 0, 0};
    });
    Seeds seed({{100, 1}});
    QzXWandSelect wand;
    wand.SetTolerances(3, 7, 0, 0, 0, 0);
    ASSERT_EQ(wand.MakeRegion(grey.get(), &seed.list, QzXMaskSelect::kNew, 0, 0), kQzOk);
    auto mask = Mask(*grey);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(mask[size_t(256 + x)], x >= 97 && x <= 107 ? 255 : 0) << x;

    // Indexed: two indices of the same colour join, a near index does not.
    QzPalette palette(4);
    palette.SetColor(0, 200, 0, 0);
    palette.SetColor(1, 200, 0, 0);
    palette.SetColor(2, 0, 0, 200);
    palette.SetColor(3, 0, 0, 200);
    auto indexed = Painted(
        kQzPixIndexed, 8, 1,
        [](int x, int) {
            return std::array<uint8_t, 3>{uint8_t(x < 4 ? x % 2 : 2 + x % 2), 0, 0};
        },
        &palette);
    ASSERT_NE(indexed, nullptr);
    Seeds left({{0, 0}});
    QzXWandSelect indexWand;
    indexWand.SetTolerances(0, 0, 0, 0, 0, 0);
    ASSERT_EQ(indexWand.MakeRegion(indexed.get(), &left.list, QzXMaskSelect::kNew, 0, 0), kQzOk);
    mask = Mask(*indexed);
    EXPECT_EQ(mask, (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 0}));
}

TEST_F(QzXWandSelectTest, IntersectFeatherAndNoSeeds) {
    const int w = 40, h = 30;
    auto colour = [](int x, int) {
        return x < 20 ? std::array<uint8_t, 3>{10, 20, 30} : std::array<uint8_t, 3>{200, 200, 200};
    };
    Seeds seed({{5, 5}});
    // Intersecting with a full selection gives exactly the region.
    auto picture = Painted(kQzPixRGB, w, h, colour);
    picture->FillValue(255, picture->GetBounds(), kQzChanMask, 0);
    QzXWandSelect wand;
    ASSERT_EQ(wand.MakeRegion(picture.get(), &seed.list, QzXMaskSelect::kIntersect, 0, 0), kQzOk);
    const auto region = Reached(w, h, {5, 5}, [](int x, int) { return x < 20; });
    EXPECT_EQ(Mask(*picture), region);
    // Intersecting with a left band keeps the common part.
    picture->FillValue(0, picture->GetBounds(), kQzChanMask, 0);
    picture->FillValue(255, QzRect(0, 0, 10, int16_t(h)), kQzChanMask, 0);
    ASSERT_EQ(wand.MakeRegion(picture.get(), &seed.list, QzXMaskSelect::kIntersect, 0, 0), kQzOk);
    auto mask = Mask(*picture);
    for (int x = 0; x < w; ++x) ASSERT_EQ(mask[size_t(15 * w + x)], x < 10 ? 255 : 0) << x;

    // Feather 1: the border softens by a pixel each side, the rest stays
    // (the blur's taps keep a full inside within two of 255).
    ASSERT_EQ(wand.MakeRegion(picture.get(), &seed.list, QzXMaskSelect::kNew, 0, 1), kQzOk);
    mask = Mask(*picture);
    const uint8_t* row = &mask[size_t(15 * w)];
    EXPECT_NEAR(row[10], 255, 2);
    EXPECT_GT(row[19], 0);
    EXPECT_LT(row[19], 255);
    EXPECT_GT(row[20], 0);
    EXPECT_LT(row[20], 255);
    EXPECT_EQ(row[25], 0);

    // No seeds: nothing changes.
    const auto before = Mask(*picture);
    Seeds none({});
    EXPECT_EQ(wand.MakeRegion(picture.get(), &none.list, QzXMaskSelect::kNew, 0, 0), kQzOk);
    EXPECT_EQ(Mask(*picture), before);
    // A seed outside the picture adds no colour: the last seed's own colour
    // is all that is tolerated.
    Seeds outside({{-3, 4}, {500, 2}, {25, 5}});
    wand.SetTolerances(0, 0, 0, 0, 0, 0);
    ASSERT_EQ(wand.MakeRegion(picture.get(), &outside.list, QzXMaskSelect::kNew, 0, 0), kQzOk);
    EXPECT_EQ(Mask(*picture), Reached(w, h, {25, 5}, [](int x, int) { return x >= 20; }));
}

TEST_F(QzXWandSelectTest, ANoisyRegionIsSelectedExactlyAsAFloodFillReachesIt) {
    // 600 x 500 of two colours in noise: the region is full of holes and
    // fingers, far more spans than a fill holds at once at the start.
    const int w = 600, h = 500;
    std::vector<uint8_t> dark(size_t(w) * h);
    uint32_t seed = 7;
    for (uint8_t& d : dark) {
        seed = seed * 1664525u + 1013904223u;
        d = (seed >> 24) < 100;  // about 39 % dark
    }
    auto colour = [&](int x, int y) {
        return dark[size_t(y) * w + x] ? std::array<uint8_t, 3>{20, 20, 20}
                                       : std::array<uint8_t, 3>{220, 180, 140};
    };
    auto picture = Painted(kQzPixRGB, w, h, colour);
    QzPoint start{0, 0};
    while (dark[size_t(start.y) * w + start.x]) ++start.x;
    Seeds seeds({start});
    QzXWandSelect wand;
    ASSERT_EQ(wand.MakeRegion(picture.get(), &seeds.list, QzXMaskSelect::kNew, 0, 0), kQzOk);
    const auto want = Reached(w, h, start, [&](int x, int y) { return !dark[size_t(y) * w + x]; });
    size_t selected = 0;
    for (uint8_t m : want) selected += m != 0;
    EXPECT_GT(selected, size_t(w) * h / 4);
    EXPECT_EQ(Mask(*picture), want);
}

}  // namespace

namespace {

TEST_F(QzXWandSelectTest, ANewRegionEqualsItsIntersectionWithEverything) {
    // A new region maps and feathers only the rectangle it reached; an
    // intersection with a fully selected picture goes over the whole
    // picture. The bytes must agree, for regions in the middle and at the
    // picture's edges alike.
    const int w = 90, h = 70;
    auto colour = [](int x, int y) {
        // Blobs of two colours with ragged edges.
        const bool blob =
            std::sin(x / 7.0) + std::cos(y / 5.0) + ((x * 31 + y * 17) % 7) * 0.05 > 0.6;
        return blob ? std::array<uint8_t, 3>{200, 40, 40} : std::array<uint8_t, 3>{30, 90, 220};
    };
    for (QzPoint seed : {QzPoint{20, 12}, QzPoint{0, 0}, QzPoint{89, 69}, QzPoint{45, 35}})
        for (int16_t feather : {0, 1, 2, 4}) {
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed.x << "," << seed.y << " feather " << feather);
            auto fresh = Painted(kQzPixRGB, w, h, colour);
            auto full = Painted(kQzPixRGB, w, h, colour);
            full->FillValue(255, full->GetBounds(), kQzChanMask, 0);
            Seeds a({seed}), b({seed});
            QzXWandSelect wand;
            ASSERT_EQ(wand.MakeRegion(fresh.get(), &a.list, QzXMaskSelect::kNew, 0, feather),
                      kQzOk);
            ASSERT_EQ(wand.MakeRegion(full.get(), &b.list, QzXMaskSelect::kIntersect, 0, feather),
                      kQzOk);
            EXPECT_TRUE(Mask(*fresh) == Mask(*full));
        }
}

}  // namespace
