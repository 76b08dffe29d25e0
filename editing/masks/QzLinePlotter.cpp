/*
 * Walks a line pixel by pixel and hands each pixel to put. Hard lines write the plotter's value at
 * once. Smooth sloped lines are walked from left to right and gathered into runs, each ended by a
 * diagonal step; PlotRun then asks get about the pixels beside the run's ends and chooses a
 * coverage curve for each part. So get is needed for smooth slopes only, and what it reads at that
 * moment decides the result.
 */
#include "editing/masks/QzLinePlotter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Coverage by distance in steps of 1/32 pixel: the outer curve falls off
// linearly from half coverage; the inner one is subtracted from full.
constexpr uint8_t kOuterCurve[32] = {127, 122, 117, 112, 107, 102, 97, 92, 87, 82, 77,
                                     72,  68,  63,  58,  54,  49,  45, 41, 37, 33, 29,
                                     25,  21,  18,  15,  12,  9,   6,  4,  2,  0};
constexpr uint8_t kInnerCurve[32] = {127, 119, 109, 100, 92, 85, 78, 72, 66, 61, 46,
                                     42,  38,  35,  32,  29, 26, 23, 21, 19, 17, 15,
                                     13,  11,  9,   7,   6,  4,  3,  2,  1,  0};

struct RunPixel {
    int x;
    int y;
    int d;
};

struct Step {
    int dx;
    int dy;
};

// The two outer neighbours of a run's first and last pixel, by octant.
struct OuterNeighbours {
    Step first[2];
    Step last[2];
};
constexpr OuterNeighbours kNeighbours[4] = {
    {{{-1, 0}, {0, 1}}, {{1, 0}, {0, -1}}},  // 0: shallow, going down
    {{{0, -1}, {1, 0}}, {{0, 1}, {-1, 0}}},  // 1: steep, going down
    {{{-1, 0}, {0, -1}}, {{1, 0}, {0, 1}}},  // 2: shallow, going up
    {{{0, 1}, {1, 0}}, {{0, -1}, {-1, 0}}},  // 3: steep, going up
};

void PlotRun(const QzLinePlotter& plotter, const std::vector<RunPixel>& run, int octant) {
    if (run.empty()) return;
    auto inside = [&plotter](int x, int y, Step s) {
        return plotter.get(int16_t(x + s.dx), int16_t(y + s.dy), plotter.user) != 0;
    };
    const OuterNeighbours& n = kNeighbours[octant];
    const RunPixel& first = run.front();
    const RunPixel& last = run.back();
    // Both ends are probed before the first put, since writing the run may change what get reads.
    const bool firstEnclosed =
        inside(first.x, first.y, n.first[0]) && inside(first.x, first.y, n.first[1]);
    const bool lastEnclosed =
        inside(last.x, last.y, n.last[0]) && inside(last.x, last.y, n.last[1]);
    for (const RunPixel& p : run) {
        // Distances grow along a run: pixels up to 0 belong to its start, positive ones to its
        // end, and each part follows the probe at its own end.
        const bool inner = p.d > 0 ? lastEnclosed : firstEnclosed;
        const int d = std::abs(p.d);
        const uint8_t value =
            inner ? QzLinePlotter::InnerCoverage(d) : QzLinePlotter::OuterCoverage(d);
        plotter.put(int16_t(p.x), int16_t(p.y), value, plotter.user);
    }
}

}  // namespace

// 512 units are 1/32 pixel, so 7948 gives entry 15 and coverage 54. Distances must stay below
// 16384, where the index would start again at 0.
uint8_t QzLinePlotter::OuterCoverage(int d) { return kOuterCurve[(d >> 9) & 31]; }

uint8_t QzLinePlotter::InnerCoverage(int d) { return uint8_t(255 - kInnerCurve[(d >> 9) & 31]); }

void QzLinePlotter::PlotLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int smooth, int) {
    if (y0 == y1) {
        // The counter is an int because an int16_t could never pass an end at 32767.
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) put(int16_t(x), y0, value, user);
        return;
    }
    if (x0 == x1) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) put(x0, int16_t(y), value, user);
        return;
    }
    if (!smooth) {
        // Bresenham, both ends included.
        int x = x0, y = y0;
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            put(int16_t(x), int16_t(y), value, user);
            if (x == x1 && y == y1) break;
            // Both tests can hold in one pass, which makes a diagonal step: (0, 0) to (2, 1) puts
            // (0, 0), (1, 1) and (2, 1).
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x += sx;
            }
            if (twice <= dx) {
                error += dx;
                y += sy;
            }
        }
        return;
    }

    int ax = x0, ay = y0, bx = x1, by = y1;
    // With x rising, four octants are enough, and an edge gives the same pixels from either end.
    if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const int dx = bx - ax;
    int dy = by - ay;
    int octant = 0;
    if (dy < 0) {
        octant = 2;
        dy = -dy;
    }
    if (dy > dx) octant += 1;
    const int major = std::max(dx, dy);
    const int minor = std::min(dx, dy);
    const Step straight = octant == 1 ? Step{0, 1} : octant == 3 ? Step{0, -1} : Step{1, 0};
    const Step diagonal = octant < 2 ? Step{1, 1} : Step{1, -1};

    // Distance from the ideal line in 1/16384 pixel: a straight step moves
    // sin away from it, a diagonal step cos - sin back.
    const double k = static_cast<double>(minor) / major;
    // u is the cosine and v the sine of the slope angle, times 16384. From (0, 0) to (4, 1) they
    // are 15894 and 3973: d runs 0, 3973, then after the diagonal step -7948, -3975, -2.
    const int u = static_cast<int>(std::sqrt(1.0 / (k * k + 1.0)) * 16384.0);
    const int v = (static_cast<int>(k * 16384.0) * u) >> 14;
    int d = 0;
    int error = 2 * minor - major;
    int x = ax, y = ay;
    std::vector<RunPixel> run;
    for (int i = 0; i <= major; ++i) {
        run.push_back({x, y, d});
        if (i == major) break;
        if (error < 0) {
            error += 2 * minor;
            d += v;
            x += straight.dx;
            y += straight.dy;
        } else {
            // A diagonal step ends the run at this pixel.
            error += 2 * (minor - major);
            d += v - u;
            x += diagonal.dx;
            y += diagonal.dy;
            PlotRun(*this, run, octant);
            run.clear();
        }
    }
    // The loop stops at the end pixel without a step, so the last run is still waiting here.
    PlotRun(*this, run, octant);
}
