// Finding the translation of picture B (right) against picture A (left) and
// joining them: a coarse search on strongly reduced copies, then a pyramid of
// refinements in small windows, then full resolution.
#pragma once

#include "panorama/PanoBuffer.h"
#include "panorama/PanoParams.h"

// Modes: 0 full search, 1 search around pairs[0]'s offset, 2 merge at the
// stored offset; 10 and 11 align like 0 and 1 without the merge. Results: 0,
// kPanoBorderMatch (merged all the same), kPanoFailed, kPanoNoMemory,
// kPanoNoOverlap, or MergePair's results. out's old data is freed when a new
// picture replaces it.
int StitchPair(PanoBuffer* out, const PanoBuffer* a, const PanoBuffer* b, PanoPointPair* pairs,
               const StitchParams& params, int mode, int verticalMode, int toneMode,
               int toneChannel);

// Coarse search, pyramid, full resolution. rangeX = rangeY = 0 with
// *dx = *dy = 0 means no prior offset. The last non-zero result of a stage
// (kPanoBorderMatch a warning), or kPanoFailed, kPanoNoMemory,
// kPanoNoReducedCopy.
int RegisterPair(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& params, int* dx,
                 int* dy, int rangeX, int rangeY);

// The search on copies reduced by the smallest factor that fits the coarse
// limits; *factorOut receives it.
int CoarseRegister(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& params, int* dx,
                   int* dy, int rangeX, int rangeY, int* factorOut);

// Reducers: a new zero-filled packed array of newWidth x newHeight, or null.
using PanoReducer = uint8_t* (*)(const uint8_t* pixels, int width, int height, int newWidth,
                                 int newHeight);
uint8_t* ReduceNearest(const uint8_t* pixels, int width, int height, int newWidth, int newHeight);
uint8_t* ReduceBlack(const uint8_t* pixels, int width, int height, int newWidth, int newHeight);
uint8_t* ReduceBlockAverage(const uint8_t* pixels, int width, int height, int newWidth,
                            int newHeight);
// The reducer of StitchParams.reducer (1-3), null for another value.
PanoReducer PanoReducerFor(int index);

// The search limits of a stage: dx from x0 to x1 and dy from y0 to y1 (both
// ends included).
struct PanoSearchLimits {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};
PanoSearchLimits PanoComputeSearchLimits(const PanoBuffer& a, const PanoBuffer& b,
                                         const StitchParams& params);
