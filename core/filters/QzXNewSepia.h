// The sepia effect: each pixel's grey, (77 R + 150 G + 29 B) >> 8, looked up
// in three tone curves, a slightly lifted red, a straight green and a lowered
// blue, so greys turn a warm brown while black and white stay as they are.
#pragma once

#include "core/filters/QzColorPipe.h"

class QzXNewSepia : public QzColorPipe
{
public:
    // Builds the three curves: with c the double nearest 1/255 and every
    // product rounded to double, R[i] = truncate(255 x (i x c)^0.8333333333333334),
    // G[i] = truncate(255 x (i x c)), B[i] = truncate(255 x (i x c)^1.25).
    QzXNewSepia();

    int ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                   size_t srcStride) override;

    const uint8_t* GetTable(int channel) const { return m_table[channel]; }

private:
    uint8_t m_table[3][256];
};
