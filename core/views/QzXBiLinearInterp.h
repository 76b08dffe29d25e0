// Bilinear resampling in 1/128 steps: each target pixel blends the four
// source pixels around the place it maps to.
//
// Target index i of an axis (source count s, target count t) starts at source
// index floor(s x i / t) and gives that pixel the weight
//   128 - (floor(128 s i / t) - 128 floor(s i / t))   (1 .. 128)
// and the next pixel the rest. A row blends horizontally first, each of the
// two rows shifted down by 7, then vertically:
//   H(row) = (wx x row[x0] + (128 - wx) x row[x0 + 1]) >> 7
//   value  = (wy x H(top) + (128 - wy) x H(bottom)) >> 7
// byte by byte, so the mask byte of a pixel blends like its colours. The last
// target pixels of an enlargement blend with the pixel past the source's edge,
// which reads as the source's background, so enlargements get a light fringe.
// We leave it so: every pixel takes the same two-pixel blend, with no edge case
// in the inner loop, and the fringe takes the background the picture was given.
#pragma once

#include "core/views/QzXResample.h"

class QzXBiLinearInterp : public QzXBiResample
{
public:
    QzXBiLinearInterp(uint32_t targetWidth, uint32_t targetHeight, uint32_t sourceWidth,
                      uint32_t sourceHeight);
    ~QzXBiLinearInterp() override;

    void Resample(uint8_t* dst, int x, int width, int y, int height, size_t dstStride,
                  const uint8_t* src, int srcX0, int srcY0, size_t srcStride,
                  int channels) const override;
    int IsInterpolating() const override { return 1; }

    // The first neighbour's share, in 1/128, of target column i or row j.
    int XWeight(int i) const {
        return weights_ ? weights_[i] : Weight(SourceWidth(), TargetWidth(), i);
    }
    int YWeight(int j) const {
        return weights_ ? weights_[TargetWidth() + uint32_t(j)]
                        : Weight(SourceHeight(), TargetHeight(), j);
    }

    static int Weight(uint32_t sourceCount, uint32_t targetCount, int i);

private:
    template <int B>
    void Blend(uint8_t* dst, int x, int width, int y, int height, size_t dstStride,
               const uint8_t* src, int srcX0, int srcY0, size_t srcStride, int b) const;

    uint8_t* weights_ = nullptr;  // x weights then y weights, owned; null when memory ran out
};
