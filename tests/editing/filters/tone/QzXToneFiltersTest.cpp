// The tone and colour filters against the formulas written out here, on a
// noisy picture with an odd size (so blocks end off the tile grid), on the
// whole picture and through a selection whose mask ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "editing/filters/tone/QzXToneFilters.h"
#include "tests/editing/filters/FilterTestSupport.h"

namespace {

using ToneOracle = std::function<void(const uint8_t* in, uint8_t* out)>;

// Checks each tone filter against an independent formula, called an oracle here, that maps one RGB
// pixel to the expected one. The fixture's Run feeds a filter its parameter block and executes it
// on a clone, and the tests then count the bytes that differ from the oracle, blended by the mask
// where there is a selection. Automatic levels depends on the whole picture, so its expected table
// is built from histograms instead. This clamp limits a value to 0..255 before the cast, which
// drops any fraction.
uint8_t Clamp255(double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); }

ToneOracle Shift(int dr, int dg, int db) {
    return [=](const uint8_t* in, uint8_t* out) {
        out[0] = Clamp255(in[0] + dr), out[1] = Clamp255(in[1] + dg), out[2] = Clamp255(in[2] + db);
    };
}
ToneOracle PerLevel(std::function<uint8_t(int)> f) {
    return [=](const uint8_t* in, uint8_t* out) {
        for (int c = 0; c < 3; ++c) out[c] = f(in[c]);
    };
}
// Truncation is toward zero, so -37 gives -22.2 and then -22, while 1 gives 0.6 and then no change
// at all.
ToneOracle Brightness(int a) {
    const int d = int(std::trunc(a * 0.6));
    return Shift(d, d, d);
}
// Levels move away from or toward the pivot 150, which itself stays put. With a = 33, level 200
// becomes 150 + 50 * 1.33 = 216.5, truncated to 216, and level 0 falls below zero and is clamped.
ToneOracle Contrast(int a) {
    return PerLevel([a](int v) { return Clamp255(std::trunc(150 + (v - 150) * (1 + a / 100.0))); });
}
// The + 1 makes level 255 map to exactly 1.0 and so stay 255. Level 0 needs its own case: with
// tenths = 22 the formula would lift it to 20. For comparison, level 127 gives 255 * 0.5^(10 /
// 22), truncated to 186.
ToneOracle Gamma(int tenths) {
    return PerLevel([tenths](int v) {
        if (v == 0) return uint8_t(0);
        return uint8_t(std::trunc(255 * std::pow((v + 1) / 256.0, 10.0 / tenths)));
    });
}
// The weights add up to 256, so a grey keeps its level as y. An exponent below 1 raises red and
// one above 1 lowers blue: y = 128 gives red 143 and blue 107. The factor 1.0 / 255 is kept as a
// multiplication because truncation exposes its rounding error.
ToneOracle Sepia() {
    return [](const uint8_t* in, uint8_t* out) {
        const int y = (77 * in[0] + 150 * in[1] + 29 * in[2]) >> 8;
        const double e[3] = {0.8333333333333334, 1.0, 1.25};
        for (int c = 0; c < 3; ++c)
            out[c] = uint8_t(std::trunc(255 * std::pow(y * (1.0 / 255), e[c])));
    };
}

// make returns a new filter that the caller must own. params are the 16-bit words of the parameter
// block, empty for a filter that takes none.
struct ToneCase {
    std::string name;
    std::function<QzXPipeFilter*()> make;
    std::vector<int16_t> params;
    ToneOracle oracle;
};

std::vector<ToneCase> ToneCases() {
    auto brightness = [] { return new QzXFilterBrightness; };
    auto contrast = [] { return new QzXFilterContrast; };
    // Integer division truncates the mixed case's shifts: for -40, 17, 63 red is -1655 / 100 =
    // -16, green 625 / 100 = 6 and blue 920 / 100 = 9.
    auto balance = [] { return new QzXFilterColorBalance; };
    auto gamma = [] { return new QzXFilterGamma; };
    return {
        {"brightness 100 adds 60", brightness, {100}, Shift(60, 60, 60)},
        {"brightness -100 takes 60", brightness, {-100}, Shift(-60, -60, -60)},
        {"brightness 1 adds nothing", brightness, {1}, Shift(0, 0, 0)},
        {"brightness 2 adds 1", brightness, {2}, Shift(1, 1, 1)},
        {"brightness -37", brightness, {-37}, Brightness(-37)},
        {"contrast -100 flattens to 150", contrast, {-100}, PerLevel([](int) { return 150; })},
        {"contrast 100 doubles", contrast, {100}, PerLevel([](int v) {
             // The contrast formula with factor 2: 150 + 2 * (v - 150). Level 200 becomes 250, 210
             // is clamped to 255 and 60 to 0.
             return Clamp255(2 * v - 150);
         })},
        {"contrast 33", contrast, {33}, Contrast(33)},
        {"balance toward red", balance, {100, 0, 0}, Shift(25, -15, 0)},
        {"balance toward blue", balance, {0, 0, 100}, Shift(-5, -5, 20)},
        {"balance toward green", balance, {0, 100, 0}, Shift(-20, 20, -20)},
        {"balance mixed",
         balance,
         {-40, 17, 63},
         Shift((25 * -40 - 20 * 17 - 5 * 63) / 100, (20 * 17 - 5 * 63 - 15 * -40) / 100,
               (20 * 63 - 20 * 17) / 100)},
        {"gamma 10 is the identity", gamma, {10}, Shift(0, 0, 0)},
        {"gamma 8", gamma, {8}, Gamma(8)},
        {"gamma 22", gamma, {22}, Gamma(22)},
        {"sepia", [] { return new QzXFilterNewSepia; }, {}, Sepia()},
    };
}

class QzXToneFiltersTest : public FilterPictureTest
{
protected:
    // Runs the filter without its dialog on a copy of picture; the result.
    static std::unique_ptr<QzXImage> Run(QzXPipeFilter& filter, const std::vector<int16_t>& params,
                                         QzXImage& picture, int expected = kQzOk) {
        // The target starts as a copy, so pixels the filter leaves alone still hold the source's
        // values. The refusal tests rely on this.
        std::unique_ptr<QzXImage> target(picture.Clone());
        EXPECT_NE(target, nullptr);
        // Words are stored low byte first: -100 is 0xFF9C and becomes 9C, FF.
        std::vector<uint8_t> block;
        for (int16_t v : params)
            block.push_back(uint8_t(v & 0xFF)), block.push_back(uint8_t(uint16_t(v) >> 8));
        // Only the length matters at this step. An out-of-range value is still loaded with result
        // 1 and is refused later by Execute; a filter without parameters answers 0 to the empty
        // block.
        EXPECT_EQ(filter.LoadParameters(block.data(), block.size()), params.empty() ? 0 : 1);
        filter.EnableDialog(0);
        filter.SetSource(&picture, nullptr);
        filter.SetTarget(target.get(), nullptr);
        EXPECT_EQ(filter.Execute(), expected);
        return target;
    }
};

TEST_F(QzXToneFiltersTest, EveryPixelFollowsItsFormula) {
    auto picture = NoisyPicture(kQzPixRGB, 1031, 767);
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> before = Bytes(*picture, kQzChanThree, 3);
    for (const ToneCase& c : ToneCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QzXPipeFilter> filter(c.make());
        const std::vector<uint8_t> after =
            Bytes(*Run(*filter, c.params, *picture), kQzChanThree, 3);
        // Mismatches are counted, so a broken filter reports one number per case instead of up to
        // 2.3 million failures.
        size_t wrong = 0;
        for (size_t i = 0; i < before.size(); i += 3) {
            uint8_t want[3];
            c.oracle(&before[i], want);
            for (int k = 0; k < 3; ++k) wrong += after[i + k] != want[k];
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(QzXToneFiltersTest, OnASelectionOnlySelectedPixelsChangeBlendedByTheMask) {
    auto picture = NoisyPicture(kQzPixRGB, 301, 203);
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> mask = SelectRamp(*picture, 40, 30, 250, 170);
    const std::vector<uint8_t> before = Bytes(*picture, kQzChanThree, 3);
    for (const ToneCase& c : ToneCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QzXPipeFilter> filter(c.make());
        auto result = Run(*filter, c.params, *picture);
        const std::vector<uint8_t> after = Bytes(*result, kQzChanThree, 3);
        // The filter must leave the selection mask itself untouched.
        EXPECT_EQ(Bytes(*result, kQzChanMask, 1), mask);
        size_t wrong = 0;
        for (size_t p = 0; p < mask.size(); ++p) {
            uint8_t full[3];
            // The oracle gives the fully filtered pixel; the mask value then decides how far the
            // result moves from the old pixel toward it.
            c.oracle(&before[3 * p], full);
            for (int k = 0; k < 3; ++k)
                wrong += after[3 * p + k] != Blend(before[3 * p + k], full[k], mask[p]);
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(QzXToneFiltersTest, ValuesOutsideTheirRangeAreRefusedAndChangeNothing) {
    auto picture = NoisyPicture(kQzPixRGB, 64, 48);
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> before = Bytes(*picture, kQzChanThree, 3);
    // Most of these lie one step past limits that ToneCases shows being accepted, such as 100 for
    // brightness and 8 and 22 for gamma. No oracle is needed, as the pixels must equal the source.
    const ToneCase refused[] = {
        {"brightness 101", [] { return new QzXFilterBrightness; }, {101}, {}},
        {"contrast -101", [] { return new QzXFilterContrast; }, {-101}, {}},
        {"balance third 200", [] { return new QzXFilterColorBalance; }, {0, 0, 200}, {}},
        {"gamma 7", [] { return new QzXFilterGamma; }, {7}, {}},
        {"gamma 23", [] { return new QzXFilterGamma; }, {23}, {}},
    };
    for (const ToneCase& c : refused) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QzXPipeFilter> filter(c.make());
        EXPECT_EQ(Bytes(*Run(*filter, c.params, *picture, kQzNothingDone), kQzChanThree, 3),
                  before);
    }
}

// Three 16-bit words make 6 bytes. After the refused loads word 0 is still 0, so nothing of the
// block was stored. GetWord counts words, not bytes: word 2 is bytes 4 and 5.
TEST_F(QzXToneFiltersTest, ABlockOfTheWrongLengthIsRefused) {
    QzXFilterColorBalance filter;
    const uint8_t block[6] = {10, 0, 20, 0, 30, 0};
    EXPECT_EQ(filter.LoadParameters(block, 4), 0);
    EXPECT_EQ(filter.LoadParameters(block, 8), 0);
    EXPECT_EQ(filter.LoadParameters(nullptr, 6), 0);
    EXPECT_EQ(filter.GetWord(0), 0);
    ASSERT_EQ(filter.LoadParameters(block, 6), 1);
    uint8_t saved[6] = {};
    filter.SaveParameters(saved);
    EXPECT_TRUE(std::equal(block, block + 6, saved));
    EXPECT_EQ(filter.GetWord(2), 30);
}

TEST_F(QzXToneFiltersTest, SepiaCurvesAndDialogStep) {
    QzXFilterNewSepia sepia;
    // A grey of 33 stays just below itself on the straight curve: 33 / 255
    // times 255 is not quite 33 in doubles.
    auto grey = FlatPicture(4, 4, 33, 33, 33);
    std::unique_ptr<QzXImage> result(grey->Clone());
    sepia.SetSource(grey.get(), nullptr);
    sepia.SetTarget(result.get(), nullptr);
    EXPECT_EQ(sepia.Execute(), kQzOk);  // its dialog step answers 0 at once
    const std::vector<uint8_t> px = Bytes(*result, kQzChanThree, 3);
    EXPECT_EQ(px[1], 32);
}

// The levels table the automatic levels filter should build, from the
// histograms of the picture's pixels as the prose gives it.
std::vector<uint8_t> ExpectedLevels(const std::vector<uint8_t>& rgb, bool* stretched) {
    uint64_t hist[3][256] = {};
    for (size_t i = 0; i < rgb.size(); ++i) ++hist[i % 3][rgb[i]];
    // The cut is 2.5 % of the pixel count, rounded down: 211 * 97 = 20467 pixels give 511, and
    // fewer than 40 pixels give 0.
    const uint64_t t = rgb.size() / 3 * 25 / 1000;
    int low = 255, high = 0;
    for (int c = 0; c < 3; ++c) {
        // These defaults remain when a scan finds no cut, since the upward scan stops before 255
        // and the downward one before 0. With t = 0 both scans stop at their first level, giving 0
        // and 255.
        int l = 0, h = 255;
        uint64_t sum = 0;
        for (int i = 0; i < 255; ++i)
            if ((sum += hist[c][i]) >= t) {
                l = i;
                break;
            }
        sum = 0;
        for (int i = 255; i > 0; --i)
            if ((sum += hist[c][i]) >= t) {
                h = i;
                break;
            }
        // The widest range over the three channels is used, so one table serves them all.
        low = std::min(low, l), high = std::max(high, h);
    }
    std::vector<uint8_t> table(256);
    *stretched = high > low;
    // When high is not above low, one of the first two branches takes every level, so the division
    // is never by zero. With low = 60 and high = 180 the step is 32768 / 120 = 273, and level 120
    // becomes 60 * 273 >> 7 = 127. The cap 32640 is 255 * 128.
    for (int v = 0; v < 256; ++v) {
        if (v <= low)
            table[v] = 0;
        else if (v >= high)
            table[v] = 255;
        else
            table[v] = uint8_t(std::min(32640, (v - low) * (32768 / (high - low))) >> 7);
    }
    return table;
}

TEST_F(QzXToneFiltersTest, AutoLevelsStretchesBetweenTheCuts) {
    // A narrow band of levels: the cuts fall well inside 0..255.
    auto picture = NoisyPicture(kQzPixRGB, 211, 97);
    std::vector<uint8_t> rgb = Bytes(*picture, kQzChanThree, 3);
    // Squeezes the noise into levels 60 to 179, which leaves room to stretch at both ends.
    for (uint8_t& b : rgb) b = uint8_t(60 + b % 120);
    ASSERT_EQ(picture->PutPixels(rgb.data(), 211 * 3, picture->GetBounds(), kQzChanThree, 1, 0),
              kQzOk);
    bool stretched = false;
    const std::vector<uint8_t> table = ExpectedLevels(rgb, &stretched);
    ASSERT_TRUE(stretched);
    // No pixel lies below 60, so the low cut can't either, and 60 must map to 0.
    ASSERT_EQ(table[60], 0);
    QzXFilterAutoHighShadow filter;
    const std::vector<uint8_t> after = Bytes(*Run(filter, {}, *picture), kQzChanThree, 3);
    size_t wrong = 0;
    for (size_t i = 0; i < rgb.size(); ++i) wrong += after[i] != table[rgb[i]];
    EXPECT_EQ(wrong, 0u);
}

TEST_F(QzXToneFiltersTest, AutoLevelsEdgeCases) {
    QzXFilterAutoHighShadow filter;
    // Under 40 pixels no pixel may clip: the table is the identity.
    auto small = NoisyPicture(kQzPixRGB, 13, 3);
    const std::vector<uint8_t> before = Bytes(*small, kQzChanThree, 3);
    EXPECT_EQ(Bytes(*Run(filter, {}, *small), kQzChanThree, 3), before);
    // One colour leaves nothing to stretch: nothing is done.
    auto flat = FlatPicture(50, 50, 90, 90, 90);
    // All 2500 pixels sit at 90, so both cuts land there and high is not above low.
    EXPECT_EQ(Bytes(*Run(filter, {}, *flat, kQzNothingDone), kQzChanThree, 3),
              Bytes(*flat, kQzChanThree, 3));
}

TEST_F(QzXToneFiltersTest, AutoLevelsOnAGreyPictureReadsItsLevels) {
    auto grey = NoisyPicture(kQzPixGray, 150, 130);
    ASSERT_NE(grey, nullptr);
    std::vector<uint8_t> levels = Bytes(*grey, kQzChanOne, 1);
    for (uint8_t& b : levels) b = uint8_t(100 + b % 50);
    ASSERT_EQ(grey->PutPixels(levels.data(), 150, grey->GetBounds(), kQzChanOne, 1, 0), kQzOk);
    std::vector<uint8_t> rgb;
    // Each level is repeated as three equal channels, so ExpectedLevels sees the same pixel count
    // and finds the same cuts in each channel.
    for (uint8_t v : levels) rgb.insert(rgb.end(), {v, v, v});
    bool stretched = false;
    const std::vector<uint8_t> table = ExpectedLevels(rgb, &stretched);
    QzXFilterAutoHighShadow filter;
    const std::vector<uint8_t> after = Bytes(*Run(filter, {}, *grey), kQzChanOne, 1);
    size_t wrong = 0;
    for (size_t i = 0; i < levels.size(); ++i) wrong += after[i] != table[levels[i]];
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
