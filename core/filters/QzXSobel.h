// Sobel edge pipes, per channel on RGB and gray.
//
// With A, M, B the rows above, at and below the pixel and l, c, r the columns:
// - threshold mode: gx = ((M_l - M_r) x 2 + A_l + B_l - A_r - B_r) >> 1,
//   gy = ((A_c - B_c) x 2 + A_l + A_r - B_l - B_r) >> 1,
//   e = (gx^2 + gy^2) >> 9; the result is 0 where e >= the upper threshold,
//   else 255 where e < the lower threshold, else the pixel itself;
// - absolute mode: gv = (B_c - A_c) x 2 + B_l + B_r - A_l - A_r,
//   gh = (M_r - M_l) x 2 + B_r + A_r - B_l - A_l, and the result is
//   clamp((|gv| + |gh|) x gain);
// - inverted, the result is 255 - result.
//
// PrepareTables builds look-up tables for the threshold mode (squares and two
// threshold masks); they only speed the work up, the result is the same with
// or without them. QzXOutline is the edge pipe with the outline's settings:
// dark edges on white.
#pragma once

#include "core/filters/QzMTF3x3.h"

class QzXSobel : public QzMTF3x3
{
public:
    // Thresholds 0, gain 0, threshold mode, not inverted, no tables.
    QzXSobel() = default;
    ~QzXSobel() override;

    bool IsShareable() const override { return true; }
    int ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                   size_t srcStride) override;
    int ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                    size_t srcStride) override;

    // Builds the threshold-mode tables (nothing in absolute mode): kQzOk, or
    // kQzOutOfMemory when they cannot be had (the pipe then works without).
    virtual int PrepareTables();
    virtual void ReleaseTables();
    bool HasTables() const { return m_tables != nullptr; }

    void SetUpperThreshold(int16_t value);
    void SetLowerThreshold(int16_t value);
    void SetGain(int32_t value) { m_gain = value; }
    void SetAbsoluteMode(bool on) { m_absolute = on; }
    void SetInvert(bool on) { m_invert = on; }
    int16_t GetUpperThreshold() const { return m_upper; }
    int16_t GetLowerThreshold() const { return m_lower; }
    int32_t GetGain() const { return m_gain; }
    bool IsAbsoluteMode() const { return m_absolute; }
    bool IsInverted() const { return m_invert; }

private:
    struct Tables;
    int Process(int bpp, uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                size_t srcStride) const;
    void FillMasks();

    int16_t m_upper = 0;
    int16_t m_lower = 0;
    int32_t m_gain = 0;
    bool m_absolute = false;
    bool m_invert = false;
    Tables* m_tables = nullptr;  // present only between PrepareTables and ReleaseTables
};

class QzXOutline : public QzXSobel
{
public:
    // Upper threshold 8, lower 1, gain 1, absolute mode, inverted.
    QzXOutline();
};
