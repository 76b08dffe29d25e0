/*
 * Resizes blocks by blending neighbouring source pixels with integer weights. The constructor
 * tabulates one weight per target column and row, Resample picks a loop by pixel size, and Blend
 * combines the weights with the base class's source indexes.
 */
#include "core/views/QzXBiLinearInterp.h"

#include "core/base/QzAllocator.h"
#include "core/image/QzPixelRows.h"

QzXBiLinearInterp::QzXBiLinearInterp(uint32_t targetWidth, uint32_t targetHeight,
                                     uint32_t sourceWidth, uint32_t sourceHeight)
    : QzXBiResample(targetWidth, targetHeight, sourceWidth, sourceHeight) {
    weights_ = static_cast<uint8_t*>(QzAllocate(size_t(targetWidth) + targetHeight));
    // A failed allocation is not an error: XWeight and YWeight then call Weight for each pixel and
    // get the same values, only more slowly.
    if (!weights_) return;
    for (uint32_t i = 0; i < targetWidth; ++i)
        weights_[i] = uint8_t(Weight(sourceWidth, targetWidth, int(i)));
    for (uint32_t j = 0; j < targetHeight; ++j)
        weights_[targetWidth + j] = uint8_t(Weight(sourceHeight, targetHeight, int(j)));
}

QzXBiLinearInterp::~QzXBiLinearInterp() { QzRelease(weights_); }

// The fraction of s * i / t, in 1/128 steps, taken from 128. For s = 3, t = 4, i = 1 the place is
// 0.75: 128 * 3 / 4 = 96, so the first pixel gets 32 and the next 96. The product needs 64 bits,
// since 128 * s * i passes 32 bits already for sides of 10000.
int QzXBiLinearInterp::Weight(uint32_t s, uint32_t t, int i) {
    const uint64_t si = uint64_t(s) * uint64_t(i);
    return int(128 - (128 * si / t - 128 * (si / t)));
}

// B is the pixel size when it is 1 to 4 (the compiler unrolls the channel
// loop), 0 for the general loop over b bytes.
template <int B>
void QzXBiLinearInterp::Blend(uint8_t* dst, int x, int width, int y, int height, size_t dstStride,
                              const uint8_t* src, int srcX0, int srcY0, size_t srcStride,
                              int b) const {
    const int n = B ? B : b;
    for (int r = 0; r < height; ++r) {
        const unsigned wy = unsigned(YWeight(y + r)), vy = 128 - wy;
        // src begins at source pixel (srcX0, srcY0). The block must reach one row and one column
        // beyond the last index used, because the second neighbour is read even when its weight is
        // 0.
        const uint8_t* top = src + size_t(YIndex(y + r) - srcY0) * srcStride;
        const uint8_t* bottom = top + srcStride;
        uint8_t* out = dst + size_t(r) * dstStride;
        for (int i = x; i < x + width; ++i) {
            const unsigned wx = unsigned(XWeight(i)), vx = 128 - wx;
            const size_t at = size_t(XIndex(i) - srcX0) * size_t(n);
            const uint8_t* t0 = top + at;
            const uint8_t* b0 = bottom + at;
            for (int c = 0; c < n; ++c) {
                // The two weights add up to 128, so the result stays within a byte. With wx = 32,
                // values 100 and 200 give (3200 + 19200) >> 7 = 175.
                const unsigned ht = (wx * t0[c] + vx * t0[c + n]) >> 7;
                const unsigned hb = (wx * b0[c] + vx * b0[c + n]) >> 7;
                *out++ = uint8_t((wy * ht + vy * hb) >> 7);
            }
        }
    }
}

void QzXBiLinearInterp::Resample(uint8_t* dst, int x, int width, int y, int height,
                                 size_t dstStride, const uint8_t* src, int srcX0, int srcY0,
                                 size_t srcStride, int channels) const {
    const int b = BytesPerPixel(channels);
    switch (b) {
    case 1:
        Blend<1>(dst, x, width, y, height, dstStride, src, srcX0, srcY0, srcStride, b);
        return;
    case 2:
        Blend<2>(dst, x, width, y, height, dstStride, src, srcX0, srcY0, srcStride, b);
        return;
    case 3:
        Blend<3>(dst, x, width, y, height, dstStride, src, srcX0, srcY0, srcStride, b);
        return;
    case 4:
        Blend<4>(dst, x, width, y, height, dstStride, src, srcX0, srcY0, srcStride, b);
        return;
    default:
        Blend<0>(dst, x, width, y, height, dstStride, src, srcX0, srcY0, srcStride, b);
        return;
    }
}
