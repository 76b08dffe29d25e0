// The hue and saturation pipe.
#include "core/filters/QzXHSVPipe.h"

#include "core/convert/QzConvertRows.h"
#include "core/image/QzImageTypes.h"

#include <cstring>

// With the identity tables, rows still go through both HSV conversions, so rounding there may
// alter a colour even before a table is set.
QzXHSVPipe::QzXHSVPipe() {
    for (auto& table : m_table)
        for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
}

int QzXHSVPipe::ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height,
                           size_t dstStride, size_t srcStride) {
    const uint8_t* th = m_table[0];
    const uint8_t* ts = m_table[1];
    const uint8_t* tv = m_table[2];
    for (int y = 0; y < height; ++y) {
        uint8_t* d = dst + y * dstStride;
        // The destination row itself holds the HSV bytes, so no scratch row is needed; each step
        // below works in place on it.
        ConvertRgbToHsvRows(src + y * srcStride, d, 1, width, srcStride, dstStride, 3, 3);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = d + 3 * x;
            // Each table has an entry for all 256 byte values, so no component needs a range check
            // before its look-up.
            p[0] = th[p[0]];
            p[1] = ts[p[1]];
            p[2] = tv[p[2]];
        }
        ConvertHsvToRgbRows(d, d, 1, width, dstStride, dstStride, 3, 3);
    }
    return kQzOk;
}

void QzXHSVPipe::SetHueTable(const uint8_t* table) { std::memcpy(m_table[0], table, 256); }
void QzXHSVPipe::SetSaturationTable(const uint8_t* table) { std::memcpy(m_table[1], table, 256); }
void QzXHSVPipe::SetValueTable(const uint8_t* table) { std::memcpy(m_table[2], table, 256); }
// A fill makes one component the same for all pixels: a saturation table of 0 leaves every pixel
// without colour.
void QzXHSVPipe::FillHueTable(uint8_t value) { std::memset(m_table[0], value, 256); }
void QzXHSVPipe::FillSaturationTable(uint8_t value) { std::memset(m_table[1], value, 256); }
void QzXHSVPipe::FillValueTable(uint8_t value) { std::memset(m_table[2], value, 256); }
