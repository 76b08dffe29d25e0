// The colour math of the conversion kernels, checked over every 24-bit colour
// where the conversion has a closed form, and the bit packing and pixel-step
// rules on small rows.
#include "core/convert/QzConvertRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/image/QzPalette.h"

namespace {

// Runs fn(r, rowOfAllGB, out) once per red value: the row holds the 65536
// colours (r, g, b), g major, so a whole cube goes through in 256 calls.
template <class Fn>
void ForEveryColour(Fn fn) {
    std::vector<uint8_t> row(65536 * 3);
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                // A pixel's index is g * 256 + b, so the callbacks recover g as i >> 8 and b as i
                // & 255: pixel 515 has g 2 and b 3.
                uint8_t* p = &row[(g * 256 + b) * 3];
                p[0] = static_cast<uint8_t>(r);
                p[1] = static_cast<uint8_t>(g);
                p[2] = static_cast<uint8_t>(b);
            }
        fn(r, row);
    }
}

// The integer YCbCr definitions, written out without tables.
int YccY(int r, int g, int b) { return (19595 * r + 38470 * g + 7471 * b + 32768) >> 16; }
// The bias is 128 * 65536 + 32767, one less than a full half. Pure blue gives 32768 * 255 +
// 8421375 = 16777215, which shifts down to 255; with 32768 as the rounding term it would reach 256
// and not fit a byte.
int YccCb(int r, int g, int b) { return (-11058 * r - 21708 * g + 32768 * b + 8421375) >> 16; }
// The weights add up to 2, too little to move a grey off 128: for white, 2 * 255 + 8421375 is
// still below 129 * 65536.
int YccCr(int r, int g, int b) { return (32768 * r - 27438 * g - 5328 * b + 8421375) >> 16; }
int Clamp(int v) { return std::clamp(v, 0, 255); }

// The weights add up to 256, so white gives 65280 >> 8 = 255, and the shift drops the fraction
// without rounding.
TEST(ConvertRows, GrayIsTheWeightedSumOfEveryColour) {
    int bad = 0;
    ForEveryColour([&](int r, const std::vector<uint8_t>& row) {
        std::vector<uint8_t> out(65536);
        // One row of 65536 pixels, three bytes apart going in and one coming out. The row strides
        // can be 0 because there is no second row to reach.
        ConvertRgbToGrayRows(row.data(), out.data(), 1, 65536, 0, 0, 3, 1);
        for (int i = 0; i < 65536; ++i)
            bad += out[i] != ((77 * r + 150 * (i >> 8) + 29 * (i & 255)) >> 8);
    });
    EXPECT_EQ(bad, 0);
}

TEST(ConvertRows, YccForwardIsBitExactAndNearTheFloatFormula) {
    int notExact = 0, farFromFloat = 0, roundTripOff = 0;
    ForEveryColour([&](int r, const std::vector<uint8_t>& row) {
        std::vector<uint8_t> ycc(65536 * 3), back(65536 * 3);
        ConvertRgbToYccRows(row.data(), ycc.data(), 1, 65536, 0, 0, 3, 3);
        // The inverse runs on the forward kernel's own bytes, so both roundings count and a
        // channel may come back one level off.
        ConvertYccToRgbRows(ycc.data(), back.data(), 1, 65536, 0, 0, 3, 3);
        for (int i = 0; i < 65536; ++i) {
            const int g = i >> 8, b = i & 255;
            const uint8_t* p = &ycc[i * 3];
            notExact += p[0] != YccY(r, g, b) || p[1] != YccCb(r, g, b) || p[2] != YccCr(r, g, b);
            const double y = 0.299 * r + 0.587 * g + 0.114 * b;
            const double cb = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
            const double cr = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
            farFromFloat +=
                std::fabs(p[0] - y) > 1 || std::fabs(p[1] - cb) > 1 || std::fabs(p[2] - cr) > 1;
            const uint8_t* q = &back[i * 3];
            roundTripOff +=
                std::abs(q[0] - r) > 1 || std::abs(q[1] - g) > 1 || std::abs(q[2] - b) > 1;
        }
    });
    EXPECT_EQ(notExact, 0);
    EXPECT_EQ(farFromFloat, 0);
    EXPECT_EQ(roundTripOff, 0);
}

TEST(ConvertRows, YccInverseIsBitExactAndNearTheFloatFormula) {
    int notExact = 0, farFromFloat = 0;
    // The same cube is read here as Y, Cb, Cr, with the outer value as Y. It therefore covers
    // triples that no RGB colour produces, many of which need clamping.
    ForEveryColour([&](int y, const std::vector<uint8_t>& row) {
        std::vector<uint8_t> rgb(65536 * 3);
        ConvertYccToRgbRows(row.data(), rgb.data(), 1, 65536, 0, 0, 3, 3);
        for (int i = 0; i < 65536; ++i) {
            const int cb = (i >> 8) - 128, cr = (i & 255) - 128;
            const uint8_t* p = &rgb[i * 3];
            // The shift has to round toward minus infinity for negative chroma: cr = -128 gives
            // -11728000 >> 16 = -179, so y = 100 lands at -79 and is clamped to 0.
            const int r = Clamp(y + ((91881 * cr + 32768) >> 16));
            // Both chroma terms are summed before the one shift, with a single rounding half.
            // Shifting them apart would round twice and could differ by one.
            const int g = Clamp(y + ((-22553 * cb + 32768 - 46801 * cr) >> 16));
            const int b = Clamp(y + ((116130 * cb + 32768) >> 16));
            notExact += p[0] != r || p[1] != g || p[2] != b;
            // The float values are clamped as well, or a saturated byte would count as far from an
            // out-of-range reference.
            const double fr = std::clamp(y + 1.402 * cr, 0.0, 255.0);
            const double fg = std::clamp(y - 0.344136 * cb - 0.714136 * cr, 0.0, 255.0);
            const double fb = std::clamp(y + 1.772 * cb, 0.0, 255.0);
            farFromFloat +=
                std::fabs(p[0] - fr) > 1 || std::fabs(p[1] - fg) > 1 || std::fabs(p[2] - fb) > 1;
        }
    });
    EXPECT_EQ(notExact, 0);
    EXPECT_EQ(farFromFloat, 0);
}

// Python's colorsys.rgb_to_hsv on 0..1 components.
void ColorsysRgbToHsv(double r, double g, double b, double& h, double& s, double& v) {
    const double maxc = std::max({r, g, b}), minc = std::min({r, g, b});
    v = maxc;
    // Greys leave here, which keeps the divisions below off zero: past this point range is
    // positive, and so is maxc, as black is a grey too.
    if (minc == maxc) {
        h = s = 0;
        return;
    }
    const double range = maxc - minc;
    s = range / maxc;
    const double rc = (maxc - r) / range, gc = (maxc - g) / range, bc = (maxc - b) / range;
    // The largest channel picks the sector, with ties going to red and then green. Yellow (1, 1,
    // 0) takes the red branch: bc - gc = 1 - 0 = 1, a hue of 1/6.
    if (r == maxc)
        h = bc - gc;
    else if (g == maxc)
        h = 2.0 + rc - bc;
    else
        h = 4.0 + gc - rc;
    h = std::fmod(h / 6.0, 1.0);
    // fmod keeps the sign, so reds leaning to blue arrive negative: (255, 0, 51) gives -0.2 / 6 =
    // -0.033, which becomes 0.967, or 243.6 on the 252-step scale.
    if (h < 0) h += 1.0;
}

TEST(ConvertRows, HsvMatchesColorsysAndRoundTrips) {
    int hOff = 0, sOff = 0, vOff = 0, roundTripOff = 0, hOutOfRange = 0;
    ForEveryColour([&](int r, const std::vector<uint8_t>& row) {
        std::vector<uint8_t> hsv(65536 * 3), back(65536 * 3);
        ConvertRgbToHsvRows(row.data(), hsv.data(), 1, 65536, 0, 0, 3, 3);
        ConvertHsvToRgbRows(hsv.data(), back.data(), 1, 65536, 0, 0, 3, 3);
        for (int i = 0; i < 65536; ++i) {
            const int g = i >> 8, b = i & 255;
            double h, s, v;
            ColorsysRgbToHsv(r / 255.0, g / 255.0, b / 255.0, h, s, v);
            const uint8_t* p = &hsv[i * 3];
            // Hue is an angle: 251.6 and 0 are 0.4 apart.
            double dh = std::fabs(p[0] - h * 252.0);
            dh = std::min(dh, 252.0 - dh);
            // Half a step is the error of rounding to nearest; the extra 1e-9 absorbs
            // floating-point noise at exact ties.
            hOff += dh > 0.5 + 1e-9;
            sOff += std::fabs(p[1] - s * 255.0) > 0.5 + 1e-9;
            vOff += std::fabs(p[2] - v * 255.0) > 0.5 + 1e-9;
            // A hue that rounds up to 252 is a full turn and has to be stored as 0, so 251 is the
            // largest legal byte.
            hOutOfRange += p[0] > 251;
            const uint8_t* q = &back[i * 3];
            roundTripOff +=
                std::abs(q[0] - r) > 3 || std::abs(q[1] - g) > 3 || std::abs(q[2] - b) > 3;
        }
    });
    EXPECT_EQ(hOff, 0);
    EXPECT_EQ(sOff, 0);
    EXPECT_EQ(vOff, 0);
    EXPECT_EQ(hOutOfRange, 0);
    EXPECT_EQ(roundTripOff, 0);
}

TEST(ConvertRows, NamedColoursConvertAsDocumented) {
    struct Case {
        uint8_t rgb[3];
        uint8_t hsv[3];
        uint8_t ycc[3];
    };
    // A third of the hue circle is 84 steps, which puts green at 84 and blue at 168.
    const Case cases[] = {
        {{255, 0, 0}, {0, 255, 255}, {76, 85, 255}},
        {{0, 255, 0}, {84, 255, 255}, {150, 44, 21}},
        {{0, 0, 255}, {168, 255, 255}, {29, 255, 107}},
        {{0, 0, 0}, {0, 0, 0}, {0, 128, 128}},
        {{77, 77, 77}, {0, 0, 77}, {77, 128, 128}},
        {{255, 255, 255}, {0, 0, 255}, {255, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]));
        uint8_t hsv[3], ycc[3], back[3];
        ConvertRgbToHsvRows(c.rgb, hsv, 1, 1, 3, 3, 3, 3);
        EXPECT_EQ(std::vector<uint8_t>(hsv, hsv + 3), std::vector<uint8_t>(c.hsv, c.hsv + 3));
        // The inverse starts from the expected bytes, not from the ones just computed, so an error
        // in one direction does not hide or cause one in the other.
        ConvertHsvToRgbRows(c.hsv, back, 1, 1, 3, 3, 3, 3);
        EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(c.rgb, c.rgb + 3));
        ConvertRgbToYccRows(c.rgb, ycc, 1, 1, 3, 3, 3, 3);
        EXPECT_EQ(std::vector<uint8_t>(ycc, ycc + 3), std::vector<uint8_t>(c.ycc, c.ycc + 3));
    }
}

TEST(ConvertRows, BilevelPackingClearsBitsPastTheRowEnd) {
    // Grey 128 is black, 129 white; ten pixels take two bytes per row.
    const uint8_t gray[2][10] = {{129, 128, 255, 0, 200, 100, 129, 129, 255, 129},
                                 {0, 0, 0, 0, 0, 0, 0, 0, 129, 0}};
    uint8_t bits[2][3];
    // The 0xAA fill sets bits in places the kernel must clear; over zeros, padding left unwritten
    // would look right.
    std::fill(&bits[0][0], &bits[0][0] + 6, 0xAA);
    ConvertGrayToBilevelRows(&gray[0][0], &bits[0][0], 2, 10, 10, 3);
    EXPECT_EQ(bits[0][0], 0xAB);  // 1010 1011
    EXPECT_EQ(bits[0][1], 0xC0);  // 11, then six clear bits
    EXPECT_EQ(bits[0][2], 0xAA);  // beyond the row: untouched
    EXPECT_EQ(bits[1][0], 0x00);
    EXPECT_EQ(bits[1][1], 0x80);

    uint8_t back[2][10];
    // The strides trade places on the way back: 3 bytes per packed row in, 10 per grey row out.
    ConvertBilevelToGrayRows(&bits[0][0], &back[0][0], 2, 10, 3, 10);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(back[y][x], gray[y][x] > 128 ? 255 : 0) << y << "," << x;

    uint8_t untouched = 0x5A;
    ConvertGrayToBilevelRows(&gray[0][0], &untouched, 1, 0, 10, 1);
    EXPECT_EQ(untouched, 0x5A);
}

TEST(ConvertRows, PixelStepsLeaveTheOtherBytesAlone) {
    // Two rows of two RGB pixels, converted into rows of four-byte pixels that
    // keep a mask byte first: the kernels write at offset 1 with a step of 4.
    const uint8_t rgb[2][6] = {{10, 20, 30, 200, 100, 50}, {0, 0, 255, 255, 255, 255}};
    struct Case {
        const char* name;
        void (*fn)(const uint8_t*, uint8_t*, int, int, size_t, size_t, int, int);
        int outBytes;
    };
    const Case cases[] = {{"gray", ConvertRgbToGrayRows, 1},
                          {"hsv", ConvertRgbToHsvRows, 3},
                          {"ycc", ConvertRgbToYccRows, 3},
                          {"swap", SwapRedBlueRows, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t packed[2][6] = {};
        c.fn(&rgb[0][0], &packed[0][0], 2, 2, 6, 6, 3, c.outBytes);
        uint8_t stepped[2][9];
        std::fill(&stepped[0][0], &stepped[0][0] + 18, 0xEE);
        // Writing starts at offset 1, so the second pixel's last channel lands at 1 + 4 + 2 = 7.
        // The ninth byte of each row is a guard.
        c.fn(&rgb[0][0], &stepped[0][1], 2, 2, 6, 9, 3, 4);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                EXPECT_EQ(stepped[y][4 * x], 0xEE);
                for (int k = 0; k < c.outBytes; ++k)
                    EXPECT_EQ(stepped[y][4 * x + 1 + k], packed[y][x * c.outBytes + k]);
                // Gray writes one byte per pixel, so the other two of its slot must still hold the
                // fill.
                for (int k = c.outBytes; k < 3; ++k) EXPECT_EQ(stepped[y][4 * x + 1 + k], 0xEE);
            }
        EXPECT_EQ(stepped[0][8], 0xEE);
    }
}

TEST(ConvertRows, IndexedReadsThePaletteAndBlackPastItsEnd) {
    QzPalette palette(3);
    palette.SetColor(0, 1, 2, 3);
    palette.SetColor(1, 40, 50, 60);
    palette.SetColor(2, 255, 128, 0);
    const uint8_t idx[4] = {2, 0, 1, 200};
    uint8_t rgb[12];
    ConvertIndexedToRgbRows(idx, rgb, 1, 4, 4, 12, &palette, 1, 3);
    const uint8_t want[12] = {255, 128, 0, 1, 2, 3, 40, 50, 60, 0, 0, 0};
    EXPECT_TRUE(std::equal(rgb, rgb + 12, want));
}

}  // namespace
