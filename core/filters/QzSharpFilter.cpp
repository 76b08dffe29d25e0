// Sharpening against the inner smoothing filter.
#include "core/filters/QzSharpFilter.h"

#include "core/image/QzImageTypes.h"
#include "core/image/QzPixelRows.h"

// Smooths the source straight into the destination, then sharpens there in place, so no scratch
// block is needed here. Sharpen relies on that order, and on the source still being intact when it
// reads it again. A failed smoothing pass is returned without sharpening.
int QzSharpFilter::ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height,
                              size_t dstStride, size_t srcStride) {
    const int result = m_smooth->ProcessRgb(dst, src, width, height, dstStride, srcStride);
    return result != kQzOk ? result : Sharpen(3, dst, src, width, height, dstStride, srcStride);
}

int QzSharpFilter::ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height,
                               size_t dstStride, size_t srcStride) {
    const int result = m_smooth->ProcessGray(dst, src, width, height, dstStride, srcStride);
    return result != kQzOk ? result : Sharpen(1, dst, src, width, height, dstStride, srcStride);
}

int QzSharpFilter::Sharpen(int bpp, uint8_t* dst, const uint8_t* src, int width, int height,
                           size_t dstStride, size_t srcStride) {
    // 2 x o - b lies in -255..510, inside the clamp table's reach.
    const uint8_t* clamp = GetClampTable();
    const int margin = MarginOf(GetKernelSize());
    const size_t count = size_t(width) * bpp;
    for (int y = 0; y < height; ++y) {
        uint8_t* d = dst + y * dstStride;
        // Skips the margin to line up with the output: with 5 taps in RGB, two rows down and 6
        // bytes in.
        const uint8_t* o = src + (y + margin) * srcStride + size_t(margin) * bpp;
        // An original of 200 smoothed to 180 becomes 220; 250 smoothed to 200 gives 300, clamped
        // to 255.
        for (size_t i = 0; i < count; ++i) d[i] = clamp[2 * o[i] - d[i]];
    }
    return kQzOk;
}
