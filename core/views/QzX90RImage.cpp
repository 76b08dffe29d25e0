/*
 * Serves a picture turned a quarter turn to the right. A read fetches the mapped source block and
 * turns it clockwise; a write turns the caller's block counter-clockwise first, so that what is
 * written reads back in the same place.
 */
#include "core/views/QzX90RImage.h"

#include "core/base/QzScratchBlock.h"
#include "core/image/QzPixelRows.h"

QzX90RImage::~QzX90RImage() { Release(); }

// H is the source's height, which is the view's width.
QzRect QzX90RImage::Map(const QzRect& r) const {
    // With h = 8, view columns 1 to 3 and rows 2 to 6 map to source columns 2 to 6 and rows 5 to
    // 7.
    const int h = width_;
    return QzRect(r.top, int16_t(h - r.right), r.bottom, int16_t(h - r.left));
}

int QzX90RImage::GetTurned(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                           int flag) {
    const QzRect mapped = Map(rect);
    const size_t n = size_t(mapped.Width()) * size_t(BytesPerPixel(channels));
    // The mapped block is as wide as rect is high, so it needs its own row length n and cannot be
    // turned inside the caller's buffer.
    QzScratchBlock block(n, size_t(mapped.Height()));
    if (!block.get()) return kQzOutOfMemory;
    const int err = source_->GetPixels(block.get(), n, mapped, channels, flag);
    if (err == kQzOk) RotateRowsClockwise(buffer, rowBytes, block.get(), n, mapped, channels);
    return err;
}

int QzX90RImage::PutTurned(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                           int flag, int throughMask) {
    const QzRect mapped = Map(rect);
    const size_t n = size_t(mapped.Width()) * size_t(BytesPerPixel(channels));
    QzScratchBlock block(n, size_t(mapped.Height()));
    if (!block.get()) return kQzOutOfMemory;
    RotateRowsCounterClockwise(block.get(), n, buffer, rowBytes, rect, channels);
    return source_->PutPixels(block.get(), n, mapped, channels, flag, throughMask);
}
