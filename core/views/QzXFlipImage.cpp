/*
 * Shows a picture upside down, top row at the bottom, without storing pixels of its own. Reads and
 * writes go to the source's mirrored rows, found by Map, and the order of the rows is reversed in
 * the block. Attach must succeed first; until then both answer with an error.
 */
#include "core/views/QzXFlipImage.h"

#include <algorithm>
#include <cstring>

#include "core/base/QzScratchBlock.h"

QzXFlipImage::~QzXFlipImage() { Release(); }

void QzXFlipImage::Release() {
    source_ = nullptr;
    width_ = height_ = 0;
    SetPalette(nullptr);
}

int QzXFlipImage::Attach(QzXImage* source) {
    Release();
    if (!source) return SetErrorCode(kQzSubBadInput);
    const int err = CopyAttributes(*source);
    if (err != kQzOk) {
        Release();
        return err;
    }
    // Set last, so a failed CopyAttributes never leaves a half-attached view.
    source_ = source;
    return kQzOk;
}

// Only rows move. With a height of 10, view rows 2 to 5 come from source rows 5 to 8.
QzRect QzXFlipImage::Map(const QzRect& r) const {
    return QzRect(r.left, int16_t(height_ - r.bottom), r.right, int16_t(height_ - r.top));
}

int QzXFlipImage::GetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                            int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    if (channels == 0) channels = channelMask_;  // some storage refuses 0
    const int err = source_->GetPixels(buffer, rowBytes, Map(rect), channels, flag);
    if (err != kQzOk) return err;
    const int h = rect.Height();
    const size_t n = RowLength(rect.Width(), channels);
    // Swaps rows from both ends in place, leaving the middle one of an odd count alone: of 5 rows,
    // 0 and 4 swap, then 1 and 3. Only n bytes move, so padding up to rowBytes is untouched.
    for (int i = 0, j = h - 1; i < j; ++i, --j)
        std::swap_ranges(buffer + size_t(i) * rowBytes, buffer + size_t(i) * rowBytes + n,
                         buffer + size_t(j) * rowBytes);
    return kQzOk;
}

int QzXFlipImage::PutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                            int channels, int flag, int throughMask) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    if (channels == 0) channels = channelMask_;
    const int h = rect.Height();
    const size_t n = RowLength(rect.Width(), channels);
    // An empty rectangle succeeds here, before a block of no size is asked for.
    if (h <= 0 || n == 0) return kQzOk;
    // The caller's rows are const, so they are reversed while being copied. Whole rows move, so
    // pixels packed as bits need no shifting.
    QzScratchBlock copy(n, size_t(h));
    if (!copy.get()) return kQzOutOfMemory;
    for (int y = 0; y < h; ++y)
        std::memcpy(copy.get() + size_t(h - 1 - y) * n, buffer + size_t(y) * rowBytes, n);
    return source_->PutPixels(copy.get(), n, Map(rect), channels, flag, throughMask);
}

int QzXFlipImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                              int flag) {
    return GetPixels(buffer, rowBytes, rect, channels, flag);
}

// Writes past the selection mask: throughMask is passed as 0.
int QzXFlipImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                              int channels, int flag) {
    return PutPixels(buffer, rowBytes, rect, channels, flag, 0);
}

// False while nothing is attached. Reads and writes use only the caller's buffer or a local copy,
// so the source decides.
bool QzXFlipImage::AllowsConcurrentBlocks() { return source_ && source_->AllowsConcurrentBlocks(); }
