#include "core/convert/QzXModeChangedImage.h"

#include <cstring>
#include <initializer_list>

#include "core/base/QzAllocator.h"
#include "core/base/QzScratchBlock.h"
#include "core/image/QzPalette.h"
#include "core/image/QzPixelRows.h"

namespace {

// Converters read and write whole pixels of their own type. A source that
// keeps fewer bytes a pixel (one-byte HSV or YCC storage) would have the last
// pixel's bytes run past the scratch block; these spare bytes absorb that.
// The blocks are zeroed: a pair that converts nothing must not hand on stale
// memory.
constexpr size_t kScratchSpare = 4;

// Bytes of one pixel the conversions of a type read and write.
int TypePixelBytes(int type) {
    switch (type) {
    case kQzPixRGB:
    case kQzPixBGR:
    case kQzPixHSV:
    case kQzPixYIQ:
    case kQzPixYCC:
        return 3;
    case kQzPixCMYK:
        return 4;
    default:
        return 1;
    }
}

int ViewChannelMask(int type, int sourceMask) {
    const int m = sourceMask & 0xFFFF;
    switch (type) {
    case kQzPixBilevel:
    case kQzPixGray:
    case kQzPixIndexed:
        return (m & ~0x0E) | 0x01;
    case kQzPixRGB:
    case kQzPixBGR:
    case kQzPixHSV:
    case kQzPixYIQ:
        return (m & ~0x08) | 0x07;
    case kQzPixCMYK:
        return m | 0x0F;
    default:  // 4-bit grey, RGB16, YCC: as the source has it
        return m;
    }
}

}  // namespace

QzXModeChangedImage::~QzXModeChangedImage() { Release(); }

void QzXModeChangedImage::Release() {
    forward_.reset();
    backward_.reset();
    bilevelToGray_.reset();
    grayToBilevel_.reset();
    if (source_ && palette_ == source_->GetPalette()) palette_ = nullptr;  // never ours to delete
    SetPalette(nullptr);
    source_ = nullptr;
}

int QzXModeChangedImage::Attach(QzXImage* source, int pixelType, const QzPalette* palette,
                                int dither) {
    Release();
    if (!source) return SetErrorCode(kQzSubBadInput);
    if (pixelType == kQzPixIndexed && !palette) return SetErrorCode(kQzSubBadInput);

    const int sourceType = source->GetPixelType();
    QzPalette* sourcePalette = source->GetPalette();
    int err = CopyAttributes(*source);
    if (err != kQzOk) {
        Release();
        return err;
    }
    source_ = source;
    pixelType_ = pixelType;
    channelMask_ = ViewChannelMask(pixelType, source->GetChannelMask());
    if (pixelType == kQzPixIndexed) {
        QzPalette* copy = QzPalette::Duplicate(palette);
        if (!copy) {
            Release();
            return kQzOutOfMemory;
        }
        SetPalette(copy);
    }

    const bool converts =
        pixelType != sourceType ||
        (pixelType == kQzPixIndexed && (!sourcePalette || palette->IsDifferent(*sourcePalette)));
    if (!converts) return kQzOk;

    // The converters borrow the view's palette copy and the source's palette.
    forward_ = CreateModeChanger(sourceType, sourcePalette, pixelType, palette_, dither);
    backward_ = CreateModeChanger(pixelType, palette_, sourceType, sourcePalette, dither);
    if (pixelType == kQzPixBilevel || sourceType == kQzPixBilevel) {
        grayToBilevel_ = CreateModeChanger(kQzPixGray, nullptr, kQzPixBilevel, nullptr, dither);
        bilevelToGray_ = CreateModeChanger(kQzPixBilevel, nullptr, kQzPixGray, nullptr, dither);
        if (!grayToBilevel_ || !bilevelToGray_) forward_.reset();
    }
    if (!forward_ || !backward_) {
        Release();
        return kQzOutOfMemory;
    }
    return kQzOk;
}

bool QzXModeChangedImage::IsConvertibleRequest(int channels) const {
    const int data = channels & kQzChanColorBits;
    if (channels & ~(kQzChanColorBits | kQzChanMask)) return false;
    // All of the view's data channels, in whole pixels of the view's type.
    if (data != (channelMask_ & kQzChanColorBits)) return false;
    if (BytesPerPixel(data) < TypePixelBytes(pixelType_)) return false;
    // A bilevel view converts bit rows only: bits and mask bytes do not share a pixel.
    if (pixelType_ == kQzPixBilevel && !MovesBits(channels)) return false;
    return true;
}

int QzXModeChangedImage::GetMaskConverted(uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                          int channels, int flag) {
    // Bits on one side and bytes on the other only when one side is bilevel.
    if (MovesBits(channels) == source_->MovesBits(channels))
        return source_->GetPixels(buffer, rowBytes, rect, channels, flag);
    const int w = rect.Width(), h = rect.Height();
    QzScratchBlock scratch(size_t(w), size_t(h), kScratchSpare, QzScratchBlock::kZeroed);
    if (!scratch.get()) return kQzOutOfMemory;
    const int err = source_->GetPixels(scratch.get(), size_t(w), rect, channels, flag);
    if (err != kQzOk) return err;
    QzXModeChanger& c = MovesBits(channels) ? *grayToBilevel_ : *bilevelToGray_;
    return c.Convert(scratch.get(), buffer, h, w, rect.top, rect.left, size_t(w), rowBytes, 1, 1);
}

int QzXModeChangedImage::PutMaskConverted(const uint8_t* buffer, size_t rowBytes,
                                          const QzRect& rect, int channels, int flag) {
    if (MovesBits(channels) == source_->MovesBits(channels))
        return source_->PutPixels(buffer, rowBytes, rect, channels, flag, 0);
    const int w = rect.Width(), h = rect.Height();
    QzScratchBlock scratch(size_t(w), size_t(h), kScratchSpare, QzScratchBlock::kZeroed);
    if (!scratch.get()) return kQzOutOfMemory;
    QzXModeChanger& c = MovesBits(channels) ? *bilevelToGray_ : *grayToBilevel_;
    const int err =
        c.Convert(buffer, scratch.get(), h, w, rect.top, rect.left, rowBytes, size_t(w), 1, 1);
    if (err != kQzOk) return err;
    return source_->PutPixels(scratch.get(), size_t(w), rect, channels, flag, 0);
}

int QzXModeChangedImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                     int channels, int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    if (channels == 0) channels = channelMask_;
    if (!forward_) return source_->GetPixels(buffer, rowBytes, rect, channels, flag);
    if ((channels & kQzChanColorBits) == 0 && BytesPerPixel(channels) == 1)
        return GetMaskConverted(buffer, rowBytes, rect, channels, flag);
    if (!IsConvertibleRequest(channels)) return SetErrorCode(kQzSubUnavailable);

    const int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0) return kQzOk;
    const int c = source_->GetChannelMask() & kQzChanColorBits;
    const int sourceBytes = BytesPerPixel(c);
    const size_t scratchRow = size_t(sourceBytes) * size_t(w);
    QzScratchBlock scratch(scratchRow, size_t(h), kScratchSpare, QzScratchBlock::kZeroed);
    if (!scratch.get()) return kQzOutOfMemory;
    int err = source_->GetPixels(scratch.get(), scratchRow, rect, c, flag);
    if (err != kQzOk) return err;

    const int pixelBytes = BytesPerPixel(channels);
    if (!(channels & kQzChanMask))
        return forward_->Convert(scratch.get(), buffer, h, w, rect.top, rect.left, scratchRow,
                                 rowBytes, sourceBytes, pixelBytes);
    // Mask byte first, data after it: convert the data, then read the mask
    // through this view (so a bilevel source's bits become bytes).
    err = forward_->Convert(scratch.get(), buffer + 1, h, w, rect.top, rect.left, scratchRow,
                            rowBytes, sourceBytes, pixelBytes);
    if (err == kQzOk) err = GetPixels(scratch.get(), scratchRow, rect, kQzChanMask, flag);
    if (err != kQzOk) return err;
    for (int y = 0; y < h; ++y) {
        const uint8_t* m = scratch.get() + size_t(y) * scratchRow;
        uint8_t* p = buffer + size_t(y) * rowBytes;
        for (int x = 0; x < w; ++x, p += pixelBytes) *p = m[x];
    }
    return kQzOk;
}

int QzXModeChangedImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                     int channels, int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    if (channels == 0) channels = channelMask_;
    if (!backward_) return source_->PutPixels(buffer, rowBytes, rect, channels, flag, 0);
    if ((channels & kQzChanColorBits) == 0 && BytesPerPixel(channels) == 1)
        return PutMaskConverted(buffer, rowBytes, rect, channels, flag);
    if (!IsConvertibleRequest(channels)) return SetErrorCode(kQzSubUnavailable);

    const int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0) return kQzOk;
    const int c = source_->GetChannelMask() & kQzChanColorBits;
    const int sourceBytes = BytesPerPixel(c);
    const size_t scratchRow = size_t(sourceBytes) * size_t(w);
    QzScratchBlock scratch(scratchRow, size_t(h), kScratchSpare, QzScratchBlock::kZeroed);
    if (!scratch.get()) return kQzOutOfMemory;
    const bool withMask = (channels & kQzChanMask) != 0;
    const int pixelBytes = BytesPerPixel(channels);

    // Only the rectangle's own pixels are read from the caller's rows, even
    // when they lie further apart: the last row need not be longer. A pair
    // that converts nothing leaves the source's colours as they are rather
    // than overwriting them with an empty block.
    int err = kQzOk;
    if (backward_->GetKind() != QzXModeChanger::Kind::Nothing) {
        err = backward_->Convert(withMask ? buffer + 1 : buffer, scratch.get(), h, w, rect.top,
                                 rect.left, rowBytes, scratchRow, pixelBytes, sourceBytes);
        // A conversion that could not run leaves the source alone rather
        // than writing the empty block over it.
        if (err == kQzOk) err = source_->PutPixels(scratch.get(), scratchRow, rect, c, flag, 0);
    }
    if (err != kQzOk || !withMask) return err;

    // The mask bytes, gathered apart, go the way a mask-only write goes (as
    // bits into a bilevel source).
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = buffer + size_t(y) * rowBytes;
        uint8_t* m = scratch.get() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x, p += pixelBytes) m[x] = *p;
    }
    return PutMaskConverted(scratch.get(), size_t(w), rect, kQzChanMask, flag);
}

bool QzXModeChangedImage::AllowsConcurrentBlocks() {
    // A converter that dithers or keeps a work buffer holds state between
    // blocks; such a view is read from one thread.
    for (const auto* changer :
         {forward_.get(), backward_.get(), bilevelToGray_.get(), grayToBilevel_.get()})
        if (changer && !changer->IsShareable()) return false;
    return source_ && source_->AllowsConcurrentBlocks();
}
