// The packed-bitmap picture; see QzXBitmapImage.h.
#include "core/image/QzXBitmapImage.h"

#include <climits>
#include <cstring>
#include <utility>

#include "core/base/QzAllocator.h"
#include "core/image/QzDibLayout.h"
#include "core/image/QzPalette.h"
#include "core/image/QzPixelRows.h"
#include "core/image/QzStorageRows.h"

namespace {

// Keeps a picture in one movable block laid out as a device-independent bitmap and translates
// between that layout and callers' pixel rows. Create builds such a block and AttachDib checks and
// adopts a foreign one; both record the same offsets, so the later steps need not know which of
// them ran. Reads and writes both end in MoveRows, which locks the block, finds each stored row
// and puts red and blue in the order needed. Release frees the block, while Forget only drops the
// picture's hold on it, which lets DetachDib give it away.
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// What a pixel type needs in the block: bits a pixel, the length of the colour table (0 when the
// pixels carry their own colours) and the channel mask the picture will answer to.
struct Layout {
    int bits;
    int entries;
    int mask;
};

// The palette matters for the indexed type alone, where its count becomes the table length. A null
// palette gives 0 entries, which Create then refuses.
Layout LayoutFor(int pixelType, const QzPalette* palette) {
    switch (pixelType) {
    case kQzPixBilevel:
        return {1, 2, kQzChanOne};
    case kQzPixGray:
        return {8, 256, kQzChanOne};
    case kQzPixIndexed:
        return {8, palette != nullptr ? palette->GetCount() : 0, kQzChanOne};
    case kQzPixRGB:
    case kQzPixBGR:
    case kQzPixYCC:
        return {24, 0, kQzChanThree};
    case kQzPixCMYK:
        return {32, 0, kQzChanFour};
    default:
        return {8, 256, kQzChanOne};
    }
}

// The stored order of an RGB pixel is B, G, R: channel bits 0 and 2 trade places.
int SwapRedBlueBits(int channels) {
    // Clearing bits 0 and 2 with ~5 keeps bit 1 and all higher bits in place. Channels 3 (red and
    // green) become 6, channel 1 becomes 4, and 7 stays 7.
    return (channels & ~5) | (channels & 1) << 2 | (channels & 4) >> 2;
}

// Turns the n bytes of each of count pixels end for end, in place. With n of 3 the middle byte
// stays put; with n of 2 both bytes trade places.
void ReverseEachPixel(uint8_t* row, int count, int n) {
    for (int x = 0; x < count; ++x, row += n)
        for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(row[i], row[j]);
}

}  // namespace

QzXBitmapImage::~QzXBitmapImage() { Release(); }

// Returns the fields to the empty state without freeing the block, so the block must already be
// freed or handed on. The palette is different: SetPalette(nullptr) deletes it.
void QzXBitmapImage::Forget() {
    block_ = nullptr;
    headerOffset_ = colorTableOffset_ = bitsOffset_ = rowBytes_ = 0;
    bitsPerPixel_ = 0;
    topDown_ = false;
    width_ = 0;
    height_ = 0;
    SetPalette(nullptr);
}

void QzXBitmapImage::Release() {
    GlobalMemFree(block_);
    Forget();
}

int QzXBitmapImage::Create(int pixelType, int width, int height, const QzPalette* palette) {
    // The old picture goes first, so a Create that fails leaves an empty picture and not the
    // previous one.
    Release();
    if (!IsValidSize(width, height) || pixelType < 0 || pixelType >= kQzPixTypeCount)
        return SetErrorCode(kQzSubBadInput);
    const Layout layout = LayoutFor(pixelType, palette);
    // An indexed bitmap without colours would tell readers to expect 256.
    if (pixelType == kQzPixIndexed && layout.entries == 0) return SetErrorCode(kQzSubBadInput);
    const size_t rowBytes = DibRowBytes(size_t(width), size_t(layout.bits));
    const size_t imageBytes = rowBytes * size_t(height);
    // The table sits between header and rows. A gray picture has 256 entries of 4 bytes, so its
    // rows start 1024 bytes after the header; an RGB picture has none and its rows follow the
    // header directly.
    const size_t tableBytes = size_t(layout.entries) * kDibColorEntryBytes;
    block_ = GlobalMemAlloc(kDibHeaderBytes + tableBytes + imageBytes);
    if (block_ == nullptr) return kQzOutOfMemory;
    if (pixelType == kQzPixIndexed) {
        // The picture deletes its palette itself, so it takes a copy and leaves the caller's
        // palette alone. If the copy fails, the block just allocated has to go too.
        QzPalette* copy = QzPalette::Duplicate(palette);
        if (copy == nullptr) {
            Release();
            return kQzOutOfMemory;
        }
        SetPalette(copy);
    }
    auto* p = static_cast<uint8_t*>(GlobalMemLock(block_));
    // Clears the header fields that are not set below; the block's first contents are not relied
    // on.
    std::memset(p, 0, kDibHeaderBytes);
    Put32(p + kDibSizeAt, uint32_t(kDibHeaderBytes));
    Put32(p + kDibWidthAt, uint32_t(width));
    // A positive height declares the rows bottom-up, in agreement with topDown_ being false at the
    // end.
    Put32(p + kDibHeightAt, uint32_t(height));
    Put16(p + kDibPlanesAt, 1);
    Put16(p + kDibBitCountAt, uint16_t(layout.bits));
    Put32(p + kDibCompressionAt, kDibCompressionNone);
    // The largest CMYK bitmaps pass 4 GB; 0 is what an uncompressed bitmap
    // may say instead.
    Put32(p + kDibImageSizeAt, imageBytes > UINT32_MAX ? 0 : uint32_t(imageBytes));
    Put32(p + kDibXPelsAt, uint32_t(kDibPelsPerMeter75));
    Put32(p + kDibYPelsAt, uint32_t(kDibPelsPerMeter75));
    Put32(p + kDibColorsUsedAt, uint32_t(layout.entries));
    uint8_t* table = p + kDibHeaderBytes;
    for (int i = 0; i < layout.entries; ++i) {
        uint8_t r, g, b;
        if (pixelType == kQzPixIndexed) {
            const QzColorEntry& e = palette_->Entry(i);
            r = e.red, g = e.green, b = e.blue;
        } else if (pixelType == kQzPixBilevel || pixelType != kQzPixGray) {
            // Black and white first; the other types continue with the gray ramp.
            r = g = b = i == 0 ? 0 : (i == 1 ? 255 : uint8_t(i));
        } else {
            r = g = b = uint8_t(i);
        }
        uint8_t* entry = table + size_t(i) * kDibColorEntryBytes;
        // A table entry is stored blue, green, red and a zero byte, the reverse of the order in
        // which the colours were gathered.
        entry[0] = b, entry[1] = g, entry[2] = r, entry[3] = 0;
    }
    // Covers the padding at the end of the rows as well as the pixels.
    std::memset(table + tableBytes, background_, imageBytes);
    GlobalMemUnlock(block_);

    pixelType_ = pixelType;
    // The size and offsets are recorded only now, after the last step that can fail, so an early
    // return leaves the picture with no size. IsValidSize has made the narrowing to 16 bits
    // lossless.
    width_ = int16_t(width);
    height_ = int16_t(height);
    channelMask_ = layout.mask;
    resolution_ = 75;
    headerOffset_ = 0;
    colorTableOffset_ = kDibHeaderBytes;
    bitsOffset_ = kDibHeaderBytes + tableBytes;
    rowBytes_ = rowBytes;
    bitsPerPixel_ = layout.bits;
    topDown_ = false;
    return kQzOk;
}

QzXImage* QzXBitmapImage::Clone() {
    auto* copy = new QzXBitmapImage();
    if (copy == nullptr) return nullptr;
    if (block_ != nullptr) {
        const size_t bytes = GlobalMemSize(block_);
        copy->block_ = GlobalMemAlloc(bytes);
        // CopyAttributes brings the size, type, mask, resolution and a palette of the clone's own;
        // the block offsets and the background it leaves out are copied below.
        if (copy->block_ == nullptr || copy->CopyAttributes(*this) != kQzOk) {
            delete copy;  // a clone that claims the size but holds no pixels would pass for a copy
            return nullptr;
        }
        // The whole block is copied byte for byte, header and table included, so the offsets of
        // the source hold for the clone unchanged.
        std::memcpy(GlobalMemLock(copy->block_), GlobalMemLock(block_), bytes);
        GlobalMemUnlock(block_);
        GlobalMemUnlock(copy->block_);
        copy->headerOffset_ = headerOffset_;
        copy->colorTableOffset_ = colorTableOffset_;
        copy->bitsOffset_ = bitsOffset_;
        copy->rowBytes_ = rowBytes_;
        copy->bitsPerPixel_ = bitsPerPixel_;
        copy->topDown_ = topDown_;
        copy->background_ = background_;
    }
    return copy;
}

int QzXBitmapImage::AttachDib(QzMemHandle handle) {
    // The picture's own block is refused because the Release further down would free it just
    // before it was adopted.
    if (handle == nullptr || handle == block_) return SetErrorCode(kQzSubBadInput);
    const size_t size = GlobalMemSize(handle);
    const auto* p = static_cast<const uint8_t*>(GlobalMemLock(handle));
    if (p == nullptr) return SetErrorCode(kQzSubBadInput);
    // Every refusal after the lock goes through here, so the caller's handle is always unlocked
    // again. The picture has not been changed at that point and keeps its old contents.
    auto refuse = [&](int code) {
        GlobalMemUnlock(handle);
        return code == kQzOutOfMemory ? code : SetErrorCode(kQzSubBadInput);
    };
    // Must come before the fields are read, since the reads below reach into the fixed header.
    if (size < kDibHeaderBytes) return refuse(kQzNotSupported);
    const uint32_t headerBytes = Get32(p + kDibSizeAt);
    const int32_t width = int32_t(Get32(p + kDibWidthAt));
    const int32_t height = int32_t(Get32(p + kDibHeightAt));
    const uint16_t planes = Get16(p + kDibPlanesAt);
    const uint16_t bits = Get16(p + kDibBitCountAt);
    const uint32_t compression = Get32(p + kDibCompressionAt);
    const int32_t pelsPerMeter = int32_t(Get32(p + kDibXPelsAt));
    const uint32_t colorsUsed = Get32(p + kDibColorsUsedAt);
    if (headerBytes < kDibHeaderBytes || headerBytes > size || planes != 1)
        return refuse(kQzNotSupported);
    if (bits != 1 && bits != 8 && bits != 24 && bits != 32) return refuse(kQzNotSupported);
    // The table follows the header's stated length, so longer header forms are stepped over by
    // their own size.
    size_t tableOffset = headerBytes;
    if (compression == kDibCompressionBitFields) {
        // Only the plain 32-bit layout: the masks after a 40-byte header, or
        // inside a header long enough to hold them all. A header that ends
        // among the masks would start the rows over them.
        if (bits != 32 || size < kDibHeaderBytes + kDibBitFieldsBytes ||
            (headerBytes != kDibHeaderBytes && headerBytes < kDibHeaderBytes + kDibBitFieldsBytes))
            return refuse(kQzNotSupported);
        const uint8_t* masks = p + kDibHeaderBytes;
        if (Get32(masks) != kDibRedMask32 || Get32(masks + 4) != kDibGreenMask32 ||
            Get32(masks + 8) != kDibBlueMask32)
            return refuse(kQzNotSupported);
        // After a short header the masks stand between header and table, so the table starts
        // behind them. A longer header already counts them in its length.
        if (headerBytes == kDibHeaderBytes) tableOffset += kDibBitFieldsBytes;
    } else if (compression != kDibCompressionNone) {
        return refuse(kQzNotSupported);
    }
    // The lower bound on the height is tested before the sign is turned, so the negation below
    // cannot overflow.
    if (width < 1 || width > kQzMaxSide || height == 0 || height < -kQzMaxSide ||
        height > kQzMaxSide)
        return refuse(kQzNotSupported);
    const int rows = height < 0 ? -height : height;
    if (bits <= 8 && colorsUsed > (1u << bits)) return refuse(kQzNotSupported);
    // A count of 0 means the full table for small depths: 2 entries at 1 bit, 256 at 8 bits. At 24
    // or 32 bits 0 means no table, but a count that is given still moves the rows back.
    const uint64_t entries = colorsUsed != 0 ? colorsUsed : (bits <= 8 ? (1u << bits) : 0);
    // Computed in 64 bits because colorsUsed is not bounded for 24 and 32 bits, and four times a
    // large count would wrap in 32.
    const uint64_t bitsOffset = uint64_t(tableOffset) + entries * kDibColorEntryBytes;
    const size_t rowBytes = DibRowBytes(size_t(width), bits);
    // The first test protects the second: size - bitsOffset is unsigned and would wrap if the
    // offset lay past the end.
    if (bitsOffset > size || uint64_t(rowBytes) * uint64_t(rows) > size - bitsOffset)
        return refuse(kQzNotSupported);

    int pixelType = kQzPixRGB;
    int mask = kQzChanThree;
    QzPalette* palette = nullptr;
    if (bits == 1) {
        pixelType = kQzPixBilevel;
        mask = kQzChanOne;
    } else if (bits == 8) {
        const uint8_t* table = p + tableOffset;
        // Gray only when the table is the ramp itself: a table of grays in
        // another order (white first, say) would read as the wrong picture.
        bool ramp = colorsUsed == 256;
        for (int i = 0; ramp && i < 256; ++i) {
            const uint8_t* e = table + size_t(i) * kDibColorEntryBytes;
            ramp = e[0] == i && e[1] == i && e[2] == i;
        }
        mask = kQzChanOne;
        if (ramp) {
            pixelType = kQzPixGray;
        } else {
            pixelType = kQzPixIndexed;
            palette = new QzPalette(int(entries));
            if (palette == nullptr) return refuse(kQzOutOfMemory);
            for (int i = 0; i < int(entries); ++i) {
                const uint8_t* e = table + size_t(i) * kDibColorEntryBytes;
                // The table holds blue first, so bytes 2, 1 and 0 are passed as red, green and
                // blue.
                palette->SetColor(i, e[2], e[1], e[0]);
            }
        }
    }
    // 24 and 32 bits are RGB: a 32-bit bitmap is B, G, R and a filler byte.
    int64_t dpi = (int64_t(pelsPerMeter) * 100 + 1969) / 3937;
    GlobalMemUnlock(handle);

    // Nothing can fail from here on, so the old picture may be given up. The order matters:
    // Release clears the palette and all fields, which are then set for the new block.
    Release();
    block_ = handle;
    SetPalette(palette);
    pixelType_ = pixelType;
    channelMask_ = mask;
    width_ = int16_t(width);
    height_ = int16_t(rows);
    // A bitmap without a resolution (0 pixels per metre is common) keeps the
    // usual 75 dots per inch rather than one that divides by zero later.
    resolution_ = dpi >= 1 && dpi <= INT32_MAX ? int(dpi) : 75;
    headerOffset_ = 0;
    colorTableOffset_ = tableOffset;
    bitsOffset_ = size_t(bitsOffset);
    rowBytes_ = rowBytes;
    bitsPerPixel_ = bits;
    topDown_ = height < 0;
    return kQzOk;
}

uint8_t* QzXBitmapImage::LockBits() {
    // On success the address stays valid while the lock is held, so each successful call needs its
    // own UnlockBits, made before the block is released or detached.
    if (block_ == nullptr) return nullptr;
    auto* p = static_cast<uint8_t*>(GlobalMemLock(block_));
    return p != nullptr ? p + bitsOffset_ : nullptr;
}

void QzXBitmapImage::UnlockBits() {
    if (block_ != nullptr) GlobalMemUnlock(block_);
}

QzMemHandle QzXBitmapImage::DetachDib() {
    QzMemHandle handle = block_;
    // Forget and not Release: the block must outlive the picture's hold on it. The caller becomes
    // its owner.
    Forget();
    return handle;
}

int QzXBitmapImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                                int /*flag*/) {
    return MoveRows(buffer, rowBytes, rect, channels, false);
}

int QzXBitmapImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                int channels, int /*flag*/) {
    return MoveRows(const_cast<uint8_t*>(buffer), rowBytes, rect, channels, true);
}

int QzXBitmapImage::MoveRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                             bool put) {
    // Zero stands for all the picture's channels. A set with any bit outside the mask is refused
    // before the block is locked.
    if (channels == 0) channels = channelMask_;
    if (block_ == nullptr || (channels & ~channelMask_) != 0)
        return SetErrorCode(kQzSubUnavailable);
    auto* block = static_cast<uint8_t*>(GlobalMemLock(block_));
    if (block == nullptr) return SetErrorCode(kQzSubUnavailable);
    const bool rgb = pixelType_ == kQzPixRGB;
    const int n = BytesPerPixel(channels);
    const int w = int(rect.right) - int(rect.left);
    const int stored = bitsPerPixel_ / 8;
    QzStorageRows rows{nullptr,
                       rowBytes_,
                       0,
                       bitsPerPixel_ == 1 ? 1 : 0,
                       channelMask_,
                       bitsPerPixel_ >= 8 ? stored : 0};
    const int storedChannels = rgb ? SwapRedBlueBits(channels) : channels;
    uint8_t* pair = nullptr;  // a two-channel row of an RGB picture, put in stored order
    if (rgb && put && n == 2) {
        // The caller's buffer is const on a write, so a two-channel row is turned round in this
        // copy. One row is enough because rows are moved one at a time.
        pair = static_cast<uint8_t*>(QzAllocate(size_t(w) * 2));
        if (pair == nullptr) {
            GlobalMemUnlock(block_);
            return kQzOutOfMemory;
        }
    }
    int rc = kQzOk;
    for (int y = rect.top; y < rect.bottom && rc == kQzOk; ++y) {
        // Bottom-up storage counts from the other end: in a picture 10 rows high, y 0 is stored
        // row 9 and y 9 is stored row 0.
        const int row = topDown_ ? y : height_ - 1 - y;
        rows.base = block + bitsOffset_ + size_t(row) * rowBytes_;
        uint8_t* mine = buffer + size_t(y - rect.top) * rowBytes;
        // rows.base already points at the wanted row, so the rectangle handed on covers row 0 only
        // and keeps just its left and right edges.
        const QzRect one(rect.left, 0, rect.right, 1);
        // A single channel needs no reordering within the pixel; choosing the swapped channel bit
        // has already picked the right byte.
        if (!rgb || n == 1) {
            rc = rows.Move(mine, rowBytes, one, storedChannels, put);
        } else if (!put) {
            // Stored B, G, R: read in stored order, then turn each pixel round.
            rc = rows.Move(mine, rowBytes, one, storedChannels, false);
            if (rc == 0) ReverseEachPixel(mine, w, n);
        } else if (n == 3) {
            // Whole pixels: write, then swap red and blue in the rows just written.
            rc = rows.Move(mine, rowBytes, one, storedChannels, true);
            if (rc == 0)
                SwapRedBlue(rows.base + size_t(rect.left) * stored, rowBytes_, w,
                            stored == 4 ? kQzChanFour : kQzChanThree);
        } else {
            // Red and green arrive as R, G but lie as G, R in the stored pixel, so the pair is
            // reversed before the write.
            std::memcpy(pair, mine, size_t(w) * 2);
            ReverseEachPixel(pair, w, 2);
            rc = rows.Move(pair, rowBytes, one, storedChannels, true);
        }
    }
    // Reached on success and on failure alike, so the row buffer and the lock are given back
    // however the loop ended.
    QzRelease(pair);
    GlobalMemUnlock(block_);
    return rc == 0 ? kQzOk : SetErrorCode(kQzSubUnavailable);
}

bool QzXBitmapImage::AllowsConcurrentBlocks() { return true; }
