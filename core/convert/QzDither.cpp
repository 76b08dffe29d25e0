/*
 * Turns rows of grey into black and white, and rows of packed RGB into palette indexes, inside the
 * caller's own buffer. A run is Begin, then rows from the top down, then End; Begin supplies the
 * work rows or borrowed tables that the row methods read. The two diffusion classes hold pending
 * error in m_work, so blocks passed within one run continue each other, while the direction toggle
 * and noise position live in the thread's DitherState and outlast the run. The pattern and
 * threshold classes keep nothing from row to row. The colour classes answer DitherGrayRows through
 * DitherColorRows, with the indexes packed tightly.
 */
#include "core/convert/QzDither.h"

#include <cstring>

#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"
#include "core/image/QzPixelRows.h"

// Entries run from 15 to 240 and the test is pixel >= entry, so 0 stays black and 255 turns white
// at every position.
const uint8_t kQzDitherBayer[4][4] = {
    {15, 136, 45, 166}, {196, 75, 226, 105}, {60, 181, 30, 151}, {240, 120, 211, 90}};

const uint8_t kQzDitherThreshold[4][4] = {
    {128, 128, 128, 128}, {128, 128, 128, 128}, {128, 128, 128, 128}, {128, 128, 128, 128}};

// Each of 1 to 16 appears once, so a fraction f raises the level at f of the 16 positions: 8 lifts
// half of them, 0 none.
const uint8_t kQzDitherColorMatrix[4][4] = {
    {1, 9, 3, 11}, {13, 5, 15, 7}, {4, 12, 2, 10}, {16, 8, 14, 6}};

const uint8_t kQzDitherNoise[257] = {
    0,   143, 49,  206, 149, 122, 89,  228, 209, 190, 44,  219, 181, 130, 77,  3,   23,  92,  37,
    42,  252, 113, 30,  1,   2,   96,  135, 145, 153, 154, 42,  169, 114, 89,  14,  154, 199, 204,
    132, 76,  223, 185, 243, 236, 137, 36,  117, 60,  219, 53,  198, 215, 254, 254, 155, 100, 67,
    75,  214, 6,   95,  23,  172, 14,  2,   234, 70,  69,  149, 176, 213, 185, 123, 52,  189, 119,
    116, 242, 189, 27,  152, 98,  187, 155, 145, 92,  38,  57,  108, 204, 131, 252, 191, 88,  43,
    167, 125, 16,  178, 128, 37,  242, 36,  230, 176, 77,  108, 17,  246, 174, 39,  223, 209, 148,
    48,  45,  208, 121, 39,  128, 186, 103, 71,  145, 173, 192, 184, 121, 31,  93,  212, 8,   131,
    169, 108, 26,  242, 234, 140, 88,  120, 95,  215, 80,  116, 69,  250, 75,  188, 144, 49,  194,
    214, 101, 127, 226, 7,   253, 146, 12,  135, 49,  214, 159, 167, 50,  214, 31,  28,  189, 80,
    239, 72,  85,  35,  186, 212, 180, 153, 190, 64,  36,  0,   15,  205, 217, 53,  29,  141, 3,
    29,  115, 191, 174, 138, 18,  111, 51,  177, 74,  111, 59,  147, 135, 160, 40,  128, 245, 177,
    235, 48,  85,  45,  253, 116, 254, 24,  159, 24,  111, 237, 12,  228, 73,  57,  196, 104, 51,
    160, 154, 115, 118, 152, 161, 217, 211, 159, 183, 144, 95,  46,  188, 141, 230, 61,  48,  154,
    178, 149, 89,  126, 20,  188, 156, 158, 176, 205};

namespace {

// What the diffusion ditherers keep from one row to the next beyond their own
// buffers. One per thread (see the header).
struct DitherState {
    uint16_t serpentine = 0;  // 1 while grey diffusion runs, 0 for colour
    uint16_t direction = 0;   // flipped before every diffused row
    uint16_t thresholdPercent = 50;
    uint16_t noisePercent = 50;
    uint16_t lastNoise = 0;
    uint16_t noisePosition = 0;  // 0..256
};

thread_local DitherState tState;

// Joins two neighbouring bytes into a 16-bit number and steps on by two. The table's length is
// odd, so passing its end shifts the pairing by one: position 256 pairs with entry 0 and is
// followed by position 1, and all 257 positions come up before one returns.
uint16_t NextNoise(DitherState& st) {
    const unsigned pos = st.noisePosition;
    const unsigned hi = kQzDitherNoise[pos];
    const unsigned lo = kQzDitherNoise[pos + 1 < 257 ? pos + 1 : 0];
    st.noisePosition = static_cast<uint16_t>((pos + 2) % 257);
    st.lastNoise = static_cast<uint16_t>((hi << 8) | lo);
    return st.lastNoise;
}

}  // namespace

void QzDitherResetThreadState() { tState = DitherState{}; }

// ---- base -------------------------------------------------------------------

QzDither::~QzDither() = default;

// The base cannot run, so a class that does not override Begin reports failure.
int QzDither::Begin(int, const uint8_t*, const QzColorEntry*) { return 0; }

void QzDither::DitherGrayRows(uint8_t*, int, size_t, int, int) {}

void QzDither::End() {}

int QzDither::DitherColorRows(uint8_t*, int, size_t, size_t, int, int) { return 0; }

// ---- grey pattern -----------------------------------------------------------

QzDitherGrayPattern::QzDitherGrayPattern(int patternIndex) : m_patternIndex(patternIndex) {}

int QzDitherGrayPattern::Begin(int, const uint8_t*, const QzColorEntry*) { return 1; }

void QzDitherGrayPattern::DitherGrayRows(uint8_t* rows, int count, size_t stride, int y,
                                         int rowCount) {
    const uint8_t(*matrix)[4] = m_patternIndex == 3 ? kQzDitherBayer : kQzDitherThreshold;
    for (int r = 0; r < rowCount; ++r) {
        // Converting to unsigned before the mask gives a row in 0..3 even for a negative sum: -1
        // picks row 3.
        const uint8_t* t = matrix[static_cast<unsigned>(y + r) & 3];
        uint8_t* p = rows + static_cast<size_t>(r) * stride;
        for (int x = 0; x < count; ++x) p[x] = p[x] >= t[x & 3] ? 255 : 0;
    }
}

// ---- grey diffusion ---------------------------------------------------------

QzDitherGrayDiffusion::~QzDitherGrayDiffusion() { End(); }

// Allocates two rows of width + 2 cells, 408 bytes for a width of 100. The extra cell at each end
// takes the error that the first and last pixels push outwards, so the spreading needs no edge
// test. Zeroed cells mean no pending error. After a failure m_work is null and DitherGrayRows
// returns at once.
int QzDitherGrayDiffusion::Begin(int width, const uint8_t*, const QzColorEntry*) {
    End();
    if (width < 0) return 0;
    const size_t bytes = 2 * (static_cast<size_t>(width) + 2) * sizeof(uint16_t);
    m_work = static_cast<uint16_t*>(QzAllocate(bytes));
    if (!m_work) return 0;
    std::memset(m_work, 0, bytes);
    m_width = width;
    return 1;
}

void QzDitherGrayDiffusion::End() {
    QzRelease(m_work);
    m_work = nullptr;
    m_width = 0;
}

void QzDitherGrayDiffusion::DitherGrayRows(uint8_t* rows, int count, size_t stride, int,
                                           int rowCount) {
    // The work rows fit m_width pixels; a wider row, or a run that did not begin, leaves the
    // pixels as they are.
    if (!m_work || count <= 0 || count > m_width) return;
    DitherState& st = tState;
    st.serpentine = 1;
    st.thresholdPercent = 50;
    st.noisePercent = 50;
    const uint32_t threshold = (st.thresholdPercent * 255u / 100u) * 256u;  // 32512
    // At 50 percent noise, k1 and k2 are 1/16 and 5/16 in 16.16 fixed point, which bounds l and m
    // below to those shares of the error.
    const uint32_t k1 = st.noisePercent * 65536u / 800u;                    // 4096
    const uint32_t k2 = st.noisePercent * 65536u / 160u;                    // 20480
    const size_t cells = static_cast<size_t>(m_width) + 2;
    uint16_t* cur = m_work;
    uint16_t* next = m_work + cells;

    // Error spreading saturates both ways instead of wrapping: a white pixel
    // under a dark row must stay white.
    auto add = [](uint16_t& cell, uint32_t amount) {
        const uint32_t s = cell + amount;
        cell = static_cast<uint16_t>(s > 65280 ? 65280 : s);
    };
    // Taking 300 from a cell of 100 leaves 0; a wrapped 16-bit result would be 65336, nearly
    // white.
    auto sub = [](uint16_t& cell, uint32_t amount) {
        cell = static_cast<uint16_t>(cell <= amount ? 0 : cell - amount);
    };

    for (int r = 0; r < rowCount; ++r) {
        uint8_t* p = rows + static_cast<size_t>(r) * stride;
        for (int i = 0; i < count; ++i) {
            // The factor 257 stretches a byte over all 16 bits, 255 becoming 65535. Here next
            // still holds what the row above pushed down, even when that row came in an earlier
            // call of the same run.
            const uint32_t v = p[i] * 257u + next[i + 1];
            cur[i + 1] = static_cast<uint16_t>(v > 65535 ? 65535 : v);
        }
        // The old error now sits in cur; left in next, it would count a second time in the
        // following row.
        std::memset(next, 0, cells * sizeof(uint16_t));
        // The toggle is read before it turns, so the first row after a reset runs left to right
        // and the one after it right to left.
        const bool rightToLeft = st.serpentine && st.direction != 0;
        st.direction ^= 1;
        // The step points at the pixel visited next, so the error weights mirror with the
        // direction and row error goes only to pixels not yet decided.
        const int d = rightToLeft ? -1 : 1;
        for (int k = 0; k < count; ++k) {
            const int i = rightToLeft ? count - 1 - k : k;
            const int c = i + 1;
            const uint32_t v = cur[c];
            const bool white = v >= threshold;
            p[i] = white ? 255 : 0;
            const uint32_t e = white ? 65535 - v : v;
            const uint32_t r1 = NextNoise(st);
            const uint32_t r2 = NextNoise(st);
            // Both factors are at most 65535, so the product still fits 32 bits.
            const uint32_t l = (((r1 * e) >> 16) * k1) >> 16;
            const uint32_t m = (((r2 * e) >> 16) * k2) >> 16;
            // The sixteenth of e, rounded, for the weights 7, 3, 5 and 1. Noise moves m from below
            // to aheadRow and l from aheadNext to behindNext, so the shares still total 16 q
            // unless below stops at 0. Grey 100 gives v = 25700, black and q = 1606; without noise
            // the shares are 11242, 4818, 8030 and 1606.
            const uint32_t q = (e + 8) >> 4;
            const uint32_t aheadRow = 7 * q + m;
            const uint32_t behindNext = 3 * q + l;
            // Rounding can leave m above 5 q: for e = 7, q is 0 while m can be 1. The test keeps
            // the unsigned difference from wrapping.
            const uint32_t below = 5 * q >= m ? 5 * q - m : 0;
            const uint32_t aheadNext = q - l;  // l <= e / 16 <= q
            // White is brighter than v, so the surplus is taken from the neighbours; what black
            // swallowed is added to them.
            if (white) {
                sub(cur[c + d], aheadRow);
                sub(next[c - d], behindNext);
                sub(next[c], below);
                sub(next[c + d], aheadNext);
            } else {
                add(cur[c + d], aheadRow);
                add(next[c - d], behindNext);
                add(next[c], below);
                add(next[c + d], aheadNext);
            }
        }
    }
}

// ---- colour diffusion -------------------------------------------------------

QzDitherColorDiffusion::~QzDitherColorDiffusion() { End(); }

// Allocates two rows of width + 2 cells, three bytes a cell. A byte of 128 means no error in the
// biased row. The map and entries are kept as bare pointers, so they must outlive the run.
int QzDitherColorDiffusion::Begin(int width, const uint8_t* inverseMap,
                                  const QzColorEntry* entries) {
    End();
    m_inverseMap = inverseMap;
    m_entries = entries;
    if (width < 0) return 0;
    const size_t bytes = 6 * (static_cast<size_t>(width) + 2);
    m_work = static_cast<uint8_t*>(QzAllocate(bytes));
    if (!m_work) return 0;
    std::memset(m_work, 128, bytes);
    m_width = width;
    return 1;
}

void QzDitherColorDiffusion::End() {
    QzRelease(m_work);
    m_work = nullptr;
    m_width = 0;
}

void QzDitherColorDiffusion::DitherGrayRows(uint8_t* rows, int count, size_t stride, int y,
                                            int rowCount) {
    DitherColorRows(rows, count, static_cast<size_t>(count), stride, y, rowCount);
}

int QzDitherColorDiffusion::DitherColorRows(uint8_t* rows, int count, size_t indexStride,
                                            size_t rgbStride, int, int rowCount) {
    if (!m_work || !m_inverseMap || !m_entries || count <= 0 || count > m_width) return 0;
    DitherState& st = tState;
    st.serpentine = 0;
    st.thresholdPercent = 50;
    st.noisePercent = 50;
    const size_t cells = static_cast<size_t>(m_width) + 2;
    // Every sum below lies in -128..382, inside the clamp table's reach.
    const uint8_t* clamp = GetClampTable();
    uint8_t* cur = m_work;
    uint8_t* err = m_work + 3 * cells;  // biased by 128

    for (int r = 0; r < rowCount; ++r) {
        const uint8_t* rgb = rows + static_cast<size_t>(r) * rgbStride;
        uint8_t* out = rows + static_cast<size_t>(r) * indexStride;
        // The whole row is copied before any index is stored, because out and rgb share the
        // buffer. A value of 100 with a stored error of 140 loads as 112.
        for (int i = 0; i < 3 * count; ++i) cur[3 + i] = clamp[rgb[i] + err[3 + i] - 128];
        // The row above is used up, so its error goes back to the bias. The outer cells are left
        // alone, since no pixel loads from them.
        std::memset(err + 3, 128, 3 * static_cast<size_t>(m_width));
        // After an odd number of colour rows, the thread's next grey diffusion therefore starts
        // from the other side.
        st.direction ^= 1;  // colour always runs left to right, but the toggle still turns
        for (int i = 0; i < count; ++i) {
            uint8_t* c = cur + 3 * (i + 1);
            // The map holds one index for each cell of 5 bits a channel: 200, 100, 50 looks up 25
            // * 1024 + 12 * 32 + 6 = 25990.
            const uint8_t index = m_inverseMap[(c[0] >> 3) * 1024 + (c[1] >> 3) * 32 + (c[2] >> 3)];
            const QzColorEntry& pe = m_entries[index];
            const int e[3] = {c[0] - pe.red, c[1] - pe.green, c[2] - pe.blue};
            // Points at the cell below and to the left of pixel i; offsets 3 and 6 reach the cells
            // below and below right.
            uint8_t* behind = err + 3 * i;
            for (int ch = 0; ch < 3; ++ch) {
                // Division drops fractions toward zero, so a little error is lost: e = 20 passes
                // on 8, 3, 6 and 1, which is 18.
                c[3 + ch] = clamp[c[3 + ch] + 7 * e[ch] / 16];
                behind[ch] = clamp[behind[ch] + 3 * e[ch] / 16];
                behind[3 + ch] = clamp[behind[3 + ch] + 5 * e[ch] / 16];
                behind[6 + ch] = clamp[behind[6 + ch] + e[ch] / 16];
            }
            out[i] = index;
        }
    }
    return 1;
}

// ---- colour pattern ---------------------------------------------------------

QzDitherColorPattern::QzDitherColorPattern(uint32_t flags) : m_flags(flags) {
    // The divisor 809 puts the six cube values on whole levels: 51 gives 16, level 1 with fraction
    // 0, and 255 gives 80, level 5 with fraction 0, which no matrix entry can lift to a level 6.
    // In between, 128 gives 40, level 2 with fraction 8.
    for (int i = 0; i < 256; ++i) m_levels[i] = static_cast<uint8_t>(256 * i / 809);
}

int QzDitherColorPattern::Begin(int, const uint8_t*, const QzColorEntry*) { return 1; }

void QzDitherColorPattern::DitherGrayRows(uint8_t* rows, int count, size_t stride, int y,
                                          int rowCount) {
    DitherColorRows(rows, count, static_cast<size_t>(count), stride, y, rowCount);
}

int QzDitherColorPattern::DitherColorRows(uint8_t* rows, int count, size_t indexStride,
                                          size_t rgbStride, int y, int rowCount) {
    const bool pattern = (m_flags & 1) != 0;
    for (int r = 0; r < rowCount; ++r) {
        const uint8_t* rgb = rows + static_cast<size_t>(r) * rgbStride;
        uint8_t* out = rows + static_cast<size_t>(r) * indexStride;
        const uint8_t* mrow = kQzDitherColorMatrix[static_cast<unsigned>(y + r) & 3];
        for (int i = 0; i < count; ++i, rgb += 3) {
            const int m = pattern ? mrow[i & 3] : 16;  // 16 is never reached by a fraction
            int level[3];
            for (int ch = 0; ch < 3; ++ch) {
                const int e = m_levels[rgb[ch]];
                level[ch] = (e >> 4) + ((e & 15) >= m ? 1 : 0);
            }
            // All three levels are known before this store, which may overwrite the pixel's own
            // bytes; byte i never lies beyond byte 3 i, so unread pixels stay intact. The highest
            // index is 180 + 30 + 5 = 215.
            out[i] = static_cast<uint8_t>(36 * level[0] + 6 * level[1] + level[2]);
        }
    }
    return 1;
}

// ---- colour threshold -------------------------------------------------------

int QzDitherColorThreshold::Begin(int, const uint8_t* inverseMap, const QzColorEntry*) {
    // A null map is accepted here; DitherColorRows then returns 0 and writes nothing.
    m_inverseMap = inverseMap;
    return 1;
}

void QzDitherColorThreshold::DitherGrayRows(uint8_t* rows, int count, size_t stride, int y,
                                            int rowCount) {
    DitherColorRows(rows, count, static_cast<size_t>(count), stride, y, rowCount);
}

int QzDitherColorThreshold::DitherColorRows(uint8_t* rows, int count, size_t indexStride,
                                            size_t rgbStride, int, int rowCount) {
    if (!m_inverseMap) return 0;
    for (int r = 0; r < rowCount; ++r) {
        const uint8_t* rgb = rows + static_cast<size_t>(r) * rgbStride;
        uint8_t* out = rows + static_cast<size_t>(r) * indexStride;
        for (int i = 0; i < count; ++i, rgb += 3)
            out[i] = m_inverseMap[(rgb[0] >> 3) * 1024 + (rgb[1] >> 3) * 32 + (rgb[2] >> 3)];
    }
    return 1;
}
