// Memory picture: one movable block, rows top-down.
#include "core/image/QzXMemoryImage.h"

#include <cstring>

#include "core/image/QzPalette.h"
#include "core/image/QzPixelRows.h"
#include "core/image/QzStorageRows.h"

// Keeps a picture's pixels in one lockable block of memory, rows top-down and back to back with no
// padding. Create allocates the block and sets the size, row length and channel mask that the
// later moves compute addresses from; Release drops it and leaves an empty picture. Reads and
// writes of rectangles meet in MoveRows, which holds the lock just for that move. Sampled reads
// pick pixels straight from the stored rows when the request lies wholly inside, and otherwise
// fall back to the base class.
QzXMemoryImage::~QzXMemoryImage() { Release(); }

// Bit rows round up to whole bytes: 10 bilevel pixels take (10 + 7) / 8 = 2 bytes, 10 RGB pixels
// take 30. The early return keeps a negative width from turning into a huge size_t.
size_t QzXMemoryImage::RowBytesFor(int pixelType, int width) {
    if (width <= 0) return 0;
    switch (pixelType) {
    case kQzPixBilevel:
        return (size_t(width) + 7) / 8;
    case kQzPixRGB:
    case kQzPixBGR:
        return 3 * size_t(width);
    case kQzPixCMYK:
        return 4 * size_t(width);
    default:
        return size_t(width);
    }
}

// Must agree with RowBytesFor: sampled reads step through a row by the byte count of this mask, so
// a type with three channels here needs three bytes a pixel there.
int QzXMemoryImage::ChannelMaskFor(int pixelType) {
    switch (pixelType) {
    case kQzPixRGB:
    case kQzPixBGR:
        return kQzChanThree;
    case kQzPixCMYK:
        return kQzChanFour;
    default:
        return kQzChanOne;
    }
}

int QzXMemoryImage::CreateForOverwrite(int pixelType, int width, int height,
                                       const QzPalette* palette) {
    // Through the virtual Create, so a picture that makes its own kind of
    // storage (an RGB-only frame) still does.
    skipFill_ = true;
    const int err = Create(pixelType, width, height, palette);
    // Cleared on failure too, so that a later plain Create fills its rows again.
    skipFill_ = false;
    return err;
}

int QzXMemoryImage::Create(int pixelType, int width, int height, const QzPalette* palette) {
    // Runs before the arguments are checked, so a refused call also empties the picture. It
    // deletes the owned palette as well, so the palette passed in must not be this picture's own.
    Release();
    if (!IsValidSize(width, height) || pixelType < 0 || pixelType >= kQzPixTypeCount)
        return SetErrorCode(kQzSubBadInput);
    const size_t rowBytes = RowBytesFor(pixelType, width);
    // The largest picture, 4 bytes x 32767 x 32767 = 4294705156, still fits an unsigned 32-bit
    // size.
    block_ = GlobalMemAlloc(rowBytes * size_t(height));
    if (!block_) return kQzOutOfMemory;
    if (pixelType == kQzPixIndexed && palette) {
        QzPalette* copy = QzPalette::Duplicate(palette);
        if (!copy) {
            Release();
            return kQzOutOfMemory;
        }
        SetPalette(copy);
    }
    // Set only once both allocations have succeeded; on the earlier returns the picture stays at 0
    // x 0.
    pixelType_ = pixelType;
    width_ = int16_t(width);
    height_ = int16_t(height);
    channelMask_ = ChannelMaskFor(pixelType);
    rowBytes_ = rowBytes;
    if (!skipFill_) {
        auto* bytes = static_cast<uint8_t*>(GlobalMemLock(block_));
        std::memset(bytes, background_, rowBytes * size_t(height));
        GlobalMemUnlock(block_);
    }
    return kQzOk;
}

// Pixel type, channel mask, resolution and background stay, so the next Create fills with the same
// background byte.
void QzXMemoryImage::Release() {
    block_ = GlobalMemFree(block_);
    rowBytes_ = 0;
    width_ = 0;
    height_ = 0;
    SetPalette(nullptr);
}

QzXImage* QzXMemoryImage::Clone() {
    auto* copy = new QzXMemoryImage();
    if (!copy) return nullptr;
    // A picture without storage still clones, into an empty one that takes over background and
    // resolution.
    if (block_) {
        static_cast<QzXImage&>(*copy).CopyAttributes(*this);
        const size_t bytes = rowBytes_ * size_t(height_);
        copy->block_ = GlobalMemAlloc(bytes);
        // The answer of CopyAttributes is not looked at, so a failed palette copy is noticed here,
        // by its absence.
        if (!copy->block_ || (palette_ && !copy->palette_)) {
            // A clone that claims the size but holds no pixels would pass for
            // a copy; answer nothing instead.
            delete copy;
            return nullptr;
        }
        std::memcpy(GlobalMemLock(copy->block_), GlobalMemLock(block_), bytes);
        GlobalMemUnlock(block_);
        GlobalMemUnlock(copy->block_);
        copy->rowBytes_ = rowBytes_;
    }
    copy->background_ = background_;
    copy->resolution_ = resolution_;
    return copy;
}

int QzXMemoryImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                                int) {
    return MoveRows(buffer, rowBytes, rect, channels, false);
}

int QzXMemoryImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                int channels, int) {
    // A put never writes into the caller's rows; MoveRows only reads them then.
    return MoveRows(const_cast<uint8_t*>(buffer), rowBytes, rect, channels, true);
}

int QzXMemoryImage::MoveRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                             bool put) {
    auto* bytes = static_cast<uint8_t*>(GlobalMemLock(block_));
    if (!bytes) return SetErrorCode(kQzSubUnavailable);
    QzStorageRows rows{bytes, rowBytes_, 0, pixelType_ == kQzPixBilevel ? 1 : 0, channelMask_};
    const int err = rows.Move(buffer, rowBytes, rect, channels, put);
    // Unlocked before the result is judged, so that a failed move leaves no lock behind.
    GlobalMemUnlock(block_);
    return err == kQzOk ? kQzOk : SetErrorCode(kQzSubUnavailable);
}

namespace {

// Row r of out gets pick(out row, stored row) for the stored row ys[r] + dy;
// the next row named is asked for while the current one is picked.
template <typename Pick>
void PickStoredRows(const uint8_t* bytes, size_t storedRowBytes, size_t spanStart, size_t span,
                    uint8_t* out, size_t rowBytes, const int32_t* ys, int rows, int dy,
                    Pick&& pick) {
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = bytes + size_t(ys[r] + dy) * storedRowBytes;
        // A repeated row is not asked for again: with ys 4, 4, 5 the first pass requests nothing
        // and the second requests row 5.
        if (r + 1 < rows && ys[r + 1] != ys[r])
            PrefetchBytes(bytes + size_t(ys[r + 1] + dy) * storedRowBytes + spanStart, span);
        pick(out + size_t(r) * rowBytes, row);
    }
}

}  // namespace

bool QzXMemoryImage::PicksInside(const int32_t* xs, int count, const int32_t* ys, int rows, int dx,
                                 int dy) const {
    // As both lists ascend, testing their first and last entries covers the rest. Callers must
    // have ruled out empty lists, and the 64-bit sums keep a large dx or dy from overflowing. In a
    // picture 100 wide, column 99 passes with dx 0 and fails with dx 1.
    return xs && ys && block_ && pixelType_ != kQzPixBilevel && IsAscending(xs, count) &&
           IsAscending(ys, rows) && int64_t(xs[0]) + dx >= 0 &&
           int64_t(xs[count - 1]) + dx < width_ && int64_t(ys[0]) + dy >= 0 &&
           int64_t(ys[rows - 1]) + dy < height_;
}

int QzXMemoryImage::GetSampledPixels(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                                     const int32_t* ys, int rows, int dx, int dy, int channels,
                                     int flag) {
    if (count <= 0 || rows <= 0) return kQzOk;
    if (channels == 0) channels = channelMask_;
    int offsets[8];
    const int n = ChannelOffsets(channelMask_, channels, offsets);
    // Bit rows, channels we lack and pixels outside the picture take the
    // general way, which says no or reads the background there.
    if (!buffer || n <= 0 || !PicksInside(xs, count, ys, rows, dx, dy))
        return QzXImage::GetSampledPixels(buffer, rowBytes, xs, count, ys, rows, dx, dy, channels,
                                          flag);
    const auto* bytes = static_cast<const uint8_t*>(GlobalMemLock(block_));
    if (!bytes) return SetErrorCode(kQzSubUnavailable);
    const int own = BytesPerPixel(channelMask_);
    // The stretch of each row to prefetch, from first to last picked pixel: xs 10, 12, 20 with dx
    // 5 and 3 bytes a pixel start at byte 45 and span 33.
    const size_t spanStart = size_t(xs[0] + dx) * size_t(own);
    const size_t span = size_t(xs[count - 1] - xs[0] + 1) * size_t(own);
    PickStoredRows(bytes, rowBytes_, spanStart, span, buffer, rowBytes, ys, rows, dy,
                   [&](uint8_t* out, const uint8_t* row) {
                       // When all stored channels are wanted, whole pixels are copied; otherwise
                       // the loop gathers n of each pixel's own bytes through offsets.
                       if (n == own) return PickPixels(out, row, xs, count, -dx, own);
                       for (int i = 0; i < count; ++i, out += n) {
                           const uint8_t* pixel = row + size_t(xs[i] + dx) * size_t(own);
                           for (int k = 0; k < n; ++k) out[k] = pixel[offsets[k]];
                       }
                   });
    GlobalMemUnlock(block_);
    return kQzOk;
}

int QzXMemoryImage::GetSampledWords(uint8_t* words, size_t rowBytes, const int32_t* xs, int count,
                                    const int32_t* ys, int rows, int dx, int dy, int flag) {
    if (count <= 0 || rows <= 0) return kQzOk;
    // Pixels of R, G, B alone are picked straight into the words.
    if (!words || pixelType_ != kQzPixRGB || channelMask_ != kQzChanThree ||
        !PicksInside(xs, count, ys, rows, dx, dy))
        return QzXImage::GetSampledWords(words, rowBytes, xs, count, ys, rows, dx, dy, flag);
    const auto* bytes = static_cast<const uint8_t*>(GlobalMemLock(block_));
    if (!bytes) return SetErrorCode(kQzSubUnavailable);
    // The factor 3 holds because the test above let through only pictures of exactly three channel
    // bytes a pixel.
    const size_t spanStart = size_t(xs[0] + dx) * 3;
    const size_t span = size_t(xs[count - 1] - xs[0] + 1) * 3;
    PickStoredRows(bytes, rowBytes_, spanStart, span, words, rowBytes, ys, rows, dy,
                   [&](uint8_t* out, const uint8_t* row) {
                       // Each output row takes count 32-bit words, so it needs 4 * count bytes,
                       // aligned for uint32_t.
                       PickPixelsAsWords(reinterpret_cast<uint32_t*>(out), row, xs, count, -dx);
                   });
    GlobalMemUnlock(block_);
    return kQzOk;
}

// A non-null answer must be paired with UnlockRows, with no Create or Release in between, since
// those replace the block.
uint8_t* QzXMemoryImage::LockRows() {
    return block_ ? static_cast<uint8_t*>(GlobalMemLock(block_)) : nullptr;
}

void QzXMemoryImage::UnlockRows() {
    if (block_) GlobalMemUnlock(block_);
}

// A successful move changes no member, only pixels. Create and Release do replace the members that
// moves read, so they must not run alongside.
bool QzXMemoryImage::AllowsConcurrentBlocks() {
    // Blocks are rows of one block of bytes, locked per move.
    return true;
}
