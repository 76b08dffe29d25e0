// The filters that compute a pixel from its neighbours: blur, sharpen,
// emboss and outline, each over the image core's convolution pipes. The
// filtered view reads the selection bounds grown by the kernel's margin, so
// the pixels at a selection's edge see their neighbours outside it.
#pragma once

#include "editing/filters/base/QzXPipeFilter.h"

// Amount 0..100 mixes a 7-tap Gaussian blur into the picture.
class QzXFilterBlur : public QzXPipeFilter
{
public:
    QzXFilterBlur();

protected:
    int SetPipe(const int16_t* params) override;
};

// Amount 0..100 is the strength of an unsharp mask.
class QzXFilterSharpen : public QzXPipeFilter
{
public:
    QzXFilterSharpen();

protected:
    int SetPipe(const int16_t* params) override;
};

// A grey relief lit from the angle (degrees), its flat level moved by the
// depth -100..100.
class QzXFilterEmboss : public QzXPipeFilter
{
public:
    QzXFilterEmboss();
    // The nine weights, row by row from the top, for an angle.
    static void KernelFor(int angle, double weights[9]);

protected:
    int SetPipe(const int16_t* params) override;
};

// Dark edges on white from the Sobel gradient. Its block: upper threshold,
// lower threshold and gain as int16, then mode and invert as int32 at a
// 4-byte boundary.
class QzXFilterOutline : public QzXPipeFilter
{
public:
    QzXFilterOutline();
    int Prepare() override;
    void Finish() override;
    int Preview(QzXImage* before, QzXImage* after, const void* block, size_t length) override;

protected:
    int SetPipe(const int16_t* params) override;
};
