// Point pipes through one 256-entry table.
#include "core/filters/QzAdjustPipe.h"

#include "core/image/QzImageTypes.h"
#include "core/image/QzPixelRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

QzAdjustPipe::QzAdjustPipe() {
    for (int i = 0; i < 256; ++i) m_table[i] = static_cast<uint8_t>(i);
}

void QzAdjustPipe::MapRow(uint8_t* dst, const uint8_t* src, size_t count) const {
    const uint8_t* table = m_table;
    size_t i = 0;
    // Eight bytes a step keeps the loop overhead off the look-ups.
    for (; i + 8 <= count; i += 8) {
        dst[i + 0] = table[src[i + 0]];
        dst[i + 1] = table[src[i + 1]];
        dst[i + 2] = table[src[i + 2]];
        dst[i + 3] = table[src[i + 3]];
        dst[i + 4] = table[src[i + 4]];
        dst[i + 5] = table[src[i + 5]];
        dst[i + 6] = table[src[i + 6]];
        dst[i + 7] = table[src[i + 7]];
    }
    for (; i < count; ++i) dst[i] = table[src[i]];
}

int QzAdjustPipe::ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height,
                             size_t dstStride, size_t srcStride) {
    for (int y = 0; y < height; ++y)
        MapRow(dst + y * dstStride, src + y * srcStride, size_t(width) * 3);
    return kQzOk;
}

int QzAdjustPipe::ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height,
                              size_t dstStride, size_t srcStride) {
    for (int y = 0; y < height; ++y)
        MapRow(dst + y * dstStride, src + y * srcStride, size_t(width));
    return kQzOk;
}

QzBrightnessAdjust::QzBrightnessAdjust(int16_t amount, int16_t scale)
    : m_amount(amount), m_scale(scale) {
    Build();
}

void QzBrightnessAdjust::SetBrightness(int16_t amount) {
    m_amount = amount;
    Build();
}

void QzBrightnessAdjust::Build() {
    // Computed wide: a large amount x scale must saturate, not wrap around
    // through 16 bits into the opposite direction. A shift of 256 either way
    // already saturates every entry, which keeps i + shift in the clamp
    // table's reach.
    const int shift = std::clamp(int(m_amount) * int(m_scale) / 100, -256, 256);
    const uint8_t* clamp = GetClampTable();
    for (int i = 0; i < 256; ++i) m_table[i] = clamp[i + shift];
}

QzContrastAdjust::QzContrastAdjust(int16_t amount, int16_t pivot)
    : m_amount(amount), m_pivot(pivot) {
    Build();
}

void QzContrastAdjust::SetContrast(int16_t amount) {
    m_amount = amount;
    Build();
}

void QzContrastAdjust::Build() {
    const double factor = m_amount * 0.01 + 1.0;
    for (int i = 0; i < 256; ++i) {
        // |value| can come near 2^25 for 16-bit amounts and pivots, far beyond the
        // clamp table, so it is limited as a double.
        const double value = std::trunc(m_pivot + factor * (i - m_pivot));
        m_table[i] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
    }
}

QzRemapPipe::QzRemapPipe(const uint8_t* table) { SetTable(table); }

void QzRemapPipe::SetTable(const uint8_t* table) {
    if (table) {
        std::memcpy(m_table, table, sizeof m_table);
    } else {
        for (int i = 0; i < 256; ++i) m_table[i] = static_cast<uint8_t>(i);
    }
}
