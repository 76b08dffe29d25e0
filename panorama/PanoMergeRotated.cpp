/*
 * Joins two pictures that are turned against each other by sampling both into one common frame.
 * ComputeFrame turns the corners of both pictures and derives from them the frame and the columns
 * that both cover. MergePairRotated turns these real-valued bounds into whole columns, places the
 * seam and, if tone is to be corrected, asks ToneBand for the rows to measure. ResampleRow then
 * maps each output row back into a picture, and the two sampled rows are joined with a cross-fade.
 * Frame, corners and sampling have to use the same split angles and the same turned control point,
 * or the pictures drift apart.
 */
#include "panorama/PanoMergeRotated.h"

#include "panorama/PanoStatus.h"
#include "panorama/PanoTone.h"
#include "panorama/PanoramaLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns p about the origin by t radians. With y pointing down, a positive t looks clockwise on the
// picture.
PanoPointF Turn(PanoPointF p, double t) {
    const double c = std::cos(t), s = std::sin(t);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// The y where the edge from p to q crosses the vertical line x, or false when
// the edge does not reach it.
bool EdgeCrossing(PanoPointF p, PanoPointF q, double x, double* y) {
    // The bounds are inclusive, so an edge that just touches x counts. From (0, 0) to (10, 5) the
    // crossing at x = 4 is y = 2; a vertical edge has no slope to divide by and answers its
    // smaller y.
    const double lo = std::min(p.x, q.x), hi = std::max(p.x, q.x);
    if (x < lo || x > hi) return false;
    *y = hi == lo ? std::min(p.y, q.y) : p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x);
    return true;
}

// The merge's working blocks, freed together on every path.
struct PanoRotatedWork {
    uint8_t* rowA = nullptr;
    uint8_t* rowB = nullptr;
    double* weights = nullptr;
    PanoToneTables* tables = nullptr;
    // The output buffer is not part of this struct, so a return taken after that buffer has been
    // created must free it by hand.
    ~PanoRotatedWork() {
        PanoRelease(rowA);
        PanoRelease(rowB);
        PanoRelease(weights);
        PanoRelease(tables);
    }
};

}  // namespace

void PanoCorners(int width, int height, PanoPointF corners[4]) {
    corners[0] = {0, 0};
    corners[1] = {static_cast<double>(width - 1), 0};
    corners[2] = {0, static_cast<double>(height - 1)};
    corners[3] = {static_cast<double>(width - 1), static_cast<double>(height - 1)};
}

// Reads values[0] before looking at count, so count must be at least 1; the same holds for
// PanoMax.
double PanoMin(const double* values, int count) {
    double m = values[0];
    for (int i = 1; i < count; ++i) m = std::min(m, values[i]);
    return m;
}

double PanoMax(const double* values, int count) {
    double m = values[0];
    for (int i = 1; i < count; ++i) m = std::max(m, values[i]);
    return m;
}

PanoPointF RotatePoint(PanoPointF point, double angleDeg, double cx, double cy, double px,
                       double py, int rotationSplit) {
    double tA = 0, tB = 0;
    PanoSplitAngle(angleDeg, rotationSplit, &tA, &tB);
    if (cx == 0 && cy == 0) return Turn(point, tA);
    const PanoPointF o = Turn({cx, cy}, tA);
    // Subtracting (px, py) first makes that point the pivot: it turns into (0, 0) and so lands
    // exactly on the turned centre o.
    const PanoPointF q = Turn({point.x - px, point.y - py}, tB);
    return {q.x + o.x, q.y + o.y};
}

PanoFrame ComputeFrame(int aw, int ah, int bw, int bh, PanoPointF cornersA[4],
                       PanoPointF cornersB[4], const PanoPointPair& pair, int rotationSplit,
                       int verticalMode) {
    PanoPointF a[4], b[4];
    PanoCorners(aw, ah, a);
    PanoCorners(bw, bh, b);
    double tA = 0, tB = 0;
    PanoSplitAngle(pair.angleDeg, rotationSplit, &tA, &tB);
    // B's corners are placed directly rather than through RotatePoint, whose
    // (0, 0) centre means "turn about the origin" and would misplace B when
    // A's point is the origin.
    const PanoPointF o = Turn({static_cast<double>(pair.ax), static_cast<double>(pair.ay)}, tA);
    // A turns about its own origin, which carries its control point to o. B is shifted so that its
    // control point becomes the origin, turned, and moved to o, so the two control points coincide
    // whatever the angle is.
    for (int i = 0; i < 4; ++i) {
        cornersA[i] = Turn(a[i], tA);
        const PanoPointF q = Turn({b[i].x - pair.bxf, b[i].y - pair.byf}, tB);
        cornersB[i] = {q.x + o.x, q.y + o.y};
    }
    PanoFrame f;
    const double leftA[2] = {cornersA[0].x, cornersA[2].x};
    const double rightB[2] = {cornersB[1].x, cornersB[3].x};
    // A turned picture has slanted sides. The inner edges cut off the wedge beside them, while the
    // union keeps it and leaves its uncovered part black. A verticalMode of 12 takes the inner
    // edges here and, through its tens digit, the narrower rows below.
    if (verticalMode % 10 == 2) {
        f.xMin = PanoMax(leftA, 2);
        f.xMax = PanoMin(rightB, 2);
    } else {
        f.xMin = PanoMin(leftA, 2);
        f.xMax = PanoMax(rightB, 2);
    }
    const double tops[4] = {cornersA[0].y, cornersA[1].y, cornersB[0].y, cornersB[1].y};
    const double bottoms[4] = {cornersA[2].y, cornersA[3].y, cornersB[2].y, cornersB[3].y};
    if ((verticalMode / 10) % 10 == 1) {
        if (rotationSplit == 1) {
            f.yMin = cornersA[0].y;
            f.yMax = cornersA[2].y;
        } else if (rotationSplit == 2) {
            f.yMin = cornersB[0].y;
            f.yMax = cornersB[2].y;
        } else {
            // The lowest of the top corners and the highest of the bottom corners bound the rows,
            // so the slanted tops and bottoms of both pictures are left out.
            f.yMin = PanoMax(tops, 4);
            f.yMax = PanoMin(bottoms, 4);
        }
    } else {
        f.yMin = PanoMin(tops, 4);
        f.yMax = PanoMax(bottoms, 4);
    }
    const double leftB[2] = {cornersB[0].x, cornersB[2].x};
    const double rightA[2] = {cornersA[1].x, cornersA[3].x};
    // B's left edge and A's right edge are slanted too. Taking the larger x of the one and the
    // smaller x of the other keeps the overlap between both edges along their whole length.
    f.overlap0 = PanoMax(leftB, 2);
    f.overlap1 = PanoMin(rightA, 2);
    return f;
}

void ResampleRow(uint8_t* row, int count, double x0, double y, const PanoBuffer& src, double cx,
                 double cy, double ox, double oy, double angleRad) {
    std::memset(row, 0, static_cast<std::size_t>(count) * 3);
    const double c = std::cos(angleRad), s = std::sin(angleRad);
    // This is the inverse of Turn: the offset from (ox, oy) is turned back by the angle and added
    // to the picture's point (cx, cy). One step to the right in the frame then moves the sample by
    // (c, -s), so the loop needs additions instead of a new rotation per pixel.
    double sx = (y - oy) * s + (x0 - ox) * c + cx;
    double sy = (y - oy) * c - (x0 - ox) * s + cy;
    const std::size_t stride = static_cast<std::size_t>(src.width) * 3;
    for (int i = 0; i < count; ++i, sx += c, sy -= s) {
        // Compared as doubles first so that a far-off sample cannot overflow
        // the conversion.
        if (!(sx > -1 && sx < src.width - 1 && sy > -1 && sy < src.height - 1)) continue;
        const int ix = static_cast<int>(sx);
        const int iy = static_cast<int>(sy);
        if (ix < 0 || iy < 0 || ix >= src.width - 1 || iy >= src.height - 1) continue;
        // The cast cuts toward zero, so sx = -0.4 gives ix = 0 and fx = -0.4. With neighbours 10
        // and 60 that yields 10 + 50 * -0.4 = -10, which the clamp below turns into 0. At the far
        // side ix stays below width - 1, so the neighbour at ix + 1 exists.
        const double fx = sx - ix, fy = sy - iy;
        const uint8_t* p =
            src.data + static_cast<std::size_t>(iy) * stride + static_cast<std::size_t>(ix) * 3;
        for (int ch = 0; ch < 3; ++ch) {
            const double top = p[ch] + (p[3 + ch] - p[ch]) * fx;
            const double bottom = p[stride + ch] + (p[stride + 3 + ch] - p[stride + ch]) * fx;
            const double v = top + (bottom - top) * fy;
            // Just left of or above the first pixel the cell is extrapolated.
            row[i * 3 + ch] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    }
}

int ToneBand(const PanoPointF cornersA[4], const PanoPointF cornersB[4], const PanoFrame& frame,
             double* y0, double* y1) {
    const PanoPointF* edges[4][2] = {{&cornersA[0], &cornersA[1]},
                                     {&cornersB[0], &cornersB[1]},
                                     {&cornersA[2], &cornersA[3]},
                                     {&cornersB[2], &cornersB[3]}};
    double top = frame.yMin, bottom = frame.yMax;
    // The first two edges are tops and the last two are bottoms. Edges are straight, so their
    // extreme height within the overlap is reached at one of its two boundaries, and testing those
    // two is enough. y0 and y1 are written on success alone.
    for (int e = 0; e < 4; ++e) {
        for (double x : {frame.overlap0, frame.overlap1}) {
            double y = 0;
            if (!EdgeCrossing(*edges[e][0], *edges[e][1], x, &y)) return kPanoNoToneBand;
            if (e < 2) {
                top = std::max(top, y);
            } else {
                bottom = std::min(bottom, y);
            }
        }
    }
    *y0 = top;
    *y1 = bottom;
    return kPanoOk;
}

int MergePairRotated(const PanoBuffer& a, const PanoBuffer& b, PanoBuffer* out,
                     const PanoPointPair* pairs, int blendPercent, int rotationSplit,
                     int verticalMode, int toneMode, int toneChannel) {
    if (out == nullptr || pairs == nullptr || !PanoHasPixels(&a) || !PanoHasPixels(&b))
        return kPanoFailed;
    const PanoPointPair& pair = pairs[0];
    PanoPointF cornersA[4], cornersB[4];
    const PanoFrame f = ComputeFrame(a.width, a.height, b.width, b.height, cornersA, cornersB, pair,
                                     rotationSplit, verticalMode);
    double tA = 0, tB = 0;
    PanoSplitAngle(pair.angleDeg, rotationSplit, &tA, &tB);
    const PanoPointF o = Turn({static_cast<double>(pair.ax), static_cast<double>(pair.ay)}, tA);

    const double wide = std::floor(f.xMax - f.xMin);
    const double high = std::floor(f.yMax - f.yMin);
    // Start is rounded up and end down so that the whole columns stay inside the overlap. With
    // xMin = -2.5, overlap0 = 300.2 and overlap1 = 401.9, start is ceil(302.7) = 303 and end is
    // floor(404.4) = 404, an overlap of 101 columns.
    const double start = std::ceil(f.overlap0 - f.xMin);
    const double end = std::floor(f.overlap1 - f.xMin);
    // Frames far beyond any picture are refused before they reach int.
    if (!(wide >= 1 && high >= 1 && start >= 1 && end >= 1 && wide <= 32767 && high <= 32767 &&
          end <= 32767 && wide > start))
        return kPanoNoOverlap;
    const int W = static_cast<int>(wide), H = static_cast<int>(high);
    const int s = static_cast<int>(start), e = static_cast<int>(end);
    const int ov = e - s;
    if (ov < 1 || ov >= a.width || ov >= b.width) return kPanoNoOverlap;
    if (ov < 2) return kPanoNarrowOverlap;
    PanoTrace(" -- oi: sz %d,%d; lp %d\n", W, H, ov);

    const int blend = ov * blendPercent / 100;
    // For s = 303, an overlap of 101 and 30 percent, blend is 30 and lead is 36: A fills columns 0
    // to 338, the fade 339 to 368, and B the rest.
    const int lead = static_cast<int>(std::ceil((ov - blend) / 2.0));
    const int aColumns = s + lead;
    const int bColumns = W - aColumns - blend;
    if (blend < 0 || lead < 0 || bColumns < 0 || aColumns + blend > e) return kPanoNoOverlap;

    double bandTop = 0, bandBottom = 0;
    // Checked before anything is allocated, so this return has nothing to free. Without tone
    // correction an edge that misses the overlap is no error.
    if (toneChannel < 4 && ToneBand(cornersA, cornersB, f, &bandTop, &bandBottom) != kPanoOk)
        return kPanoNoToneBand;

    PanoBuffer made;
    if (!PanoBufferCreate(&made, W, H)) return kPanoNoMemory;
    PanoRotatedWork work;
    // rowA ends at the overlap's end e and rowB starts at its beginning s. This is why the seam
    // check above refuses a fade that goes past e.
    work.rowA = static_cast<uint8_t*>(PanoAllocate(static_cast<std::size_t>(e) * 3, true));
    work.rowB = static_cast<uint8_t*>(PanoAllocate(static_cast<std::size_t>(W - s) * 3, true));
    work.weights = static_cast<double*>(PanoAllocate(sizeof(double) * 2 * (blend + 1), false));
    if (toneChannel < 4)
        work.tables = static_cast<PanoToneTables*>(PanoAllocate(sizeof(PanoToneTables), false));
    if (work.rowA == nullptr || work.rowB == nullptr || work.weights == nullptr ||
        (toneChannel < 4 && work.tables == nullptr)) {
        PanoBufferFree(&made);
        return kPanoNoMemory;
    }
    double* rising = work.weights + blend + 1;
    BlendWeights(work.weights, rising, blend);
    if (work.tables != nullptr)
        PanoBuildToneTables(a, b, rotationSplit, pair, f.overlap0, bandTop, f.overlap1, bandBottom,
                            toneMode, toneChannel, work.tables);
    const bool toneA = work.tables != nullptr && (toneMode == 0 || toneMode == 2);
    const bool toneB = work.tables != nullptr && (toneMode == 0 || toneMode == 1);
    // Stays null without tables; toneA and toneB are false in that case, so the row loop does not
    // read it.
    const uint8_t* const* luts = nullptr;
    const uint8_t* lutRows[6] = {};
    if (work.tables != nullptr) {
        for (int i = 0; i < 6; ++i) lutRows[i] = work.tables->lut[i];
        luts = lutRows;
    }

    for (int r = 0; r < H; ++r) {
        const double y = f.yMin + r;
        ResampleRow(work.rowA, e, f.xMin, y, a, pair.ax, pair.ay, o.x, o.y, tA);
        ResampleRow(work.rowB, W - s, f.overlap0, y, b, pair.bxf, pair.byf, o.x, o.y, tB);
        if (toneA) ApplyToneLuts(work.rowA, e, 1, luts[0], luts[1], luts[2]);
        if (toneB) ApplyToneLuts(work.rowB, W - s, 1, luts[3], luts[4], luts[5]);
        uint8_t* to = made.data + static_cast<std::size_t>(r) * W * 3;
        std::memcpy(to, work.rowA, static_cast<std::size_t>(aColumns) * 3);
        for (int k = 0; k < blend; ++k) {
            // rowA is indexed by output column, but pixel 0 of rowB stands for column s. Since
            // aColumns is s + lead, column aColumns + k is found at lead + k in rowB.
            const uint8_t* pa = work.rowA + static_cast<std::size_t>(aColumns + k) * 3;
            const uint8_t* pb = work.rowB + static_cast<std::size_t>(lead + k) * 3;
            uint8_t* into = to + static_cast<std::size_t>(aColumns + k) * 3;
            for (int c = 0; c < 3; ++c)
                into[c] = static_cast<uint8_t>(pa[c] + (pb[c] - pa[c]) * rising[k]);
        }
        // lead + blend + bColumns equals W - s, so this copy ends exactly at the end of rowB and
        // of the output row.
        std::memcpy(to + static_cast<std::size_t>(aColumns + blend) * 3,
                    work.rowB + static_cast<std::size_t>(lead + blend) * 3,
                    static_cast<std::size_t>(bColumns) * 3);
    }
    *out = made;
    return kPanoOk;
}
