// Colour-only point pipes: they change RGB pixels and pass gray rows through
// unchanged, since a gray picture has no colour to balance, tint or repair.
// QzColorBalance shifts each of R, G and B by its own offset.
#pragma once

#include "core/filters/QzImagePipe.h"

class QzColorPipe : public QzImagePipe
{
public:
    int GetKernelSize() const override { return 1; }
    // Copies width bytes of every row.
    bool IsShareable() const override { return true; }
    int ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                    size_t srcStride) override;
};

class QzColorBalance : public QzColorPipe
{
public:
    // Levels 0, 0, 0 with the coefficients 25, 15, 15, 20, 20, 20, 35, 5, 5:
    // every pixel passes unchanged.
    QzColorBalance();

    // Three balance levels a, b, c and nine coefficients; with truncating
    // division the channel offsets are
    //   R: (k1 a - k8 c - k5 b) / 100
    //   G: (k4 b - k9 c - k2 a) / 100
    //   B: ((k7 - k3) c - k6 b) / 100
    void SetLevels(int a, int b, int c, int k1, int k2, int k3, int k4, int k5, int k6, int k7,
                   int k8, int k9);

    // Each channel becomes clamp(value + its offset).
    int ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                   size_t srcStride) override;

    int16_t GetOffset(int channel) const { return m_offset[channel]; }

private:
    int16_t m_offset[3] = {0, 0, 0};
    uint8_t m_table[3][256];  // value -> clamp(value + offset), per channel
};
