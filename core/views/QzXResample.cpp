/*
 * Maps target positions to source positions and copies whole pixels accordingly. The one-axis
 * class holds the index table and copies a row; the two-axis class owns one per axis, one choosing
 * source rows and the other the pixels in them. Callers ask for the source range, fetch that
 * block, then resample from it, passing the block's origin so that source indexes become positions
 * in the block.
 */
#include "core/views/QzXResample.h"

#include <cstring>

#include "core/base/QzAllocator.h"
#include "core/image/QzPixelRows.h"

namespace {

// B is a compile-time constant, so memcpy has a fixed length. The offset must not exceed
// Index(start), or the difference turns negative and wraps in size_t.
template <int B>
void CopyPixels(uint8_t* dst, const QzXResample& s, int start, int length, const uint8_t* src,
                int offset) {
    for (int i = start; i < start + length; ++i, dst += B)
        std::memcpy(dst, src + size_t(s.Index(i) - offset) * B, B);
}

}  // namespace

// ---- one axis ----

QzXResample::QzXResample(uint32_t targetCount, uint32_t sourceCount)
    : targetCount_(targetCount), sourceCount_(sourceCount) {
    // Index must not be called on an axis without targets: ComputeIndex would divide by zero.
    if (targetCount == 0) return;
    table_ = static_cast<int32_t*>(QzAllocate(size_t(targetCount) * sizeof(int32_t)));
    if (!table_) return;
    for (uint32_t i = 0; i < targetCount; ++i) table_[i] = ComputeIndex(int(i));
}

QzXResample::~QzXResample() { QzRelease(table_); }

// Being noexcept, a null from QzAllocate makes the new expression yield null without running the
// constructor, so callers can test the pointer.
void* QzXResample::operator new(size_t bytes) noexcept { return QzAllocate(bytes); }
void QzXResample::operator delete(void* block) noexcept { QzRelease(block); }

// Reducing 10 to 4 gives the indexes 0, 2, 5 and 7. The product is taken in 64 bits because two
// 32-bit factors can overflow 32.
int QzXResample::ComputeIndex(int i) const {
    // Exact in integers, so no index can land one off where the quotient is whole.
    return int(uint64_t(sourceCount_) * uint64_t(i) / targetCount_);
}

// The length must be at least 1. Reducing 10 to 4, start 1 and length 2 use indexes 2 and 5, so
// first is 2 and count is 5, covering 2 to 6.
void QzXResample::SourceRange(int& first, int& count, int start, int length) const {
    first = Index(start);
    count = Index(start + length - 1) - first + 2;
}

void QzXResample::ResampleRow(uint8_t* dst, int start, int length, const uint8_t* src,
                              int srcOffset, int channels) const {
    const int b = BytesPerPixel(channels);
    switch (b) {
    case 1:
        for (int i = start; i < start + length; ++i) *dst++ = src[Index(i) - srcOffset];
        return;
    case 2:
        CopyPixels<2>(dst, *this, start, length, src, srcOffset);
        return;
    case 3:
        CopyPixels<3>(dst, *this, start, length, src, srcOffset);
        return;
    case 4:
        CopyPixels<4>(dst, *this, start, length, src, srcOffset);
        return;
    default:
        for (int i = start; i < start + length; ++i, dst += b)
            std::memcpy(dst, src + size_t(Index(i) - srcOffset) * b, size_t(b));
    }
}

// ---- two axes ----

QzXBiResample::QzXBiResample(uint32_t targetWidth, uint32_t targetHeight, uint32_t sourceWidth,
                             uint32_t sourceHeight)
    : rows_(targetWidth, sourceWidth), columns_(targetHeight, sourceHeight) {}

QzXBiResample::~QzXBiResample() = default;

void* QzXBiResample::operator new(size_t bytes) noexcept { return QzAllocate(bytes); }
void QzXBiResample::operator delete(void* block) noexcept { QzRelease(block); }

void QzXBiResample::SourceRect(int& x0, int& countX, int& y0, int& countY, int x, int width, int y,
                               int height) const {
    rows_.SourceRange(x0, countX, x, width);
    columns_.SourceRange(y0, countY, y, height);
}

void QzXBiResample::SourceRows(int& y0, int& countY, int y, int height) const {
    columns_.SourceRange(y0, countY, y, height);
}

// Each target row copies from one source row and leaves the extra row and column of SourceRange
// unused. When enlarging, successive target rows can pick the same source row.
void QzXBiResample::Resample(uint8_t* dst, int x, int width, int y, int height, size_t dstStride,
                             const uint8_t* src, int srcX0, int srcY0, size_t srcStride,
                             int channels) const {
    for (int r = 0; r < height; ++r)
        rows_.ResampleRow(dst + size_t(r) * dstStride, x, width,
                          src + size_t(YIndex(y + r) - srcY0) * srcStride, srcX0, channels);
}

void QzXBiResample::ResampleRows(uint8_t* dst, int y, int height, size_t dstStride,
                                 const uint8_t* src, int srcY0, size_t srcStride,
                                 int channels) const {
    Resample(dst, 0, int(TargetWidth()), y, height, dstStride, src, 0, srcY0, srcStride, channels);
}
