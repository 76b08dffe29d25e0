// The picture base: clipping, background, mask-weighted writes, block fills,
// the selection queries and CopyFrom.
#include "core/image/QzXImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/base/QzAllocator.h"
#include "core/base/QzScratchBlock.h"
#include "core/image/QzPalette.h"
#include "core/image/QzPixelRows.h"
#include "core/image/QzProgress.h"
#include "core/views/QzCopyImage.h"

namespace {

// Supplies the behaviour that picture classes share on top of two storage operations, DoGetPixels
// and DoPutPixels. Reads pass through GetPixels and GetPixelsClipped, which fill whatever lies
// outside the picture with background; writes pass through PutPixels and PutPixelsClipped, which
// drop it. Sampled reads, opaque words, mask blending and fills are all built from those calls, so
// a subclass mainly has to move pixels inside its bounds. Where source_ is set, the base forwards
// selection queries and storage calls to it. CopyFrom creates the picture anew before it copies
// the channels.
constexpr int kFillBlock = 64;  // fills write blocks of 64 x 64 pixels

// Answers false when the product does not fit in size_t; out must not be used as a size then.
bool MulSize(size_t a, size_t b, size_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// Narrows to 16 bits without a check, so callers pass coordinates already known to fit.
QzRect MakeRect(int l, int t, int r, int b) {
    return QzRect(int16_t(l), int16_t(t), int16_t(r), int16_t(b));
}

}  // namespace

QzXImage::QzXImage() = default;

// Gives the new object its own copy of the palette, as each picture deletes its own. A constructor
// cannot report a failed copy, and source_ is not carried over.
QzXImage::QzXImage(const QzXImage& other)
    : pixelType_(other.pixelType_),
      width_(other.width_),
      height_(other.height_),
      resolution_(other.resolution_),
      channelMask_(other.channelMask_),
      palette_(QzPalette::Duplicate(other.palette_)),
      background_(other.background_) {}

QzXImage::~QzXImage() {
    // Release is virtual: subclasses release their own storage in their own
    // destructors, where their override is still in reach.
    delete palette_;
}

// Being noexcept, this makes a new expression yield null when memory runs out, without running the
// constructor. That is why code creating pictures tests the pointer and catches nothing.
void* QzXImage::operator new(size_t bytes) noexcept { return QzAllocate(bytes); }

void QzXImage::operator delete(void* block) noexcept { QzRelease(block); }

// Keeps the detail in errorCode_ and returns the general code, so a caller can refuse and report
// in one return statement.
int QzXImage::SetErrorCode(int subCode) {
    errorCode_ = subCode;
    return kQzNotSupported;
}

QzRect QzXImage::GetBounds() const { return MakeRect(0, 0, width_, height_); }

// Takes ownership of the palette and deletes the former one. Passing the palette already held must
// do nothing, or it would be deleted and then kept.
void QzXImage::SetPalette(QzPalette* palette) {
    if (palette == palette_) return;
    delete palette_;
    palette_ = palette;
}

// The upper limit also keeps sizes within the 16-bit fields and rectangles that hold them.
bool QzXImage::IsValidSize(int width, int height) {
    return width >= 1 && width <= kQzMaxSide && height >= 1 && height <= kQzMaxSide;
}

// True when pixels travel as packed bits and not as bytes. It takes a bilevel picture and a set of
// exactly the first channel or exactly the mask; both together travel as bytes.
bool QzXImage::MovesBits(int pixelType, int channels) {
    return pixelType == kQzPixBilevel && (channels == kQzChanOne || channels == kQzChanMask);
}

bool QzXImage::MovesBits(int channels) const {
    return MovesBits(pixelType_, channels == 0 ? channelMask_ : channels);
}

// Bytes that count pixels take in a caller's row, without padding. Bit rows round up, so 9 pixels
// need (9 + 7) / 8 = 2 bytes. A count of zero or less gives 0, which the clipping code uses for an
// offset of nothing.
size_t QzXImage::RowLength(int count, int channels) const {
    if (count <= 0) return 0;
    if (channels == 0) channels = channelMask_;
    if (MovesBits(channels)) return (size_t(count) + 7) / 8;
    return size_t(count) * size_t(BytesPerPixel(channels));
}

// ---- virtual operations: base behaviour ----

QzXImage* QzXImage::Clone() { return nullptr; }

int QzXImage::Create(int, int, int, const QzPalette*) { return SetErrorCode(kQzSubUnavailable); }

void QzXImage::Release() {}

bool QzXImage::AllowsConcurrentBlocks() { return false; }

bool QzXImage::BeginSharedReads(const QzRect&, int) { return false; }

void QzXImage::EndSharedReads() {}

int QzXImage::GetBlockWidth() { return 128; }
int QzXImage::GetBlockHeight() { return 128; }

void QzXImage::SetBackground(uint8_t value) { background_ = value; }
uint8_t QzXImage::GetBackground() { return background_; }

// Without a source the whole picture counts as the selection, while the yes or no queries below
// answer 0 and the setters do nothing.
void QzXImage::GetSelectionRect(QzRect& out) {
    if (source_)
        source_->GetSelectionRect(out);
    else
        out = GetBounds();
}
void QzXImage::SetSelectionRect(const QzRect& rect) {
    if (source_) source_->SetSelectionRect(rect);
}
int QzXImage::IsSelectionRectValid() { return source_ ? source_->IsSelectionRectValid() : 0; }
void QzXImage::SetSelectionRectValid(int flag) {
    if (source_) source_->SetSelectionRectValid(flag);
}
int QzXImage::HasMask() { return source_ ? source_->HasMask() : 0; }
void QzXImage::SetHasMask(int flag) {
    if (source_) source_->SetHasMask(flag);
}
int QzXImage::IsMaskFull() { return source_ ? source_->IsMaskFull() : 0; }
void QzXImage::SetMaskFull(int flag) {
    if (source_) source_->SetMaskFull(flag);
}
int QzXImage::IsPointSelected(QzPoint point) {
    return source_ ? source_->IsPointSelected(point) : 0;
}

int QzXImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                          int flag) {
    // The base has no storage of its own: it forwards to the source or refuses. Subclasses with
    // storage override this and its counterpart for writes. The clipped calls pass rectangles that
    // are already inside the picture.
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    return source_->DoGetPixels(buffer, rowBytes, rect, channels, flag);
}

int QzXImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                          int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    return source_->DoPutPixels(buffer, rowBytes, rect, channels, flag);
}

// The size and type are written before the palette is copied, so after kQzOutOfMemory the object
// is only partly set and should be dropped. The background is not among the attributes copied.
int QzXImage::CopyAttributes(const QzXImage& other) {
    width_ = other.width_;
    height_ = other.height_;
    pixelType_ = other.pixelType_;
    resolution_ = other.resolution_;
    channelMask_ = other.channelMask_;
    if (other.palette_) {
        QzPalette* copy = QzPalette::Duplicate(other.palette_);
        if (!copy) return kQzOutOfMemory;
        SetPalette(copy);
    }
    return kQzOk;
}

void QzXImage::FillBackgroundPixels(uint8_t* buffer, size_t count, int channels) {
    // Rounds the bits up to whole bytes by quotient and remainder, since adding 7 to a count near
    // the top of size_t would wrap.
    if (MovesBits(channels))
        return FillBackgroundBytes(buffer, count / 8 + (count % 8 != 0), channels);
    size_t n = 0;
    // When the byte count overflows, nothing is filled.
    if (MulSize(count, size_t(BytesPerPixel(channels)), n))
        FillBackgroundBytes(buffer, n, channels);
}

// The mask on its own is filled with 0, so pixels outside the picture read as unselected whatever
// the background. Any other set, even one that includes the mask, gets the background byte.
void QzXImage::FillBackgroundBytes(uint8_t* buffer, size_t n, int channels) {
    std::memset(buffer, channels == kQzChanMask ? 0 : background_, n);
}

// ---- clipping ----

int QzXImage::GetPixelsClipped(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                               int flag) {
    // Widened to int so the differences below cannot overflow 16 bits.
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    // The common case goes straight to storage, and the background is not written first only to be
    // covered.
    if (l >= 0 && t >= 0 && r <= width_ && b <= height_)
        return DoGetPixels(buffer, rowBytes, rect, channels, flag);
    if (r <= l || b <= t) return kQzOk;
    if (channels == 0) channels = channelMask_;

    // Every byte of every row starts as the background; only the pixels of a
    // row are filled, so a buffer whose last row is exactly one row long is
    // never overrun.
    const size_t rowLen = RowLength(r - l, channels);
    for (int y = 0; y < b - t; ++y) FillBackgroundBytes(buffer + y * rowBytes, rowLen, channels);

    // The overlap of rectangle and picture. For columns -4 to 12 on a picture 8 wide it is 0 to 8,
    // which lands 4 pixels into each of the caller's rows.
    const int ol = std::max(l, 0), ot = std::max(t, 0);
    const int orr = std::min(r, int(width_)), ob = std::min(b, int(height_));
    // The rectangle misses the picture altogether; the background written above is the whole
    // answer.
    if (orr <= ol || ob <= ot) return kQzOk;
    const QzRect overlap = MakeRect(ol, ot, orr, ob);
    // Skips the caller's rows that lie above the picture, which keep their background.
    uint8_t* dest = buffer + size_t(ot - t) * rowBytes;
    if (!MovesBits(channels) || (ol == l && orr == r))
        return DoGetPixels(dest + RowLength(ol - l, channels), rowBytes, overlap, channels, flag);

    // Bit rows whose overlap starts or ends inside a byte of the caller's
    // row: storage may write whole bytes, which would take the background
    // bits beside the overlap with them. Read the overlap into bytes of its
    // own and put its bits in place.
    const int w = orr - ol, h = ob - ot;
    const size_t tmpRow = RowLength(w, channels);
    // Sized for the overlap alone, with rows packed from bit 0, so storage is free to write whole
    // bytes here.
    QzScratchBlock tmp(tmpRow, size_t(h));
    if (!tmp.get()) return kQzOutOfMemory;
    const int err = DoGetPixels(tmp.get(), tmpRow, overlap, channels, flag);
    if (err != kQzOk) return err;
    for (int y = 0; y < h; ++y)
        InsertBits(dest + y * rowBytes, ol - l, ol - l + w, tmp.get() + y * tmpRow);
    return kQzOk;
}

int QzXImage::PutPixelsClipped(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                               int channels, int flag) {
    // The mirror of the clipped read: pixels outside the picture are skipped, and a write that
    // misses it entirely succeeds without touching storage.
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (l >= 0 && t >= 0 && r <= width_ && b <= height_)
        return DoPutPixels(buffer, rowBytes, rect, channels, flag);
    const int ol = std::max(l, 0), ot = std::max(t, 0);
    const int orr = std::min(r, int(width_)), ob = std::min(b, int(height_));
    if (orr <= ol || ob <= ot) return kQzOk;
    if (channels == 0) channels = channelMask_;
    const QzRect overlap = MakeRect(ol, ot, orr, ob);
    const uint8_t* src = buffer + size_t(ot - t) * rowBytes;
    // Bit rows need no copy when the left edge is not clipped, because their first pixel then
    // still starts a byte. Clipping on the right only shortens the row.
    if (!MovesBits(channels) || ol == l)
        return DoPutPixels(src + RowLength(ol - l, channels), rowBytes, overlap, channels, flag);

    const int w = orr - ol, h = ob - ot;
    const size_t tmpRow = RowLength(w, channels);
    // With the left edge clipped, the first wanted bit may fall inside a byte: for a rectangle
    // starting at -3 it is bit 3. The bits are shifted down so each row given to storage starts on
    // a byte boundary.
    QzScratchBlock tmp(tmpRow, size_t(h));
    if (!tmp.get()) return kQzOutOfMemory;
    for (int y = 0; y < h; ++y)
        ExtractBits(tmp.get() + y * tmpRow, src + y * rowBytes, ol - l, ol - l + w);
    return DoPutPixels(tmp.get(), tmpRow, overlap, channels, flag);
}

int QzXImage::GetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                        int flag) {
    return GetPixelsClipped(buffer, rowBytes, rect, channels, flag);
}

int QzXImage::GetSampledPixels(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                               const int32_t* ys, int rows, int dx, int dy, int channels,
                               int flag) {
    // An empty request succeeds before the pointers are looked at.
    if (count <= 0 || rows <= 0) return kQzOk;
    // The order of the coordinates is relied on below: the first and last entries are taken as the
    // extremes of the span.
    if (!buffer || !xs || !ys || !IsAscending(xs, count) || !IsAscending(ys, rows))
        return SetErrorCode(kQzSubBadInput);
    if (channels == 0) channels = channelMask_;
    // The picking below works in whole bytes a pixel, so packed bit rows are refused.
    if (MovesBits(channels)) return SetErrorCode(kQzSubBadInput);
    // Worked in 64 bits so adding the offset cannot overflow before the range test. With xs of 10,
    // 12, 15 and dx 5, the span runs from 15 up to but not including 21, which is 6 pixels.
    const int64_t x0 = int64_t(xs[0]) + dx, x1 = int64_t(xs[count - 1]) + dx + 1;
    const int64_t y0 = int64_t(ys[0]) + dy, y1 = int64_t(ys[rows - 1]) + dy + 1;
    // The span must fit the 16-bit rectangle. It may still reach outside the picture, where
    // GetPixels supplies background.
    if (x1 <= x0 || y1 <= y0 || x0 < INT16_MIN || x1 > INT16_MAX || y0 < INT16_MIN ||
        y1 > INT16_MAX)
        return SetErrorCode(kQzSubBadInput);
    const int bpp = BytesPerPixel(channels);
    const size_t span = size_t(x1 - x0) * size_t(bpp);
    const auto spanRect = [&](int64_t top, int64_t bottom) {
        return QzRect(int16_t(x0), int16_t(top), int16_t(x1), int16_t(bottom));
    };
    // Where the rows named are about all the rows under them, one read of
    // the whole span; on big reductions only the rows named, one at a time.
    const int64_t spanRows = y1 - y0;
    // For 100 rows wanted, a span of 180 rows is read at once, while a span of 1000 is read row by
    // row. This trades some unused rows for far fewer storage calls.
    if (spanRows <= 2 * int64_t(rows)) {
        QzScratchBlock block(span, size_t(spanRows));
        if (!block.get()) return kQzOutOfMemory;
        const int err = GetPixels(block.get(), span, spanRect(y0, y1), channels, flag);
        if (err != kQzOk) return err;
        // The block starts at the first coordinates named, so ys[0] and xs[0] are subtracted to
        // get positions in it; dx and dy have already gone into the rectangle.
        for (int r = 0; r < rows; ++r)
            PickPixels(buffer + size_t(r) * rowBytes, block.get() + size_t(ys[r] - ys[0]) * span,
                       xs, count, xs[0], bpp);
        return kQzOk;
    }
    QzScratchBlock row(span, 1);
    if (!row.get()) return kQzOutOfMemory;
    for (int r = 0; r < rows; ++r) {
        // A repeated row, as when enlarging, is picked again from the buffer and not read a second
        // time.
        if (r == 0 || ys[r] != ys[r - 1]) {
            const int64_t y = int64_t(ys[r]) + dy;
            const int err = GetPixels(row.get(), span, spanRect(y, y + 1), channels, flag);
            if (err != kQzOk) return err;
        }
        PickPixels(buffer + size_t(r) * rowBytes, row.get(), xs, count, xs[0], bpp);
    }
    return kQzOk;
}

// ---- opaque words ----

uint8_t* QzXImage::OpaqueWordRows(const QzRect&, size_t& rowBytes) {
    // The base offers no rows of ready words: null with a row distance of 0.
    rowBytes = 0;
    return nullptr;
}

int QzXImage::GetPixelsAsWords(uint8_t* words, size_t rowBytes, const QzRect& rect, int flag) {
    // Words are made from three colour bytes, so other pixel types are refused and not converted.
    // The output rows are written as 32-bit values and must be aligned for them.
    if (pixelType_ != kQzPixRGB || !words) return SetErrorCode(kQzSubBadInput);
    const int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0) return kQzOk;
    const size_t span = size_t(w) * 3;
    QzScratchBlock block(span, size_t(h));
    if (!block.get()) return kQzOutOfMemory;
    // All the pixels are read before the first word is written, so a failed read leaves the
    // caller's words untouched.
    const int err = GetPixels(block.get(), span, rect, kQzChanThree, flag);
    if (err != kQzOk) return err;
    for (int r = 0; r < h; ++r)
        RgbToOpaqueWords(reinterpret_cast<uint32_t*>(words + size_t(r) * rowBytes),
                         block.get() + size_t(r) * span, w);
    return kQzOk;
}

int QzXImage::GetSampledWords(uint8_t* words, size_t rowBytes, const int32_t* xs, int count,
                              const int32_t* ys, int rows, int dx, int dy, int flag) {
    if (count <= 0 || rows <= 0) return kQzOk;
    if (pixelType_ != kQzPixRGB || !words) return SetErrorCode(kQzSubBadInput);
    // Only the picked pixels are held here, packed at 3 bytes each; the wider span is buffered
    // inside GetSampledPixels.
    const size_t span = size_t(count) * 3;
    QzScratchBlock block(span, size_t(rows));
    if (!block.get()) return kQzOutOfMemory;
    const int err =
        GetSampledPixels(block.get(), span, xs, count, ys, rows, dx, dy, kQzChanThree, flag);
    if (err != kQzOk) return err;
    for (int r = 0; r < rows; ++r)
        RgbToOpaqueWords(reinterpret_cast<uint32_t*>(words + size_t(r) * rowBytes),
                         block.get() + size_t(r) * span, count);
    return kQzOk;
}

// ---- mask-weighted writes ----

int QzXImage::PutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                        int flag, int throughMask) {
    // The blend is skipped unless it is asked for, the picture carries a mask channel and HasMask
    // confirms one. The base HasMask answers 0 without a source, so such a picture is written
    // directly.
    if (!throughMask || !(channelMask_ & kQzChanMask) || !HasMask())
        return PutPixelsClipped(buffer, rowBytes, rect, channels, flag);
    if (channels == 0) channels = channelMask_;

    // Bits and palette indices cannot be mixed by weight, as the value between two indices is an
    // unrelated colour. These go through the converting path; an indexed picture whose set leaves
    // out channel 0 does not need it.
    if (pixelType_ == kQzPixBilevel || (pixelType_ == kQzPixIndexed && (channels & kQzChan0) != 0))
        return PutThroughMaskConverted(buffer, rowBytes, rect, channels, flag);

    const int w = int(rect.right) - int(rect.left), h = int(rect.bottom) - int(rect.top);
    if (w <= 0 || h <= 0) return kQzOk;
    // One area: the current pixels of the rectangle, then its mask bytes.
    const size_t rowLen = RowLength(w, channels);
    // Both products are checked because the sizes come from the caller's rectangle; an overflow is
    // reported as lack of memory.
    size_t oldBytes = 0, maskBytes = 0;
    if (!MulSize(rowLen, size_t(h), oldBytes) || !MulSize(size_t(w), size_t(h), maskBytes))
        return kQzOutOfMemory;
    QzScratchBlock area(oldBytes + maskBytes, 1);
    if (!area.get()) return kQzOutOfMemory;
    uint8_t* old = area.get();
    uint8_t* mask = old + oldBytes;

    // Old pixels and mask are both read before anything is written, so the blend works on the
    // state before this call. Parts outside the picture read as background and are dropped again
    // by the clipped write.
    int err = GetPixels(old, rowLen, rect, channels, flag);
    if (err == kQzOk) err = GetPixels(mask, size_t(w), rect, kQzChanMask, flag);
    if (err != kQzOk) return err;
    // Blends the new pixels into the copy of the old ones under the mask bytes, one a pixel. The
    // caller's buffer is only read, and the result replaces the rectangle in one write.
    for (int y = 0; y < h; ++y)
        BlendRows(old + y * rowLen, buffer + y * rowBytes, mask + size_t(y) * w, w, channels, 1);
    return PutPixelsClipped(old, rowLen, rect, channels, flag);
}

// ---- fills ----

int QzXImage::FillValue(int value, const QzRect& rect, int channels, int throughMask) {
    if (channels == 0) channels = channelMask_;
    // The same split as in PutPixels: bits and indices cannot take the raw byte value and are
    // filled through a conversion.
    if (pixelType_ == kQzPixBilevel || (pixelType_ == kQzPixIndexed && (channels & kQzChan0) != 0))
        return FillValueConverted(value, rect, channels, throughMask);

    const int bpp = BytesPerPixel(channels);
    if (bpp <= 0) return kQzOk;
    QzScratchBlock block(size_t(bpp) * kFillBlock * kFillBlock, 1);
    if (!block.get()) return kQzOutOfMemory;
    // Every byte is the same, so one block serves all tiles; only the low 8 bits of value count.
    std::memset(block.get(), value & 0xFF, size_t(bpp) * kFillBlock * kFillBlock);

    const size_t blockRow = size_t(bpp) * kFillBlock;
    // Tiles keep the buffer at a fixed size however large the rectangle is. A width of 100 is
    // covered by tiles of 64 and 36, the narrower one still using the full block's row distance.
    // The int counters can step past the 16-bit range without wrapping.
    for (int top = rect.top; top < rect.bottom; top += kFillBlock) {
        const int bottom = std::min(top + kFillBlock, int(rect.bottom));
        for (int left = rect.left; left < rect.right; left += kFillBlock) {
            const int right = std::min(left + kFillBlock, int(rect.right));
            const int err = PutPixels(block.get(), blockRow, MakeRect(left, top, right, bottom),
                                      channels, 1, throughMask);
            // A failure stops the fill; tiles already written stay written.
            if (err != kQzOk) return err;
        }
    }
    return kQzOk;
}

int QzXImage::FillColor(const uint8_t* colour, const QzRect& rect, int channels, int throughMask) {
    if (channels == 0) channels = channelMask_;
    const int bpp = BytesPerPixel(channels);
    if (bpp == 1) {
        if (pixelType_ == kQzPixIndexed && (channels & kQzChan0) != 0) {
            int index = 0;
            // An indexed picture stores no colours, so the three bytes of colour become the
            // nearest palette index. Without a palette the index is 0.
            if (palette_) index = palette_->NearestIndex(colour[0], colour[1], colour[2]);
            return FillValue(index, rect, channels, throughMask);
        }
        return FillValue(colour[0], rect, channels, throughMask);
    }
    if (bpp != 3) return kQzOk;

    QzScratchBlock block(size_t(3) * kFillBlock * kFillBlock, 1);
    if (!block.get()) return kQzOutOfMemory;
    // Repeats the colour over the whole block once, so each tile is a plain copy of it, cut by the
    // rectangle's edges.
    for (int i = 0; i < kFillBlock * kFillBlock; ++i) std::memcpy(block.get() + 3 * i, colour, 3);
    const size_t blockRow = size_t(3) * kFillBlock;
    for (int top = rect.top; top < rect.bottom; top += kFillBlock) {
        const int bottom = std::min(top + kFillBlock, int(rect.bottom));
        for (int left = rect.left; left < rect.right; left += kFillBlock) {
            const int right = std::min(left + kFillBlock, int(rect.right));
            const int err = PutPixels(block.get(), blockRow, MakeRect(left, top, right, bottom),
                                      channels, 1, throughMask);
            if (err != kQzOk) return err;
        }
    }
    return kQzOk;
}

// ---- CopyFrom ----

int QzXImage::CreateForOverwrite(int pixelType, int width, int height, const QzPalette* palette) {
    // The base simply creates a filled picture. An override may leave the pixels unset, which is
    // why CopyFrom decides afterwards whether a real Create is needed.
    return Create(pixelType, width, height, palette);
}

int QzXImage::CopyFrom(QzXImage* other, QzProgress* progress) {
    if (!other) return SetErrorCode(kQzSubBadInput);
    // The copy writes every channel of the picture, so it need not be filled
    // first; a picture that carries channels other lacks keeps the fill.
    // Bit rows stay filled too: the bits past a row's last pixel are never
    // written.
    int err = CreateForOverwrite(other->pixelType_, other->width_, other->height_, other->palette_);
    if (err != kQzOk) return err;
    // Compares the masks after creation, since only then is this picture's own mask known. If this
    // one has mask 15 and the other 7, the shared set is 7, so the fourth channel would never be
    // written and the filled Create is run.
    if (pixelType_ == kQzPixBilevel || (channelMask_ & other->channelMask_) != channelMask_) {
        err = Create(other->pixelType_, other->width_, other->height_, other->palette_);
        if (err != kQzOk) return err;
    }
    resolution_ = other->resolution_;
    try {
        err = CopyChannelsFrom(other, channelMask_ & other->channelMask_, progress);
    } catch (...) {
        // Rows never written must not pass for a picture.
        Release();
        // The exception still reaches the caller; the Release before it only makes sure the
        // picture is left empty.
        throw;
    }
    // A copy that stops with an error leaves no partly written picture behind, as with an
    // exception.
    if (err != kQzOk) Release();
    return err;
}

int QzXImage::CopyChannelsFrom(QzXImage* other, int channels, QzProgress* progress) {
    // Between types the colours go through a conversion, which needs all of
    // the other picture's colour channels, whatever this picture shares.
    if (other->pixelType_ != pixelType_ && (channels & kQzChanColorBits))
        channels = (channels & ~kQzChanColorBits) | (other->channelMask_ & kQzChanColorBits);
    // Smoothing quality 1: a copy between sizes blends where the type allows.
    return CopyImage(this, other, channels, 0, progress, 1);
}

// ---- aspect ----

void QzXImage::FitRectToAspect(QzRect& box) const {
    // Shrinks box around its centre to the picture's proportions. An empty picture has no
    // proportions, and leaving early also avoids a division by zero.
    if (width_ <= 0 || height_ <= 0) return;
    const int bw = int(box.right) - int(box.left), bh = int(box.bottom) - int(box.top);
    const double x = double(width_) / double(height_);
    int nw, nh;
    // A wide picture tries the full width first. At 200 x 100 in a box of 100 x 20 the height
    // would be 50, which is too much, so the width is scaled by 20 / 50 to 40 and the height
    // becomes 20.
    if (x > 1) {
        nw = bw;
        nh = int(bw / x);
        if (nh > bh) {
            nw = int(double(bh) / nh * bw);
            nh = bh;
        }
    } else {
        // A tall or square picture tries the full height first. At 100 x 200 in a box of 10 x 100
        // the width would be 50, so the height is cut to 20 and the width to 10.
        nh = bh;
        nw = int(x * bh);
        if (nw > bw) {
            nh = int(double(bw) / nw * bh);
            nw = bw;
        }
    }
    // Truncation can take the short side to 0 for very long pictures; one pixel is kept so the
    // result stays visible.
    if (nw == 0)
        nw = 1;
    else if (nh == 0)
        nh = 1;
    // Half of the spare room goes to each side. An odd remainder is dropped by the division, so
    // the box may end up one pixel larger than computed.
    box.Deflate(int16_t((bw - nw) / 2), int16_t((bh - nh) / 2));
}
