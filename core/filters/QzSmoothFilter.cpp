// Separable two-pass smoothing.
#include "core/filters/QzSmoothFilter.h"

#include "core/base/QzAllocator.h"
#include "core/filters/QzFilter3x3.h"
#include "core/image/QzImageTypes.h"

#include <algorithm>
#include <cmath>

// The product passes are the filter's whole cost: on x86-64 they get a copy
// for processors with 32-byte vectors too, chosen when the program loads.
// ThreadSanitizer cannot start under a copy chosen at load time: the
// chooser runs before its run-time is set up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define SMOOTH_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define SMOOTH_WIDE_VECTORS
#endif

namespace {

// Splits the entries floor(v w 65536) of a table into 16-bit products:
// 256 v high + v mid + (v low >> 16), high and mid the whole parts of the
// weight in units of 1/256 and 1/65536, low its remaining fraction to 16 bits.
// That fraction is rounded, so the split is kept only when it gives every
// entry of the table exactly.
bool SplitIntoProducts(const int32_t table[256], double weight, uint16_t& high, uint16_t& mid,
                       uint16_t& low) {
    if (!(weight >= 0.0 && weight <= 1.0)) return false;
    const double scaled = weight * 65536.0;
    const double h = std::floor(scaled / 256.0);
    const double m = std::floor(scaled - 256.0 * h);
    const double fraction = (scaled - 256.0 * h - m) * 65536.0;
    for (double l = std::floor(fraction) - 2; l <= std::floor(fraction) + 3; ++l) {
        if (l < 0 || l > 65535) continue;
        const int64_t hi = int64_t(h), mi = int64_t(m), lo = int64_t(l);
        bool exact = true;
        for (int64_t v = 0; v < 256 && exact; ++v)
            exact = 256 * v * hi + v * mi + ((v * lo) >> 16) == table[v];
        if (exact) {
            high = static_cast<uint16_t>(hi);
            mid = static_cast<uint16_t>(mi);
            low = static_cast<uint16_t>(lo);
            return true;
        }
    }
    return false;
}

// One pass from products: out[i] sums taps bytes of in, step apart. With
// q = floor(v w 65536) of each tap, the byte is the sum of the q over 65536,
// which is (sum of (q >> 8) + (sum of (q & 255) >> 8)) >> 8; each of those
// sums fits 16 bits while the largest result (every byte 255) is below 256,
// so the compiler can work on many bytes at a time in 16-bit lanes.
template <int taps>
SMOOTH_WIDE_VECTORS void ProductPass(const uint16_t* high, const uint16_t* mid, const uint16_t* low,
                                     uint8_t* __restrict out, const uint8_t* __restrict in,
                                     size_t step, size_t count) {
    uint16_t h[taps], m[taps], l[taps];
    for (int k = 0; k < taps; ++k) {
        h[k] = high[k];
        m[k] = mid[k];
        l[k] = low[k];
    }
    for (size_t i = 0; i < count; ++i) {
        uint16_t whole = 0, rest = 0;
        for (int k = 0; k < taps; ++k) {
            const uint16_t v = in[i + k * step];
            // floor(v x the part of the weight below 1/256), in 1/65536ths
            const uint16_t q = static_cast<uint16_t>(v * m[k] + ((uint32_t(v) * l[k]) >> 16));
            whole = static_cast<uint16_t>(whole + v * h[k] + (q >> 8));
            rest = static_cast<uint16_t>(rest + (q & 255));
        }
        out[i] = static_cast<uint8_t>((whole + (rest >> 8)) >> 8);
    }
}
#undef SMOOTH_WIDE_VECTORS

// The vertical pass of one output row: taps source rows, rows srcStride apart,
// into count bytes of row.
template <int taps>
void VerticalPass(const int32_t (*t)[256], int32_t bias, uint8_t* row, const uint8_t* src,
                  size_t srcStride, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = src + i;
        int32_t sum = bias;
        for (int k = 0; k < taps; ++k) sum += t[k][s[k * srcStride]];
        row[i] = static_cast<uint8_t>(sum >> 16);
    }
}

// The horizontal pass: a byte's neighbours are bpp bytes apart.
template <int taps, int bpp>
void HorizontalPass(const int32_t (*t)[256], int32_t bias, uint8_t* dst, const uint8_t* row,
                    size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = row + i;
        int32_t sum = bias;
        for (int k = 0; k < taps; ++k) sum += t[k][r[k * bpp]];
        dst[i] = static_cast<uint8_t>(sum >> 16);
    }
}

template <int taps>
void FilterRow(int bpp, const int32_t (*t)[256], int32_t bias, uint8_t* dst, uint8_t* row,
               const uint8_t* src, size_t srcStride, int width) {
    constexpr int margin = taps / 2;
    VerticalPass<taps>(t, bias, row, src, srcStride, size_t(width + 2 * margin) * bpp);
    if (bpp == 3)
        HorizontalPass<taps, 3>(t, bias, dst, row, size_t(width) * 3);
    else
        HorizontalPass<taps, 1>(t, bias, dst, row, size_t(width));
}

template <int taps>
void FilterRowByProducts(int bpp, const uint16_t* high, const uint16_t* mid, const uint16_t* low,
                         uint8_t* dst, uint8_t* row, const uint8_t* src, size_t srcStride,
                         int width) {
    constexpr int margin = taps / 2;
    ProductPass<taps>(high, mid, low, row, src, srcStride, size_t(width + 2 * margin) * bpp);
    ProductPass<taps>(high, mid, low, dst, row, size_t(bpp), size_t(width) * bpp);
}

}  // namespace

QzSmoothFilter::QzSmoothFilter(const double* taps, int count) : m_taps(count) {
    for (int k = 0; k < count; ++k) QzFilternxn::BuildWeightTable(m_tables[k], taps[k]);
    // The 16-bit sums of the product passes hold while the largest result,
    // every byte 255, stays below 256.
    int64_t largest = 0;
    for (int k = 0; k < count; ++k) largest += m_tables[k][255];
    m_products = largest < (int64_t(256) << 16);
    for (int k = 0; k < count && m_products; ++k)
        m_products = SplitIntoProducts(m_tables[k], taps[k], m_high[k], m_mid[k], m_low[k]);
    SetAmount(100);
    SetThreshold(0);
}

void QzSmoothFilter::SetAmount(int amount) {
    m_amount = static_cast<int16_t>(std::clamp(amount, 0, 100));
    for (int v = 0; v < 256; ++v) {
        m_keep[v] = static_cast<uint8_t>(v * (100 - m_amount) / 100);
        m_take[v] = static_cast<uint8_t>(v * m_amount / 100);
    }
}

void QzSmoothFilter::SetThreshold(int threshold) {
    const int t = std::clamp(threshold, -192, 192);
    m_threshold = static_cast<int16_t>(t);
    for (int d = -256; d < 256; ++d) {
        const bool kept = t >= 0 ? (d < -t || d >= t) : !(d < t || d >= -t);
        m_difference[d + 256] = static_cast<int16_t>(kept ? d : 0);
    }
}

int QzSmoothFilter::ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height,
                               size_t dstStride, size_t srcStride) {
    return Process(3, dst, src, width, height, dstStride, srcStride);
}

int QzSmoothFilter::ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height,
                                size_t dstStride, size_t srcStride) {
    return Process(1, dst, src, width, height, dstStride, srcStride);
}

int QzSmoothFilter::Process(int bpp, uint8_t* dst, const uint8_t* src, int width, int height,
                            size_t dstStride, size_t srcStride) {
    const int margin = MarginOf(m_taps);
    // One row of the vertical pass at a time: the horizontal pass consumes it
    // at once, so the result is that of a whole vertical pass first while the
    // working set stays in the cache.
    uint8_t* row = static_cast<uint8_t*>(QzAllocate(size_t(width + 2 * margin) * bpp));
    if (!row) return kQzOutOfMemory;

    const bool threshold = m_threshold != 0;
    const bool blend = m_amount != 100;
    const size_t count = size_t(width) * bpp;
    for (int y = 0; y < height; ++y) {
        uint8_t* d = dst + y * dstStride;
        const uint8_t* s = src + y * srcStride;
        // The products give the table's truncated sums only; a rounded
        // blur takes the tables.
        if (m_products && m_rounding == 0) {
            switch (m_taps) {
            case 3:
                FilterRowByProducts<3>(bpp, m_high, m_mid, m_low, d, row, s, srcStride, width);
                break;
            case 5:
                FilterRowByProducts<5>(bpp, m_high, m_mid, m_low, d, row, s, srcStride, width);
                break;
            case 7:
                FilterRowByProducts<7>(bpp, m_high, m_mid, m_low, d, row, s, srcStride, width);
                break;
            default:
                FilterRowByProducts<9>(bpp, m_high, m_mid, m_low, d, row, s, srcStride, width);
                break;
            }
        } else {
            switch (m_taps) {
            case 3:
                FilterRow<3>(bpp, m_tables, m_rounding, d, row, s, srcStride, width);
                break;
            case 5:
                FilterRow<5>(bpp, m_tables, m_rounding, d, row, s, srcStride, width);
                break;
            case 7:
                FilterRow<7>(bpp, m_tables, m_rounding, d, row, s, srcStride, width);
                break;
            default:
                FilterRow<9>(bpp, m_tables, m_rounding, d, row, s, srcStride, width);
                break;
            }
        }
        if (!threshold && !blend) continue;
        // The unfiltered bytes: the source block's centre area.
        const uint8_t* o = src + (y + margin) * srcStride + size_t(margin) * bpp;
        if (threshold) {
            for (size_t i = 0; i < count; ++i)
                d[i] = static_cast<uint8_t>(o[i] + m_difference[d[i] - o[i] + 256]);
        }
        if (blend) {
            for (size_t i = 0; i < count; ++i)
                d[i] = static_cast<uint8_t>(m_keep[o[i]] + m_take[d[i]]);
        }
    }
    QzRelease(row);
    return kQzOk;
}

namespace {
const double kBlur3[3] = {0.33, 0.34, 0.33};
const double kBlur5[5] = {0.2, 0.2, 0.2, 0.2, 0.2};
const double kBlur7[7] = {0.14, 0.14, 0.14, 0.16, 0.14, 0.14, 0.14};
const double kBlur9[9] = {0.11, 0.11, 0.11, 0.11, 0.12, 0.11, 0.11, 0.11, 0.11};
const double kGaussian7[7] = {0.0147, 0.0832, 0.2355, 0.3332, 0.2355, 0.0832, 0.0147};
}  // namespace

QzBlur2Pass3x3::QzBlur2Pass3x3() : QzSmoothFilter(kBlur3, 3) {}
QzBlur2Pass5x5::QzBlur2Pass5x5() : QzSmoothFilter(kBlur5, 5) {}
QzBlur2Pass7x7::QzBlur2Pass7x7() : QzSmoothFilter(kBlur7, 7) {}
QzBlur2Pass7x7::QzBlur2Pass7x7(const double taps[7]) : QzSmoothFilter(taps, 7) {}
QzBlur2Pass9x9::QzBlur2Pass9x9() : QzSmoothFilter(kBlur9, 9) {}
QzGaussianBlur2Pass7x7::QzGaussianBlur2Pass7x7() : QzBlur2Pass7x7(kGaussian7) {}
