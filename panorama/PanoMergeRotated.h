// Joining two pictures whose control points give a rotation as well as a
// translation. The rotation is shared between the pictures (by default A
// turns by minus half the angle and B by plus half, each about its control
// point) so that the red point of A and of B coincide in a common output
// frame; every output row is resampled from both pictures along the turned
// row and composed like the translation merge: A, a cross-fade, then B.
#pragma once

#include "panorama/PanoBuffer.h"
#include "panorama/PanoParams.h"

struct PanoPointF {
    double x = 0;
    double y = 0;
};

// The output frame of a pair: x from xMin to xMax, y from yMin to yMax, and
// the columns both pictures cover, overlap0 to overlap1 (frame coordinates).
struct PanoFrame {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double overlap0 = 0, overlap1 = 0;
};

// The corners of a w x h picture in the order (0, 0), (w - 1, 0), (0, h - 1),
// (w - 1, h - 1).
void PanoCorners(int width, int height, PanoPointF corners[4]);

// With (cx, cy) = (0, 0) turns point by the split's A angle about the origin;
// otherwise answers R(tB)(point - (px, py)) + R(tA)(cx, cy).
PanoPointF RotatePoint(PanoPointF point, double angleDeg, double cx, double cy, double px,
                       double py, int rotationSplit);

// The frame of the pair: cornersA and cornersB receive the turned corners.
// The last digit of verticalMode picks the horizontal extent (1 the union, 2
// the inner edges), the tens digit the vertical one (0 the union, 1 the left
// edge of the picture that does not turn, or the inner band).
PanoFrame ComputeFrame(int aw, int ah, int bw, int bh, PanoPointF cornersA[4],
                       PanoPointF cornersB[4], const PanoPointPair& pair, int rotationSplit,
                       int verticalMode);

// Fills count pixels of row with src sampled along the frame row y from x0
// on: the picture is turned by angleRad about its point (cx, cy), which lies
// on (ox, oy) of the frame. Samples whose cell leaves the picture are black.
void ResampleRow(uint8_t* row, int count, double x0, double y, const PanoBuffer& src, double cx,
                 double cy, double ox, double oy, double angleRad);

// The rows of the frame where both pictures cover the whole overlap: from the
// lowest crossing of a top edge with the overlap's left and right boundaries
// to the highest crossing of a bottom edge, within the frame. 0, or
// kPanoNoToneBand when an edge does not reach a boundary.
int ToneBand(const PanoPointF cornersA[4], const PanoPointF cornersB[4], const PanoFrame& frame,
             double* y0, double* y1);

double PanoMin(const double* values, int count);
double PanoMax(const double* values, int count);

// 0; kPanoNoOverlap when the frame or the overlap is unusable,
// kPanoNarrowOverlap for an overlap of a single column, kPanoNoToneBand,
// kPanoNoMemory. out receives width, height and pixels (its old data is not
// touched).
int MergePairRotated(const PanoBuffer& a, const PanoBuffer& b, PanoBuffer* out,
                     const PanoPointPair* pairs, int blendPercent, int rotationSplit,
                     int verticalMode, int toneMode, int toneChannel);
