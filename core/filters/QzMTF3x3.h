// The general 3 x 3 convolution pipe with a bias: emboss, edge kernels and any
// other 3 x 3 weights the editing filters set.
//
// Per output pixel and channel: s = sum of the nine tables at the nine
// neighbours; out = clamp(bias + (s >> 16)) with an arithmetic shift, so
// negative sums round toward minus infinity. RGB channels are filtered apart,
// a byte's neighbours being the same channel of the neighbouring pixels.
#pragma once

#include "core/filters/QzFilter3x3.h"
#include "core/filters/QzImagePipe.h"

// A pipe whose work is set by a kernel object.
class QzImagePipeMTF : public QzImagePipe
{
public:
    // Forwards to the kernel object's SetBias.
    virtual void SetBias(int32_t bias) { GetKernel()->SetBias(bias); }
    virtual QzFilternxn* GetKernel() = 0;
};

class QzMTF3x3 : public QzImagePipeMTF
{
public:
    QzMTF3x3() = default;  // the identity kernel: a plain copy of the centre area

    int GetKernelSize() const override { return 3; }
    bool IsShareable() const override { return true; }
    int ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                   size_t srcStride) override;
    int ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                    size_t srcStride) override;
    QzFilternxn* GetKernel() override { return &m_filter; }

    // Nine weights row by row from the top left.
    void SetKernel(const double weights[9]) { m_filter.SetKernel(weights); }

private:
    QzFilter3x3 m_filter;
};
