// Palette and inverse colour map.
//
// The map is built incrementally: colour by colour, each colour walks outward
// from its own cell and claims the cells it is strictly nearer to than every
// colour before it. Distances are sums of per-axis squared offsets, each axis'
// table grown by the constant second difference (2 x cell size squared), so
// the walk adds where a search would multiply. A walk along an axis stops when
// even the nearest possible cell beyond is no nearer than the farthest stored
// distance of that line, plane or map; those bounds are exact, so the result
// is the same as the exhaustive search, ties and all, whatever the palette.
#include "core/image/QzPalette.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/QzAllocator.h"

namespace {

constexpr uint32_t kFar = 0xFFFFFFFFu;

// Squared offsets of cells 0..n-1 from a component value along one axis.
void AxisSquares(uint32_t* sq, int n, int cellSize, int component) {
    const int half = cellSize / 2;
    int d = half - component;  // centre of cell 0 minus the component
    int64_t v = int64_t(d) * d;
    int64_t inc = int64_t(cellSize) * (2 * d + cellSize);  // from cell 0 to cell 1
    const int64_t step = 2 * int64_t(cellSize) * cellSize;
    for (int k = 0; k < n; ++k) {
        sq[k] = static_cast<uint32_t>(v);
        v += inc;
        inc += step;
    }
}

void ExhaustiveMap(uint8_t* map, int bits, const uint8_t* colours, int count) {
    const int n = 1 << bits, x = 1 << (8 - bits), half = x / 2;
    size_t cell = 0;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b, ++cell) {
                const int cr = x * r + half, cg = x * g + half, cb = x * b + half;
                uint32_t best = kFar;
                int bestIndex = 0;
                for (int c = 0; c < count; ++c) {
                    const int dr = cr - colours[3 * c], dg = cg - colours[3 * c + 1],
                              db = cb - colours[3 * c + 2];
                    const uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
                    // Strictly nearer only: among equals the lower index stays,
                    // exactly as in the incremental build.
                    if (d < best) {
                        best = d;
                        bestIndex = c;
                    }
                }
                map[cell] = static_cast<uint8_t>(bestIndex);
            }
}

}  // namespace

QzPalette::QzPalette(int count) : count_(std::clamp(count, 0, kMaxColors)) {}

QzPalette::QzPalette(const QzPalette& other) : count_(other.count_) {
    std::copy(other.entries_, other.entries_ + count_, entries_);
}

QzPalette::~QzPalette() { DropInverseMap(); }

void* QzPalette::operator new(size_t bytes) noexcept { return QzAllocate(bytes); }

void QzPalette::operator delete(void* block) noexcept { QzRelease(block); }

QzPalette* QzPalette::Duplicate(const QzPalette* other) {
    return other ? new QzPalette(*other) : nullptr;
}

void QzPalette::SetCount(int count) {
    count_ = std::clamp(count, 0, kMaxColors);
    DropInverseMap();
}

void QzPalette::SetColor(int index, uint8_t red, uint8_t green, uint8_t blue) {
    if (index < 0 || index >= kMaxColors) return;
    entries_[index].red = red;
    entries_[index].green = green;
    entries_[index].blue = blue;
}

int QzPalette::IsEqual(const QzPalette& other) const {
    if (count_ != other.count_) return 0;
    for (int i = 0; i < count_; ++i) {
        const QzColorEntry &a = entries_[i], &b = other.entries_[i];
        if (a.red != b.red || a.green != b.green || a.blue != b.blue) return 0;
    }
    return 1;
}

void QzPalette::DropInverseMap() {
    QzRelease(inverseMap_);
    inverseMap_ = nullptr;
}

int QzPalette::BuildInverseMap() {
    if (!inverseMap_) {
        inverseMap_ = static_cast<uint8_t*>(QzAllocate(kMapCells));
        if (!inverseMap_) return 0;
    }
    uint8_t colours[3 * kMaxColors];
    for (int i = 0; i < count_; ++i) {
        colours[3 * i] = entries_[i].red;
        colours[3 * i + 1] = entries_[i].green;
        colours[3 * i + 2] = entries_[i].blue;
    }
    BuildInverseColorMap(inverseMap_, kMapBits, colours, count_);
    return 1;
}

int QzPalette::NearestIndex(uint8_t red, uint8_t green, uint8_t blue) {
    if (!inverseMap_ && !BuildInverseMap()) return 0;
    return inverseMap_[InverseMapCell(red, green, blue)];
}

void QzPalette::BuildInverseColorMap(uint8_t* map, int bits, const uint8_t* colours, int count) {
    if (!map || bits < 1 || bits > 8) return;
    const int n = 1 << bits, x = 1 << (8 - bits), shift = 8 - bits;
    const size_t cells = size_t(n) * n * n, lines = size_t(n) * n;
    if (count <= 0 || !colours) {
        std::memset(map, 0, cells);
        return;
    }

    // One work area: the best distance of every cell, the largest best
    // distance of every line (fixed r, g) and of every plane (fixed r), and the
    // lines the current colour changed (a flag per line and a list of them).
    const size_t words = cells + lines + size_t(n) + 2 * lines;
    auto* work = static_cast<uint32_t*>(QzAllocate(words * sizeof(uint32_t)));
    if (!work) {
        ExhaustiveMap(map, bits, colours, count);
        return;
    }
    uint32_t* dist = work;
    uint32_t* lineMax = dist + cells;
    uint32_t* planeMax = lineMax + lines;
    uint32_t* lineTouched = planeMax + n;
    uint32_t* touched = lineTouched + lines;
    std::fill(work, lineTouched, kFar);
    std::fill(lineTouched, lineTouched + lines, 0u);
    size_t touchedCount = 0;
    uint32_t mapMax = kFar;

    uint32_t sqR[256], sqG[256], sqB[256];
    bool planeTouched[256];

    for (int c = 0; c < count; ++c) {
        const int R = colours[3 * c], G = colours[3 * c + 1], B = colours[3 * c + 2];
        AxisSquares(sqR, n, x, R);
        AxisSquares(sqG, n, x, G);
        AxisSquares(sqB, n, x, B);
        const int r0 = R >> shift, g0 = G >> shift, b0 = B >> shift;

        auto walkLine = [&](int r, int g, uint32_t base) {
            const size_t line = size_t(r) * n + size_t(g);
            uint32_t* d = dist + line * n;
            uint8_t* m = map + line * n;
            const uint32_t bound = lineMax[line];
            bool won = false;
            // Beyond the colour's own cell the distance only grows, so the
            // first cell at or past the line's farthest distance ends a walk.
            for (int b = b0; b < n; ++b) {
                const uint32_t v = base + sqB[b];
                if (v >= bound) break;
                if (v < d[b]) {
                    d[b] = v;
                    m[b] = uint8_t(c);
                    won = true;
                }
            }
            for (int b = b0 - 1; b >= 0; --b) {
                const uint32_t v = base + sqB[b];
                if (v >= bound) break;
                if (v < d[b]) {
                    d[b] = v;
                    m[b] = uint8_t(c);
                    won = true;
                }
            }
            if (won && !lineTouched[line]) {
                lineTouched[line] = 1;
                touched[touchedCount++] = uint32_t(line);
            }
        };
        auto walkPlane = [&](int r) {
            const uint32_t bound = planeMax[r];
            for (int dir = 0; dir < 2; ++dir) {
                for (int g = dir == 0 ? g0 : g0 - 1; g >= 0 && g < n; g += dir == 0 ? 1 : -1) {
                    const uint32_t base = sqR[r] + sqG[g];
                    if (base >= bound) break;
                    if (base >= lineMax[size_t(r) * n + size_t(g)]) continue;
                    walkLine(r, g, base);
                }
            }
        };
        for (int dir = 0; dir < 2; ++dir) {
            for (int r = dir == 0 ? r0 : r0 - 1; r >= 0 && r < n; r += dir == 0 ? 1 : -1) {
                if (sqR[r] >= mapMax) break;
                if (sqR[r] >= planeMax[r]) continue;
                walkPlane(r);
            }
        }

        // Tighten the bounds of what this colour changed.
        if (touchedCount == 0) continue;
        std::fill(planeTouched, planeTouched + n, false);
        for (size_t t = 0; t < touchedCount; ++t) {
            const size_t line = touched[t];
            lineTouched[line] = 0;
            const uint32_t* d = dist + line * n;
            lineMax[line] = *std::max_element(d, d + n);
            planeTouched[line / n] = true;
        }
        touchedCount = 0;
        for (int r = 0; r < n; ++r) {
            if (!planeTouched[r]) continue;
            const uint32_t* lm = lineMax + size_t(r) * n;
            planeMax[r] = *std::max_element(lm, lm + n);
        }
        mapMax = *std::max_element(planeMax, planeMax + n);
    }
    QzRelease(work);
}
