// Closing a 360-degree strip: the strip holds one full turn plus the first
// picture again. The closure measures the turn and the vertical drift, evens
// out the tone between the two ends, cuts one turn from the first picture's
// centre, shears the columns to remove the drift and cross-fades both edges.
#pragma once

#include "panorama/PanoBuffer.h"

constexpr double kPanoInverseTwoPi = 0.15915494309644432;
constexpr double kPanoTwoPiAsWritten = 6.283185307;

struct PanoPoint {
    int x = 0;
    int y = 0;
};

// W, H: first picture's width and height; len: the repeat's x position (one
// turn); dyNeg, dyPos: rows of the first picture and of its repeat; n: the
// picture count with the repeat. 0 (the strip's pixels are changed by the
// tone equalisation; the caller frees it), or -1 when the output cannot be
// made, its height is not finite and positive, or the shear fails.
int Close360(PanoBuffer* strip, PanoBuffer* out, int W, int H, float len, float dyNeg, float dyPos,
             int n, int blend, double* tiltDeg, double heightScale);
// tilt in radians; size[0] the width, size[1] the height.
void ClosureGeometry(float W, float H, float len, float drift, float n, float* tiltRad,
                     float size[2]);
// Evens out the tone of the band around the repeat towards the first picture,
// fading the correction out towards the strip's left end. 0, or
// kPanoNoMemory (the strip is then unchanged).
int EqualiseStripEnds(PanoBuffer* strip, int W, int H, float dyNeg, float dyPos, int blend,
                      int step);
// Fills out (already sized) from the strip along the line p1 -> p2; 0 or
// kPanoNoMemory.
int ShearStrip(const PanoBuffer& strip, PanoBuffer* out, PanoPoint p1, PanoPoint p2, int blend);
// Resamples every row to a width that is a multiple: rounding 0 nearest, 1
// down, 2 up. 0, or kPanoResampleNoMemory, kPanoResampleBadRounding,
// kPanoResampleBadMultiple.
int ResampleWidthToMultiple(PanoBuffer* picture, int multiple, int rounding);
