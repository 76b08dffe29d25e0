// Colour-only point pipes.
#include "core/filters/QzColorPipe.h"

#include "core/image/QzImageTypes.h"

#include <algorithm>
#include <cstring>

// Gray rows are copied as they are, while RGB pixels go through three 256-entry tables, one per
// channel. SetLevels fills those tables and the constructor calls it, so they are ready before the
// first ProcessRgb, which only reads them.
int QzColorPipe::ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height,
                             size_t dstStride, size_t srcStride) {
    for (int y = 0; y < height; ++y)
        std::memmove(dst + y * dstStride, src + y * srcStride, size_t(width));
    return kQzOk;
}

QzColorBalance::QzColorBalance() { SetLevels(0, 0, 0, 25, 15, 15, 20, 20, 20, 35, 5, 5); }

void QzColorBalance::SetLevels(int a, int b, int c, int k1, int k2, int k3, int k4, int k5, int k6,
                               int k7, int k8, int k9) {
    // Wide arithmetic; an offset beyond a byte's range saturates every value
    // the same way a 16-bit offset would, so it is kept to 16 bits.
    const long long offsets[3] = {
        (1LL * k1 * a - 1LL * k8 * c - 1LL * k5 * b) / 100,
        (1LL * k4 * b - 1LL * k9 * c - 1LL * k2 * a) / 100,
        ((1LL * k7 - k3) * c - 1LL * k6 * b) / 100,
    };
    // With the constructor's coefficients and levels 100, 0, 0, the offsets are 25, -15 and 0: red
    // 240 gives 265 and is stored as 255, green 10 gives -5 and is stored as 0.
    for (int ch = 0; ch < 3; ++ch) {
        const long long offset = std::clamp<long long>(offsets[ch], -32768, 32767);
        m_offset[ch] = static_cast<int16_t>(offset);
        for (int v = 0; v < 256; ++v)
            m_table[ch][v] = static_cast<uint8_t>(std::clamp<long long>(v + offset, 0, 255));
    }
}

int QzColorBalance::ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height,
                               size_t dstStride, size_t srcStride) {
    const uint8_t* tr = m_table[0];
    const uint8_t* tg = m_table[1];
    const uint8_t* tb = m_table[2];
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + y * srcStride;
        uint8_t* d = dst + y * dstStride;
        // Each byte is read before the same position is written, so a row may be converted in
        // place; stride padding past width x 3 bytes stays untouched.
        for (int x = 0; x < width; ++x, s += 3, d += 3) {
            d[0] = tr[s[0]];
            d[1] = tg[s[1]];
            d[2] = tb[s[2]];
        }
    }
    return kQzOk;
}
