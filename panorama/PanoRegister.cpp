/*
 * Finds the shift between two overlapping pictures from coarse to fine and, if asked, merges them
 * there. StitchPair picks the work by mode and turns control points into a shift and back.
 * RegisterPair gets a first estimate from CoarseRegister on strongly reduced copies, then refines
 * it on larger copies and finally on the originals, with a small window around the previous
 * result. Shifts are divided by a stage's factor before matching and multiplied afterwards, so
 * between stages they are in full-size pixels. A shift (dx, dy) is the place of B's top left pixel
 * in A.
 */
#include "panorama/PanoRegister.h"

#include "panorama/PanoMatchers.h"
#include "panorama/PanoMerge.h"
#include "panorama/PanoStatus.h"
#include "panorama/PanoramaLibrary.h"

#include <algorithm>

namespace {

// The narrower picture (B unless A is narrower) and the smaller height.
struct PanoNarrower {
    int width = 0, height = 0, minHeight = 0;
};

PanoNarrower Narrower(const PanoBuffer& a, const PanoBuffer& b) {
    // Equal widths choose B. The height belongs to the chosen picture, whereas minHeight may come
    // from the other one.
    const PanoBuffer& n = b.width <= a.width ? b : a;
    return {n.width, n.height, std::min(a.height, b.height)};
}

// True when the narrower picture reduced by f fits the limits (the limits
// change places for a portrait picture).
bool FitsLimits(const PanoNarrower& n, int f, int limitW, int limitH) {
    // With limits 160 x 120, a 4000 x 3000 picture fits from f = 25 on (160 x 120), while f = 24
    // still gives a width of 166. A square picture is treated as portrait.
    const bool landscape = n.height < n.width;
    const int w = n.width / f;
    const int h = n.height / f;
    return landscape ? (w <= limitW && h <= limitH) : (w <= limitH && h <= limitW);
}

// Both pictures reduced by factor, or false (nothing kept) when memory runs out.
bool ReducePair(const PanoBuffer& a, const PanoBuffer& b, int factor, PanoReducer reducer,
                PanoBuffer* ra, PanoBuffer* rb) {
    ra->width = a.width / factor;
    ra->height = a.height / factor;
    rb->width = b.width / factor;
    rb->height = b.height / factor;
    // A strongly reduced thin picture can shrink to zero pixels on one side, which is reported
    // like a lack of memory. On true the caller owns both copies and has to free them.
    if (ra->width < 1 || ra->height < 1 || rb->width < 1 || rb->height < 1) return false;
    ra->data = reducer(a.data, a.width, a.height, ra->width, ra->height);
    rb->data = ra->data ? reducer(b.data, b.width, b.height, rb->width, rb->height) : nullptr;
    if (ra->data == nullptr || rb->data == nullptr) {
        PanoBufferFree(ra);
        PanoBufferFree(rb);
        return false;
    }
    return true;
}

// Runs the matcher in the window x from x0 to x1, y from y0 to y1 (the
// matcher does not try y1), each bound clipped to the stage's limits.
int MatchClipped(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& p, int x0, int x1,
                 int y0, int y1, int* dx, int* dy) {
    const PanoMatcher matcher = PanoMatcherFor(p.matcher);
    if (matcher == nullptr) return kPanoFailed;
    // The limits are worked out from the pictures passed in, so for reduced copies they are in
    // reduced pixels, just like the window.
    const PanoSearchLimits lim = PanoComputeSearchLimits(a, b, p);
    x0 = std::max(x0, lim.x0);
    x1 = std::min(x1, lim.x1);
    y0 = std::max(y0, lim.y0);
    y1 = std::min(y1, lim.y1);
    return matcher(a, b, p, x0, x1, y0, y1, dx, dy);
}

// A window search of size positions around *dx, *dy.
int MatchWindow(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& p, int size, int* dx,
                int* dy) {
    // For size 9 and *dx = 50 the window runs from 46 to 54. *dx and *dy serve as the centre on
    // entry and receive the match.
    const int x0 = *dx - size / 2;
    const int y0 = *dy - size / 2;
    return MatchClipped(a, b, p, x0, x0 + size - 1, y0, y0 + size - 1, dx, dy);
}

}  // namespace

PanoSearchLimits PanoComputeSearchLimits(const PanoBuffer& a, const PanoBuffer& b,
                                         const StitchParams& p) {
    const PanoNarrower n = Narrower(a, b);
    // With the default 70 and a smaller height of 3000, at least 900 rows must overlap. Two
    // pictures of that height may then shift from -2100 to 2100, where exactly 900 rows are
    // shared.
    const int keep = (100 - p.verticalKeepPercent) * n.minHeight / 100;
    PanoSearchLimits lim;
    // The largest overlap gives the smallest shift. For two pictures 4000 wide and the default 10
    // to 75 percent, dx runs from 1000 to 3600.
    lim.x0 = a.width - p.maxOverlapPercent * n.width / 100;
    lim.x1 = a.width - p.minOverlapPercent * n.width / 100;
    lim.y0 = keep - b.height;
    lim.y1 = a.height - keep;
    return lim;
}

uint8_t* ReduceNearest(const uint8_t* pixels, int width, int height, int newWidth, int newHeight) {
    std::size_t bytes = 0;
    if (!PanoByteCount(newWidth, newHeight, &bytes)) return nullptr;
    auto* out = static_cast<uint8_t*>(PanoAllocate(bytes, true));
    if (out == nullptr) return nullptr;
    const double rx = static_cast<double>(width) / newWidth;
    const double ry = static_cast<double>(height) / newHeight;
    double sy = 0;
    for (int j = 0; j < newHeight; ++j, sy += ry) {
        double sx = 0;
        // The position is a running sum of fractions, so rounding could carry it past the end; the
        // limit keeps the read inside the picture. Reducing 10 columns to 4 steps by 2.5 and takes
        // columns 0, 2, 5 and 7.
        const int y = std::min(static_cast<int>(sy), height - 1);
        for (int i = 0; i < newWidth; ++i, sx += rx) {
            const int x = std::min(static_cast<int>(sx), width - 1);
            const uint8_t* from = pixels + (static_cast<std::size_t>(y) * width + x) * 3;
            uint8_t* to = out + (static_cast<std::size_t>(j) * newWidth + i) * 3;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return out;
}

// Takes the same parameters as the other reducers so that PanoReducerFor can return it, but looks
// at the new size alone.
uint8_t* ReduceBlack(const uint8_t*, int, int, int newWidth, int newHeight) {
    std::size_t bytes = 0;
    if (!PanoByteCount(newWidth, newHeight, &bytes)) return nullptr;
    return static_cast<uint8_t*>(PanoAllocate(bytes, true));
}

uint8_t* ReduceBlockAverage(const uint8_t* pixels, int width, int height, int newWidth,
                            int newHeight) {
    std::size_t bytes = 0;
    if (!PanoByteCount(newWidth, newHeight, &bytes)) return nullptr;
    auto* out = static_cast<uint8_t*>(PanoAllocate(bytes, true));
    if (out == nullptr) return nullptr;
    // Block sizes are cut to whole pixels while block starts are spread over the full width. From
    // 10 columns to 4 the blocks are 2 wide and start at 0, 2, 5 and 7, so columns 4 and 9 enter
    // no average. The lower bound of 1 covers a new size larger than the old one.
    const int bw = std::max(1, width / newWidth);
    const int bh = std::max(1, height / newHeight);
    const long long area = static_cast<long long>(bw) * bh;
    for (int j = 0; j < newHeight; ++j) {
        const int y0 = static_cast<int>(static_cast<long long>(j) * height / newHeight);
        for (int i = 0; i < newWidth; ++i) {
            const int x0 = static_cast<int>(static_cast<long long>(i) * width / newWidth);
            long long sum[3] = {0, 0, 0};
            for (int y = y0; y < y0 + bh && y < height; ++y) {
                const uint8_t* row = pixels + (static_cast<std::size_t>(y) * width + x0) * 3;
                for (int x = 0; x < bw && x0 + x < width; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += row[x * 3 + c];
            }
            uint8_t* to = out + (static_cast<std::size_t>(j) * newWidth + i) * 3;
            for (int c = 0; c < 3; ++c) to[c] = static_cast<uint8_t>(sum[c] / area);
        }
    }
    return out;
}

// An unknown index gives null, which CoarseRegister tests before it uses the reducer.
PanoReducer PanoReducerFor(int index) {
    switch (index) {
    case 1:
        return ReduceNearest;
    case 2:
        return ReduceBlack;
    case 3:
        return ReduceBlockAverage;
    default:
        return nullptr;
    }
}

int CoarseRegister(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& p, int* dx,
                   int* dy, int rangeX, int rangeY, int* factorOut) {
    if (!PanoHasPixels(&a) || !PanoHasPixels(&b)) return kPanoFailed;
    const PanoReducer reducer = PanoReducerFor(p.reducer);
    if (reducer == nullptr || PanoMatcherFor(p.matcher) == nullptr) return kPanoFailed;
    const bool window = rangeX != 0 || rangeY != 0;
    // A shift of (0, 0) without ranges means that nothing is known yet, so it cannot be used to
    // pass a real estimate of zero.
    const bool noPrior = !window && *dx == 0 && *dy == 0;
    const PanoNarrower n = Narrower(a, b);
    // Looks for the smallest reduction that fits the limits. The offsets are then divided by it
    // too, since the matching below works in reduced pixels.
    int f = 1;
    while (!FitsLimits(n, f, p.coarseMaxWidth, p.coarseMaxHeight)) ++f;
    *dx /= f;
    *dy /= f;
    PanoBuffer ra, rb;
    if (!ReducePair(a, b, f, reducer, &ra, &rb)) return kPanoNoReducedCopy;
    const PanoSearchLimits lim = PanoComputeSearchLimits(ra, rb, p);
    const int hn = Narrower(ra, rb).height;
    const int span = hn * p.coarseDySpanPercent / 100;
    int x0 = lim.x0, x1 = lim.x1, y0 = 0, y1 = 0;
    if (noPrior) {
        // For a reduced height of 120 and 20 percent, span is 24 and the window runs from -12 to
        // 11, centred on no vertical shift.
        y0 = -(hn * p.coarseDySpanPercent / 200);
        y1 = y0 + span - 1;
    } else if (!window) {
        // A prior shift without ranges moves the vertical window to it; the horizontal search
        // still covers the full limits, so *dx has no influence here.
        y0 = *dy - hn * p.coarseDySpanPercent / 200;
        y1 = y0 + span - 1;
    } else {
        // The ranges come in full-size pixels. With rangeX = 400, f = 25 and a reduced *dx of 100,
        // the window is 16 wide and runs from 92 to 107.
        x0 = *dx - (rangeX / f) / 2;
        x1 = x0 + rangeX / f - 1;
        y0 = *dy - (rangeY / f) / 2;
        y1 = y0 + rangeY / f - 1;
    }
    const int result = MatchClipped(ra, rb, p, x0, x1, y0, y1, dx, dy);
    PanoBufferFree(&ra);
    PanoBufferFree(&rb);
    *dx *= f;
    *dy *= f;
    // The result is a multiple of f, so the caller needs f to know how coarse it is and how wide
    // to search next.
    if (factorOut != nullptr) *factorOut = f;
    return result;
}

int RegisterPair(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& p, int* dx, int* dy,
                 int rangeX, int rangeY) {
    if (!PanoHasPixels(&a) || !PanoHasPixels(&b) || dx == nullptr || dy == nullptr)
        return kPanoFailed;
    int factor = 1;
    int kept = kPanoOk;
    int result = CoarseRegister(a, b, p, dx, dy, rangeX, rangeY, &factor);
    // These results leave no usable shift. Another result that is not kPanoOk still comes with
    // one, so it is remembered in kept while the search goes on, and a later success does not
    // erase it.
    if (result == kPanoFailed || result == kPanoNoMemory || result == kPanoNoReducedCopy)
        return result;
    if (result != kPanoOk) kept = result;
    // One pixel of the coarse copy covers factor full-size pixels, so the window grows with it: 3
    // * 25 = 75 by default for a 4000 x 3000 picture.
    int window = p.levelWindow * factor;

    const PanoNarrower n = Narrower(a, b);
    const bool landscape = n.height < n.width;
    const int limitW = p.pyramidLimitFactor * (landscape ? p.coarseMaxWidth : p.coarseMaxHeight);
    const int limitH = p.pyramidLimitFactor * (landscape ? p.coarseMaxHeight : p.coarseMaxWidth);
    // A factor of 1 would leave level unchanged in the loop below, which would then not end.
    const int pf = std::max(2, p.pyramidFactor);
    int level = 1;
    while (n.width / level >= limitW || n.height / level >= limitH) level *= pf;
    // The loop stops at the first level below the limits, and this steps back to the last one
    // above them. For 4000 x 3000 with limits 320 x 240 it stops at 16 and goes back to 8. A small
    // picture ends at 0, which skips the pyramid.
    level /= pf;
    // Cannot be null here: CoarseRegister has already answered kPanoFailed for an unknown reducer.
    const PanoReducer reducer = PanoReducerFor(p.reducer);
    for (; level > 1; level /= pf) {
        PanoTrace("\n --- [1/%d] image ---\n", level);
        PanoBuffer ra, rb;
        if (!ReducePair(a, b, level, reducer, &ra, &rb)) return kPanoNoReducedCopy;
        *dx /= level;
        *dy /= level;
        // window is in full-size pixels. In the 4000 x 3000 example level 8 searches 75 / 8 = 9
        // positions, and levels 4 and 2 search 24 / 4 and 12 / 2, which is 6.
        result = MatchWindow(ra, rb, p, window / level, dx, dy);
        PanoBufferFree(&ra);
        PanoBufferFree(&rb);
        if (result == kPanoFailed || result == kPanoNoMemory) return result;
        if (result != kPanoOk) kept = result;
        *dx *= level;
        *dy *= level;
        window = p.levelWindow * level;
    }
    PanoTrace("\n --- Original image ---\n");
    result = MatchWindow(a, b, p, window, dx, dy);
    if (result == kPanoFailed || result == kPanoNoMemory) return result;
    if (result != kPanoOk) kept = result;
    return kept;
}

int StitchPair(PanoBuffer* out, const PanoBuffer* a, const PanoBuffer* b, PanoPointPair* pairs,
               const StitchParams& p, int mode, int verticalMode, int toneMode, int toneChannel) {
    // Modes 0 and 1 search and merge, 10 and 11 search without merging, and 2 merges at the given
    // points. Modes 1 and 11 start from the shift in pairs[0]. Another mode does nothing and
    // answers kPanoOk.
    const bool search = mode == 0 || mode == 1 || mode == 10 || mode == 11;
    if (!search && mode != 2) return kPanoOk;
    if (out == nullptr || pairs == nullptr || !PanoHasPixels(a) || !PanoHasPixels(b))
        return kPanoFailed;
    int result = kPanoOk;
    int dx = 0, dy = 0;
    if (search) {
        int rangeX = 0, rangeY = 0;
        if (mode == 1 || mode == 11) {
            dx = pairs[0].ax - pairs[0].bx;
            dy = pairs[0].ay - pairs[0].by;
            // The ranges turn the first search into a window around the prior shift; at 10 percent
            // and 4000 columns it is 400 wide. In modes 0 and 10 they stay 0.
            rangeX = p.priorRangePercentX * std::min(a->width, b->width) / 100;
            rangeY = p.priorRangePercentY * std::min(a->height, b->height) / 100;
        }
        const int found = RegisterPair(*a, *b, p, &dx, &dy, rangeX, rangeY);
        // A reduced copy that could not be made leaves the offsets reduced:
        // merging there would be a wrong panorama reported as success.
        if (found == kPanoNoReducedCopy) return kPanoNoMemory;
        if (found == kPanoFailed || found == kPanoNoMemory) return found;
        if (found == kPanoBorderMatch) result = kPanoBorderMatch;
        if (mode == 0 || mode == 10) {
            pairs[0] = PanoPointPair{};
            pairs[0].ax = dx;
            pairs[0].ay = dy;
        } else {
            // Keeps A's point and moves B's so that their difference is the shift found: ax = 3200
            // and dx = 3000 give bx = 200. The floating-point copies have to follow, since the
            // rotated merge reads those.
            pairs[0].bx = pairs[0].ax - dx;
            pairs[0].by = pairs[0].ay - dy;
            pairs[0].bxf = pairs[0].bx;
            pairs[0].byf = pairs[0].by;
        }
        if (mode == 10 || mode == 11) return result;
    } else {
        dx = pairs[0].ax - pairs[0].bx;
        dy = pairs[0].ay - pairs[0].by;
    }
    const int overlap = a->width - dx;
    // An overlap of a full picture width would leave that picture no columns of its own. As
    // overlap is a->width - dx, a dx of 0 or less is refused here too.
    if (overlap < 1 || overlap >= a->width || overlap >= b->width) return kPanoNoOverlap;
    const int blend = overlap * p.blendPercent / 100;
    PanoBuffer merged;
    const int merge =
        MergePair(*a, *b, &merged, dy, overlap, blend, verticalMode, toneMode, toneChannel);
    // out has not been touched up to here, so a failed merge leaves the caller's previous picture
    // in place.
    if (merge != kPanoOk) return merge;
    // When out shares its pixels with an input, that block still belongs to the input and must not
    // be released.
    if (out->data != a->data && out->data != b->data) PanoRelease(out->data);
    *out = merged;
    // May be kPanoBorderMatch although out holds a finished panorama, so callers should not take a
    // result other than kPanoOk as proof that nothing was made.
    return result;
}
