// The filters that change a picture's geometry: quarter and half turns,
// mirror and upside-down flips, resize and crop to the selection. Each reads
// the source through one of the image core's turned, mirrored, resized or
// framed views and copies the view into the target, so no filter holds a
// second copy of the picture besides the target.
//
// The turns, the flips and resize ask the document to lift a selection of
// the base picture out as a floating picture first; on a floating picture
// they move its selection mask with its pixels.
#pragma once

#include "editing/filters/base/QzXImageFilterBase.h"

class QzXImage;

// What the three turns share: no dialog, the turning progress text and the
// lifted selection.
class QzXFilterRotateOrtho : public QzXImageFilterBase
{
public:
    QzXFilterRotateOrtho();
    int IsApplicable(QzXImage* picture, int floating) override;

protected:
    // The whole target becomes the view's picture, width and height as the
    // view has them; the size-changed bit when they were exchanged.
    int CopyTurned(QzXImage* view, QzXImage* target, bool sizeChanges);
};

class QzXFilterRotate90Left : public QzXFilterRotateOrtho
{
public:
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;
};

class QzXFilterRotate90Right : public QzXFilterRotateOrtho
{
public:
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;
};

// The size stays; on a floating picture the mask turns with the pixels.
class QzXFilterRotate180 : public QzXFilterRotateOrtho
{
public:
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;
};

// Mirrors the selection bounds left to right.
class QzXFilterFlipHorizontal : public QzXImageFilterBase
{
public:
    QzXFilterFlipHorizontal();
    int IsApplicable(QzXImage* picture, int floating) override;
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;

protected:
    // The selection bounds of source, mirrored or upside down, into target.
    int ApplyFlip(QzXImage* source, QzXImage* target, bool upsideDown);
};

// Turns the selection bounds upside down.
class QzXFilterFlipVertical : public QzXFilterFlipHorizontal
{
public:
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;
};

// A new width and height, bilinear for colour and grey pictures. Parameter
// block: width int16, height int16, keep-aspect int32 (0 or 1).
class QzXFilterResize : public QzXImageFilterBase
{
public:
    static constexpr int kMinSide = 8;
    static constexpr int kMaxSide = 8192;

    QzXFilterResize();
    // The dialog opens at the source's size, with keep-aspect as last run.
    int RunDialog() override;
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;
    int GetParameterSize() override { return 8; }

    int16_t GetWidth() const { return params_[0]; }
    int16_t GetHeight() const { return params_[1]; }
    int GetKeepAspect() const { return params_[2]; }
    void SetSize(int16_t width, int16_t height) { params_[0] = width, params_[1] = height; }
    void SetKeepAspect(int keep) { params_[2] = int16_t(keep ? 1 : 0), params_[3] = 0; }

protected:
    int16_t* ParameterWords() override { return params_; }

private:
    // Width, height, then keep-aspect as two little-endian halves.
    int16_t params_[4] = {-1, -1, 1, 0};
};

// Cuts the picture down to its selection's bounds and drops the selection.
class QzXFilterCrop : public QzXImageFilterBase
{
public:
    QzXFilterCrop();
    // Only on a base picture whose selection leaves part of it out.
    int IsApplicable(QzXImage* picture, int floating) override;
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;
};
