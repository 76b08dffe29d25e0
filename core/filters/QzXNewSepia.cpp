// The sepia effect.
#include "core/filters/QzXNewSepia.h"

#include "core/image/QzImageTypes.h"

#include <cmath>

QzXNewSepia::QzXNewSepia() {
    // The curves are built in double precision with no fused operations (the
    // build turns floating-point contraction off), so every compiler makes
    // the same tables.
    const double c = 1.0 / 255.0;
    const double exponents[3] = {0.8333333333333334, 1.0, 1.25};
    for (int ch = 0; ch < 3; ++ch) {
        for (int i = 0; i < 256; ++i) {
            const double x = i * c;
            const double curve = ch == 1 ? x : std::pow(x, exponents[ch]);
            m_table[ch][i] = static_cast<uint8_t>(std::trunc(255.0 * curve));
        }
    }
}

int QzXNewSepia::ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height,
                            size_t dstStride, size_t srcStride) {
    const uint8_t* tr = m_table[0];
    const uint8_t* tg = m_table[1];
    const uint8_t* tb = m_table[2];
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + y * srcStride;
        uint8_t* d = dst + y * dstStride;
        for (int x = 0; x < width; ++x, s += 3, d += 3) {
            const int grey = (77 * s[0] + 150 * s[1] + 29 * s[2]) >> 8;
            d[0] = tr[grey];
            d[1] = tg[grey];
            d[2] = tb[grey];
        }
    }
    return kQzOk;
}
