/*
 * Evens out brightness and contrast between two overlapping pictures and supplies the weights for
 * blending them. Samples of one channel from both pictures go into running sums, ToneFromSums
 * turns those into a gain and an offset per picture, and BuildToneLut bakes each such pair into a
 * 256-entry table for ApplyToneLuts. PanoBuildToneTables runs this chain up to the tables for a
 * rotated pair, while MeasureTone samples two unrotated windows. No state is kept between calls,
 * and the stats stay as the caller passed them when nothing was sampled or the mode is not
 * handled.
 */
#include "panorama/PanoTone.h"

#include "panorama/PanoLens.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Cuts the fraction off instead of rounding, so 127.9 becomes 127.
uint8_t ClampToByte(double v) {
    if (v < 0) return 0;
    if (v > 255) return 255;
    return static_cast<uint8_t>(v);
}

// Running sums of two sample sets.
struct PanoToneSums {
    double n = 0, sa = 0, saa = 0, sb = 0, sbb = 0;
    void Add(double va, double vb) {
        n += 1;
        sa += va;
        saa += va * va;
        sb += vb;
        sbb += vb * vb;
    }
};

// The gains of modes 0-2 and the weighted modes from the two sets' statistics.
void ToneFromSums(const PanoToneSums& s, int mode, PanoToneStats* stats) {
    if (s.n == 0) return;
    const double meanA = s.sa / s.n;
    const double meanB = s.sb / s.n;
    // Variance is the mean square less the squared mean. Rounding can push it just below zero on
    // an even band, so it is held at 0 before the root.
    const double sdA = std::sqrt(std::max(0.0, s.saa / s.n - meanA * meanA));
    const double sdB = std::sqrt(std::max(0.0, s.sbb / s.n - meanB * meanB));
    const bool flat = sdA < kPanoFlatDeviation || sdB < kPanoFlatDeviation;
    const int kind = mode % 10;
    if (mode == 0) {
        // Both pictures meet in the middle: means 100 and 120 with deviations 20 and 5 give gains
        // 0.5 and 2 and offsets 60 and -130, so both end at mean 110 and deviation 10.
        const double m = (meanA + meanB) / 2;
        stats->gainA = flat ? 1.0 : std::sqrt(sdB / sdA);
        stats->gainB = flat ? 1.0 : std::sqrt(sdA / sdB);
        stats->offsetA = m - stats->gainA * meanA;
        stats->offsetB = m - stats->gainB * meanB;
    } else if (mode == 1) {
        stats->gainA = 1;
        stats->offsetA = 0;
        // A stays as it is and B takes over its mean and deviation. With means 100 and 120 and
        // deviations 20 and 5, gain 4 and offset -380 carry B's mean to 100.
        stats->gainB = flat ? 1.0 : sdA / sdB;
        stats->offsetB = flat ? meanA - meanB : meanA - sdA * meanB / sdB;
    } else if (mode == 2) {
        stats->gainA = flat ? 1.0 : sdB / sdA;
        stats->offsetA = flat ? meanB - meanA : meanB - meanA * sdB / sdA;
        stats->gainB = 1;
        stats->offsetB = 0;
    } else if (mode > 0 && (kind == 3 || kind == 4)) {
        // Integer division: mode 33 gives k = 3, so A weighs 0.75 and B 0.25. Mode 3 gives k = 0,
        // which leaves B unchanged and brings A to it.
        const double k = mode / 10;
        const double wA = k / (k + 1);
        const double wB = 1 / (k + 1);
        const double m = wA * meanA + wB * meanB;
        stats->gainA = flat ? 1.0 : std::pow(sdB / sdA, wB);
        stats->gainB = flat ? 1.0 : std::pow(sdA / sdB, wA);
        stats->offsetA = m - stats->gainA * meanA;
        stats->offsetB = m - stats->gainB * meanB;
    }
}

}  // namespace

void BuildToneLut(uint8_t* lut, double gain, double offset) {
    for (int i = 0; i < 256; ++i) lut[i] = ClampToByte(i * gain + offset);
}

void ApplyToneLuts(uint8_t* pixels, int width, int height, const uint8_t* lut0, const uint8_t* lut1,
                   const uint8_t* lut2) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t* p = pixels + 3 * i;
        p[0] = lut0[p[0]];
        p[1] = lut1[p[1]];
        p[2] = lut2[p[2]];
    }
}

void BlendWeights(double* falling, double* rising, int count) {
    for (int k = 0; k < count; ++k) {
        // t starts at 0 and stops short of 1: count 4 gives rising weights 0, 0.15625, 0.5 and
        // 0.84375.
        const double t = static_cast<double>(k) / count;
        rising[k] = 3 * t * t - 2 * t * t * t;
        falling[k] = 1 - 3 * t * t + 2 * t * t * t;
    }
}

void PanoSplitAngle(double angleDeg, int rotationSplit, double* tA, double* tB) {
    // tB - tA is the full angle in every split; 10 degrees shared evenly turn A by -5 and B by 5.
    const double angle = angleDeg * kPanoRotationDegToRad;
    if (rotationSplit == 1) {
        *tA = 0;
        *tB = angle;
    } else if (rotationSplit == 2) {
        *tA = -angle;
        *tB = 0;
    } else {
        *tA = -angle / 2;
        *tB = angle / 2;
    }
}

int MeasureToneRotated(const PanoBuffer& a, const PanoBuffer& b, int rotationSplit,
                       const PanoPointPair& pair, double x0, double y0, double x1, double y1,
                       double step, int toneMode, int channel, PanoToneStats* stats) {
    double tA = 0, tB = 0;
    PanoSplitAngle(pair.angleDeg, rotationSplit, &tA, &tB);
    // A's control point in the output frame: turned about (0, 0) by A's angle.
    const double ox = pair.ax * std::cos(tA) - pair.ay * std::sin(tA);
    const double oy = pair.ax * std::sin(tA) + pair.ay * std::cos(tA);
    const double cA = std::cos(tA), sA = std::sin(tA), cB = std::cos(tB), sB = std::sin(tB);
    PanoToneSums sums;
    for (double y = y0; y < y1; y += step) {
        for (double x = x0; x < x1; x += step) {
            // (u, v) is the distance from the shared control point. Turning it back by each
            // picture's own angle and adding that picture's control point gives the matching place
            // in both.
            const double u = x - ox;
            const double v = y - oy;
            const double va = SampleBilinear(a.data + channel, a.width, a.height,
                                             v * sA + u * cA + pair.ax, v * cA - u * sA + pair.ay);
            const double vb =
                SampleBilinear(b.data + channel, b.width, b.height, v * sB + u * cB + pair.bxf,
                               v * cB - u * sB + pair.byf);
            sums.Add(va, vb);
        }
    }
    // Another mode leaves the stats alone, so default stats then lead to identity tables.
    if (toneMode >= 0 && toneMode <= 2) ToneFromSums(sums, toneMode, stats);
    return 0;
}

void PanoBuildToneTables(const PanoBuffer& a, const PanoBuffer& b, int rotationSplit,
                         const PanoPointPair& pair, double x0, double y0, double x1, double y1,
                         int toneMode, int toneChannel, PanoToneTables* tables) {
    for (int c = 0; c < 3; ++c) {
        if (toneChannel != 3 && c != toneChannel) continue;
        PanoToneStats stats;
        MeasureToneRotated(a, b, rotationSplit, pair, x0, y0, x1, y1, 10.0, toneMode, c, &stats);
        BuildToneLut(tables->lut[c], stats.gainA, stats.offsetA);
        BuildToneLut(tables->lut[3 + c], stats.gainB, stats.offsetB);
    }
    // The tables start out unset, so the two channels that were not measured must be copied from
    // the one that was. This indexes by toneChannel, which therefore has to be 0 to 3.
    if (toneChannel != 3) {
        for (int c = 0; c < 3; ++c) {
            if (c == toneChannel) continue;
            std::memcpy(tables->lut[c], tables->lut[toneChannel], 256);
            std::memcpy(tables->lut[3 + c], tables->lut[3 + toneChannel], 256);
        }
    }
}

int MeasureTone(const PanoBuffer& a, const PanoBuffer& b, int ax, int ay, int bx, int by, int width,
                int height, int step, int mode, int channel, PanoToneStats* stats) {
    PanoToneSums sums;
    for (int row = 0; row < height; row += step) {
        for (int col = 0; col < width; col += step) {
            const int xa = ax + col, ya = ay + row, xb = bx + col, yb = by + row;
            // Samples outside a picture are left out rather than read.
            if (xa < 0 || ya < 0 || xa >= a.width || ya >= a.height || xb < 0 || yb < 0 ||
                xb >= b.width || yb >= b.height)
                continue;
            sums.Add(a.data[(static_cast<std::size_t>(ya) * a.width + xa) * 3 + channel],
                     b.data[(static_cast<std::size_t>(yb) * b.width + xb) * 3 + channel]);
        }
    }
    ToneFromSums(sums, mode, stats);
    return 0;
}

void BuildBlendLut2D(uint8_t* table, double gain, double offset) {
    for (int j = 0; j < 256; ++j) {
        for (int i = 0; i < 256; ++i) {
            // The corrected value is clamped only after mixing. Gain 1 and offset 51 turn the
            // value 100 into 151 in row 0, 120 in row 155 and 100 in row 255.
            const double v = i * gain + offset;
            table[j * 256 + i] = ClampToByte(i + (v - i) * (255 - j) / 255);
        }
    }
}
