// A view of its source turned a quarter turn to the right (clockwise): the
// view is the source's height wide and its width high, and its pixel (x, y)
// is the source's (y, height - 1 - x). Reads and writes turn the block
// through one scratch block of the mapped rectangle's size.
#pragma once

#include "core/views/QzXTurnedImage.h"

class QzX90RImage : public QzXTurnedImage
{
public:
    QzX90RImage() = default;
    ~QzX90RImage() override;

protected:
    bool SwapsSides() const override { return true; }
    QzXTurnedImage* MakeNested() const override { return new QzX90RImage; }
    int GetTurned(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag) override;
    int PutTurned(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag, int throughMask) override;

private:
    // The rectangle of the source that rect of the view shows.
    QzRect Map(const QzRect& rect) const;
};
