/*
 * Mirrors blocks by mapping a rectangle to the source columns it shows and reversing the pixels
 * within each row. Reads reverse after the fetch and writes before the store, both using the same
 * Map.
 */
#include "core/views/QzXMirrorImage.h"

#include <cstring>

#include "core/base/QzScratchBlock.h"
#include "core/image/QzPixelRows.h"

QzXMirrorImage::~QzXMirrorImage() { Release(); }

QzRect QzXMirrorImage::Map(const QzRect& r) const {
    // In a view 100 wide, columns 10 to 30 map to 70 to 90; the edges trade places so that left
    // stays below right.
    return QzRect(int16_t(width_ - r.right), r.top, int16_t(width_ - r.left), r.bottom);
}

int QzXMirrorImage::GetTurned(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                              int flag) {
    const int err = source_->GetPixels(buffer, rowBytes, Map(rect), channels, flag);
    if (err == kQzOk) ReverseEachRow(buffer, rowBytes, rect, channels);
    return err;
}

int QzXMirrorImage::PutTurned(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                              int channels, int flag, int throughMask) {
    const int h = rect.Height();
    const size_t n = size_t(rect.Width()) * size_t(BytesPerPixel(channels));
    QzScratchBlock copy(n, size_t(h));
    if (!copy.get()) return kQzOutOfMemory;
    for (int y = 0; y < h; ++y)
        std::memcpy(copy.get() + size_t(y) * n, buffer + size_t(y) * rowBytes, n);
    // The copy is packed, so its rows are n bytes apart, not rowBytes.
    ReverseEachRow(copy.get(), n, rect, channels);
    return source_->PutPixels(copy.get(), n, Map(rect), channels, flag, throughMask);
}
