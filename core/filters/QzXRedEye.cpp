// Red-eye removal.
#include "core/filters/QzXRedEye.h"

#include "core/convert/QzConvertRows.h"
#include "core/image/QzImageTypes.h"

#include <algorithm>

QzXRedEye::QzXRedEye(int strength)
    : m_strength(static_cast<int16_t>(std::clamp(strength, 0, 100))) {}

int QzXRedEye::ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                          size_t srcStride) {
    // The limit is on the scale of S and is cut to a whole number: strength 50 gives 126, 33 gives
    // 83, and 0 gives 0, so that any S above 0 exceeds it.
    const int limit = m_strength * 252 / 100;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + y * srcStride;
        uint8_t* d = dst + y * dstStride;
        // The source row is read again below for untouched pixels, so dst must not share memory
        // with src.
        ConvertRgbToHsvRows(s, d, 1, width, srcStride, dstStride, 3, 3);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = d + 3 * x;
            // At strength 80 the limit is 201, so S 210 and V 200 become 42 and 50.
            if (p[1] > limit) {
                p[1] = static_cast<uint8_t>(p[1] / 5);
                p[2] = static_cast<uint8_t>(p[2] / 4);
            } else if (p[1] < 126 || p[2] < 192) {
                // Untouched pixels keep their exact colour, not a round trip.
                std::copy_n(s + 3 * x, 3, p);
                continue;
            } else {
                p[1] = static_cast<uint8_t>(p[1] / 5);
            }
            ConvertHsvToRgbRows(p, p, 1, 1, 3, 3, 3, 3);
        }
    }
    return kQzOk;
}
