/*
 * Serves a picture turned a quarter turn to the left. Map finds the source rectangle behind a
 * request; reads turn that block counter-clockwise into the caller's buffer, and writes apply the
 * clockwise inverse before handing it on.
 */
#include "core/views/QzX90LImage.h"

#include "core/base/QzScratchBlock.h"
#include "core/image/QzPixelRows.h"

QzX90LImage::~QzX90LImage() { Release(); }

// W is the source's width, which is the view's height.
QzRect QzX90LImage::Map(const QzRect& r) const {
    // View pixel (x, y) is the source's (w - 1 - y, x). With w = 8, view columns 2 to 6 and rows 1
    // to 3 map to source columns 5 to 7 and rows 2 to 6.
    const int w = height_;
    return QzRect(int16_t(w - r.bottom), r.left, int16_t(w - r.top), r.right);
}

int QzX90LImage::GetTurned(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                           int flag) {
    const QzRect mapped = Map(rect);
    const size_t n = size_t(mapped.Width()) * size_t(BytesPerPixel(channels));
    QzScratchBlock block(n, size_t(mapped.Height()));
    if (!block.get()) return kQzOutOfMemory;
    const int err = source_->GetPixels(block.get(), n, mapped, channels, flag);
    if (err == kQzOk)
        RotateRowsCounterClockwise(buffer, rowBytes, block.get(), n, mapped, channels);
    return err;
}

int QzX90LImage::PutTurned(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                           int flag, int throughMask) {
    const QzRect mapped = Map(rect);
    const size_t n = size_t(mapped.Width()) * size_t(BytesPerPixel(channels));
    QzScratchBlock block(n, size_t(mapped.Height()));
    if (!block.get()) return kQzOutOfMemory;
    // The rotation takes the rectangle of the block it reads from: rect here, mapped in GetTurned.
    RotateRowsClockwise(block.get(), n, buffer, rowBytes, rect, channels);
    return source_->PutPixels(block.get(), n, mapped, channels, flag, throughMask);
}
