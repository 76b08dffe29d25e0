/*
 * Serves a picture turned by a half turn by passing requests to the mirrored rectangle of the
 * source. The turned block keeps its shape, so one in-place rotation does for reads and writes
 * alike.
 */
#include "core/views/QzX180Image.h"

#include <cstring>

#include "core/base/QzScratchBlock.h"
#include "core/image/QzPixelRows.h"

QzX180Image::~QzX180Image() { Release(); }

// Right and bottom are exclusive, so the edges trade places: with a width of 10, view columns 2 to
// 5 come from source columns 5 to 8.
QzRect QzX180Image::Map(const QzRect& r) const {
    return QzRect(int16_t(width_ - r.right), int16_t(height_ - r.bottom), int16_t(width_ - r.left),
                  int16_t(height_ - r.top));
}

int QzX180Image::GetTurned(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                           int flag) {
    const int err = source_->GetPixels(buffer, rowBytes, Map(rect), channels, flag);
    if (err == kQzOk) RotateRowsHalf(buffer, rowBytes, rect, channels);
    return err;
}

int QzX180Image::PutTurned(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                           int flag, int throughMask) {
    const int h = rect.Height();
    const size_t n = size_t(rect.Width()) * size_t(BytesPerPixel(channels));
    // Rows are packed to n bytes here, so the source is given n as the row length, not rowBytes.
    QzScratchBlock copy(n, size_t(h));
    if (!copy.get()) return kQzOutOfMemory;
    for (int y = 0; y < h; ++y)
        std::memcpy(copy.get() + size_t(y) * n, buffer + size_t(y) * rowBytes, n);
    RotateRowsHalf(copy.get(), n, rect, channels);
    return source_->PutPixels(copy.get(), n, Map(rect), channels, flag, throughMask);
}
