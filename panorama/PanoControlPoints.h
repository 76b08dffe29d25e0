// Control-point alignment for manual stitching: the user marks two places
// seen in both pictures (the red and the blue indicator). Each point's place
// in the right picture is refined by matching a small template cut from the
// left picture around it, the two point pairs give the rotation between the
// pictures, and the pair is merged with that rotation and translation.
#pragma once

#include "panorama/PanoBuffer.h"
#include "panorama/PanoParams.h"

// Modes: 1 the points are given, 0 they are chosen from feature measures
// after a coarse registration; 11 and 10 the same without the merge; 2 no
// refinement, merge at the given sub-pixel points; other modes do nothing
// (0). Results: 0; kPanoFailed; kPanoTemplateOutsideA - k or
// kPanoSearchOutsideB - k for record k (0 red, 1 blue) too close to an edge;
// kPanoNoMemory; MergePairRotated's results; in mode 0 a warning of the
// coarse registration (kPanoBorderMatch) unless the merge fails. out's old
// data is freed when a new picture replaces it.
int StitchPairByPoints(PanoBuffer* out, const PanoBuffer* a, const PanoBuffer* b,
                       PanoPointPair* pairs, const StitchParams& params, int mode,
                       int rotationSplit, int verticalMode, int toneMode, int toneChannel);

// Finds the template (channel 1) in B by its covariance with each window over
// the window's spread: candidate centres x from x0 plus the
// template's right extent while below x1 minus it, y likewise, every step.
// 0 with a sub-pixel place in *subX, *subY; kPanoTemplateOnBorder when the
// best lies on the first or last candidate column or row (that coordinate is
// reset to the window's centre); kPanoTemplateNoNeighbours when the
// neighbours the sub-pixel fit needs leave the window, or the window with
// the template around it leaves B.
int MatchTemplate(const PanoBuffer& b, const PanoBuffer& templ, const StitchParams& params, int x0,
                  int x1, int y0, int y1, int* bestX, int* bestY, double* subX, double* subY,
                  int step);

// The vertex of the parabola through (x - step, cMinus), (x, cCentre),
// (x + step, cPlus).
double ParabolaVertex(double x, double cCentre, double cMinus, double cPlus, double step);

// The rotation between the pictures from the two point pairs, in degrees,
// stored in both records (0 when either pair of points coincides).
void AngleFromPairs(PanoPointPair* p0, PanoPointPair* p1);

// A rectangle of candidate places, both ends included.
struct PanoArea {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Picks the count best places of A by the feature measure, one per cell of
// the params' feature grid. 0, kPanoNoMemory, kPanoEmptyCell (a cell with no
// room for a window), kPanoUnknownMeasure.
int FindFeaturePoints(const PanoBuffer& a, const StitchParams& params, const PanoArea& area,
                      PanoPointPair* pointsOut, double* scoresOut, int count, int measure);
