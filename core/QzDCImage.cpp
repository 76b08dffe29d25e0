// The drawing picture; see QzDCImage.h.
#include "core/QzDCImage.h"

#include <algorithm>

#include "core/QzAllocator.h"
#include "core/QzPixelRows.h"
#include "core/QzProgress.h"
#include "core/QzXModeChangedImage.h"

QzDCImage::~QzDCImage() { Release(); }

void QzDCImage::Release()
{
    // The target is borrowed, so it is forgotten here and not freed.
    target_ = nullptr;
    SetPalette(nullptr);
}

// Nothing to prepare: Draw sets size, origin, pixel type and channels itself on each call.
int QzDCImage::Initialize(const QzPalette* /*palette*/) { return kQzOk; }

// The picture keeps no pixels of its own, so there is nothing to read back.
int QzDCImage::DoGetPixels(uint8_t*, size_t, const QzRect&, int, int)
{
    return SetErrorCode(kQzSubUnavailable);
}

int QzDCImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                           int channels, int /*flag*/)
{
    if (channels == 0)
        channels = channelMask_;
    // Outside a Draw the target is normally null, so stray writes end here. DrawRowBgr takes three
    // bytes per pixel, hence the second test.
    if (target_ == nullptr || BytesPerPixel(channels) != 3)
        return SetErrorCode(kQzSubUnavailable);
    const int w = int(rect.right) - int(rect.left);
    // The rectangle is in picture coordinates and its top row is the buffer's first. With the
    // origin at (10, 20) and a rectangle starting at (0, 8), row 9 is read one rowBytes into the
    // buffer and drawn at (10, 29).
    for (int y = rect.top; y < rect.bottom; ++y)
        target_->DrawRowBgr(rect.left + originX_, y + originY_,
                            buffer + size_t(y - rect.top) * rowBytes, w);
    return kQzOk;
}

int QzDCImage::Draw(QzDrawTarget* target, const QzRect& destRect, QzXImage* source,
                    const QzRect& sourceRect, QzProgress* progress)
{
    if (target == nullptr || source == nullptr || destRect.IsEmpty() || sourceRect.IsEmpty())
        return SetErrorCode(kQzSubBadInput);
    // Only the target is put back after the copy. Size, origin and pixel type keep this call's
    // values until the next Draw.
    QzDrawTarget* previous = target_;
    width_ = destRect.Width();
    height_ = destRect.Height();
    originX_ = destRect.left;
    originY_ = destRect.top;
    target_ = target;
    pixelType_ = kQzPixBGR;
    channelMask_ = kQzChanThree;
    SetPalette(nullptr);
    const int rc = CopyFromSource(source, sourceRect, source->GetChannelMask() & kQzChanColorBits,
                                  progress);
    target_ = previous;
    return rc;
}

// Copies sourceRect of source into the whole picture, converted to this
// picture's type, a block of the source's block size at a time.
//
// Resizing on the way belongs to the image-to-image copy, which this becomes
// one call of once it is in the core; until then only a source rectangle of
// the destination's size can be drawn, and other sizes are refused.
int QzDCImage::CopyFromSource(QzXImage* source, const QzRect& sourceRect, int channels,
                              QzProgress* progress)
{
    if (sourceRect.Width() != width_ || sourceRect.Height() != height_)
        return SetErrorCode(kQzSubUnavailable);
    // Declared out here because from may point to it throughout the block loop.
    QzXModeChangedImage view;
    QzXImage* from = source;
    if (source->GetPixelType() != pixelType_) {
        const int rc = view.Attach(source, pixelType_, nullptr, 3);
        if (rc != kQzOk)
            return rc;
        from = &view;
        // The caller's channels described the source's own type; after conversion the view's mask
        // applies.
        channels = view.GetChannelMask() & kQzChanColorBits;
    }
    QzProgress& p = QzProgressOrNull(progress);
    // At least 1, or the loops would not advance; at most the picture's size, so a large source
    // block does not inflate the buffer.
    const int bw = std::min<int>(std::max(1, source->GetBlockWidth()), width_);
    const int bh = std::min<int>(std::max(1, source->GetBlockHeight()), height_);
    // Rows are padded to a multiple of four bytes: 10 pixels of 3 bytes take 30, rounded up to 32.
    const size_t rowBytes = (RowLength(bw, channels) + 3) & ~size_t(3);
    uint8_t* block = static_cast<uint8_t*>(QzAllocate(rowBytes * size_t(bh)));
    if (block == nullptr)
        return kQzOutOfMemory;
    int rc = kQzOk;
    p.SetRange(0, height_);
    for (int top = 0; top < height_ && rc == kQzOk; top += bh) {
        p.SetPos(top);
        // The last block may be shorter: height 100 in steps of 16 ends with rows 96 to 100.
        const int bottom = std::min(top + bh, int(height_));
        for (int left = 0; left < width_ && rc == kQzOk; left += bw) {
            const int right = std::min(left + bw, int(width_));
            // The same block in two systems: at is offset into the source, while to starts from 0,
            // because DoPutPixels adds the target's origin.
            const QzRect at{int16_t(sourceRect.left + left), int16_t(sourceRect.top + top),
                            int16_t(sourceRect.left + right), int16_t(sourceRect.top + bottom)};
            const QzRect to{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
            rc = from->GetPixels(block, rowBytes, at, channels, 1);
            if (rc == kQzOk)
                rc = PutPixels(block, rowBytes, to, channels, 1, 0);
            // Asked after each block, so a cancelled draw leaves the finished blocks on the
            // target.
            if (rc == kQzOk && p.IsCancelled())
                rc = kQzCancelled;
        }
    }
    // Errors and cancelling leave the loops through rc, not by returning, so the block is released
    // on those paths too.
    QzRelease(block);
    if (rc == kQzOk)
        p.Finish();
    return rc;
}
