// The point pipes' settings and the HSV-based pipes on random blocks against
// the per-pixel rule built from the HSV row kernels.
#include "PipeTestSupport.h"

#include "core/convert/QzConvertRows.h"
#include "core/filters/QzAdjustPipe.h"
#include "core/filters/QzColorPipe.h"
#include "core/filters/QzXHSVPipe.h"
#include "core/filters/QzXRedEye.h"

#include <algorithm>
#include <random>

namespace {

using namespace pipetest;

// Runs the library's own row kernel on a single pixel, with every row and pixel step set to three
// bytes. The expected pictures therefore carry the kernel's rounding, and a pipe result can be
// compared byte for byte.
void ToHsv(const uint8_t* rgb, uint8_t* hsv) { ConvertRgbToHsvRows(rgb, hsv, 1, 1, 3, 3, 3, 3); }
void ToRgb(const uint8_t* hsv, uint8_t* rgb) { ConvertHsvToRgbRows(hsv, rgb, 1, 1, 3, 3, 3, 3); }

// Builds the expected picture pixel by pixel: convert to HSV, replace each component through its
// own table, convert back. The three tables are filled separately, so a pipe that swaps two of
// them gives a different picture.
TEST(QzXHSVPipe, LooksUpEachComponentOfEveryPixel) {
    std::mt19937 rng(5);
    for (int round = 0; round < 4; ++round) {
        uint8_t tables[3][256];
        for (auto& t : tables)
            for (auto& v : t) v = uint8_t(rng());
        QzXHSVPipe pipe;
        pipe.SetHueTable(tables[0]);
        pipe.SetSaturationTable(tables[1]);
        pipe.SetValueTable(tables[2]);
        const Block src = Random(17, 5, 3, 40 + round);
        Block expected = src;
        for (size_t i = 0; i < src.px.size(); i += 3) {
            uint8_t hsv[3];
            ToHsv(&src.px[i], hsv);
            for (int c = 0; c < 3; ++c) hsv[c] = tables[c][hsv[c]];
            ToRgb(hsv, &expected.px[i]);
        }
        const PipeRun run = RunPipe(pipe, src, 17, 5);
        EXPECT_EQ(run.result, kQzOk);
        EXPECT_EQ(run.out.px, expected.px);
    }
}

// The expected picture starts as a copy of the source, and just the pixels that fall in a band are
// overwritten.
TEST(QzXRedEye, FollowsTheBandsOnEveryPixel) {
    for (int strength : {0, 30, 60, 100}) {
        SCOPED_TRACE(strength);
        QzXRedEye pipe(strength);
        EXPECT_EQ(pipe.GetStrength(), strength);
        // Integer division truncates: strength 30 gives 75, 60 gives 151 and 100 gives 252. At
        // strength 0 the limit is 0, so any pixel with nonzero saturation takes the first branch.
        const int limit = strength * 252 / 100;
        Block src = Random(23, 6, 3, 60 + strength);
        for (size_t i = 0; i < src.px.size(); i += 9)
            src.px[i] = 255;  // plenty of bright, saturated pixels
        Block expected = src;
        for (size_t i = 0; i < src.px.size(); i += 3) {
            uint8_t hsv[3];
            ToHsv(&src.px[i], hsv);
            // With strength 30, a saturation of 100 exceeds 75 and becomes 20, and the value is
            // quartered. The last branch, which leaves the value alone, needs a saturation from
            // 126 up to the limit, so strengths 0 and 30 never reach it.
            if (hsv[1] > limit) {
                hsv[1] /= 5;
                hsv[2] /= 4;
            } else if (hsv[1] < 126 || hsv[2] < 192) {
                // Such a pixel must keep its exact source bytes rather than those of a round trip
                // through HSV.
                continue;
            } else {
                hsv[1] /= 5;
            }
            ToRgb(hsv, &expected.px[i]);
        }
        const PipeRun run = RunPipe(pipe, src, 23, 6);
        EXPECT_EQ(run.result, kQzOk);
        EXPECT_EQ(run.out.px, expected.px);
    }
}

TEST(QzColorBalance, OffsetsTruncateTowardZero) {
    const struct {
        int a, b, c;
        int k[9];
        int r, g, bl;
    } cases[] = {
        {0, 0, 0, {25, 15, 15, 20, 20, 20, 35, 5, 5}, 0, 0, 0},
        {100, 0, 0, {25, 15, 15, 20, 20, 20, 35, 5, 5}, 25, -15, 0},
        {-33, 17, 9, {25, 15, 15, 20, 20, 20, 35, 5, 5}, -12, 7, -1},
        // k5 weighs b into red and k6 into blue.
        {0, 50, 0, {0, 0, 0, 0, 30, 70, 0, 0, 0}, -15, 0, -35},
        {0, 0, 7, {0, 0, 10, 0, 0, 0, 0, 100, 100}, -7, -7, -0},
        {0, 0, -10, {0, 0, 0, 0, 0, 0, 99, 0, 0}, 0, 0, -9},
    };
    // The weighted levels are summed before the division by 100. For red in the third case, -33 x
    // 25 - 17 x 20 - 9 x 5 = -1210, which truncates to -12; truncating each term first would give
    // -11.
    for (const auto& c : cases) {
        QzColorBalance pipe;
        pipe.SetLevels(c.a, c.b, c.c, c.k[0], c.k[1], c.k[2], c.k[3], c.k[4], c.k[5], c.k[6],
                       c.k[7], c.k[8]);
        EXPECT_EQ(pipe.GetOffset(0), c.r) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(pipe.GetOffset(1), c.g) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(pipe.GetOffset(2), c.bl) << c.a << " " << c.b << " " << c.c;
        const Block src = Random(9, 2, 3, 77);
        Block expected = src;
        // The index modulo 3 is the channel, which holds because the rows are packed without
        // padding. Sums outside a byte are clamped, not wrapped.
        for (size_t i = 0; i < src.px.size(); ++i)
            expected.px[i] = uint8_t(std::clamp(src.px[i] + pipe.GetOffset(int(i % 3)), 0, 255));
        EXPECT_EQ(RunPipe(pipe, src, 9, 2).out.px, expected.px);
    }
}

TEST(QzAdjustPipe, SettersKeepTheOtherParameter) {
    // The second argument is the scale: brightness 100 adds the full 60, so entry 10 becomes 70,
    // and -100 takes it away, so 255 becomes 195.
    QzBrightnessAdjust brightness(0, 60);
    brightness.SetBrightness(100);
    EXPECT_EQ(brightness.GetScale(), 60);
    EXPECT_EQ(brightness.GetTable()[10], 70);
    brightness.SetBrightness(-100);
    EXPECT_EQ(brightness.GetTable()[255], 195);

    QzContrastAdjust contrast(0, 150);
    // Contrast -100 collapses the table onto the pivot, so even entry 0 becomes 150. Contrast 0
    // must give the identity whatever the pivot is.
    contrast.SetContrast(-100);
    EXPECT_EQ(contrast.GetPivot(), 150);
    EXPECT_EQ(contrast.GetTable()[0], 150);
    contrast.SetContrast(0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(contrast.GetTable()[i], i);
}

TEST(QzAdjustPipe, RemapCopiesTheTable) {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
    QzRemapPipe remap(table);
    table[7] = 0;                           // the pipe holds its own copy
    const Block src = Random(37, 3, 1, 8);  // rows longer than one step of eight
    Block expected = src;
    for (auto& v : expected.px) v = uint8_t(255 - v);
    EXPECT_EQ(RunPipe(remap, src, 37, 3).out.px, expected.px);
    const Block rgb = Random(13, 2, 3, 9);
    Block rgbExpected = rgb;
    for (auto& v : rgbExpected.px) v = uint8_t(255 - v);
    EXPECT_EQ(RunPipe(remap, rgb, 13, 2).out.px, rgbExpected.px);

    // Without a table the pipe passes the picture through unchanged.
    remap.SetTable(nullptr);
    EXPECT_EQ(RunPipe(remap, src, 37, 3).out.px, src.px);

    // MapRow works in place and on any count.
    Bytes row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Undoes the change made above, because the row contains a 7 that must map to 248. Its eleven
    // bytes also leave three over after one step of eight.
    table[7] = 248;
    QzRemapPipe invert(table);
    invert.MapRow(row.data(), row.data(), row.size());
    EXPECT_EQ(row, (Bytes{254, 253, 252, 251, 250, 249, 248, 247, 246, 245, 244}));
}

}  // namespace
