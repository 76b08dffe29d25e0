/*
 * Holds what the sinks share: refusing reads, keeping the transparency settings and checking a
 * rectangle's size before adopting it.
 */
#include "framework/drawing/QzXDCImage.h"

int QzXDCImage::DoGetPixels(uint8_t*, size_t, const QzRect&, int, int) {
    return SetErrorCode(kQzSubUnavailable);
}

void QzXDCImage::SetTransparency(int mode, const uint8_t* key) {
    transparency_ = mode;
    // A null key changes the mode alone; the earlier key colour stays.
    if (key) {
        key_[0] = key[0];
        key_[1] = key[1];
        key_[2] = key[2];
    }
}

bool QzXDCImage::TakeSize(const QzRect& rect) {
    const int width = int(rect.right) - int(rect.left);
    const int height = int(rect.bottom) - int(rect.top);
    // Zero sides pass; a refused size leaves the old one unchanged.
    if (width < 0 || height < 0 || width > kQzMaxSide || height > kQzMaxSide) {
        SetErrorCode(kQzSubBadInput);
        return false;
    }
    width_ = static_cast<int16_t>(width);
    height_ = static_cast<int16_t>(height);
    return true;
}
