/*
 * Answers block reads at the new size by fetching source pixels and passing them through the
 * sampler in forward_. Attach makes that sampler, AttachWithSamplers borrows one, and both finish
 * in Build, which adds a nested chain for a bilevel source. DoGetPixels takes the first path that
 * fits: the chain, direct picking by index table, one source block, or one target row at a time.
 * The source is borrowed and must outlive the attachment.
 */
#include "core/views/QzXResizedImage.h"

#include <algorithm>
#include <cstring>

#include "core/base/QzScratchBlock.h"
#include "core/image/QzPixelRows.h"
#include "core/views/QzXBiLinearInterp.h"

QzXResizedImage::~QzXResizedImage() { Release(); }

void QzXResizedImage::Release() {
    // The chain goes first because its nested view points at forward_ without owning it.
    chain_.Release();
    if (ownsSamplers_) delete forward_;
    forward_ = nullptr;
    ownsSamplers_ = false;
    source_ = nullptr;
    width_ = height_ = 0;
    SetPalette(nullptr);
}

int QzXResizedImage::Attach(QzXImage* source, int width, int height, int quality) {
    Release();
    if (!source || !IsValidSize(width, height)) return SetErrorCode(kQzSubBadInput);
    const int type = source->GetPixelType();
    // Palette indexes cannot be blended: halfway between entries 10 and 20 is entry 15, which need
    // not be a colour between them.
    const bool blend = quality == 1 && type != kQzPixBilevel && type != kQzPixIndexed;
    const uint32_t tw = uint32_t(width), th = uint32_t(height);
    const uint32_t sw = uint32_t(source->GetWidth()), sh = uint32_t(source->GetHeight());
    forward_ = blend ? new QzXBiLinearInterp(tw, th, sw, sh) : new QzXBiResample(tw, th, sw, sh);
    if (!forward_) return kQzOutOfMemory;
    // Set before Build, so that the Release after a failure deletes the new sampler.
    ownsSamplers_ = true;
    const int err = Build(source, width, height);
    if (err != kQzOk) Release();
    return err;
}

int QzXResizedImage::AttachWithSamplers(QzXImage* source, int width, int height,
                                        QzXBiResample* forward) {
    Release();
    // The sizes must match because the index tables are used unchecked: a sampler made for a
    // larger source would name pixels outside this one, and one for a smaller target would have
    // too short a table.
    if (!source || !forward || !IsValidSize(width, height) ||
        forward->TargetWidth() != uint32_t(width) || forward->TargetHeight() != uint32_t(height) ||
        forward->SourceWidth() != uint32_t(source->GetWidth()) ||
        forward->SourceHeight() != uint32_t(source->GetHeight()))
        return SetErrorCode(kQzSubBadInput);
    // ownsSamplers_ stays false after Release, so the caller's sampler is not deleted here.
    forward_ = forward;
    const int err = Build(source, width, height);
    if (err != kQzOk) Release();
    return err;
}

int QzXResizedImage::Build(QzXImage* source, int width, int height) {
    int err = CopyAttributes(*source);
    if (err != kQzOk) return err;
    width_ = int16_t(width);
    height_ = int16_t(height);
    source_ = source;
    if (source->GetPixelType() != kQzPixBilevel) return kQzOk;

    // The nested view's source is grey, not bilevel, so its own Build returns before making
    // another chain.
    auto* nested = new QzXResizedImage;
    err = chain_.Build(source, nested, [&](QzXImage* gray) {
        return nested->AttachWithSamplers(gray, width, height, forward_);
    });
    // Source and size passed their checks before Build, so a refusal from the chain is reported as
    // want of memory, not as a bad argument.
    return err == kQzNotSupported ? kQzOutOfMemory : err;
}

int QzXResizedImage::ReadSource(uint8_t* block, size_t rowBytes, int x0, int cx, int y0, int cy,
                                int channels, int flag) {
    // The block's last column and row may lie one past the source, and a
    // source 32767 wide would put that past what a rectangle can say: read
    // the part inside and give the rest the source's background ourselves.
    const int sw = source_->GetWidth(), sh = source_->GetHeight();
    // For a source 100 wide, x0 90 and cx 11 give r 100: ten columns are read and the eleventh is
    // background.
    const int r = std::min(x0 + cx, sw), b = std::min(y0 + cy, sh);
    if (r - x0 == cx && b - y0 == cy)
        return source_->GetPixels(block, rowBytes,
                                  QzRect(int16_t(x0), int16_t(y0), int16_t(r), int16_t(b)),
                                  channels, flag);
    // The background goes in first and the read then overwrites the part inside; the other order
    // would wipe the pixels.
    for (int y = 0; y < cy; ++y)
        source_->FillBackgroundPixels(block + size_t(y) * rowBytes, size_t(cx), channels);
    if (r <= x0 || b <= y0) return kQzOk;
    return source_->GetPixels(
        block, rowBytes, QzRect(int16_t(x0), int16_t(y0), int16_t(r), int16_t(b)), channels, flag);
}

int QzXResizedImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                                 int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    if (QzXImage* back = chain_.Back())
        return back->GetPixels(buffer, rowBytes, rect, channels, flag);
    // Resolved here because the block sizes below are computed from the actual channels.
    if (channels == 0) channels = channelMask_;
    const int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0) return kQzOk;

    // Nearest pixels are picked where they stand: storage hands over just
    // those, never the rows between or the columns skipped.
    const int32_t* xs = forward_->XIndexes();
    const int32_t* ys = forward_->YIndexes();
    // The rectangle must lie inside the view, since its left and top index the tables. Without
    // tables the block paths below compute each index instead.
    if (!forward_->IsInterpolating() && xs && ys)
        return source_->GetSampledPixels(buffer, rowBytes, xs + rect.left, w, ys + rect.top, h, 0,
                                         0, channels, flag);

    int x0 = 0, cx = 0, y0 = 0, cy = 0;
    forward_->SourceRect(x0, cx, y0, cy, rect.left, w, rect.top, h);
    const size_t bpp = size_t(BytesPerPixel(channels));
    const size_t blockRow = bpp * size_t(cx);
    // Rows a target row blends: the one it names, and the next for bilinear.
    const int pair = forward_->IsInterpolating() ? 2 : 1;

    // For a bilinear read of 128 rows the limit is 512: a 1:3 reduction spans 383 source rows and
    // is read at once, while a 1:5 one spans 637 and goes by pairs, 256 rows in all.
    if (cy <= 2 * pair * h) {
        QzScratchBlock block(blockRow, size_t(cy));
        if (!block.get()) return kQzOutOfMemory;
        const int err = ReadSource(block.get(), blockRow, x0, cx, y0, cy, channels, flag);
        if (err != kQzOk) return err;
        forward_->Resample(buffer, rect.left, w, rect.top, h, rowBytes, block.get(), x0, y0,
                           blockRow, channels);
        return kQzOk;
    }

    // A big reduction: most rows under the block are never looked at.
    QzScratchBlock rows(blockRow, size_t(pair));
    if (!rows.get()) return kQzOutOfMemory;
    for (int r = 0; r < h; ++r) {
        const int sy = forward_->YIndex(rect.top + r);
        // Reading from sy and passing sy as the block's origin puts the named row first and its
        // blend partner second. At the source's last row ReadSource supplies that partner as
        // background.
        const int err = ReadSource(rows.get(), blockRow, x0, cx, sy, pair, channels, flag);
        if (err != kQzOk) return err;
        forward_->Resample(buffer + size_t(r) * rowBytes, rect.left, w, rect.top + r, 1, rowBytes,
                           rows.get(), x0, sy, blockRow, channels);
    }
    return kQzOk;
}

int QzXResizedImage::GetPixelsAsWords(uint8_t* words, size_t rowBytes, const QzRect& rect,
                                      int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    // forward_ is set whenever source_ is, so the test above covers both.
    const int32_t* xs = forward_->XIndexes();
    const int32_t* ys = forward_->YIndexes();
    const bool inside = rect.left >= 0 && rect.top >= 0 && rect.right <= width_ &&
                        rect.bottom <= height_ && !rect.IsEmpty();
    // The rectangle is not clipped here, and a left of -1 would read before the table, so only one
    // inside the view takes the direct path.
    if (chain_.Back() || forward_->IsInterpolating() || !xs || !ys || !inside)
        return QzXImage::GetPixelsAsWords(words, rowBytes, rect, flag);
    return source_->GetSampledWords(words, rowBytes, xs + rect.left, rect.Width(), ys + rect.top,
                                    rect.Height(), 0, 0, flag);
}

int QzXResizedImage::DoPutPixels(const uint8_t*, size_t, const QzRect&, int, int) {
    return SetErrorCode(kQzSubUnavailable);
}

bool QzXResizedImage::AllowsConcurrentBlocks() {
    // The samplers' tables are only read once built.
    if (QzXImage* back = chain_.Back()) return back->AllowsConcurrentBlocks();
    return source_ && forward_ && source_->AllowsConcurrentBlocks();
}

bool QzXResizedImage::BeginSharedReads(const QzRect&, int channels) {
    if (chain_.Back() || !source_ || !forward_) return false;
    return source_->BeginSharedReads(source_->GetBounds(), channels);
}

// Call this only after BeginSharedReads returned true: with a chain it refuses without telling the
// source, yet this call would still reach it.
void QzXResizedImage::EndSharedReads() {
    if (source_) source_->EndSharedReads();
}
