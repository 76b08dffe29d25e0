/*
 * Draws blocks of B, G, R rows on a screen surface, one sink pixel to one surface unit. Attach
 * records the surface and the corner that DoPutPixels adds to each block; once detached, writes
 * are refused with kQzSubUnavailable.
 */
#include "framework/drawing/QzXScreenDCImage.h"

#include <QImage>

#include "core/image/QzPixelRows.h"
#include "framework/drawing/QzBlockImage.h"
#include "framework/drawing/QzDrawConstants.h"
#include "platform/ui/QzDC.h"

QzXScreenDCImage::QzXScreenDCImage() {
    pixelType_ = kQzPixBGR;
    channelMask_ = kQzChanThree;
}

QzXScreenDCImage::~QzXScreenDCImage() { Detach(); }

int QzXScreenDCImage::Attach(QzDC* dc, const QzRect& rect) {
    if (!dc) return SetErrorCode(kQzSubBadInput);
    if (!TakeSize(rect)) return kQzNotSupported;
    originX_ = rect.left;
    originY_ = rect.top;
    // Set only after the size was accepted, so a refused rectangle does not attach a detached
    // sink.
    dc_ = dc;
    pixelType_ = kQzPixBGR;
    channelMask_ = kQzChanThree;
    return kQzOk;
}

void QzXScreenDCImage::Detach() { dc_ = nullptr; }

int QzXScreenDCImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                  int channels, int) {
    if (!dc_) return SetErrorCode(kQzSubUnavailable);
    if (BytesPerPixel(channels) != 3) return SetErrorCode(kQzSubBadInput);
    const int width = rect.Width();
    const int height = rect.Height();
    // Sink to surface coordinates: with origin 100, a block at left 20 is drawn at 120.
    const QRect dst(originX_ + rect.left, originY_ + rect.top, width, height);
    // The mode is read for each block, so a change applies from the next block on.
    const QImage block = transparency_ == kQzTransparencyColorKey
                             ? KeyedBgrBlockImage(buffer, rowBytes, width, height, key_)
                             : BgrBlockImage(buffer, rowBytes, width, height);
    if (block.isNull()) return kQzOutOfMemory;
    dc_->DrawBlock(dst, block);
    return kQzOk;
}
