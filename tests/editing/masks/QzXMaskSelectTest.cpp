// Selection masks from polygons: which pixels a shape selects (edges
// included, every enclosed region of a self-intersecting shape), the
// anti-aliased and feathered edges, intersecting with the selection there
// is, and selecting all or nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "core/base/QzList.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzTmmConstants.h"
#include "core/tiled/QzXTmmImage.h"
#include "editing/masks/QzXMaskSelect.h"

namespace {

class QzXMaskSelectTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }

    // A picture of the type whose whole mask is value.
    static std::unique_ptr<QzXTmmImage> Picture(int type, int width, int height, int value) {
        auto picture = std::make_unique<QzXTmmImage>();
        if (picture->Create(type, width, height, nullptr) != kQzOk) return nullptr;
        picture->FillValue(value, picture->GetBounds(), kQzChanMask, 0);
        return picture;
    }
    static std::vector<uint8_t> Mask(QzXImage& picture) {
        std::vector<uint8_t> mask(size_t(picture.GetWidth()) * picture.GetHeight());
        EXPECT_EQ(
            picture.GetPixels(mask.data(), picture.GetWidth(), picture.GetBounds(), kQzChanMask, 1),
            kQzOk);
        return mask;
    }
    static uint8_t At(const std::vector<uint8_t>& mask, int width, int x, int y) {
        return mask[size_t(y) * width + x];
    }
};

// The points of a shape as the selection tools hand them over.
struct Shape {
    explicit Shape(std::vector<QzPoint> corners) : points(std::move(corners)) {
        for (QzPoint& p : points) list.Add(&p);
    }
    std::vector<QzPoint> points;
    QzList list;
};

TEST_F(QzXMaskSelectTest, ARectangleSelectsItsEdgesAndWhatTheyEnclose) {
    auto picture = Picture(kQzPixRGB, 40, 30, 255);
    ASSERT_NE(picture, nullptr);
    Shape rectangle({{10, 10}, {20, 10}, {20, 15}, {10, 15}});
    QzXMaskSelect select;
    ASSERT_EQ(select.MakeFromPolygon(picture.get(), &rectangle.list, QzXMaskSelect::kNew, 0, 0),
              kQzOk);
    EXPECT_TRUE(picture->HasMask());
    const std::vector<uint8_t> mask = Mask(*picture);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 15;
            ASSERT_EQ(At(mask, 40, x, y), inside ? 255 : 0) << x << ", " << y;
        }
    // The caller's points are as they were.
    EXPECT_EQ(rectangle.points[0].x, 10);
    EXPECT_EQ(rectangle.points[2].y, 15);
}

TEST_F(QzXMaskSelectTest, FewerThanThreePointsChangeNothing) {
    auto picture = Picture(kQzPixRGB, 20, 20, 200);
    Shape line({{1, 1}, {10, 10}});
    QzXMaskSelect select;
    EXPECT_EQ(select.MakeFromPolygon(picture.get(), &line.list, QzXMaskSelect::kNew, 0, 0),
              kQzNothingDone);
    const std::vector<uint8_t> mask = Mask(*picture);
    EXPECT_EQ(std::set<uint8_t>(mask.begin(), mask.end()), std::set<uint8_t>{200});
    EXPECT_FALSE(picture->HasMask());
}

TEST_F(QzXMaskSelectTest, EveryRegionAStarEnclosesIsSelectedWithoutEvenOddHoles) {
    auto picture = Picture(kQzPixGray, 100, 100, 255);
    // A pentagram: its middle pentagon is enclosed twice, a hole by the
    // even-odd rule, selected here.
    std::vector<QzPoint> star;
    for (int i = 0; i < 5; ++i) {
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        star.push_back({int16_t(std::lround(50 + 45 * std::cos(angle))),
                        int16_t(std::lround(50 + 45 * std::sin(angle)))});
    }
    Shape shape(star);
    QzXMaskSelect select;
    ASSERT_EQ(select.MakeFromPolygon(picture.get(), &shape.list, QzXMaskSelect::kNew, 0, 0), kQzOk);
    const std::vector<uint8_t> mask = Mask(*picture);
    EXPECT_EQ(At(mask, 100, 50, 50), 255) << "the middle";
    EXPECT_EQ(At(mask, 100, 50, 10), 255) << "the top point's arm";
    EXPECT_EQ(At(mask, 100, 50, 85), 0) << "between the two lower arms";
    EXPECT_EQ(At(mask, 100, 2, 2), 0);
}

TEST_F(QzXMaskSelectTest, SmoothSlopedEdgesTakeCoverageFromTheTwoCurves) {
    // A right triangle whose long edge slopes; its other edges are straight.
    const std::vector<QzPoint> corners = {{0, 0}, {40, 0}, {0, 20}};
    // The values the curves can give, from their tables.
    const int outer[32] = {127, 122, 117, 112, 107, 102, 97, 92, 87, 82, 77, 72, 68, 63, 58, 54,
                           49,  45,  41,  37,  33,  29,  25, 21, 18, 15, 12, 9,  6,  4,  2,  0};
    const int inner[32] = {127, 119, 109, 100, 92, 85, 78, 72, 66, 61, 46, 42, 38, 35, 32, 29,
                           26,  23,  21,  19,  17, 15, 13, 11, 9,  7,  6,  4,  3,  2,  1,  0};
    std::set<int> curveValues;
    for (int i = 0; i < 32; ++i) {
        curveValues.insert(outer[i]);
        curveValues.insert(255 - inner[i]);
    }
    for (int smooth : {0, 1}) {
        auto picture = Picture(kQzPixRGB, 50, 30, 255);
        Shape shape(corners);
        QzXMaskSelect select;
        ASSERT_EQ(
            select.MakeFromPolygon(picture.get(), &shape.list, QzXMaskSelect::kNew, smooth, 0),
            kQzOk);
        const std::vector<uint8_t> mask = Mask(*picture);
        int partial = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 50; ++x) {
                const uint8_t v = At(mask, 50, x, y);
                // Signed distance from the long edge x / 40 + y / 20 = 1, in pixels.
                const double distance = (x + 2.0 * y - 40.0) / std::sqrt(5.0);
                if (distance < -1.5 && x > 0 && y > 0) {
                    ASSERT_EQ(v, 255) << x << ", " << y << " smooth " << smooth;
                } else if (distance > 1.5 || y > 20) {
                    ASSERT_EQ(v, 0) << x << ", " << y << " smooth " << smooth;
                } else if (v != 0 && v != 255) {
                    ++partial;
                    EXPECT_TRUE(curveValues.count(v)) << int(v) << " at " << x << ", " << y;
                }
            }
        if (smooth) {
            EXPECT_GT(partial, 20) << "the long edge is anti-aliased";
            // Pixels on the ideal line x + 2y = 40 are half covered.
            for (QzPoint p : std::vector<QzPoint>{{2, 19}, {10, 15}, {30, 5}}) {
                const int half = At(mask, 50, p.x, p.y);
                EXPECT_TRUE(half == 127 || half == 128) << half << " at " << p.x << ", " << p.y;
            }
        } else {
            EXPECT_EQ(partial, 0) << "hard edges are fully selected";
        }
    }
}

TEST_F(QzXMaskSelectTest, AFeatherOfOneSoftensOnePixelEachSideAndClearsTheRest) {
    auto picture = Picture(kQzPixRGB, 40, 30, 255);
    Shape rectangle({{10, 10}, {20, 10}, {20, 15}, {10, 15}});
    QzXMaskSelect select;
    ASSERT_EQ(select.MakeFromPolygon(picture.get(), &rectangle.list, QzXMaskSelect::kNew, 0, 1),
              kQzOk);
    const std::vector<uint8_t> mask = Mask(*picture);
    // The two-pass 3-tap blur (0.33, 0.34, 0.33) of a 0 / 255 edge.
    const struct {
        int x, y;
        double want;
    } cases[] = {
        {15, 12, 255},                // inside, away from the edges
        {9, 12, 0.33 * 255},          // just outside the left edge
        {10, 12, 0.67 * 255},         // on the left edge
        {9, 9, 0.33 * 0.33 * 255},    // the outer corner
        {10, 10, 0.67 * 0.67 * 255},  // the inner corner
        {7, 12, 0},                   // beyond the feather
        {15, 7, 0},
        {30, 25, 0},
        {9, 20, 0},  // below the shape, on the feathered ground's left edge
        {25, 9, 0},  // right of it, on the ground's top edge
    };
    for (const auto& c : cases)
        EXPECT_NEAR(At(mask, 40, c.x, c.y), c.want, 2.0) << c.x << ", " << c.y;
}

TEST_F(QzXMaskSelectTest, AFeatheredInsideStaysFullySelected) {
    // Truncated 16.16 tables lose on each pass: 255 x 65536 x 0.33 is
    // 5514854.4 and 255 x 65536 x 0.34 is 5681971.2, so the 3-tap sum is
    // 16711679 < 255 x 65536 and the first pass gives 254, the second 253.
    // The 7 taps (0.14 x 6, 0.16) and the 9 taps (0.11 x 8, 0.12) fall short
    // the same way; only the 5 taps of 0.2 add up exactly. A selected inside
    // must stay at 255 and the clear ground at 0 for every radius.
    for (int16_t feather : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE(feather);
        auto picture = Picture(kQzPixRGB, 60, 50, 0);
        Shape rectangle({{15, 12}, {45, 12}, {45, 38}, {15, 38}});
        QzXMaskSelect select;
        ASSERT_EQ(
            select.MakeFromPolygon(picture.get(), &rectangle.list, QzXMaskSelect::kNew, 0, feather),
            kQzOk);
        const std::vector<uint8_t> mask = Mask(*picture);
        for (int y = 22; y < 29; ++y)
            for (int x = 25; x < 36; ++x) ASSERT_EQ(At(mask, 60, x, y), 255) << x << ", " << y;
        EXPECT_EQ(At(mask, 60, 2, 2), 0);
        EXPECT_EQ(At(mask, 60, 57, 47), 0);
    }
}

TEST_F(QzXMaskSelectTest, IntersectingKeepsTheOldSelectionOnlyInsideTheNewShape) {
    auto picture = Picture(kQzPixRGB, 40, 30, 255);
    QzXMaskSelect select;
    Shape old({{5, 5}, {30, 5}, {30, 25}, {5, 25}});
    ASSERT_EQ(select.MakeFromPolygon(picture.get(), &old.list, QzXMaskSelect::kNew, 0, 0), kQzOk);
    // A triangle over the whole picture: its bounds are the picture.
    Shape triangle({{0, 0}, {39, 0}, {0, 29}});
    ASSERT_EQ(
        select.MakeFromPolygon(picture.get(), &triangle.list, QzXMaskSelect::kIntersect, 0, 0),
        kQzOk);
    const std::vector<uint8_t> mask = Mask(*picture);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inOld = x >= 5 && x <= 30 && y >= 5 && y <= 25;
            // Well inside or well outside the triangle's slope x / 39 + y / 29 = 1.
            const double slope = x / 39.0 + y / 29.0;
            if (slope < 0.95) {
                ASSERT_EQ(At(mask, 40, x, y), inOld ? 255 : 0) << x << ", " << y;
            } else if (slope > 1.05) {
                ASSERT_EQ(At(mask, 40, x, y), 0) << x << ", " << y;
            }
        }
}

TEST_F(QzXMaskSelectTest, SelectAllAndDeselectFillTheMaskAndSetOrClearTheFlag) {
    auto picture = Picture(kQzPixRGB, 20, 10, 0);
    picture->SetHasMask(1);
    QzXMaskSelect select;
    ASSERT_EQ(select.Deselect(picture.get()), kQzOk);
    std::vector<uint8_t> mask = Mask(*picture);
    EXPECT_EQ(std::set<uint8_t>(mask.begin(), mask.end()), std::set<uint8_t>{255});
    EXPECT_FALSE(picture->HasMask());
    picture->FillValue(3, picture->GetBounds(), kQzChanMask, 0);
    ASSERT_EQ(select.SelectAll(picture.get()), kQzOk);
    mask = Mask(*picture);
    EXPECT_EQ(std::set<uint8_t>(mask.begin(), mask.end()), std::set<uint8_t>{255});
    EXPECT_TRUE(picture->HasMask());
}

TEST_F(QzXMaskSelectTest, ABilevelPictureIsSelectedThroughAGreyView) {
    auto picture = Picture(kQzPixBilevel, 30, 20, 255);
    ASSERT_NE(picture, nullptr);
    Shape rectangle({{3, 4}, {12, 4}, {12, 9}, {3, 9}});
    QzXMaskSelect select;
    ASSERT_EQ(select.MakeFromPolygon(picture.get(), &rectangle.list, QzXMaskSelect::kNew, 0, 0),
              kQzOk);
    EXPECT_TRUE(picture->HasMask());
    for (QzPoint p : std::vector<QzPoint>{{3, 4}, {12, 9}, {7, 6}})
        EXPECT_TRUE(picture->IsPointSelected(p)) << p.x << ", " << p.y;
    for (QzPoint p : std::vector<QzPoint>{{2, 4}, {13, 9}, {7, 10}, {25, 15}})
        EXPECT_FALSE(picture->IsPointSelected(p)) << p.x << ", " << p.y;
}

// A comb of 3000 teeth: the outside reaches into every gap, thousands of
// separate runs the fill must keep track of at once.
TEST_F(QzXMaskSelectTest, AComb3000TeethWideFillsCompletely) {
    const int teeth = 3000, pitch = 6, width = teeth * pitch + 10, height = 60;
    auto picture = Picture(kQzPixRGB, width, height, 0);
    ASSERT_NE(picture, nullptr);
    // Each tooth spans x = 6k .. 6k + 3 from y = 0 down to the back at
    // y = 40 .. 50; the gaps x = 6k + 4, 6k + 5 are open to the top.
    std::vector<QzPoint> corners = {{0, 50}};
    for (int k = 0; k < teeth; ++k) {
        const int16_t x = int16_t(k * pitch);
        corners.push_back({x, 0});
        corners.push_back({int16_t(x + 3), 0});
        corners.push_back({int16_t(x + 3), 40});
        corners.push_back({int16_t(x + pitch), 40});
    }
    corners.push_back({int16_t(teeth * pitch), 50});
    Shape comb(corners);
    QzXMaskSelect select;
    ASSERT_EQ(select.MakeFromPolygon(picture.get(), &comb.list, QzXMaskSelect::kNew, 0, 0), kQzOk);
    const std::vector<uint8_t> mask = Mask(*picture);
    size_t holes = 0, leaks = 0;
    for (int k = 0; k < teeth; ++k)
        for (int y = 1; y < 40; ++y) {
            const int x = k * pitch;
            holes += At(mask, width, x + 1, y) != 255;  // inside a tooth
            holes += At(mask, width, x + 2, y) != 255;
            leaks += At(mask, width, x + 4, y) != 0;  // in a gap
            leaks += At(mask, width, x + 5, y) != 0;
        }
    for (int x = 1; x < teeth * pitch; ++x)
        for (int y = 41; y < 50; ++y) holes += At(mask, width, x, y) != 255;  // the back
    EXPECT_EQ(holes, 0u);
    EXPECT_EQ(leaks, 0u);
}

// A mask builder that finds memory short where the shape meets the
// selection.
class ShortOfBandMemory : public QzXMaskSelect
{
protected:
    std::unique_ptr<uint8_t[]> NewBandBuffer(size_t) override { return nullptr; }
};

TEST_F(QzXMaskSelectTest, ShortOfMemoryTheSelectionStaysAsItWas) {
    for (int16_t feather : {0, 2}) {
        SCOPED_TRACE(feather);
        auto picture = Picture(kQzPixRGB, 40, 30, 0);
        QzXMaskSelect select;
        Shape first({{5, 5}, {30, 5}, {30, 25}, {5, 25}});
        ASSERT_EQ(select.MakeFromPolygon(picture.get(), &first.list, QzXMaskSelect::kNew, 0, 0),
                  kQzOk);
        const std::vector<uint8_t> before = Mask(*picture);
        ShortOfBandMemory shortOfMemory;
        Shape second({{10, 10}, {38, 12}, {20, 28}});
        EXPECT_EQ(shortOfMemory.MakeFromPolygon(picture.get(), &second.list, QzXMaskSelect::kNew, 1,
                                                feather),
                  kQzOutOfMemory);
        EXPECT_EQ(Mask(*picture), before);
        EXPECT_EQ(picture->HasMask(), 1);
    }
}

std::string MaskOracleOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[1 << 14];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
    return out;
}

// Hard and anti-aliased edges, feathered 0 to 4, against mask_oracle.py
// (beside this file), which builds the same masks from the rules written
// out in Python.
TEST_F(QzXMaskSelectTest, SmoothEdgesAndFeathersEqualThePythonReference) {
    const int w = 72, h = 56;
    const std::vector<std::vector<QzPoint>> shapes = {
        {{12, 9}, {55, 14}, {60, 44}, {20, 40}},             // every edge sloped
        {{36, 4}, {46, 48}, {8, 20}, {64, 20}, {26, 48}},    // a star crossing itself
        {{10, 30}, {62, 26}, {63, 29}, {11, 33}},            // a thin sliver
        {{15, 10}, {50, 10}, {50, 20}, {30, 45}, {15, 45}},  // straight and sloped
        // Up to the picture's edges, where the feather's ground is cut.
        {{40, 30}, {71, 26}, {71, 55}, {45, 55}},
        {{0, 0}, {24, 3}, {6, 20}},
        {{0, 0}, {71, 0}, {71, 55}, {0, 55}},
    };
    const std::string python =
        access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    struct MaskCase {
        size_t shape;
        int smooth, feather;
    };
    std::vector<MaskCase> cases;
    std::string command = python + " '" VP_SOURCE_DIR "/tests/editing/masks/mask_oracle.py' " +
                          std::to_string(w) + " " + std::to_string(h);
    for (size_t s = 0; s < shapes.size(); ++s)
        for (int smooth : {0, 1})
            for (int feather : {0, 1, 2, 3, 4}) {
                cases.push_back({s, smooth, feather});
                command += " '" + std::to_string(smooth) + ":" + std::to_string(feather) + ":";
                for (const QzPoint& p : shapes[s])
                    command += std::to_string(p.x) + "," + std::to_string(p.y) + ";";
                command.back() = '\'';
            }
    const std::string want = MaskOracleOutput(command + " 2>/dev/null");
    ASSERT_EQ(want.size(), size_t(w) * h * cases.size()) << "the Python reference did not run";
    for (size_t c = 0; c < cases.size(); ++c) {
        const MaskCase& mc = cases[c];
        SCOPED_TRACE("shape " + std::to_string(mc.shape) + " smooth " + std::to_string(mc.smooth) +
                     " feather " + std::to_string(mc.feather));
        auto picture = Picture(kQzPixRGB, w, h, 0);
        Shape shape(shapes[mc.shape]);
        QzXMaskSelect select;
        ASSERT_EQ(select.MakeFromPolygon(picture.get(), &shape.list, QzXMaskSelect::kNew,
                                         int16_t(mc.smooth), int16_t(mc.feather)),
                  kQzOk);
        const std::vector<uint8_t> mask = Mask(*picture);
        const auto* expected = reinterpret_cast<const uint8_t*>(want.data()) + c * mask.size();
        size_t wrong = 0, first = mask.size();
        for (size_t i = 0; i < mask.size(); ++i)
            if (mask[i] != expected[i] && wrong++ == 0) first = i;
        EXPECT_EQ(wrong, 0u) << "first at " << first % w << "," << first / w << ": ours "
                             << int(mask[first]) << ", Python " << int(expected[first]);
    }
}

}  // namespace
