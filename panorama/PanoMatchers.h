// Matchers: each scores every candidate translation of B against A in a
// window and answers the best. Only channel 1 is compared, over the rows of a
// band that leaves out the top and bottom of both pictures.
#pragma once

#include "panorama/PanoBuffer.h"
#include "panorama/PanoParams.h"

// Candidates: x from x1 down to x0 (both tried), y from y0 while y < y1.
// *dx, *dy start as (x1, y0) and end as the best. 0, kPanoBorderMatch when
// the best lies on x0, x1 or y0, kPanoFailed, kPanoNoMemory.
using PanoMatcher = int (*)(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& params,
                            int x0, int x1, int y0, int y1, int* dx, int* dy);

int MatchCovariance(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& params, int x0,
                    int x1, int y0, int y1, int* dx, int* dy);
int MatchMeanAbsoluteDifference(const PanoBuffer& a, const PanoBuffer& b,
                                const StitchParams& params, int x0, int x1, int y0, int y1, int* dx,
                                int* dy);
int MatchCorrelation(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& params, int x0,
                     int x1, int y0, int y1, int* dx, int* dy);

// The table of matchers, indexed 1-3; index 0 is not a matcher (null).
extern const PanoMatcher kPanoMatchers[4];
// The matcher of StitchParams.matcher, null when it is not 1-3.
PanoMatcher PanoMatcherFor(int index);
