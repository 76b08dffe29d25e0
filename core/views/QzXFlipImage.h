// A view of its source upside down: the view's pixel (x, y) is the source's
// (x, height - 1 - y).
//
// Reads fetch the mapped rectangle into the caller's buffer and reverse the
// order of its rows there, so no scratch block is needed; bit rows of a
// bilevel source reverse as whole rows like any other. Writes go through a
// reversed copy (the caller's rows are never changed) with the caller's
// throughMask. The rectangle is not clipped here: the source clips it and
// fills what lies outside with its background.
#pragma once

#include "core/image/QzXImage.h"

class QzXFlipImage : public QzXImage
{
public:
    QzXFlipImage() = default;
    ~QzXFlipImage() override;

    // 0; kQzNotSupported (kQzSubBadInput) without a source; kQzOutOfMemory
    // when the palette copy fails.
    virtual int Attach(QzXImage* source);
    void Release() override;
    bool AllowsConcurrentBlocks() override;

    int GetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag) override;
    int PutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag, int throughMask) override;
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

private:
    QzRect Map(const QzRect& rect) const;
};
