/*
 * Composes a panorama row by row from two pictures that differ by a plain shift. MergePair works
 * out the output rows and the seam columns, refuses impossible geometry before it allocates, and
 * has tone tables measured in the overlap when a correction is wanted. An output row is then built
 * from two scratch rows of full output width, one per picture, so the cross-fade indexes both by
 * the same output column. The finished buffer is handed to out as the last step, so out keeps its
 * contents when the merge fails.
 */
#include "panorama/PanoMerge.h"

#include "panorama/PanoParams.h"
#include "panorama/PanoStatus.h"
#include "panorama/PanoTone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Measures the overlap of a translation merge and fills the tables.
void MeasureMergeTone(const PanoBuffer& a, const PanoBuffer& b, int dy, int overlap, int toneMode,
                      int toneChannel, PanoToneTables* tables) {
    PanoPointPair pair;
    // The pair's B point keeps its default (0, 0), so B's top left pixel lies on A's pixel
    // (a.width - overlap, dy), the same placement MergePair uses.
    pair.ax = a.width - overlap;
    pair.ay = dy;
    const double x0 = a.width - overlap;
    const double x1 = a.width;
    const double y0 = std::max(dy, 0);
    double y1 = b.height + dy - 1;
    if (dy >= 0) {
        y1 = std::min<double>(a.height - 1, y1);
    } else if (y1 > a.height) {
        y1 = a.height - 1;
    }
    PanoBuildToneTables(a, b, 0, pair, x0, y0, x1, y1, toneMode, toneChannel, tables);
}

}  // namespace

int MergePair(const PanoBuffer& a, const PanoBuffer& b, PanoBuffer* out, int dy, int overlap,
              int blend, int verticalMode, int toneMode, int toneChannel) {
    const int width = a.width + b.width - overlap;
    int top = 0, bottom = 0;
    // Rows are counted in A's coordinates and bottom is exclusive. With both heights 100 and dy =
    // -10, mode 1 gives rows -10 to 100 (height 110) and mode 2 rows 0 to 90 (height 90).
    switch (verticalMode) {
    case 1:
        top = std::min(dy, 0);
        bottom = std::max(a.height, b.height + dy);
        break;
    case 2:
        top = std::max(dy, 0);
        bottom = std::min(a.height, b.height + dy);
        break;
    case 3:
        top = 0;
        bottom = a.height;
        break;
    default:
        return kPanoBadVerticalMode;
    }
    const int height = bottom - top;
    // An overlap of 101 with a blend of 30 leaves 71 columns; rounding up gives A 36 of them
    // before the fade and leaves B 35 after it.
    const int lead = static_cast<int>(std::ceil((overlap - blend) / 2.0));
    const int aColumns = a.width - overlap + lead;  // output columns taken from A
    const int bStart = a.width - overlap;           // output column of B's column 0
    // The fade has to end by a.width, because beyond it rowA holds no pixels of A and the fade
    // would run into black.
    if (overlap < 1 || overlap > a.width || overlap > b.width || width < 1 || height < 1 ||
        blend < 0 || lead < 0 || aColumns + blend > width || aColumns + blend > a.width)
        return kPanoNoOverlap;

    PanoBuffer made;
    if (!PanoBufferCreate(&made, width, height)) return kPanoNoMemory;
    std::size_t rowBytes = 0;
    PanoByteCount(width, 1, &rowBytes);
    auto* rowA = static_cast<uint8_t*>(PanoAllocate(rowBytes, true));
    auto* rowB = static_cast<uint8_t*>(PanoAllocate(rowBytes, true));
    auto* weights = static_cast<double*>(PanoAllocate(sizeof(double) * 2 * (blend + 1), false));
    auto* tables = toneChannel < 4
                       ? static_cast<PanoToneTables*>(PanoAllocate(sizeof(PanoToneTables), false))
                       : nullptr;
    if (rowA == nullptr || rowB == nullptr || weights == nullptr ||
        (toneChannel < 4 && tables == nullptr)) {
        PanoRelease(rowA);
        PanoRelease(rowB);
        PanoRelease(weights);
        PanoRelease(tables);
        PanoBufferFree(&made);
        return kPanoNoMemory;
    }
    // One block holds two runs of blend + 1 doubles; the second run is the share B gets in the
    // fade.
    double* rising = weights + blend + 1;
    BlendWeights(weights, rising, blend);
    if (tables != nullptr) MeasureMergeTone(a, b, dy, overlap, toneMode, toneChannel, tables);
    const bool toneA = tables != nullptr && (toneMode == 0 || toneMode == 2);
    const bool toneB = tables != nullptr && (toneMode == 0 || toneMode == 1);

    const std::size_t aBytes = static_cast<std::size_t>(a.width) * 3;
    const std::size_t bBytes = static_cast<std::size_t>(b.width) * 3;
    for (int r = 0; r < height; ++r) {
        const int y = top + r;
        // The scratch rows are reused, so without clearing them a row that one picture lacks would
        // repeat that picture's previous row instead of coming out black.
        std::memset(rowA, 0, rowBytes);
        std::memset(rowB, 0, rowBytes);
        if (y >= 0 && y < a.height) {
            std::memcpy(rowA, a.data + static_cast<std::size_t>(y) * aBytes, aBytes);
            if (toneA)
                ApplyToneLuts(rowA, a.width, 1, tables->lut[0], tables->lut[1], tables->lut[2]);
        }
        const int yb = y - dy;
        if (yb >= 0 && yb < b.height) {
            uint8_t* into = rowB + static_cast<std::size_t>(bStart) * 3;
            std::memcpy(into, b.data + static_cast<std::size_t>(yb) * bBytes, bBytes);
            if (toneB)
                ApplyToneLuts(into, b.width, 1, tables->lut[3], tables->lut[4], tables->lut[5]);
        }
        uint8_t* to = made.data + static_cast<std::size_t>(r) * rowBytes;
        std::memcpy(to, rowA, static_cast<std::size_t>(aColumns) * 3);
        for (int k = 0; k < blend; ++k) {
            const std::size_t at = static_cast<std::size_t>(aColumns + k) * 3;
            for (int c = 0; c < 3; ++c) {
                const double va = rowA[at + c];
                const double vb = rowB[at + c];
                // With va = 100, vb = 200 and a weight of 0.25 the result is 125; fractions are
                // cut off, not rounded.
                to[at + c] = static_cast<uint8_t>(va + (vb - va) * rising[k]);
            }
        }
        const std::size_t rest = static_cast<std::size_t>(aColumns + blend) * 3;
        std::memcpy(to + rest, rowB + rest, rowBytes - rest);
    }
    PanoRelease(rowA);
    PanoRelease(rowB);
    PanoRelease(weights);
    PanoRelease(tables);
    *out = made;
    return kPanoOk;
}
