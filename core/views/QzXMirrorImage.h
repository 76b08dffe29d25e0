// A view of its source mirrored left to right: the view's pixel (x, y) is the
// source's (width - 1 - x, y). Reads mirror each row in the caller's buffer;
// writes go through a mirrored copy, so the caller's rows never change.
#pragma once

#include "core/views/QzXTurnedImage.h"

class QzXMirrorImage : public QzXTurnedImage
{
public:
    QzXMirrorImage() = default;
    ~QzXMirrorImage() override;

protected:
    bool SwapsSides() const override { return false; }
    QzXTurnedImage* MakeNested() const override { return new QzXMirrorImage; }
    int GetTurned(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag) override;
    int PutTurned(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag, int throughMask) override;

private:
    // The rectangle of the source that rect of the view shows.
    QzRect Map(const QzRect& rect) const;
};
