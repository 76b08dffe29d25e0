/*
 * Turns rows of pixels into images and draws them on a printer surface, stretched from the sink's
 * resolution to the device's. Attach fixes the surface, the origin and the pixel type, and
 * DoPutPixels then maps and draws each block. The rectangle given to Attach has to be in units of
 * the resolution set by SetResolution.
 */
#include "framework/drawing/QzXPrintDCImage.h"

#include <QImage>

#include "core/image/QzPixelRows.h"
#include "framework/drawing/QzBlockImage.h"
#include "platform/ui/QzDC.h"

QzXPrintDCImage::QzXPrintDCImage() {
    pixelType_ = kQzPixBGR;
    channelMask_ = kQzChanThree;
    QzXImage::SetResolution(sinkResolution_);
}

QzXPrintDCImage::~QzXPrintDCImage() { Detach(); }

int QzXPrintDCImage::Attach(QzDC* dc, const QzRect& rect) {
    if (!dc) return SetErrorCode(kQzSubBadInput);
    if (!TakeSize(rect)) return kQzNotSupported;
    originX_ = rect.left;
    originY_ = rect.top;
    dc_ = dc;
    if (dc->IsMonochrome()) {
        pixelType_ = kQzPixGray;
        channelMask_ = kQzChanOne;
    } else {
        pixelType_ = kQzPixBGR;
        channelMask_ = kQzChanThree;
    }
    return kQzOk;
}

void QzXPrintDCImage::Detach() { dc_ = nullptr; }

void QzXPrintDCImage::SetResolution(int dpi) {
    // The value is a divisor in DoPutPixels, so zero must never be stored.
    if (dpi < 1) return;
    sinkResolution_ = dpi;
    QzXImage::SetResolution(dpi);
}

int QzXPrintDCImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                 int channels, int) {
    if (!dc_) return SetErrorCode(kQzSubUnavailable);
    const int bytes = BytesPerPixel(channels);
    if (bytes != 1 && bytes != 3) return SetErrorCode(kQzSubBadInput);
    const int64_t d = dc_->GetResolution();
    const int64_t r = sinkResolution_;
    // The product is formed in 64 bits to avoid overflow. With the sink at 150 and the device at
    // 600 dpi, origin 10 plus left 20 gives 30 * 600 / 150 = 120.
    const auto toDevice = [&](int v) { return static_cast<int>(int64_t(v) * d / r); };
    const int left = toDevice(originX_ + rect.left);
    const int top = toDevice(originY_ + rect.top);
    const int right = toDevice(originX_ + rect.right);
    const int bottom = toDevice(originY_ + rect.bottom);
    const QImage block = bytes == 1 ? GrayBlockImage(buffer, rowBytes, rect.Width(), rect.Height())
                                    : BgrBlockImage(buffer, rowBytes, rect.Width(), rect.Height());
    if (block.isNull()) return kQzOutOfMemory;
    dc_->DrawBlock(QRect(left, top, right - left, bottom - top), block);
    return kQzOk;
}
