// Sharpening by doubling the difference to a smoothed picture: out =
// clamp(2 x original - smoothed), the smoothed value taken after the inner
// filter's threshold and amount, so the amount sets the strength.
#pragma once

#include "core/filters/QzSmoothFilter.h"

class QzSharpFilter : public QzImagePipe
{
public:
    int GetKernelSize() const override { return m_smooth->GetKernelSize(); }
    bool IsShareable() const override { return true; }
    int ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                   size_t srcStride) override;
    int ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                    size_t srcStride) override;

    // Set the inner smoothing filter's amount and threshold.
    void SetAmount(int amount) { m_smooth->SetAmount(amount); }
    void SetThreshold(int threshold) { m_smooth->SetThreshold(threshold); }
    int16_t GetAmount() const { return m_smooth->GetAmount(); }
    int16_t GetThreshold() const { return m_smooth->GetThreshold(); }

protected:
    explicit QzSharpFilter(QzSmoothFilter* smooth) : m_smooth(smooth) {}

private:
    int Sharpen(int bpp, uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                size_t srcStride);

    QzSmoothFilter* m_smooth;  // the subclass's own member
};

class QzSharp2Pass5x5 : public QzSharpFilter
{
public:
    QzSharp2Pass5x5() : QzSharpFilter(&m_blur) {}

private:
    QzBlur2Pass5x5 m_blur;
};

class QzSharp2Pass7x7 : public QzSharpFilter
{
public:
    QzSharp2Pass7x7() : QzSharpFilter(&m_blur) {}

private:
    QzBlur2Pass7x7 m_blur;
};
