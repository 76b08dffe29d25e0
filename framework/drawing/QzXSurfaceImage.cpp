/*
 * Presents a rectangle of a caller's 32-bit pixel rows as a picture that can be written but not
 * read. Attach records the geometry; pixels then arrive either as three-byte blocks that
 * DoPutPixels clips and widens, or straight through the row pointer that OpaqueWordRows hands out.
 * Detach only forgets the pointer, so the rows must stay alive while the picture is attached.
 */
#include "framework/drawing/QzXSurfaceImage.h"

#include <algorithm>
#include <cstring>

#include "core/image/QzPixelRows.h"

QzXSurfaceImage::QzXSurfaceImage() {
    pixelType_ = kQzPixRGB;
    channelMask_ = kQzChanThree;
}

QzXSurfaceImage::~QzXSurfaceImage() { Detach(); }

int QzXSurfaceImage::Attach(uint8_t* bits, size_t bytesPerLine, int surfaceWidth, int surfaceHeight,
                            const QzRect& rect) {
    // Detaching first leaves a refused Attach with no surface, not with the earlier one.
    Detach();
    if (!bits || !IsValidSize(rect.Width(), rect.Height())) return SetErrorCode(kQzSubBadInput);
    bits_ = bits;
    bytesPerLine_ = bytesPerLine;
    surfaceWidth_ = surfaceWidth;
    surfaceHeight_ = surfaceHeight;
    originX_ = rect.left;
    originY_ = rect.top;
    width_ = int16_t(rect.Width());
    height_ = int16_t(rect.Height());
    pixelType_ = kQzPixRGB;
    channelMask_ = kQzChanThree;
    return kQzOk;
}

void QzXSurfaceImage::Detach() {
    bits_ = nullptr;
    width_ = height_ = 0;
}

void QzXSurfaceImage::Release() { Detach(); }

int QzXSurfaceImage::DoGetPixels(uint8_t*, size_t, const QzRect&, int, int) {
    return SetErrorCode(kQzSubUnavailable);
}

int QzXSurfaceImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                 int channels, int) {
    if (!bits_) return SetErrorCode(kQzSubUnavailable);
    if (channels == 0) channels = channelMask_;
    if (BytesPerPixel(channels) != 3) return SetErrorCode(kQzSubBadInput);
    // The block in surface pixels, cut to the surface.
    const int left = originX_ + rect.left, top = originY_ + rect.top;
    // With originX_ -5, a block at left 0 and 20 wide covers surface columns 0 to 14: x0 is 0, x1
    // is 15, and the source pointer skips 5 pixels, or 15 bytes.
    const int x0 = std::max(left, 0), x1 = std::min(left + rect.Width(), surfaceWidth_);
    const int y0 = std::max(top, 0), y1 = std::min(top + rect.Height(), surfaceHeight_);
    if (x0 >= x1 || y0 >= y1) return kQzOk;
    for (int y = y0; y < y1; ++y)
        RgbToOpaqueWords(reinterpret_cast<uint32_t*>(bits_ + size_t(y) * bytesPerLine_) + x0,
                         buffer + size_t(y - top) * rowBytes + size_t(x0 - left) * 3, x1 - x0);
    return kQzOk;
}

uint8_t* QzXSurfaceImage::OpaqueWordRows(const QzRect& rect, size_t& rowBytes) {
    rowBytes = 0;
    const int left = originX_ + rect.left, top = originY_ + rect.top;
    // The picture may hang over the surface's edge, so rect is checked against both. A bare
    // pointer cannot carry clipping, hence null unless all of it fits.
    if (!bits_ || rect.IsEmpty() || rect.left < 0 || rect.top < 0 || rect.right > width_ ||
        rect.bottom > height_ || left < 0 || top < 0 || left + rect.Width() > surfaceWidth_ ||
        top + rect.Height() > surfaceHeight_)
        return nullptr;
    rowBytes = bytesPerLine_;
    return bits_ + size_t(top) * bytesPerLine_ + size_t(left) * 4;
}
