#include "core/views/QzCopyImage.h"

#include <algorithm>

#include "core/base/QzScratchBlock.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzPalette.h"
#include "core/image/QzPixelRows.h"
#include "core/image/QzProgress.h"
#include "core/image/QzXImage.h"
#include "core/views/QzXFramedImage.h"
#include "core/views/QzXResizedImage.h"

namespace {

bool IsWhole(const QzXImage& picture, const QzRect& rect) {
    return rect.left == 0 && rect.top == 0 && rect.right == picture.GetWidth() &&
           rect.bottom == picture.GetHeight();
}

// Whether the colours must be converted on the way: other types, or indexed
// pictures whose palettes differ (their indexes mean other colours).
bool NeedsConversion(QzXImage& target, QzXImage& source) {
    if (target.GetPixelType() != source.GetPixelType()) return true;
    if (target.GetPixelType() != kQzPixIndexed) return false;
    const QzPalette* a = target.GetPalette();
    const QzPalette* b = source.GetPalette();
    return a && b && a->IsDifferent(*b);
}

// Runs one step of a copy on a nested progress level that spans the step.
template <typename Copy>
int RunStep(QzProgress& progress, int& step, Copy copy) {
    progress.SetPos(step++);
    std::unique_ptr<QzProgress> child = progress.MakeChild();
    return copy(child.get());
}

}  // namespace

int CopyImageRect(QzXImage* target, const QzRect& targetRect, QzXImage* source,
                  const QzRect& sourceRect, int channels, int throughMask, QzProgress* progress,
                  int quality) {
    if (!target || !source) return kQzNotSupported;
    if (!IsWhole(*source, sourceRect)) {
        QzXFramedImage view;
        const int err = view.Attach(source, sourceRect);
        if (err != kQzOk) return err;
        return CopyImageRect(target, targetRect, &view, view.GetBounds(), channels, throughMask,
                             progress, quality);
    }
    if (IsWhole(*target, targetRect))
        return CopyImage(target, source, channels, throughMask, progress, quality);
    QzXFramedImage view;
    const int err = view.Attach(target, targetRect);
    if (err != kQzOk) return err;
    return CopyImage(&view, source, channels, throughMask, progress, quality);
}

int CopyImage(QzXImage* target, QzXImage* source, int channels, int throughMask,
              QzProgress* progress, int quality) {
    if (!target || !source) return kQzNotSupported;
    if (target->GetWidth() != source->GetWidth() || target->GetHeight() != source->GetHeight()) {
        QzXResizedImage view;
        const int err = view.Attach(source, target->GetWidth(), target->GetHeight(), quality);
        if (err != kQzOk) return err;
        return CopyImage(target, &view, channels, throughMask, progress, quality);
    }

    QzProgress& p = QzProgressOrNull(progress);
    const int sourceColours = source->GetChannelMask() & kQzChanColorBits;
    const bool convert = NeedsConversion(*target, *source);
    int steps = (channels & kQzChanMask) ? 1 : 0;
    if ((channels & kQzChanColorBits) != sourceColours)
        steps += BytesPerPixel(channels & ~kQzChanMask);
    else
        steps += 1 + (convert ? 0 : BytesPerPixel(channels & ~(kQzChanColorBits | kQzChanMask)));
    p.SetRange(0, steps);
    int step = 0;
    int err = kQzOk;

    if (channels & kQzChanMask) {
        // A bilevel picture keeps its mask as bits; between it and a picture
        // of another type the mask goes through a mode-changed view, which
        // turns bits into bytes and back.
        const bool bits = source->MovesBits(kQzChanMask);
        if (bits != target->MovesBits(kQzChanMask)) {
            QzXModeChangedImage view;
            err = view.Attach(source, bits ? kQzPixGray : kQzPixBilevel, nullptr,
                              kQzDitherMethodThreshold);
            if (err == kQzOk)
                err = RunStep(p, step, [&](QzProgress* c) {
                    return CopyImageBlocks(target, kQzChanMask, &view, kQzChanMask, 0, c);
                });
        } else {
            err = RunStep(p, step, [&](QzProgress* c) {
                return CopyImageBlocks(target, kQzChanMask, source, kQzChanMask, 0, c);
            });
        }
        if (err != kQzOk) return err;
        channels &= ~kQzChanMask;
    }

    if ((channels & kQzChanColorBits) == sourceColours) {
        if (convert) {
            // The ordered pattern, as every copy into another type uses.
            QzXModeChangedImage view;
            err = view.Attach(source, target->GetPixelType(), target->GetPalette(),
                              kQzDitherMethodPattern);
            if (err != kQzOk) return err;
            err = RunStep(p, step, [&](QzProgress* c) {
                return CopyImage(target, &view, view.GetChannelMask() & kQzChanColorBits,
                                 throughMask, c, quality);
            });
            if (err == kQzOk) p.Finish();
            return err;
        }
        err = RunStep(p, step, [&](QzProgress* c) {
            return CopyImageBlocks(target, sourceColours, source, sourceColours, throughMask, c);
        });
        if (err != kQzOk) return err;
        channels &= ~kQzChanColorBits;
    }

    for (int bit = 1; bit <= 0x80; bit <<= 1) {
        if (!(channels & bit)) continue;
        err = RunStep(p, step, [&](QzProgress* c) {
            return CopyImageBlocks(target, bit, source, bit, throughMask, c);
        });
        if (err != kQzOk) return err;
    }
    p.Finish();
    return kQzOk;
}

int CopyImageBlocks(QzXImage* target, int targetChannels, QzXImage* source, int sourceChannels,
                    int throughMask, QzProgress* progress) {
    if (!target || !source) return kQzNotSupported;
    // Channel sets by name: some storage refuses 0.
    if (sourceChannels == 0) sourceChannels = source->GetChannelMask();
    if (targetChannels == 0) targetChannels = target->GetChannelMask();
    const int w = source->GetWidth(), h = source->GetHeight();
    const int bw = std::clamp(source->GetBlockWidth(), 1, std::max(w, 1));
    const int bh = std::clamp(source->GetBlockHeight(), 1, std::max(h, 1));
    const int b = BytesPerPixel(sourceChannels);
    const size_t maxRow = (size_t(bw) * size_t(b) + 3) & ~size_t(3);
    QzScratchBlock buffer(maxRow, size_t(bh));
    if (!buffer.get()) return kQzOutOfMemory;

    QzProgress& p = QzProgressOrNull(progress);
    p.SetRange(0, h);
    for (int top = 0; top < h; top += bh) {
        p.SetPos(top);
        const int bottom = std::min(top + bh, h);
        for (int left = 0; left < w; left += bw) {
            const int right = std::min(left + bw, w);
            const size_t rowBytes = (size_t(right - left) * size_t(b) + 3) & ~size_t(3);
            const QzRect block{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
            int err = source->GetPixels(buffer.get(), rowBytes, block, sourceChannels, 1);
            if (err == kQzOk)
                err = target->PutPixels(buffer.get(), rowBytes, block, targetChannels, 1,
                                        throughMask);
            if (err != kQzOk) return err;
            if (p.IsCancelled()) return kQzCancelled;
        }
    }
    p.Finish();
    return kQzOk;
}
