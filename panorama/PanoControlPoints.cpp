/*
 * Places two pairs of matching points on overlapping pictures A and B, works out the turn between
 * them and passes all of it on for merging. StitchPairByPoints leads: in the automatic modes
 * CoarseRegister gives a rough offset, FindFeaturePoints picks two strong places in A and the
 * offset carries them into B. MatchTemplate then corrects each B point to a fraction of a pixel,
 * and AngleFromPairs compares the two lines. The pair records carry the results, so each step
 * relies on fields written before it.
 */
#include "panorama/PanoControlPoints.h"

#include "panorama/PanoMergeRotated.h"
#include "panorama/PanoRegister.h"
#include "panorama/PanoStatus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Does no bounds check; windows in A and B are tested whole with InsidePicture before they are
// read.
inline int PanoChannelAt(const PanoBuffer& p, int x, int y, int channel) {
    return p.data[(static_cast<std::size_t>(y) * p.width + x) * 3 + channel];
}

// The template's samples and their geometry.
struct PanoTemplateShape {
    int hw = 0, hh = 0;         // extent left and up
    int right = 0, down = 0;    // extent right and down (one less for an even size)
    int sx = 1, sy = 1;         // sample steps
    int columns = 0, rows = 0;  // samples per row and per column
    long long n = 0;
};

// The extents and the centre add up to the size: width 16 gives 8 left and 7 right, width 15 gives
// 7 and 7. Sample counts round up, so 16 pixels at step 3 take 6 samples, the last at offset 15.
PanoTemplateShape ShapeOf(const PanoBuffer& templ, const StitchParams& p) {
    PanoTemplateShape s;
    s.hw = templ.width / 2;
    s.hh = templ.height / 2;
    s.right = templ.width % 2 == 0 ? s.hw - 1 : s.hw;
    s.down = templ.height % 2 == 0 ? s.hh - 1 : s.hh;
    s.sx = std::max(1, p.templateStepX);
    s.sy = std::max(1, p.templateStepY);
    s.columns = (templ.width + s.sx - 1) / s.sx;
    s.rows = (templ.height + s.sy - 1) / s.sy;
    s.n = static_cast<long long>(s.columns) * s.rows;
    return s;
}

// The covariance of B's window centred on (x, y) with the template (integer
// means, integer products), divided by the spread of the window. Without the
// division a window of more contrast beside the true place outscores it: on
// photographs the raw covariance put points half a pixel off, on small bright
// features several pixels. The template's own spread is the same for every
// window and is left out. A flat window scores 0.
double TemplateScore(const PanoBuffer& b, const PanoBuffer& templ, const PanoTemplateShape& s,
                     long long meanT, int x, int y) {
    long long sum = 0;
    for (int j = 0; j < s.rows; ++j)
        for (int i = 0; i < s.columns; ++i)
            sum += PanoChannelAt(b, x - s.hw + i * s.sx, y - s.hh + j * s.sy, 1);
    const long long meanW = sum / s.n;
    long long covariance = 0, spread = 0;
    for (int j = 0; j < s.rows; ++j)
        for (int i = 0; i < s.columns; ++i) {
            const long long d =
                PanoChannelAt(b, x - s.hw + i * s.sx, y - s.hh + j * s.sy, 1) - meanW;
            covariance += d * (PanoChannelAt(templ, i * s.sx, j * s.sy, 1) - meanT);
            spread += d * d;
        }
    if (spread == 0) return 0.0;
    // The root of the spread cancels the window's contrast: covariance 500 with spread 2500 scores
    // 10, and the same window at double contrast, 1000 with 10000, scores 10 too.
    return static_cast<double>(covariance) / std::sqrt(static_cast<double>(spread));
}

// One feature cell's best place and score.
struct PanoFeatureCell {
    int x = 0, y = 0;
    double score = 0;
};

// The standard deviation of count sums, divided by the count and truncated.
double SpreadOfSums(const double* sums, int count) {
    double s = 0, q = 0;
    for (int i = 0; i < count; ++i) {
        s += sums[i];
        q += sums[i] * sums[i];
    }
    const double mean = s / count;
    // Rounding can push the variance just below 0, where sqrt would give NaN. Sums 100 and 300
    // have a deviation of 100, which divided by the count 2 gives 50; results under 1 become 0.
    const double sd = std::sqrt(std::max(0.0, q / count - mean * mean));
    return std::trunc(sd / count);
}

// The feature measure of the window whose top-left pixel is (left, top);
// sums is room for tw + th doubles.
double FeatureScore(const PanoBuffer& a, int left, int top, int tw, int th, int measure,
                    int thresholdPercent, double* sums) {
    // The last digit of measure picks what is scored: 0 the mean absolute deviation of channel 2,
    // 1 the spread of channel 1 sums, 2 a mix. The tens digit joins column and row spreads: 1
    // mean, 2 geometric mean, 3 columns alone, otherwise rows alone. Measure 32 with threshold 40
    // gives 0.4 * deviation + 0.6 * column.
    const int kind = measure % 10;
    double deviation = 0;
    if (kind == 0 || kind == 2) {
        long long total = 0;
        for (int y = top; y < top + th; ++y)
            for (int x = left; x < left + tw; ++x) total += PanoChannelAt(a, x, y, 2);
        const double n = static_cast<double>(tw) * th;
        const double mean = std::round(total / n);
        double d = 0;
        for (int y = top; y < top + th; ++y)
            for (int x = left; x < left + tw; ++x) d += std::abs(PanoChannelAt(a, x, y, 2) - mean);
        deviation = d / n;
        if (kind == 0) return deviation;
    }
    // The first tw entries hold one sum per column, the next th one per row. They are cleared here
    // because the caller lends the same block to each window.
    double* columnSums = sums;
    double* rowSums = sums + tw;
    std::fill(sums, sums + tw + th, 0.0);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const int v = PanoChannelAt(a, left + x, top + y, 1);
            columnSums[x] += v;
            rowSums[y] += v;
        }
    const double column = SpreadOfSums(columnSums, tw);
    const double row = SpreadOfSums(rowSums, th);
    double combined = row;
    switch ((measure / 10) % 10) {
    case 1:
        combined = (column + row) / 2;
        break;
    case 2:
        combined = std::sqrt(column * row);
        break;
    case 3:
        combined = column;
        break;
    default:
        break;
    }
    if (kind == 1) return combined;
    const double t = thresholdPercent / 100.0;
    return t * deviation + (1 - t) * combined;
}

// True when the w x h rectangle at (x, y) lies inside the picture.
bool InsidePicture(const PanoBuffer& p, int x, int y, int w, int h) {
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x <= p.width - w && y <= p.height - h;
}

// The template of one record: tw x th pixels of A around (ax, ay).
bool CutTemplate(const PanoBuffer& a, int x, int y, int tw, int th, PanoBuffer* templ) {
    // x and y are the top-left corner, which the caller has tested with InsidePicture, as the copy
    // itself does not. The caller also frees templ.
    if (!PanoBufferCreate(templ, tw, th)) return false;
    for (int r = 0; r < th; ++r)
        std::memcpy(templ->data + static_cast<std::size_t>(r) * tw * 3,
                    a.data + (static_cast<std::size_t>(y + r) * a.width + x) * 3,
                    static_cast<std::size_t>(tw) * 3);
    return true;
}

}  // namespace

// Fits a parabola through the values at x - step, x and x + step. Values 4, 8 and 6 round x 10
// give curvature -6 and a shift of (4 - 6) * 0.5 / -6, so about 10.17. When the centre is no lower
// than either side the shift stays within half a step.
double ParabolaVertex(double x, double cCentre, double cMinus, double cPlus, double step) {
    const double curvature = cPlus - 2 * cCentre + cMinus;
    // A straight line has no vertex: the place stays where it was found.
    if (curvature == 0) return x;
    return x + (cMinus - cPlus) * step * 0.5 / curvature;
}

int MatchTemplate(const PanoBuffer& b, const PanoBuffer& templ, const StitchParams& params, int x0,
                  int x1, int y0, int y1, int* bestX, int* bestY, double* subX, double* subY,
                  int step) {
    const int cx = (x1 - x0) / 2 + x0;
    const int cy = (y1 - y0) / 2 + y0;
    *bestX = cx;
    *bestY = cy;
    *subX = cx;
    *subY = cy;
    if (!PanoHasPixels(&b) || !PanoHasPixels(&templ)) return kPanoTemplateNoNeighbours;
    const PanoTemplateShape s = ShapeOf(templ, params);
    step = std::max(1, step);
    // Every window this search may read, the neighbours of the sub-pixel fit
    // included, must lie inside B; the callers check it, a stray call is
    // refused here.
    if (x1 < x0 || y1 < y0 ||
        !InsidePicture(b, x0 - s.hw, y0 - s.hh, x1 - x0 + s.hw + s.right + 1,
                       y1 - y0 + s.hh + s.down + 1))
        return kPanoTemplateNoNeighbours;

    long long sumT = 0;
    for (int j = 0; j < s.rows; ++j)
        for (int i = 0; i < s.columns; ++i) sumT += PanoChannelAt(templ, i * s.sx, j * s.sy, 1);
    const long long meanT = sumT / s.n;

    // Candidate centres are drawn in from the range by the template's extent: x0 100, x1 139 and a
    // width of 16 give centres 107 to 131 at step 1.
    const int firstX = x0 + s.right, firstY = y0 + s.hh;
    int lastX = firstX, lastY = firstY;
    double best = 0;
    for (int y = firstY; y < y1 - s.down; y += step) {
        lastY = y;
        for (int x = firstX; x < x1 - s.right; x += step) {
            lastX = x;
            const double score = TemplateScore(b, templ, s, meanT, x, y);
            // Only a score above 0 counts, and the first of equal scores in row order stays.
            if (score > best) {
                best = score;
                *bestX = x;
                *bestY = y;
            }
        }
    }
    // A best score on the first or last column tried may be the flank of a peak beyond it, so x
    // goes back to the middle while the best row is kept. The row's own border test is not reached
    // then.
    if (*bestX == firstX || *bestX == lastX) {
        *bestX = cx;
        *subX = cx;
        *subY = *bestY;
        return kPanoTemplateOnBorder;
    }
    if (*bestX - 1 < x0 || *bestX + 1 > x1) {
        *subX = *bestX;
        *subY = *bestY;
        return kPanoTemplateNoNeighbours;
    }
    if (*bestY == firstY || *bestY == lastY) {
        *bestY = cy;
        *subY = cy;
        *subX = *bestX;
        return kPanoTemplateOnBorder;
    }
    if (*bestY - 1 < y0 || *bestY + 1 > y1) {
        *subX = *bestX;
        *subY = *bestY;
        return kPanoTemplateNoNeighbours;
    }
    // The best place's own score: the start at the window's centre was only
    // a floor of 0, not a measured score.
    best = TemplateScore(b, templ, s, meanT, *bestX, *bestY);
    // The neighbours are one pixel away whatever step was, hence the 1.0 given to ParabolaVertex.
    // If both equal the best score the place is kept.
    const double left = TemplateScore(b, templ, s, meanT, *bestX - 1, *bestY);
    const double right = TemplateScore(b, templ, s, meanT, *bestX + 1, *bestY);
    const double up = TemplateScore(b, templ, s, meanT, *bestX, *bestY - 1);
    const double down = TemplateScore(b, templ, s, meanT, *bestX, *bestY + 1);
    *subX = left == best && right == best ? *bestX : ParabolaVertex(*bestX, best, left, right, 1.0);
    *subY = up == best && down == best ? *bestY : ParabolaVertex(*bestY, best, up, down, 1.0);
    return kPanoOk;
}

// The cross product of the two lines over their lengths is the sine of the angle between them. A's
// line (100, 10) against B's (100, 0) gives about 5.71 degrees; swapped, about -5.71. Coinciding
// points give 0, and asin limits the result to -90 to 90. B's side reads bxf and byf, which must
// be filled beforehand.
void AngleFromPairs(PanoPointPair* p0, PanoPointPair* p1) {
    const double ax = p1->ax - p0->ax, ay = p1->ay - p0->ay;
    const double bx = p1->bxf - p0->bxf, by = p1->byf - p0->byf;
    const double lengthA = std::sqrt(ax * ax + ay * ay);
    const double lengthB = std::sqrt(bx * bx + by * by);
    double angle = 0;
    if (lengthA != 0 && lengthB != 0) {
        // Rounding can carry the sine a hair past 1 for perpendicular pairs.
        const double sine = std::clamp((bx * ay - by * ax) / (lengthB * lengthA), -1.0, 1.0);
        angle = std::asin(sine) * kPanoRadToDeg;
    }
    p0->angleDeg = angle;
    p1->angleDeg = angle;
}

int FindFeaturePoints(const PanoBuffer& a, const StitchParams& params, const PanoArea& area,
                      PanoPointPair* pointsOut, double* scoresOut, int count, int measure) {
    if (!PanoHasPixels(&a) || pointsOut == nullptr || count < 0) return kPanoFailed;
    const int kind = measure % 10;
    if (measure < 0 || kind > 2 || (kind == 0 && measure != 0)) return kPanoUnknownMeasure;
    const int gx = std::max(1, params.featureGridX), gy = std::max(1, params.featureGridY);
    // The area is cut into cells with equally wide gaps between them: 700 pixels and 4 cells give
    // a cell width of 100, with cells starting at 0, 200, 400 and 600.
    const int cellW = (area.x1 - area.x0) / (2 * gx - 1);
    const int cellH = (area.y1 - area.y0) / (2 * gy - 1);
    if (cellW < 0 || cellH < 0) return kPanoEmptyCell;
    const int tw = params.templateWidth, th = params.templateHeight;
    if (tw < 1 || th < 1) return kPanoEmptyCell;
    const int stepX = std::max(1, params.featureStepX), stepY = std::max(1, params.featureStepY);
    const int cells = gx * gy;
    auto* found = static_cast<PanoFeatureCell*>(
        PanoAllocate(sizeof(PanoFeatureCell) * static_cast<std::size_t>(cells), true));
    auto* sums = static_cast<double*>(
        PanoAllocate(sizeof(double) * (static_cast<std::size_t>(tw) + th), false));
    if (found == nullptr || sums == nullptr) {
        PanoRelease(found);
        PanoRelease(sums);
        return kPanoNoMemory;
    }
    int result = kPanoOk;
    for (int j = 0; j < gy && result == kPanoOk; ++j) {
        for (int i = 0; i < gx && result == kPanoOk; ++i) {
            const int left = area.x0 + 2 * i * cellW;
            const int top = area.y0 + 2 * j * cellH;
            bool any = false;
            PanoFeatureCell best;
            for (int y = top; y <= top + cellH; y += stepY) {
                for (int x = left; x <= left + cellW; x += stepX) {
                    // Only places whose whole window lies in A are measured.
                    if (!InsidePicture(a, x - tw / 2, y - th / 2, tw, th)) continue;
                    const double score = FeatureScore(a, x - tw / 2, y - th / 2, tw, th, measure,
                                                      params.featureThresholdPercent, sums);
                    // The first place measured is taken whatever its score, so a flat cell scoring
                    // 0 still has a position.
                    if (!any || score > best.score) best = {x, y, score};
                    any = true;
                }
            }
            // One cell without a measurable place ends the whole search, and then no point is
            // written.
            if (!any) result = kPanoEmptyCell;
            // Insertion by falling score; an equal score goes before the
            // earlier cells.
            int at = j * gx + i;
            // The cells done so far stand sorted at the front of found. Scores 5, 9 and 7 build 5,
            // then 9 5, then 9 7 5.
            while (at > 0 && found[at - 1].score <= best.score) {
                found[at] = found[at - 1];
                --at;
            }
            found[at] = best;
        }
    }
    if (result == kPanoOk) {
        for (int k = 0; k < count && k < cells; ++k) {
            pointsOut[k].ax = found[k].x;
            pointsOut[k].ay = found[k].y;
            if (scoresOut != nullptr) scoresOut[k] = found[k].score;
        }
    }
    PanoRelease(found);
    PanoRelease(sums);
    return result;
}

int StitchPairByPoints(PanoBuffer* out, const PanoBuffer* a, const PanoBuffer* b,
                       PanoPointPair* pairs, const StitchParams& params, int mode,
                       int rotationSplit, int verticalMode, int toneMode, int toneChannel) {
    // Modes 0 and 10 find the points themselves, 1 and 11 refine the caller's points, and 2 takes
    // them as given, bxf and byf included. Modes 10 and 11 stop once the angle is known. Other
    // modes return kPanoOk with nothing done.
    const bool automatic = mode == 0 || mode == 10;
    const bool refine = automatic || mode == 1 || mode == 11;
    if (!refine && mode != 2) return kPanoOk;
    if (out == nullptr || pairs == nullptr || !PanoHasPixels(a) || !PanoHasPixels(b))
        return kPanoFailed;
    // The ranges are whole search widths: 10 percent of a 640 wide picture gives 64, so 32 to each
    // side.
    const int rangeX = params.pointRangePercentX * std::min(a->width, b->width) / 100;
    const int rangeY = params.pointRangePercentY * std::min(a->height, b->height) / 100;
    const int tw = params.templateWidth, th = params.templateHeight;
    if (tw < 1 || th < 1) return kPanoFailed;
    int result = kPanoOk;

    if (automatic) {
        int dx = 0, dy = 0, factor = 1;
        const int coarse = CoarseRegister(*a, *b, params, &dx, &dy, 0, 0, &factor);
        if (coarse == kPanoFailed) return kPanoFailed;
        // A reduced copy that could not be made leaves the offsets reduced.
        if (coarse == kPanoNoMemory || coarse == kPanoNoReducedCopy) return kPanoNoMemory;
        // Other results of CoarseRegister do not stop the work; they are handed back at the end if
        // the later steps succeed.
        result = coarse;
        PanoArea area;
        // The margins keep the later search window inside B. With dx 400, rangeX 64 and tw 16 the
        // area starts at 440; that point is 40 in B, and its window starts at 40 - 32 - 8 = 0.
        area.x0 = dx + rangeX / 2 + tw / 2;
        area.x1 = a->width - rangeX / 2 - tw / 2 - 1;
        area.y0 = std::max(dy, 0) + rangeY / 2 + th / 2;
        area.y1 = std::min(a->height - 1, dy + b->height - 1) - th / 2 - rangeY / 2;
        const int features =
            FindFeaturePoints(*a, params, area, pairs, nullptr, 2, params.featureMeasure);
        if (features != kPanoOk) return features;
        for (int k = 0; k < 2; ++k) {
            pairs[k].bx = pairs[k].ax - dx;
            pairs[k].by = pairs[k].ay - dy;
            pairs[k].bxf = pairs[k].bx;
            pairs[k].byf = pairs[k].by;
        }
    }

    if (refine) {
        // Both pairs are tested against A and B before MatchTemplate changes either; the code
        // minus k tells which pair failed.
        for (int k = 0; k < 2; ++k)
            if (!InsidePicture(*a, pairs[k].ax - tw / 2, pairs[k].ay - th / 2, tw, th))
                return kPanoTemplateOutsideA - k;
        for (int k = 0; k < 2; ++k)
            if (!InsidePicture(*b, pairs[k].bx - rangeX / 2 - tw / 2,
                               pairs[k].by - rangeY / 2 - th / 2, tw + rangeX, th + rangeY))
                return kPanoSearchOutsideB - k;
        for (int k = 0; k < 2; ++k) {
            PanoBuffer templ;
            if (!CutTemplate(*a, pairs[k].ax - tw / 2, pairs[k].ay - th / 2, tw, th, &templ))
                return kPanoNoMemory;
            const int x0 = pairs[k].bx - rangeX / 2;
            const int y0 = pairs[k].by - rangeY / 2;
            // The result is not looked at: even without an inner peak MatchTemplate leaves a place
            // from the search range in the pair, and the work goes on with it.
            MatchTemplate(*b, templ, params, x0, x0 + rangeX - 1, y0, y0 + rangeY - 1, &pairs[k].bx,
                          &pairs[k].by, &pairs[k].bxf, &pairs[k].byf, 1);
            PanoBufferFree(&templ);
        }
    }
    AngleFromPairs(&pairs[0], &pairs[1]);
    if (mode == 10 || mode == 11) return result;

    PanoBuffer merged;
    const int merge = MergePairRotated(*a, *b, &merged, pairs, params.blendPercent, rotationSplit,
                                       verticalMode, toneMode, toneChannel);
    if (merge != kPanoOk) return merge;
    // out's old pixels are freed only after a successful merge, and not when a or b holds the same
    // block.
    if (out->data != a->data && out->data != b->data) PanoRelease(out->data);
    *out = merged;
    return result;
}
