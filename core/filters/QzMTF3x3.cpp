// The 3 x 3 convolution pipe.
#include "core/filters/QzMTF3x3.h"

#include "core/image/QzImageTypes.h"

#include <algorithm>

namespace {

// One routine for gray (bpp 1) and RGB (bpp 3): a channel byte's neighbours
// lie bpp bytes to either side.
template <int bpp>
void Convolve(const QzFilter3x3& filter, uint8_t* dst, const uint8_t* src, int width, int height,
              size_t dstStride, size_t srcStride) {
    const int32_t* t[9];
    for (int i = 0; i < 9; ++i) t[i] = filter.GetTable(i);
    const int64_t bias = filter.GetBias();
    const size_t count = size_t(width) * bpp;
    for (int y = 0; y < height; ++y) {
        const uint8_t* a = src + y * srcStride;
        const uint8_t* m = a + srcStride;
        const uint8_t* b = m + srcStride;
        uint8_t* d = dst + y * dstStride;
        for (size_t i = 0; i < count; ++i) {
            // 64 bits: nine saturated entries of large weights cannot overflow.
            int64_t s = int64_t(t[0][a[i]]) + t[1][a[i + bpp]] + t[2][a[i + 2 * bpp]];
            s += int64_t(t[3][m[i]]) + t[4][m[i + bpp]] + t[5][m[i + 2 * bpp]];
            s += int64_t(t[6][b[i]]) + t[7][b[i + bpp]] + t[8][b[i + 2 * bpp]];
            d[i] = static_cast<uint8_t>(std::clamp<int64_t>(bias + (s >> 16), 0, 255));
        }
    }
}

}  // namespace

int QzMTF3x3::ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                         size_t srcStride) {
    Convolve<3>(m_filter, dst, src, width, height, dstStride, srcStride);
    return kQzOk;
}

int QzMTF3x3::ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                          size_t srcStride) {
    Convolve<1>(m_filter, dst, src, width, height, dstStride, srcStride);
    return kQzOk;
}
