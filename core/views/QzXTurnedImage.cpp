/*
 * Routes the reads and writes of a turned view either to the subclass's own pixel move or to a
 * chain of views. Attach decides which: a bilevel source gets a chain, and from then on the
 * chain's last view answers every request while the nested view does the turning. For other
 * sources the channels are resolved first, then GetTurned or PutTurned runs. Until Attach has
 * succeeded, reads and writes are refused.
 */
#include "core/views/QzXTurnedImage.h"

#include <utility>

QzXTurnedImage::~QzXTurnedImage() { Release(); }

void QzXTurnedImage::Release() {
    chain_.Release();
    source_ = nullptr;
    width_ = height_ = 0;
    SetPalette(nullptr);
}

int QzXTurnedImage::Attach(QzXImage* source) {
    Release();
    if (!source) return SetErrorCode(kQzSubBadInput);
    int err = CopyAttributes(*source);
    if (err != kQzOk) {
        Release();
        return err;
    }
    if (SwapsSides()) std::swap(width_, height_);
    // The source is stored only after its attributes were copied, since a set source_ is what
    // opens the view to reads and writes.
    source_ = source;
    if (source->GetPixelType() != kQzPixBilevel) return kQzOk;

    QzXTurnedImage* nested = MakeNested();
    // The nested view is attached to the grey view, whose pixels are not bilevel, so its Attach
    // ends at the type test above and builds no further chain.
    err = chain_.Build(source, nested, [nested](QzXImage* gray) { return nested->Attach(gray); });
    if (err != kQzOk) {
        Release();
        // The code is changed so that a failed chain is not taken for the refusal of a missing
        // source.
        return err == kQzNotSupported ? kQzOutOfMemory : err;
    }
    return kQzOk;
}

int QzXTurnedImage::GetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                              int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    if (QzXImage* back = chain_.Back())
        return back->GetPixels(buffer, rowBytes, rect, channels, flag);
    if (rect.IsEmpty()) return kQzOk;
    return GetTurned(buffer, rowBytes, rect, channels ? channels : channelMask_, flag);
}

int QzXTurnedImage::PutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                              int channels, int flag, int throughMask) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    if (QzXImage* back = chain_.Back())
        return back->PutPixels(buffer, rowBytes, rect, channels, flag, throughMask);
    if (rect.IsEmpty()) return kQzOk;
    return PutTurned(buffer, rowBytes, rect, channels ? channels : channelMask_, flag, throughMask);
}

int QzXTurnedImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                                int flag) {
    return GetPixels(buffer, rowBytes, rect, channels, flag);
}

int QzXTurnedImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                int channels, int flag) {
    // This entry has no mask argument, so the write goes on with throughMask 0.
    return PutPixels(buffer, rowBytes, rect, channels, flag, 0);
}

bool QzXTurnedImage::AllowsConcurrentBlocks() {
    if (QzXImage* back = chain_.Back()) return back->AllowsConcurrentBlocks();
    return source_ && source_->AllowsConcurrentBlocks();
}
