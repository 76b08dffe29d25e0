/*
 * Undoes radial lens distortion by finding, for each output pixel, a source position on the same
 * line through the centre. CorrectLensDistortion first converts the coefficients to pixel units,
 * then takes one scale from LensAutoScale; both evaluate LensPolynomial on those converted values
 * before SampleBilinear reads the source. FitLensCoefficients and InterpolateTableRow are
 * independent numeric helpers that the correction does not call.
 */
#include "panorama/PanoLens.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

double LensPolynomial(double r, const float* k, int /*count*/) {
    // Both terms always take part: a caller with one coefficient passes k2 = 0.
    const double r2 = r * r;
    return r * r2 * (r2 * k[1] + k[0]);
}

// Walks the top and side borders of one quadrant in one-pixel steps; symmetry covers the other
// three. With zero coefficients at 200 x 100 the tightest point is r = 50, giving 49 / 50 = 0.98.
double LensAutoScale(int width, int height, const float* k, int count) {
    const double halfW = width / 2.0;
    const double halfH = height / 2.0;
    const double rc = std::sqrt(halfW * halfW + halfH * halfH);
    double s = (rc - 1) / (LensPolynomial(rc, k, count) + rc);
    for (double x = halfW; x >= 0; x -= 1) {
        const double r = std::sqrt(x * x + halfH * halfH);
        s = std::min(s, (r - 1) / (LensPolynomial(r, k, count) + r));
    }
    for (double y = halfH; y >= 0; y -= 1) {
        const double r = std::sqrt(y * y + halfW * halfW);
        s = std::min(s, (r - 1) / (LensPolynomial(r, k, count) + r));
    }
    return s;
}

double SampleBilinear(const uint8_t* channel, int width, int height, double x, double y) {
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    // The last column and row are refused too, because the blend reads the pixel to the right and
    // the row beneath.
    if (ix < 0 || ix >= width - 1 || iy < 0 || iy >= height - 1) return 0.0;
    const double fx = x - ix;
    const double fy = y - iy;
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    const uint8_t* p =
        channel + static_cast<std::size_t>(iy) * row + static_cast<std::size_t>(ix) * 3;
    return (p[3] * fx + p[0] * (1 - fx)) * (1 - fy) + (p[row + 3] * fx + p[row] * (1 - fx)) * fy;
}

void CorrectLensDistortion(const uint8_t* src, uint8_t* dst, int width, int height, float* k,
                           int count) {
    const float halfW = width * 0.5f;
    const float halfH = height * 0.5f;
    const float R2 = halfH * halfH + halfW * halfW;
    // k1 is divided by R2 once and k2 twice, to suit r^3 and r^5: at 800 x 600, R2 is 250000. A
    // second call with the same array would divide again, so refill k before each call.
    for (int i = 0; i < count && i < 2; ++i)
        for (int j = 0; j <= i; ++j) k[i] /= R2;
    const double scale = LensAutoScale(width, height, k, count);
    for (int Y = 0; Y < height; ++Y) {
        for (int X = 0; X < width; ++X) {
            const float dy = Y - halfH + 0.5f;
            const float dx = X - halfW + 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            double sx = halfW - 0.5f;
            double sy = halfH - 0.5f;
            // r is zero only at the middle pixel of a picture with odd width and height; it maps
            // to itself, which avoids dividing by zero.
            if (r != 0) {
                const float rp = static_cast<float>((LensPolynomial(r, k, count) + r) * scale);
                sx = dx / r * rp + halfW - 0.5f;
                sy = dy / r * rp + halfH - 0.5f;
            }
            uint8_t* to = dst + (static_cast<std::size_t>(Y) * width + X) * 3;
            for (int ch = 0; ch < 3; ++ch)
                to[ch] = static_cast<uint8_t>(SampleBilinear(src + ch, width, height, sx, sy));
        }
    }
}

int FitLensCoefficients(const double* radii, double* percents, int count, float* k, int order) {
    if (order != 2) return -1;
    double s66 = 0, s68 = 0, s1010 = 0, b3 = 0, b5 = 0;
    for (int i = 0; i < count; ++i) {
        percents[i] = radii[i] * percents[i] * 0.01;
        const double r = radii[i];
        const double r3 = r * r * r;
        const double r5 = r3 * r * r;
        s66 += r3 * r3;
        s68 += r3 * r5;
        s1010 += r5 * r5;
        b3 += percents[i] * r3;
        b5 += percents[i] * r5;
    }
    // Solves the two normal equations by Cramer's rule; det vanishes unless at least two radii are
    // non-zero and differ in size.
    const double det = s1010 * s66 - s68 * s68;
    k[0] = static_cast<float>((b3 * s1010 - b5 * s68) / det);
    k[1] = static_cast<float>((b5 * s66 - b3 * s68) / det);
    return 0;
}

int InterpolateTableRow(const double* table, int rows, int columns, double t, double* rowOut) {
    const double pos = (rows - 1) * t;
    int i = 0;
    // For t below 0 this negative f extends the line through the first two rows, so the table
    // needs at least two. With 5 rows, t = 0.6 gives pos 2.4: 0.6 of row 2 plus 0.4 of row 3.
    double f = pos;
    if (t > 1) {
        i = rows - 2;
        f = pos - (rows - 2);
    } else if (t >= 0) {
        i = static_cast<int>(std::floor(pos));
        if (i > rows - 2) i = rows - 2;  // t = 1: the last row, reached with f = 1
        f = pos - i;
    }
    for (int j = 0; j < columns; ++j)
        rowOut[j] = table[i * columns + j] * (1 - f) + table[(i + 1) * columns + j] * f;
    return 0;
}
