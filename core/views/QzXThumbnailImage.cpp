// The reducing thumbnail picture; see QzXThumbnailImage.h.
#include "core/views/QzXThumbnailImage.h"

#include <algorithm>
#include <cstring>

#include "core/base/QzAllocator.h"
#include "core/image/QzPixelRows.h"

QzXThumbnailImage::~QzXThumbnailImage() { Release(); }

// Setup calls this first and again when an allocation fails, so it must work on a half-made state.
// Clearing both pointers is what makes later reads and writes refuse instead of using freed
// memory.
void QzXThumbnailImage::Release() {
    QzRelease(storage_);
    QzRelease(cells_);
    storage_ = nullptr;
    cells_ = nullptr;
    reducedWidth_ = reducedHeight_ = 0;
    written_ = false;
    width_ = height_ = 0;
}

int QzXThumbnailImage::Setup(int pixelType, int sourceWidth, int sourceHeight, int /*reserved*/,
                             int maxWidth, int maxHeight) {
    Release();
    // Sides within 1..32767 are what let the int16_t casts below keep their value and the
    // divisions by the source size never meet 0.
    if (!IsValidSize(sourceWidth, sourceHeight)) return SetErrorCode(kQzSubBadInput);
    pixelType_ = pixelType;
    channelMask_ = pixelType == kQzPixRGB ? kQzChanThree : kQzChanOne;
    width_ = int16_t(sourceWidth);
    height_ = int16_t(sourceHeight);

    // The tighter of the two ratios wins, so both sides fit. A 4000 x 3000 source with limits of
    // 160 x 160 gives g = min(0.04, 0.053) = 0.04 and a 160 x 120 thumbnail; with g above 1 the
    // source size is kept.
    const double g = std::min(double(maxWidth) / sourceWidth, double(maxHeight) / sourceHeight);
    int w = sourceWidth, h = sourceHeight;
    if (g <= 1) {
        w = int(g * sourceWidth);
        h = int(g * sourceHeight);
    }
    // A side of 0 would leave the cells nowhere to go: at least one pixel each.
    w = std::max(w, 1);
    h = std::max(h, 1);
    reducedWidth_ = int16_t(w);
    reducedHeight_ = int16_t(h);

    const size_t pixels = size_t(w) * size_t(h);
    storage_ = static_cast<uint8_t*>(QzAllocate(pixels * PixelBytes()));
    cells_ = static_cast<Cell*>(QzAllocate(pixels * sizeof(Cell)));
    if (storage_ == nullptr || cells_ == nullptr) {
        Release();
        return kQzOutOfMemory;
    }
    std::memset(storage_, 255, pixels * PixelBytes());
    std::memset(cells_, 0, pixels * sizeof(Cell));
    written_ = false;
    // The division rounds down, so a source position times its step stays below the reduced side.
    // For 4000 columns into 160 the step is 10485760 / 4000 = 2621, and the last column, 3999 x
    // 2621 >> 16, lands in cell 159.
    xStep_ = uint32_t((uint64_t(w) << 16) / uint32_t(sourceWidth));
    yStep_ = uint32_t((uint64_t(h) << 16) / uint32_t(sourceHeight));
    return kQzOk;
}

int QzXThumbnailImage::DoGetPixels(uint8_t*, size_t, const QzRect&, int, int) {
    return SetErrorCode(kQzSubUnavailable);
}

int QzXThumbnailImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                   int /*channels*/, int /*flag*/) {
    if (cells_ == nullptr) return SetErrorCode(kQzSubUnavailable);
    const int n = PixelBytes();
    const int w = int(rect.right) - int(rect.left);
    // The start is computed from rect.top rather than carried over from the previous call, so
    // bands may arrive in any order and still reach the same cells. The product fits 32 bits: at
    // most 32767 x 65536. Rows written twice are counted twice.
    uint32_t yPos = uint32_t(rect.top) * yStep_;
    uint32_t cellRow = yPos >> 16;
    uint32_t yFrac = yPos & 0xFFFF;
    const uint32_t xPos = uint32_t(rect.left) * xStep_;
    for (int y = rect.top; y < rect.bottom; ++y) {
        // Rows are rowBytes apart, as every writer lays them out; a decoder's
        // packed rows are the case rowBytes = width x bytes a pixel.
        const uint8_t* src = buffer + size_t(y - rect.top) * rowBytes;
        Cell* cellLine =
            cells_ + size_t(std::min<uint32_t>(cellRow, reducedHeight_ - 1)) * reducedWidth_;
        uint32_t cellCol = xPos >> 16;
        uint32_t xFrac = xPos & 0xFFFF;
        for (int x = 0; x < w; ++x, src += n) {
            Cell& cell = cellLine[std::min<uint32_t>(cellCol, reducedWidth_ - 1)];
            ++cell.count;
            for (int k = 0; k < n; ++k) cell.sum[k] += src[k];
            // Only the fraction is carried on, and its overflow moves the column. With a step of
            // 2621, source columns 0 to 25 fall into cell 0 (25 x 2621 = 65525) and column 26 is
            // the first in cell 1.
            xFrac += xStep_;
            cellCol += xFrac >> 16;
            xFrac &= 0xFFFF;
        }
        yFrac += yStep_;
        cellRow += yFrac >> 16;
        yFrac &= 0xFFFF;
    }
    written_ = true;
    return kQzOk;
}

int QzXThumbnailImage::GetThumbnailPixels(uint8_t* dst, size_t rowBytes, const QzRect& rect,
                                          int channels, int /*flag*/) {
    if (storage_ == nullptr) return SetErrorCode(kQzSubUnavailable);
    const int n = PixelBytes();
    // The averages are made at the first read after a write. The sums and counts are kept, so a
    // read between two bands shows the picture so far and a later read averages everything. A sum
    // of 510 over 4 pixels gives 127.
    if (written_) {
        const size_t pixels = size_t(reducedWidth_) * size_t(reducedHeight_);
        for (size_t i = 0; i < pixels; ++i)
            for (int k = 0; k < n; ++k)
                storage_[i * n + k] =
                    cells_[i].count != 0 ? uint8_t(cells_[i].sum[k] / cells_[i].count) : 255;
        written_ = false;
    }
    // Only the reduced picture's own rows and bytes are copied.
    const int top = std::max<int>(rect.top, 0), bottom = std::min<int>(rect.bottom, reducedHeight_);
    const size_t storageRow = size_t(reducedWidth_) * n;
    const size_t offset =
        size_t(std::max<int>(rect.left, 0)) * BytesPerPixel(channels ? channels : channelMask_);
    if (offset >= storageRow) return kQzOk;
    // The width copied comes from rowBytes and from what is left of the stored row, not from
    // rect.right. Rows of dst that lie outside the reduced picture are left as the caller had
    // them.
    const size_t bytes = std::min(rowBytes, storageRow - offset);
    for (int y = top; y < bottom; ++y)
        std::memcpy(dst + size_t(y - rect.top) * rowBytes,
                    storage_ + size_t(y) * storageRow + offset, bytes);
    return kQzOk;
}
