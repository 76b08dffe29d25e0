// A view of its source turned by a half turn: the view's pixel (x, y) is the
// source's (width - 1 - x, height - 1 - y). Reads turn the block in the
// caller's buffer; writes go through a turned copy, so the caller's rows
// never change. The free rotation shows angles beyond a quarter turn through
// this view.
#pragma once

#include "core/views/QzXTurnedImage.h"

class QzX180Image : public QzXTurnedImage
{
public:
    QzX180Image() = default;
    ~QzX180Image() override;

protected:
    bool SwapsSides() const override { return false; }
    QzXTurnedImage* MakeNested() const override { return new QzX180Image; }
    int GetTurned(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag) override;
    int PutTurned(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag, int throughMask) override;

private:
    // The rectangle of the source that rect of the view shows.
    QzRect Map(const QzRect& rect) const;
};
