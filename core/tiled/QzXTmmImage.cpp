// The tiled-memory picture; see QzXTmmImage.h.
#include "core/tiled/QzXTmmImage.h"

#include <algorithm>
#include <cstring>

#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"
#include "core/image/QzPixelRows.h"
#include "core/image/QzXMemoryImage.h"
#include "core/tiled/QzTmm.h"

namespace {

constexpr int kMaskBand = 64;  // rows of the mask read at a time when looking for the selection

// Edges are half-open: right may equal width and bottom may equal height. An empty or inverted
// rectangle is not looked for here.
bool Inside(const QzRect& rect, int width, int height) {
    return rect.left >= 0 && rect.top >= 0 && rect.right <= width && rect.bottom <= height;
}

}  // namespace

// The base class copies the general picture fields and the list below the selection answers.
// handle_ and held_ start from their defaults, so the copy gets a handle of its own and holds no
// rows even while source does.
QzXTmmImage::QzXTmmImage(const QzXTmmImage& source)
    : QzXImage(source),
      selectionValid_(source.selectionValid_),
      selectionRect_(source.selectionRect_),
      hasMask_(source.hasMask_),
      maskFull_(source.maskFull_) {
    if (source.handle_ == 0 || TmmCopyImage(&handle_, source.handle_) != kQzOk) {
        // Without a handle the size must go to zero too, or callers would see a picture of the old
        // size with no pixels behind it.
        handle_ = 0;
        width_ = 0;
        height_ = 0;
    }
}

QzXTmmImage::~QzXTmmImage() { Release(); }

QzXImage* QzXTmmImage::Clone() {
    auto* copy = new QzXTmmImage(*this);
    if (copy == nullptr) return nullptr;
    // Compared with this picture, not with zero alone: a picture without storage clones to another
    // one without storage, and that is no failure.
    if ((handle_ != 0 && copy->handle_ == 0) ||
        (palette_ != nullptr && copy->palette_ == nullptr)) {
        delete copy;  // a clone without the pixels would pass for a copy
        return nullptr;
    }
    return copy;
}

int QzXTmmImage::Create(int pixelType, int width, int height, const QzPalette* palette) {
    // The old picture goes before the arguments are checked, so a refused or failed call leaves an
    // empty picture and not the former one.
    Release();
    if (!IsValidSize(width, height) || pixelType < 0 || pixelType >= kQzPixTypeCount)
        return SetErrorCode(kQzSubBadInput);
    const int colour = QzXMemoryImage::ChannelMaskFor(pixelType);
    // Layers of bits hold the channels a bilevel picture moves as bits.
    const int bits = MovesBits(pixelType, kQzChanMask) ? 1 : 8;
    // The members are set only once the manager has answered kQzOk; until then the picture stays
    // as Release left it.
    uint16_t handle = 0;
    const int rc = TmmCreateImage(&handle, width, height, colour | kQzChanMask, bits);
    if (rc != kQzOk) return rc;
    handle_ = handle;
    pixelType_ = pixelType;
    width_ = int16_t(width);
    height_ = int16_t(height);
    channelMask_ = colour | kQzChanMask;
    // The caller keeps its palette, since a duplicate is stored. For other pixel types the
    // argument is ignored.
    if (pixelType == kQzPixIndexed && palette != nullptr) {
        QzPalette* copy = QzPalette::Duplicate(palette);
        if (copy == nullptr) {
            Release();
            return kQzOutOfMemory;
        }
        SetPalette(copy);
    }
    // The rectangle is only a starting value: with the valid flag at 0 the first GetSelectionRect
    // reads the mask and sets maskFull_ as well.
    selectionRect_ = GetBounds();
    selectionValid_ = 0;
    hasMask_ = 0;
    maskFull_ = 0;
    return kQzOk;
}

void QzXTmmImage::Release() {
    // Holds go before the picture, because the tile store frees a pinned tile only when its last
    // hold is gone. Calling this again does no harm to the manager, as a zero handle is skipped.
    TmmLetGoRows(&held_);
    if (handle_ != 0) TmmFreeImage(handle_);
    handle_ = 0;
    width_ = 0;
    height_ = 0;
    selectionValid_ = 0;
    selectionRect_ = QzRect();
    hasMask_ = 0;
    maskFull_ = 0;
    SetPalette(nullptr);
}

// The selection answers are taken after the pixels: mask rows arriving through DoPutPixels clear
// selectionValid_, which would undo an answer stored earlier.
int QzXTmmImage::CopyFrom(QzXImage* other, QzProgress* progress) {
    const int rc = QzXImage::CopyFrom(other, progress);
    if (rc != kQzOk) return rc;
    hasMask_ = other->HasMask();
    maskFull_ = other->IsMaskFull();
    if (other->GetSource()) {
        // A view answers its source's selection rectangle, in the source's
        // coordinates: wrong here after a crop, a turn or a resize. The
        // rectangle is found again from the mask just copied.
        selectionRect_ = QzRect();
        selectionValid_ = 0;
        return kQzOk;
    }
    QzRect rect;
    // Asked before the valid flag on purpose. When the other picture caches as this class does,
    // the question itself may scan its mask and set the flag, and the flag read below then belongs
    // to this rectangle.
    other->GetSelectionRect(rect);
    selectionRect_ = rect;
    selectionValid_ = other->IsSelectionRectValid();
    return kQzOk;
}

int QzXTmmImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                             int /*flag*/) {
    // Worker threads must end up in this branch, since the manager below serves one thread only. A
    // read that reaches outside the held rectangle or channels falls through to the manager.
    if (held_.Covers(rect, channels))
        return TmmSetError(held_.GetRows(buffer, rowBytes, rect, channels));
    return TmmGetRows(buffer, rowBytes, rect, channels, handle_);
}

bool QzXTmmImage::BeginSharedReads(const QzRect& rect, int channels) {
    // held_ remembers a single hold, so a second one is refused and the first stays untouched. A
    // caller that gets false must not read from other threads and has nothing to end.
    if (handle_ == 0 || held_.IsHeld() || channels == 0 || MovesBits(channels)) return false;
    return TmmHoldRows(&held_, rect, channels, handle_) == kQzOk;
}

// To be called once the workers have stopped reading; later reads go through the manager again.
void QzXTmmImage::EndSharedReads() { TmmLetGoRows(&held_); }

// As the lists ascend, checking their ends covers everything between. In a picture 100 wide,
// columns 0, 50, 99 pass with dx 0, while dx 1 makes the last one 100 and is refused. The sums are
// 64-bit so that a large offset cannot wrap into range. Both counts must be at least 1.
bool QzXTmmImage::PicksInside(const int32_t* xs, int count, const int32_t* ys, int rows, int dx,
                              int dy) const {
    return handle_ != 0 && xs && ys && IsAscending(xs, count) && IsAscending(ys, rows) &&
           int64_t(xs[0]) + dx >= 0 && int64_t(xs[count - 1]) + dx < width_ &&
           int64_t(ys[0]) + dy >= 0 && int64_t(ys[rows - 1]) + dy < height_;
}

int QzXTmmImage::SampleRows(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                            const int32_t* ys, int rows, int dx, int dy, int channels,
                            QzTmmSampleInto into) {
    // The smallest half-open rectangle around the picks: columns 3 to 9 with dx 2 give left 5 and
    // right 12. The casts lose nothing only because the callers passed PicksInside first, so every
    // value is at most the picture's width or height.
    const QzRect span(int16_t(xs[0] + dx), int16_t(ys[0] + dy), int16_t(xs[count - 1] + dx + 1),
                      int16_t(ys[rows - 1] + dy + 1));
    if (held_.Covers(span, channels))
        return TmmSetError(
            held_.GetSampledRows(buffer, rowBytes, xs, count, ys, rows, dx, dy, channels, into));
    return TmmGetSampledRows(buffer, rowBytes, xs, count, ys, rows, dx, dy, channels, handle_,
                             into);
}

int QzXTmmImage::GetSampledPixels(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                                  const int32_t* ys, int rows, int dx, int dy, int channels,
                                  int flag) {
    // Empty lists are answered here, before PicksInside reads their first and last entries.
    if (count <= 0 || rows <= 0) return kQzOk;
    // Bit rows and pixels outside the picture take the general way, which
    // says no or reads the background there.
    if (channels == 0 || MovesBits(channels) || !buffer ||
        !PicksInside(xs, count, ys, rows, dx, dy))
        return QzXImage::GetSampledPixels(buffer, rowBytes, xs, count, ys, rows, dx, dy, channels,
                                          flag);
    return SampleRows(buffer, rowBytes, xs, count, ys, rows, dx, dy, channels,
                      QzTmmSampleInto::kBytes);
}

int QzXTmmImage::GetSampledWords(uint8_t* words, size_t rowBytes, const int32_t* xs, int count,
                                 const int32_t* ys, int rows, int dx, int dy, int flag) {
    if (count <= 0 || rows <= 0) return kQzOk;
    if (!words || pixelType_ != kQzPixRGB || !PicksInside(xs, count, ys, rows, dx, dy))
        return QzXImage::GetSampledWords(words, rowBytes, xs, count, ys, rows, dx, dy, flag);
    return SampleRows(words, rowBytes, xs, count, ys, rows, dx, dy, kQzChanThree,
                      QzTmmSampleInto::kOpaqueWords);
}

int QzXTmmImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                             int channels, int /*flag*/) {
    // Cleared before the write, so a write that fails halfway leaves no outdated rectangle marked
    // as valid.
    if (channels & kQzChanMask) selectionValid_ = 0;
    return TmmPutRows(buffer, rowBytes, rect, channels, handle_);
}

int QzXTmmImage::FillValue(int value, const QzRect& rect, int channels, int throughMask) {
    if (channels == 0) channels = channelMask_;
    if (channels & kQzChanMask) selectionValid_ = 0;
    // The manager's fill takes no mask and gets only rectangles inside the picture; the base class
    // does the rest.
    if (!Inside(rect, width_, height_) || throughMask)
        return QzXImage::FillValue(value, rect, channels, throughMask);
    const int colour = ColourBits();
    if (channels == colour) return TmmFillValue(value, rect, channels, handle_);
    // One byte channel outside the colours, such as the mask. A set that mixes colours with the
    // mask matches neither this test nor the one above and ends in the base fill at the bottom.
    if (BytesPerPixel(channels) == 1 && (channels & colour) == 0) {
        const int rc = TmmFillValue(value, rect, channels, handle_);
        // Selecting everything is common and needs no look at the mask.
        if (rc == kQzOk && (value & 0xFF) == 255 && channels == kQzChanMask &&
            QzRect::IsEqual(rect, GetBounds())) {
            selectionRect_ = GetBounds();
            selectionValid_ = 1;
            SetMaskFull(1);
        } else {
            // The box after another value or a partial fill is unknown, so the next
            // GetSelectionRect scans for it.
            selectionValid_ = 0;
            SetMaskFull(0);
        }
        return rc;
    }
    return QzXImage::FillValue(value, rect, channels, 0);
}

int QzXTmmImage::FillColor(const uint8_t* colour, const QzRect& rect, int channels,
                           int throughMask) {
    if (channels == 0) channels = channelMask_;
    if (channels & kQzChanMask) selectionValid_ = 0;
    const int colourBits = ColourBits();
    // An indexed picture's colour is an index found through its palette,
    // which the base fill looks up; the manager would store red as the index.
    const bool paletteLookup = pixelType_ == kQzPixIndexed && channels == colourBits;
    // The manager gets either exactly the picture's colours or a single byte channel beside them.
    // Unlike FillValue this path never refills the selection cache, so a mask fill costs a scan at
    // the next question.
    if (Inside(rect, width_, height_) && !throughMask && !paletteLookup &&
        (channels == colourBits || (BytesPerPixel(channels) == 1 && (channels & colourBits) == 0)))
        return TmmFillColor(colour, rect, channels, handle_);
    return QzXImage::FillColor(colour, rect, channels, throughMask);
}

// Rows are packed without padding, so the buffer needs width_ times count bytes. The band must lie
// inside the picture, as GetSelectionRect ensures by cutting the last one short.
int QzXTmmImage::ReadMaskRows(uint8_t* rows, int top, int count) {
    const QzRect band(0, int16_t(top), width_, int16_t(top + count));
    if (!MovesBits(kQzChanMask))
        return TmmGetRows(rows, size_t(width_), band, kQzChanMask, handle_);
    // A bilevel mask is bits: widen them to bytes, a set bit 255.
    const size_t bitRow = (size_t(width_) + 7) / 8;
    auto* bits = static_cast<uint8_t*>(QzAllocate(bitRow * size_t(count)));
    if (bits == nullptr) return kQzOutOfMemory;
    int rc = TmmGetRows(bits, bitRow, band, kQzChanMask, handle_);
    // The highest bit is the leftmost pixel: in a row 20 wide, which takes 3 bytes, pixel 10 is
    // bit 0x20 of byte 1. After a failed read the loop is skipped and the bits are still released.
    for (int y = 0; rc == kQzOk && y < count; ++y)
        for (int x = 0; x < width_; ++x)
            rows[size_t(y) * width_ + x] = (bits[y * bitRow + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    QzRelease(bits);
    return rc;
}

void QzXTmmImage::GetSelectionRect(QzRect& out) {
    if (selectionValid_) {
        out = selectionRect_;
        return;
    }
    const QzRect whole = GetBounds();
    // Set first, so that each early return below answers the whole picture while the cache stays
    // invalid and a later call tries again.
    out = whole;
    if (handle_ == 0) return;
    auto* rows = static_cast<uint8_t*>(QzAllocate(size_t(width_) * kMaskBand));
    if (rows == nullptr) return;  // the whole picture, and nothing cached
    // A top of -1 means no selected row yet; left and right start at the opposite edges so that
    // the first selected row replaces both.
    int top = -1, bottom = -1, left = width_, right = 0;
    bool full = true;
    for (int y0 = 0; y0 < height_; y0 += kMaskBand) {
        const int count = std::min(kMaskBand, height_ - y0);
        if (ReadMaskRows(rows, y0, count) != kQzOk) {
            QzRelease(rows);
            return;
        }
        for (int i = 0; i < count; ++i) {
            const uint8_t* row = rows + size_t(i) * width_;
            const uint8_t* end = row + width_;
            const uint8_t* first = std::find_if(row, end, [](uint8_t b) { return b != 0; });
            if (first == end) {
                full = false;
                continue;
            }
            const uint8_t* last = end - 1;
            while (*last == 0) --last;
            // Bottom and right are one past the last hit: non-zero bytes in columns 3 to 7 of rows
            // 10 to 12 give left 3, top 10, right 8, bottom 13.
            if (top < 0) top = y0 + i;
            bottom = y0 + i + 1;
            left = std::min(left, int(first - row));
            right = std::max(right, int(last - row) + 1);
            if (full) full = std::all_of(row, end, [](uint8_t b) { return b == 255; });
        }
    }
    QzRelease(rows);
    QzRect rect = whole;
    if (top >= 0) rect = QzRect(int16_t(left), int16_t(top), int16_t(right), int16_t(bottom));
    selectionRect_ = rect;
    selectionValid_ = 1;
    // The box alone proves nothing: two selected opposite corners span the whole picture, and an
    // empty mask answers it too. In both cases full has become false on the way.
    maskFull_ = QzRect::IsEqual(rect, whole) && full ? 1 : 0;
    out = rect;
}

// Stores the rectangle only. GetSelectionRect ignores it until SetSelectionRectValid marks it as
// up to date.
void QzXTmmImage::SetSelectionRect(const QzRect& rect) { selectionRect_ = rect; }

// Any non-zero mask value counts, so a partly selected pixel of 40 answers 1. A failed read
// answers 0. The range check also keeps the one-pixel rectangle within 16 bits.
int QzXTmmImage::IsPointSelected(QzPoint point) {
    if (!hasMask_ || point.x < 0 || point.y < 0 || point.x >= width_ || point.y >= height_)
        return 0;
    uint8_t byte = 0;
    const QzRect at(point.x, point.y, int16_t(point.x + 1), int16_t(point.y + 1));
    if (TmmGetRows(&byte, 1, at, kQzChanMask, handle_) != kQzOk) return 0;
    return byte != 0 ? 1 : 0;
}
