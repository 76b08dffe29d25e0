// Red-eye removal: strongly saturated pixels lose most of their saturation
// and much of their brightness; bright, fairly saturated pixels lose
// saturation only. The hue is not looked at: the red-eye tool applies the pipe
// only inside the region the user marked. Gray rows pass unchanged.
#pragma once

#include "core/filters/QzColorPipe.h"

class QzXRedEye : public QzColorPipe
{
public:
    // strength is kept within 0..100; the saturation limit is strength x 252 / 100.
    explicit QzXRedEye(int strength);

    // Per pixel, with H, S, V as the HSV conversion gives them and t the limit:
    // S > t: S / 5 and V / 4; otherwise S >= 126 and V >= 192: S / 5;
    // otherwise the pixel stays exactly as it was.
    int ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                   size_t srcStride) override;

    int16_t GetStrength() const { return m_strength; }

private:
    int16_t m_strength;
};
