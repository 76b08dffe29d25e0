// The drawing picture; see QzDCImage.h.
#include "core/image/QzDCImage.h"

#include "core/image/QzPixelRows.h"
#include "core/views/QzCopyImage.h"

QzDCImage::~QzDCImage() { Release(); }

// Only forgets the target, which this class never deletes.
void QzDCImage::Release() {
    target_ = nullptr;
    SetPalette(nullptr);
}

int QzDCImage::DoGetPixels(uint8_t*, size_t, const QzRect&, int, int) {
    return SetErrorCode(kQzSubUnavailable);
}

int QzDCImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                           int /*flag*/) {
    // A channel set of 0 stands for the picture's own channels, which Draw sets to three.
    if (channels == 0) channels = channelMask_;
    if (target_ == nullptr || BytesPerPixel(channels) != 3) return SetErrorCode(kQzSubUnavailable);
    const int w = int(rect.right) - int(rect.left);
    // rect is in picture coordinates, while buffer begins at the rect's first row and pixel; only
    // the device position gets the origin. With originX_ 100 and rect.left 5, the row starts at x
    // = 105.
    for (int y = rect.top; y < rect.bottom; ++y)
        target_->DrawRowBgr(rect.left + originX_, y + originY_,
                            buffer + size_t(y - rect.top) * rowBytes, w);
    return kQzOk;
}

int QzDCImage::Draw(QzDrawTarget* target, const QzRect& destRect, QzXImage* source,
                    const QzRect& sourceRect, QzProgress* progress) {
    if (target == nullptr || source == nullptr || destRect.IsEmpty() || sourceRect.IsEmpty())
        return SetErrorCode(kQzSubBadInput);
    QzDrawTarget* previous = target_;
    width_ = destRect.Width();
    height_ = destRect.Height();
    originX_ = destRect.left;
    originY_ = destRect.top;
    target_ = target;
    // Size, type and channels must be in place before the copy, which takes its destination from
    // GetBounds and delivers rows through DoPutPixels.
    pixelType_ = kQzPixBGR;
    channelMask_ = kQzChanThree;
    SetPalette(nullptr);
    // The copy resizes sourceRect to the destination's size and converts it
    // to B, G, R on the way.
    const int rc = CopyImageRect(this, GetBounds(), source, sourceRect,
                                 source->GetChannelMask() & kQzChanColorBits, 0, progress, 1);
    // Runs whether or not the copy succeeded, so after an outermost Draw target_ is null again and
    // later writes are refused.
    target_ = previous;
    return rc;
}
