/*
 * Turns a strip that runs once round and repeats its first picture into one closed turn. Close360
 * gets the size and tilt from ClosureGeometry, allocates the result, lets EqualiseStripEnds
 * correct the strip's tone in place and has ShearStrip copy the columns along the line between the
 * two centres. The shear comes last because its cross-fade mixes pixels of both ends, whose tones
 * must be evened out first. ResampleWidthToMultiple stands apart and only changes a picture's
 * width.
 */
#include "panorama/PanoClose360.h"

#include "panorama/PanoParams.h"
#include "panorama/PanoStatus.h"
#include "panorama/PanoTone.h"
#include "panorama/PanoramaLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void ClosureGeometry(float W, float H, float len, float drift, float n, float* tiltRad,
                     float size[2]) {
    // r is the radius of a circle with circumference len, and a and b compare two angles on it.
    // With len 3600, W 400 and n 12 these are 10 and 20 degrees. For H 600 and no drift b exceeds
    // a, so phi is 30 degrees, beta 15 and the height 600 * cos 15, about 579.6.
    const float r = static_cast<float>(len * kPanoInverseTwoPi);
    const float tilt = std::atan(drift / len);
    const float a = H * (1 - std::cos((len / n - W / 2) / r)) / 2;
    const float b = H * (1 - std::cos((W / 2) / r)) / 2;
    float height = 0;
    if (b - a - drift / n < 0) {
        height = W * std::tan(tilt) + H - 2 * a - 2 * drift / n;
    } else {
        const float phi = static_cast<float>(kPanoTwoPiAsWritten / n);
        const float alpha = std::asin((2 * drift / (n * H)) / std::sqrt(2 * (1 - std::cos(phi))));
        const float beta = phi / 2 - alpha;
        height = H * std::cos(beta) - 2 * r * beta * std::tan(tilt);
    }
    *tiltRad = tilt;
    size[0] = len;
    size[1] = height;
}

int EqualiseStripEnds(PanoBuffer* strip, int W, int H, float dyNeg, float dyPos, int blend,
                      int step) {
    const int m = blend & ~1;
    // L is the first column of the band round the repeat's centre. With a strip 4000 wide, W 400
    // and blend 41, m is 40 and L is 4000 - 20 - 200 - 1 = 3779.
    const int L = strip->width - m / 2 - W / 2 - 1;
    // The tables belong to this call: the strips of two closures never share them.
    using PanoBlendTable = uint8_t[256 * 256];
    auto* tables = static_cast<PanoBlendTable*>(PanoAllocate(sizeof(PanoBlendTable) * 3, false));
    if (tables == nullptr) return kPanoNoMemory;
    // All three channels are measured before a pixel changes, so each table rests on the strip's
    // uncorrected tones.
    for (int c = 0; c < 3; ++c) {
        PanoToneStats stats;
        MeasureTone(*strip, *strip, L, static_cast<int>(dyPos), W / 2 - m / 2,
                    static_cast<int>(dyNeg), m, H, step, 2, c, &stats);
        BuildBlendLut2D(tables[c], stats.gainA, stats.offsetA);
    }
    // When no column lies left of the band nothing is corrected, and that still counts as success.
    if (L <= 0 || L >= strip->width) {
        PanoRelease(tables);
        return kPanoOk;
    }
    for (int y = 0; y < strip->height; ++y) {
        uint8_t* row = strip->data + static_cast<std::size_t>(y) * strip->width * 3;
        for (int x = L; x < strip->width; ++x)
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = tables[c][row[x * 3 + c]];
        // Left of the band the correction fades out towards the strip's left end.
        if (L < 257) {
            for (int x = L - 1; x >= 0; --x) {
                // Table row 0 holds the correction used in the band, and higher rows belong
                // further left. For L 100 the row climbs from 2 at column 99 to 255 at column 0.
                const int j = static_cast<int>(255 - x * (255.0 / L));
                for (int c = 0; c < 3; ++c) row[x * 3 + c] = tables[c][j * 256 + row[x * 3 + c]];
            }
        } else {
            // Here each table row serves per columns. L 3779 gives per 14, so 14 * 256 = 3584
            // columns are faded and the leftmost 195 stay untouched.
            const int per = L / 256;
            for (int x = L - 1; x >= L % 256; --x) {
                const int j = std::min(255, (L - 1 - x) / per);
                for (int c = 0; c < 3; ++c) row[x * 3 + c] = tables[c][j * 256 + row[x * 3 + c]];
            }
        }
    }
    PanoRelease(tables);
    return kPanoOk;
}

namespace {

// The vertically interpolated value of the strip's column x at row k + frac,
// or -1 when the rows are outside the strip.
double StripValue(const PanoBuffer& strip, int x, int k, double frac, int c) {
    if (x < 0 || x >= strip.width || k < 0 || k >= strip.height) return -1;
    const uint8_t* p = strip.data + (static_cast<std::size_t>(k) * strip.width + x) * 3 + c;
    const double v0 = p[0];
    const double v1 = k + 1 < strip.height ? p[static_cast<std::size_t>(strip.width) * 3] : v0;
    return v0 + (v1 - v0) * frac;
}

}  // namespace

int ShearStrip(const PanoBuffer& strip, PanoBuffer* out, PanoPoint p1, PanoPoint p2, int blend) {
    const int m = blend & ~1;
    const int h = m / 2;
    auto* weights = static_cast<double*>(PanoAllocate(sizeof(double) * 2 * (m + 1), false));
    if (weights == nullptr) return kPanoNoMemory;
    double* falling = weights;
    BlendWeights(falling, weights + m + 1, m);
    PanoTrace(" - PImShr2 : sm %d,%d(%d)\n", h, out->width - h, m);
    const double s = p2.x != p1.x ? static_cast<double>(p2.y - p1.y) / (p2.x - p1.x) : 0.0;
    const int ow = out->width;
    for (int c = 0; c < ow; ++c) {
        // ys is the strip row that belongs at the top of output column c; it moves by s per
        // column, which takes the drift out.
        const double ys = (p1.y - out->height / 2) + c * s;
        const int iy = static_cast<int>(ys);
        const double frac = ys - iy;
        const int x = p1.x + c;
        int wrapX = x;
        int wrapTop = iy;
        double w = 0;
        bool wrap = false;
        // The two edges share one fade across the seam. With m 40, the last 20 columns use
        // falling[0..19] as their own weight, and the first 20 use falling[20..39] as the weight
        // of the column one turn on. What fades at the right edge thus goes on fading at the left.
        if (c < h) {
            wrap = true;
            wrapX = x + ow;
            wrapTop = static_cast<int>(ow * s + ys);
            w = falling[h + c];
        } else if (c >= ow - h) {
            wrap = true;
            wrapX = x - ow;
            wrapTop = static_cast<int>(ys - ow * s);
            w = falling[c - (ow - h)];
        }
        // Rows from max(iy, 0) while below min(iy + height, strip height); the
        // first of them fills output row 0. The rows are clamped to the strip.
        const int first = std::max(iy, 0);
        const int last = std::min(iy + out->height, strip.height);
        for (int k = first, r = 0; k < last && r < out->height; ++k, ++r) {
            uint8_t* to = out->data + (static_cast<std::size_t>(r) * ow + c) * 3;
            for (int ch = 0; ch < 3; ++ch) {
                const double v = StripValue(strip, x, k, frac, ch);
                if (v < 0) continue;
                double value = v;
                if (wrap) {
                    const double vw = StripValue(strip, wrapX, wrapTop + (k - first), frac, ch);
                    // Outside the strip the column one turn away is missing: keep V.
                    if (vw >= 0) value = c < h ? v + (vw - v) * w : vw + (v - vw) * w;
                }
                to[ch] = static_cast<uint8_t>(value);
            }
        }
    }
    PanoRelease(weights);
    return kPanoOk;
}

// A failure leaves *out alone; success overwrites it without freeing its old data. tiltDeg may be
// set even when a later step fails.
int Close360(PanoBuffer* strip, PanoBuffer* out, int W, int H, float len, float dyNeg, float dyPos,
             int n, int blend, double* tiltDeg, double heightScale) {
    if (!PanoHasPixels(strip) || out == nullptr) return kPanoFailed;
    float tilt = 0;
    float size[2] = {0, 0};
    ClosureGeometry(static_cast<float>(W), static_cast<float>(H), len, dyPos - dyNeg,
                    static_cast<float>(n), &tilt, size);
    // asin above 1 under a large drift leaves no height: refused, not allocated.
    if (!std::isfinite(size[0]) || !std::isfinite(size[1]) || size[1] * heightScale < 1)
        return kPanoFailed;
    int width = static_cast<int>(size[0]);
    if (width % 2 != 0) --width;
    const int height = static_cast<int>(size[1] * heightScale);
    PanoBuffer made;
    // Allocated before the equalisation, so running out of memory here leaves the strip unchanged.
    if (!PanoBufferCreate(&made, width, height)) return kPanoFailed;
    if (tiltDeg != nullptr) *tiltDeg = tilt * kPanoRadToDeg;
    if (EqualiseStripEnds(strip, W, H, dyNeg, dyPos, blend, 10) != kPanoOk) {
        PanoBufferFree(&made);
        return kPanoFailed;
    }
    const PanoPoint p1{W / 2, static_cast<int>(dyNeg) + H / 2};
    const PanoPoint p2{static_cast<int>(len) + W / 2, static_cast<int>(dyPos) + H / 2};
    if (ShearStrip(*strip, &made, p1, p2, blend) != kPanoOk) {
        PanoBufferFree(&made);
        return kPanoFailed;
    }
    *out = made;
    return kPanoOk;
}

// The picture is replaced only at the end, so an error leaves it as it was. Rounding 0 sends a tie
// down: with multiple 8, 1004 becomes 1000 and 1005 becomes 1008. A width that already fits
// returns before the rounding value is looked at.
int ResampleWidthToMultiple(PanoBuffer* picture, int multiple, int rounding) {
    if (!PanoHasPixels(picture)) return kPanoFailed;
    const int width = picture->width;
    if (multiple < 1 || multiple > width) return kPanoResampleBadMultiple;
    int target = (width / multiple) * multiple;
    if (target == width) return kPanoOk;
    if (rounding == 2 || (rounding == 0 && width - target > multiple / 2)) {
        target += multiple;
    } else if (rounding != 1 && rounding != 0) {
        return kPanoResampleBadRounding;
    }
    std::size_t bytes = 0;
    if (!PanoByteCount(target, picture->height, &bytes)) return kPanoResampleNoMemory;
    // A new block and a row at a time: the same result as resampling in place.
    auto* made = static_cast<uint8_t*>(PanoAllocate(bytes, false));
    if (made == nullptr) return kPanoResampleNoMemory;
    // Maps the end columns onto each other. target is at least 2 here, because a multiple of 1 has
    // already returned above.
    const double scale = static_cast<double>(width - 1) / (target - 1);
    for (int y = 0; y < picture->height; ++y) {
        const uint8_t* from = picture->data + static_cast<std::size_t>(y) * width * 3;
        uint8_t* to = made + static_cast<std::size_t>(y) * target * 3;
        for (int c = 0; c < 3; ++c) {
            to[c] = from[c];
            to[(target - 1) * 3 + c] = from[(width - 1) * 3 + c];
        }
        for (int x = 1; x < target - 1; ++x) {
            const double pos = x * scale;
            const int i = static_cast<int>(pos);
            const double f = pos - i;
            const int j = std::min(i + 1, width - 1);
            for (int c = 0; c < 3; ++c)
                to[x * 3 + c] =
                    static_cast<uint8_t>(from[i * 3 + c] + (from[j * 3 + c] - from[i * 3 + c]) * f);
        }
    }
    PanoRelease(picture->data);
    picture->data = made;
    picture->width = target;
    picture->size = static_cast<uint32_t>(bytes);
    return kPanoOk;
}
