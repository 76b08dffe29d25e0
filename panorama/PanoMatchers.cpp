/*
 * Finds the shift of B over A that scores best, by trying every candidate of a grid. The three
 * public matchers are thin wrappers around RunMatcher, which differs between them only in the
 * score it computes. For each column shift it prepares per-row sums when the score needs them,
 * then for each row shift asks BandOverlap which rows meet and adds up the sampled pixels. Scores
 * are arranged so that larger is better, and a candidate that cannot be scored is not a number.
 */
#include "panorama/PanoMatchers.h"

#include "panorama/PanoStatus.h"
#include "panorama/PanoramaLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// What a matcher makes of one candidate's samples.
enum class PanoScoreKind { Covariance, MeanAbsoluteDifference, Correlation };

// The rows both bands share for row offset y: band row kA of A meets band
// row kB of B for count rows.
struct PanoBandOverlap {
    int rowA = 0;  // picture row of A's first shared row
    int rowB = 0;
    // Zero or negative when the bands do not meet at this offset; the caller must test it before
    // reading rows.
    int count = 0;
};

PanoBandOverlap BandOverlap(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& p,
                            int y) {
    // The cut comes from the lower picture and is taken from both, half at the top. Keeping 80
    // percent of two 100-row pictures cuts 20: y = 5 pairs row 15 of A with row 10 of B for 75
    // rows, and y = -5 swaps the two starts.
    const int cut = (100 - p.verticalKeepPercent) * std::min(a.height, b.height) / 100;
    const int bandA = a.height - cut;
    const int bandB = b.height - cut;
    PanoBandOverlap o;
    if (y >= 0) {
        o.rowA = cut / 2 + y;
        o.rowB = cut / 2;
        o.count = std::min(bandA - y, bandB);
    } else {
        o.rowA = cut / 2;
        o.rowB = cut / 2 - y;
        o.count = std::min(bandB + y, bandA);
    }
    return o;
}

// Sums of one candidate over the sampled overlap.
struct PanoCandidateSums {
    double n = 0;  // samples (the same as the products m)
    // Plain sums, sums of squares and the cross products serve covariance and correlation; sad
    // serves only the absolute difference.
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, sad = 0;
};

// Per-row sums for the running statistics; one array per quantity, the
// allocation the matchers 1 and 3 need before any candidate.
struct PanoRowSums {
    double* data = nullptr;
    ~PanoRowSums() { PanoRelease(data); }
};

int RunMatcher(PanoScoreKind kind, const PanoBuffer& a, const PanoBuffer& b, const StitchParams& p,
               int x0, int x1, int y0, int y1, int* dx, int* dy) {
    // This return and the one for failed allocation come before *dx and *dy are written, so the
    // caller's values stay as they were.
    if (!PanoHasPixels(&a) || !PanoHasPixels(&b) || dx == nullptr || dy == nullptr)
        return kPanoFailed;
    // A step below 1 is raised to 1, since a zero step would keep the loops from ending.
    const int sx = std::max(1, p.matchStepX);
    const int sy = std::max(1, p.matchStepY);
    PanoRowSums rows;
    if (kind != PanoScoreKind::MeanAbsoluteDifference) {
        // Row sums of A's and B's rows over the overlap columns (and their
        // squares for the correlation), refreshed once per candidate column.
        const std::size_t count = static_cast<std::size_t>(a.height) + b.height;
        rows.data = static_cast<double*>(PanoAllocate(sizeof(double) * 2 * count, true));
        if (rows.data == nullptr) return kPanoNoMemory;
    } else {
        PanoTrace(" - AreaMtch2 : L %d,%d, R %d,%d, dsxy %d,%d\n", a.width, a.height, b.width,
                  b.height, p.matchStepX, p.matchStepY);
    }
    // One block holds four arrays in turn: A's sums, A's squares, B's sums, B's squares. They stay
    // null for the absolute difference, which also skips the fill below.
    double* sumA = rows.data;
    double* sqA = rows.data ? rows.data + a.height : nullptr;
    double* sumB = rows.data ? rows.data + 2 * a.height : nullptr;
    double* sqB = rows.data ? rows.data + 2 * a.height + b.height : nullptr;

    *dx = x1;
    *dy = y0;
    bool haveBest = false;
    double best = std::nan("");
    // Starting at byte 1 makes each three-byte step land on channel 1.
    const uint8_t* pa = a.data + 1;
    const uint8_t* pb = b.data + 1;
    const std::size_t aRow = static_cast<std::size_t>(a.width) * 3;
    const std::size_t bRow = static_cast<std::size_t>(b.width) * 3;
    for (int x = x1; x >= x0; x -= sx) {
        PanoPumpMessages();
        // Columns of the overlap: c of B against x + c of A.
        const int ow = std::min(a.width - x, b.width);
        const bool usable = x >= 0 && ow > 0;
        if (usable && sumA != nullptr) {
            for (int r = 0; r < a.height; ++r) {
                double s = 0, q = 0;
                // Uses the same column step as the cross products below; otherwise the means and
                // the products would describe different samples.
                for (int c = 0; c < ow; c += sx) {
                    const double v = pa[r * aRow + static_cast<std::size_t>(x + c) * 3];
                    s += v;
                    q += v * v;
                }
                sumA[r] = s;
                sqA[r] = q;
            }
            for (int r = 0; r < b.height; ++r) {
                double s = 0, q = 0;
                for (int c = 0; c < ow; c += sx) {
                    const double v = pb[r * bRow + static_cast<std::size_t>(c) * 3];
                    s += v;
                    q += v * v;
                }
                sumB[r] = s;
                sqB[r] = q;
            }
        }
        for (int y = y0; y < y1; y += sy) {
            double score = std::nan("");
            const PanoBandOverlap o = BandOverlap(a, b, p, y);
            // The row limits matter when the keep percentage exceeds 100: the cut is then negative
            // and the band would start above the picture.
            if (usable && o.count > 0 && o.rowA >= 0 && o.rowB >= 0 &&
                o.rowA + o.count <= a.height && o.rowB + o.count <= b.height) {
                PanoCandidateSums s;
                // Rounds up to count the columns visited: 10 columns at step 3 are 0, 3, 6 and 9,
                // so 4.
                const double perRow = (ow + sx - 1) / sx;
                // Rows are thinned by the vertical step, and each row shift reuses the row sums
                // already made for this column shift.
                for (int k = 0; k < o.count; k += sy) {
                    const uint8_t* ra = pa + static_cast<std::size_t>(o.rowA + k) * aRow +
                                        static_cast<std::size_t>(x) * 3;
                    const uint8_t* rb = pb + static_cast<std::size_t>(o.rowB + k) * bRow;
                    if (kind == PanoScoreKind::MeanAbsoluteDifference) {
                        long long sad = 0;
                        for (int c = 0; c < ow; c += sx)
                            sad += std::abs(static_cast<int>(ra[c * 3]) - rb[c * 3]);
                        s.sad += static_cast<double>(sad);
                    } else {
                        long long cross = 0;
                        for (int c = 0; c < ow; c += sx) cross += ra[c * 3] * rb[c * 3];
                        s.sab += static_cast<double>(cross);
                        s.sa += sumA[o.rowA + k];
                        s.saa += sqA[o.rowA + k];
                        s.sb += sumB[o.rowB + k];
                        s.sbb += sqB[o.rowB + k];
                    }
                    s.n += perRow;
                }
                if (s.n > 0) {
                    if (kind == PanoScoreKind::MeanAbsoluteDifference) {
                        // Smaller is better: scored negated so that larger wins everywhere.
                        score = -(s.sad / s.n);
                    } else {
                        const double meanA = s.sa / s.n;
                        const double meanB = s.sb / s.n;
                        if (kind == PanoScoreKind::Covariance) {
                            // Mean of products less product of means. Samples 10, 20 against 30,
                            // 50 give 650 - 15 * 40 = 50; correlation divides that by the spreads
                            // 5 and 10 to give 1.
                            score = s.sab / s.n - meanA * meanB;
                        } else {
                            const double varA = s.saa / s.n - meanA * meanA;
                            const double varB = s.sbb / s.n - meanB * meanB;
                            // Rounding can leave a flat overlap's variance slightly below zero, so
                            // it is clamped before the root.
                            const double sdA = varA > 0 ? std::sqrt(varA) : 0.0;
                            const double sdB = varB > 0 ? std::sqrt(varB) : 0.0;
                            // A flat overlap has no correlation: not a number, never the best.
                            if (sdA >= 1e-6 && sdB >= 1e-6)
                                score = (s.sab / s.n - meanA * meanB) / (sdA * sdB);
                        }
                    }
                }
            }
            // The first candidate is (x1, y0), already stored in *dx and *dy, so only its score is
            // kept. If that is not a number, the first real score replaces it. Ties keep the
            // earlier candidate, meaning the larger x, then the smaller y.
            if (!haveBest) {
                haveBest = true;
                best = score;
            } else if (!std::isnan(score) && (std::isnan(best) || score > best)) {
                best = score;
                *dx = x;
                *dy = y;
            }
        }
    }
    // When no candidate could be scored, *dx and *dy still hold (x1, y0), so that case also
    // reports kPanoBorderMatch.
    return (*dx == x0 || *dx == x1 || *dy == y0) ? kPanoBorderMatch : kPanoOk;
}

}  // namespace

// The score is not normalised, so it grows with the contrast of the overlap as well as with the
// likeness.
int MatchCovariance(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& params, int x0,
                    int x1, int y0, int y1, int* dx, int* dy) {
    return RunMatcher(PanoScoreKind::Covariance, a, b, params, x0, x1, y0, y1, dx, dy);
}

// Needs no row sums, so it allocates nothing and cannot return kPanoNoMemory.
int MatchMeanAbsoluteDifference(const PanoBuffer& a, const PanoBuffer& b,
                                const StitchParams& params, int x0, int x1, int y0, int y1, int* dx,
                                int* dy) {
    return RunMatcher(PanoScoreKind::MeanAbsoluteDifference, a, b, params, x0, x1, y0, y1, dx, dy);
}

// Dividing by both spreads makes the score independent of brightness offset and contrast, at the
// cost of leaving flat overlaps unscored.
int MatchCorrelation(const PanoBuffer& a, const PanoBuffer& b, const StitchParams& params, int x0,
                     int x1, int y0, int y1, int* dx, int* dy) {
    return RunMatcher(PanoScoreKind::Correlation, a, b, params, x0, x1, y0, y1, dx, dy);
}

// The order fixes the numbers callers pass to PanoMatcherFor, so entries must not be rearranged.
const PanoMatcher kPanoMatchers[4] = {nullptr, MatchCovariance, MatchMeanAbsoluteDifference,
                                      MatchCorrelation};

// The range test comes before the lookup, so an index outside the table is never used to read it.
PanoMatcher PanoMatcherFor(int index) {
    return index >= 1 && index <= 3 ? kPanoMatchers[index] : nullptr;
}
