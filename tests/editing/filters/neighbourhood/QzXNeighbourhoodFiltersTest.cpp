// Blur, sharpen, emboss and outline: their flat-area levels, the emboss and
// outline kernels against formulas written out here (beyond the picture the
// outline reads 255, the emboss the nearest edge pixel), and selections whose
// edge pixels use neighbours outside the selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "editing/filters/neighbourhood/QzXNeighbourhoodFilters.h"
#include "tests/editing/filters/FilterTestSupport.h"

namespace {

class QzXNeighbourhoodFiltersTest : public FilterPictureTest
{
protected:
    static std::unique_ptr<QzXImage> RunOn(QzXPipeFilter& filter, std::vector<int16_t> words,
                                           QzXImage& picture, int expected = kQzOk) {
        std::unique_ptr<QzXImage> target(picture.Clone());
        std::vector<uint8_t> block;
        for (int16_t v : words)
            block.push_back(uint8_t(v & 0xFF)), block.push_back(uint8_t(uint16_t(v) >> 8));
        EXPECT_EQ(filter.LoadParameters(block.data(), block.size()), 1);
        filter.EnableDialog(0);
        filter.SetSource(&picture, nullptr);
        filter.SetTarget(target.get(), nullptr);
        EXPECT_EQ(filter.Execute(), expected);
        return target;
    }
    // The level at the middle of a flat picture after the filter.
    static int FlatResult(QzXPipeFilter& filter, std::vector<int16_t> words, uint8_t level) {
        auto flat = FlatPicture(40, 40, level, level, level);
        const std::vector<uint8_t> px = Bytes(*RunOn(filter, words, *flat), kQzChanThree, 3);
        return px[(20 * 40 + 20) * 3];
    }
};

TEST_F(QzXNeighbourhoodFiltersTest, FlatAreas) {
    QzXFilterBlur blur;
    QzXFilterSharpen sharpen;
    QzXFilterEmboss emboss;
    QzXFilterOutline outline;
    struct Case {
        const char* name;
        QzXPipeFilter* filter;
        std::vector<int16_t> words;
        uint8_t level;
        int expected;
    };
    const std::vector<int16_t> outlineDefaults = {8, 1, 1, 0, 1, 0, 1, 0};
    const Case cases[] = {
        // The 16.16 tap tables lose a little on each pass: kept as it is.
        {"blur 100 drifts down", &blur, {100, 0}, 255, 253},
        {"blur 0 keeps", &blur, {0, 0}, 77, 77},
        {"sharpen 90 drifts up", &sharpen, {90, 0}, 128, 131},
        {"sharpen 0 keeps", &sharpen, {0, 0}, 77, 77},
        {"emboss depth 0", &emboss, {45, 0}, 90, 128},
        {"emboss depth 100", &emboss, {45, 100}, 90, 192},
        {"emboss depth -100", &emboss, {45, -100}, 90, 64},
        {"outline is white", &outline, outlineDefaults, 90, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlatResult(*c.filter, c.words, c.level), c.expected);
    }
}

TEST_F(QzXNeighbourhoodFiltersTest, EmbossKernelPointsAlongTheAngle) {
    // +1 cell, -1 cell, row by row from the top left.
    const int table[][3] = {{0, 5, 3},   {45, 2, 6},  {90, 1, 7},  {135, 0, 8}, {180, 3, 5},
                            {225, 6, 2}, {270, 7, 1}, {315, 8, 0}, {100, 8, 0}};
    for (const auto& row : table) {
        SCOPED_TRACE(row[0]);
        double w[9];
        QzXFilterEmboss::KernelFor(row[0], w);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(w[i], i == row[1] ? 1 : i == row[2] ? -1 : 0);
    }
}

// Per channel the kernel's sum plus the bias, then grey: with no saturation
// a pixel keeps its largest channel.
std::vector<uint8_t> EmbossOracle(const std::vector<uint8_t>& rgb, int w, int h, int angle,
                                  int depth) {
    double k[9];
    QzXFilterEmboss::KernelFor(angle, k);
    int plus = 0, minus = 0;
    for (int i = 0; i < 9; ++i) {
        if (k[i] > 0) plus = i;
        if (k[i] < 0) minus = i;
    }
    // Beyond the picture's edge the nearest edge pixel stands in.
    auto at = [&](int x, int y, int c) -> int {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return rgb[(size_t(y) * w + x) * 3 + c];
    };
    const int bias = 128 + depth * 64 / 100;
    std::vector<uint8_t> out(rgb.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int grey = 0;
            for (int c = 0; c < 3; ++c) {
                const int s = at(x + plus % 3 - 1, y + plus / 3 - 1, c) -
                              at(x + minus % 3 - 1, y + minus / 3 - 1, c);
                grey = std::max(grey, std::clamp(bias + s, 0, 255));
            }
            for (int c = 0; c < 3; ++c) out[(size_t(y) * w + x) * 3 + c] = uint8_t(grey);
        }
    return out;
}

// Absolute Sobel, gain 1, inverted.
std::vector<uint8_t> OutlineOracle(const std::vector<uint8_t>& rgb, int w, int h) {
    auto at = [&](int x, int y, int c) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h) return 255;
        return rgb[(size_t(y) * w + x) * 3 + c];
    };
    std::vector<uint8_t> out(rgb.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int gv = 2 * (at(x, y + 1, c) - at(x, y - 1, c)) + at(x - 1, y + 1, c) +
                               at(x + 1, y + 1, c) - at(x - 1, y - 1, c) - at(x + 1, y - 1, c);
                const int gh = 2 * (at(x + 1, y, c) - at(x - 1, y, c)) + at(x + 1, y + 1, c) +
                               at(x + 1, y - 1, c) - at(x - 1, y + 1, c) - at(x - 1, y - 1, c);
                out[(size_t(y) * w + x) * 3 + c] =
                    uint8_t(255 - std::min(255, std::abs(gv) + std::abs(gh)));
            }
    return out;
}

TEST_F(QzXNeighbourhoodFiltersTest, EmbossAndOutlineFollowTheirKernels) {
    const int w = 1031, h = 767;
    auto picture = NoisyPicture(kQzPixRGB, w, h);
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> before = Bytes(*picture, kQzChanThree, 3);
    for (int angle : {0, 135, 270, 315}) {
        SCOPED_TRACE(angle);
        QzXFilterEmboss emboss;
        EXPECT_EQ(Bytes(*RunOn(emboss, {int16_t(angle), 37}, *picture), kQzChanThree, 3),
                  EmbossOracle(before, w, h, angle, 37));
    }
    QzXFilterOutline outline;
    EXPECT_EQ(Bytes(*RunOn(outline, {8, 1, 1, 0, 1, 0, 1, 0}, *picture), kQzChanThree, 3),
              OutlineOracle(before, w, h));
}

TEST_F(QzXNeighbourhoodFiltersTest, TheSelectionsEdgeUsesNeighboursOutsideIt) {
    const int w = 120, h = 90;
    auto picture = NoisyPicture(kQzPixRGB, w, h);
    const std::vector<uint8_t> mask = SelectRamp(*picture, 20, 15, 100, 70);
    const std::vector<uint8_t> before = Bytes(*picture, kQzChanThree, 3);
    QzXFilterEmboss emboss;
    auto result = RunOn(emboss, {90, -20}, *picture);
    const std::vector<uint8_t> full = EmbossOracle(before, w, h, 90, -20);
    const std::vector<uint8_t> after = Bytes(*result, kQzChanThree, 3);
    size_t wrong = 0;
    for (size_t p = 0; p < mask.size(); ++p)
        for (int k = 0; k < 3; ++k)
            wrong += after[3 * p + k] != Blend(before[3 * p + k], full[3 * p + k], mask[p]);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(Bytes(*result, kQzChanMask, 1), mask);
}

// The sharpen written out for one plane: tables trunc(v x 65536 x w) for
// the taps 0.14 x 3, 0.16, 0.14 x 3, a vertical then a horizontal pass each
// shifted down by 16, blended as v (100 - a) / 100 + s a / 100 (each term
// truncated), then clamp(2 v - s); a pixel beyond the picture is the nearest
// pixel of the picture.
std::vector<int> SharpenedByFormula(const std::vector<int>& v, int w, int h, int amount) {
    const double taps[7] = {0.14, 0.14, 0.14, 0.16, 0.14, 0.14, 0.14};
    auto weighted = [&](int k, int value) {
        return int64_t(std::trunc(double(value) * 65536.0 * taps[k]));
    };
    auto at = [&](int x, int y) {
        return v[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
    };
    std::vector<int> out(v.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int64_t sum = 0;
            for (int i = 0; i < 7; ++i) {
                int64_t column = 0;
                for (int k = 0; k < 7; ++k) column += weighted(k, at(x + i - 3, y + k - 3));
                sum += weighted(i, int(column >> 16));
            }
            const int o = at(x, y);
            const int s = o * (100 - amount) / 100 + int(sum >> 16) * amount / 100;
            out[size_t(y) * w + x] = std::clamp(2 * o - s, 0, 255);
        }
    return out;
}

TEST_F(QzXNeighbourhoodFiltersTest, SharpenKeepsThePicturesEdgesAsInside) {
    // A flat picture stays flat to its very edge (beyond it the edge pixels
    // stand in, not a white rim that would sharpen into a dark line), and a
    // gradient's border pixels follow the same formula as its inside.
    const int w = 23, h = 17;
    struct Case {
        const char* name;
        std::function<int(int, int)> level;
        int16_t amount;
    } cases[] = {
        {"flat", [](int, int) { return 128; }, 90},
        {"flat dark", [](int, int) { return 40; }, 50},
        {"gradient", [](int x, int y) { return 20 + 5 * x + 7 * y; }, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = FlatPicture(w, h, 0, 0, 0);
        std::vector<int> plane(size_t(w) * h);
        std::vector<uint8_t> rgb(plane.size() * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                plane[size_t(y) * w + x] = c.level(x, y);
                for (int k = 0; k < 3; ++k)
                    rgb[(size_t(y) * w + x) * 3 + k] = uint8_t(c.level(x, y));
            }
        ASSERT_EQ(
            picture->PutPixels(rgb.data(), size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1, 0),
            kQzOk);
        QzXFilterSharpen sharpen;
        const std::vector<uint8_t> after =
            Bytes(*RunOn(sharpen, {c.amount, 0}, *picture), kQzChanThree, 3);
        const std::vector<int> want = SharpenedByFormula(plane, w, h, c.amount);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(after[(size_t(y) * w + x) * 3 + k], want[size_t(y) * w + x])
                        << x << ", " << y;
    }
    // The flat 128 worked through by hand: 128 -> 127 -> 126 through the two
    // passes (the truncated taps sum to 8388607 and 8323071), s = 12 + 113,
    // 2 x 128 - 125 = 131 everywhere, corners included.
    EXPECT_EQ(SharpenedByFormula(std::vector<int>(size_t(w) * h, 128), w, h, 90),
              std::vector<int>(size_t(w) * h, 131));
}

TEST_F(QzXNeighbourhoodFiltersTest, AmountsOutsideTheirRangeAreRefused) {
    auto picture = NoisyPicture(kQzPixRGB, 30, 20);
    const std::vector<uint8_t> before = Bytes(*picture, kQzChanThree, 3);
    QzXFilterBlur blur;
    QzXFilterSharpen sharpen;
    QzXFilterEmboss emboss;
    EXPECT_EQ(Bytes(*RunOn(blur, {101, 0}, *picture, kQzNothingDone), kQzChanThree, 3), before);
    EXPECT_EQ(Bytes(*RunOn(sharpen, {-1, 0}, *picture, kQzNothingDone), kQzChanThree, 3), before);
    EXPECT_EQ(Bytes(*RunOn(emboss, {0, 101}, *picture, kQzNothingDone), kQzChanThree, 3), before);
}

}  // namespace
