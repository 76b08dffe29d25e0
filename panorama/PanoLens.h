// The radial lens model: an output pixel at distance r from the centre is
// taken from the source at (r + k1 r^3 + k2 r^5) times a scale that keeps the
// whole output inside the source.
#pragma once

#include <cstdint>

// Corrects src into dst (both packed, width x height). k holds {k1, k2} in
// units of the normalised radius (1 = half the diagonal) and is converted in
// place to pixel units for the first count coefficients; k2 must be 0 when
// count is 1.
void CorrectLensDistortion(const uint8_t* src, uint8_t* dst, int width, int height, float* k,
                           int count);
// k1 r^3 + k2 r^5.
double LensPolynomial(double r, const float* k, int count);
// The largest scale that maps every border point at least a pixel inside.
double LensAutoScale(int width, int height, const float* k, int count);
// Least-squares k1, k2 of d = k1 r^3 + k2 r^5 through the points; percents
// are replaced by the displacements. -1 for an order other than 2, else 0.
int FitLensCoefficients(const double* radii, double* percents, int count, float* k, int order);
// A row of the distortion table at slider position t (0 first row, 1 last),
// extrapolated outside; 0.
int InterpolateTableRow(const double* table, int rows, int columns, double t, double* rowOut);
// One channel of a packed picture, bilinear; 0.0 outside.
double SampleBilinear(const uint8_t* channel, int width, int height, double x, double y);
