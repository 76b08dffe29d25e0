// Sobel edge pipes.
#include "core/filters/QzXSobel.h"

#include "core/base/QzAllocator.h"
#include "core/image/QzImageTypes.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// e never exceeds (510^2 + 510^2) >> 9 = 1016, and gradients of the threshold
// mode stay within -510..510, so 1024 entries cover both.
struct QzXSobel::Tables {
    // The offset of 512 turns a signed gradient into an index: -510 reads entry 2 and 510 reads
    // entry 1022.
    int32_t squares[1024];    // d^2 at d + 512, for d = -512 .. 511
    uint8_t upperMask[1024];  // 255 where e < upper threshold, else 0
    uint8_t lowerMask[1024];  // 255 where e < lower threshold, else 0
};

namespace {

// Decides one byte of the threshold mode from its two halved gradients. The three pointers are set
// together or left null together, which is why testing squares alone is enough to choose between
// tables and arithmetic.
struct ThresholdRule {
    int upper;
    int lower;
    const int32_t* squares;    // null: multiply
    const uint8_t* upperMask;  // null: compare
    const uint8_t* lowerMask;

    uint8_t operator()(int gx, int gy, uint8_t centre) const {
        if (squares) {
            const int e = (squares[gx + 512] + squares[gy + 512]) >> 9;
            // The masks replace two branches: a zero upper mask forces 0 whatever the rest says,
            // and otherwise a lower mask of 255 forces 255 while one of 0 lets the centre through.
            // With thresholds 8 and 1, gradients 40 and 30 give e = 2500 >> 9 = 4 and keep the
            // centre; 64 and 0 give e = 8 and the result 0.
            return static_cast<uint8_t>(upperMask[e] & (lowerMask[e] | centre));
        }
        const int e = static_cast<uint16_t>((gx * gx + gy * gy) >> 9);
        if (e >= upper) return 0;
        return e < lower ? 255 : centre;
    }
};

// src points at the pixel up and left of the first one written, so the caller must supply height +
// 2 rows of width + 2 pixels. The loop counts bytes and finds neighbours bpp bytes apart, which
// keeps the channels of RGB separate.
template <int bpp, bool absolute>
void Edges(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
           size_t srcStride, const ThresholdRule& rule, int64_t gain, bool invert) {
    const uint8_t flip = invert ? 255 : 0;
    const size_t count = size_t(width) * bpp;
    for (int y = 0; y < height; ++y) {
        const uint8_t* a = src + y * srcStride;
        const uint8_t* m = a + srcStride;
        const uint8_t* b = m + srcStride;
        uint8_t* d = dst + y * dstStride;
        for (size_t i = 0; i < count; ++i) {
            const int al = a[i], ac = a[i + bpp], ar = a[i + 2 * bpp];
            const int ml = m[i], mc = m[i + bpp], mr = m[i + 2 * bpp];
            const int bl = b[i], bc = b[i + bpp], br = b[i + 2 * bpp];
            uint8_t result;
            if constexpr (absolute) {
                const int gv = (bc - ac) * 2 + bl + br - al - ar;
                const int gh = (mr - ml) * 2 + br + ar - bl - al;
                // The two magnitudes add up to at most 2040, but the gain may be any 32-bit value,
                // so the product needs 64 bits. A negative gain ends at 0 through the clamp.
                const int64_t value = int64_t(std::abs(gv) + std::abs(gh)) * gain;
                result = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
            } else {
                // Halving brings the range from -1020..1020 down to -510..510, which the squares
                // table relies on for its index.
                const int gx = ((ml - mr) * 2 + al + bl - ar - br) >> 1;
                const int gy = ((ac - bc) * 2 + al + ar - bl - br) >> 1;
                result = rule(gx, gy, static_cast<uint8_t>(mc));
            }
            d[i] = result ^ flip;  // 255 - r for a byte
        }
    }
}

}  // namespace

QzXSobel::~QzXSobel() { ReleaseTables(); }

// May be called again: the block is kept and only the masks are refilled, since the squares depend
// on no setting. After a failed allocation m_tables stays null, and Process then computes each
// pixel instead.
int QzXSobel::PrepareTables() {
    if (m_absolute) return kQzOk;
    if (!m_tables) {
        void* block = QzAllocate(sizeof(Tables));
        if (!block) return kQzOutOfMemory;
        m_tables = new (block) Tables;
        for (int d = -512; d < 512; ++d) m_tables->squares[d + 512] = d * d;
    }
    FillMasks();
    return kQzOk;
}

// Tables are built by placement new in a block from QzAllocate, so they are destroyed and released
// in two steps. Clearing the pointer lets the destructor run after an explicit call without
// releasing twice.
void QzXSobel::ReleaseTables() {
    if (m_tables) {
        m_tables->~Tables();
        QzRelease(m_tables);
        m_tables = nullptr;
    }
}

void QzXSobel::SetUpperThreshold(int16_t value) {
    m_upper = value;
    FillMasks();
}

void QzXSobel::SetLowerThreshold(int16_t value) {
    m_lower = value;
    FillMasks();
}

void QzXSobel::FillMasks() {
    // Masks are kept in step with the thresholds, so tables made before a
    // change of setting never give a stale answer; any 16-bit threshold works.
    if (!m_tables) return;
    // The masks cover every e that can occur: a threshold of 0 or less gives all zeros, and one of
    // 1024 or more gives all 255.
    for (int e = 0; e < 1024; ++e) {
        m_tables->upperMask[e] = e < m_upper ? 255 : 0;
        m_tables->lowerMask[e] = e < m_lower ? 255 : 0;
    }
}

int QzXSobel::ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                         size_t srcStride) {
    return Process(3, dst, src, width, height, dstStride, srcStride);
}

int QzXSobel::ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                          size_t srcStride) {
    return Process(1, dst, src, width, height, dstStride, srcStride);
}

int QzXSobel::Process(int bpp, uint8_t* dst, const uint8_t* src, int width, int height,
                      size_t dstStride, size_t srcStride) const {
    // The rule borrows the table pointers for this call, so the tables must not be released while
    // rows are being computed.
    ThresholdRule rule{m_upper, m_lower, nullptr, nullptr, nullptr};
    if (m_tables) {
        rule.squares = m_tables->squares;
        rule.upperMask = m_tables->upperMask;
        rule.lowerMask = m_tables->lowerMask;
    }
    // Mode and pixel size are chosen once here as template arguments, so the pixel loop doesn't
    // test them.
    if (m_absolute) {
        if (bpp == 3)
            Edges<3, true>(dst, src, width, height, dstStride, srcStride, rule, m_gain, m_invert);
        else
            Edges<1, true>(dst, src, width, height, dstStride, srcStride, rule, m_gain, m_invert);
    } else {
        if (bpp == 3)
            Edges<3, false>(dst, src, width, height, dstStride, srcStride, rule, m_gain, m_invert);
        else
            Edges<1, false>(dst, src, width, height, dstStride, srcStride, rule, m_gain, m_invert);
    }
    return kQzOk;
}

// The thresholds have no effect while absolute mode is on. A flat area gives 0, inverted to 255; a
// vertical edge from 100 to 130 gives 120, inverted to 135.
QzXOutline::QzXOutline() {
    SetUpperThreshold(8);
    SetLowerThreshold(1);
    SetGain(1);
    SetAbsoluteMode(true);
    SetInvert(true);
}
