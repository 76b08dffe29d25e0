/*
 * Shows a picture turned by any angle and computes the turned pixels at each read. Attach picks
 * one of three routes: bilevel and indexed sources go through chain_, turns beyond a quarter
 * through half_ and nested_, and the rest straight through forward_, which maps target pixels back
 * into source_. The first two end in another view of this class that takes a shorter route. Reads
 * follow the route Attach set up, and a failed Attach leaves nothing attached.
 */
#include "core/views/QzXRotatedImage.h"

#include <algorithm>

#include "core/base/QzScratchBlock.h"
#include "core/image/QzPixelRows.h"
#include "core/views/QzX180Image.h"
#include "core/views/QzXRotater.h"

QzXRotatedImage::~QzXRotatedImage() { Release(); }

void QzXRotatedImage::Release() {
    // Each view reads the one made before it.
    chain_.Release();
    delete nested_;
    delete half_;
    delete forward_;
    nested_ = nullptr;
    half_ = nullptr;
    forward_ = nullptr;
    // After a half turn source_ points at nested_, which is already gone.
    source_ = nullptr;
    width_ = height_ = 0;
    SetPalette(nullptr);
}

int QzXRotatedImage::Attach(QzXImage* source, int angle) {
    Release();
    if (!source) return SetErrorCode(kQzSubBadInput);
    int err;
    const int type = source->GetPixelType();
    if (type == kQzPixBilevel || type == kQzPixIndexed) {
        err = AttachChain(source, angle);
    } else {
        // Brings the angle into -1800 .. 1800: 3500 becomes -100, -2700 becomes 900.
        int a = angle % 3600;
        if (a > 1800)
            a -= 3600;
        else if (a < -1800)
            a += 3600;
        // Exactly 900 still goes to the rotater. Beyond it less than a quarter turn is left, so
        // the nested view needs no half turn of its own: 901 leaves -899.
        err = (a > 900 || a < -900) ? AttachHalfTurn(source, a > 900 ? a - 1800 : a + 1800)
                                    : AttachRotater(source, a);
    }
    if (err != kQzOk) {
        // Read before Release and set again after it, so the reason survives the clean-up.
        const int sub = errorCode_;
        Release();
        if (err == kQzNotSupported) return SetErrorCode(sub);
    }
    return err;
}

// A nested view's answer, handed on by its outer view: nested views answer
// kQzNotSupported only for a box too large, and the outer view takes over
// that reason.
static int NestedAnswerWithReason(QzXImage& nested, QzXImage& outer, int err) {
    return err == kQzNotSupported ? outer.SetErrorCode(nested.GetErrorCode()) : err;
}

int QzXRotatedImage::AttachChain(QzXImage* source, int angle) {
    auto* nested = new QzXRotatedImage;
    // The reason for a refusal is copied inside the callback, so nested is not touched after a
    // failed Build.
    int err = chain_.Build(source, nested, [&](QzXImage* working) {
        return NestedAnswerWithReason(*nested, *this, nested->Attach(working, angle));
    });
    if (err != kQzOk) return err;
    err = CopyAttributes(*source);
    if (err != kQzOk) return err;
    width_ = nested->GetWidth();
    height_ = nested->GetHeight();
    source_ = source;
    return kQzOk;
}

int QzXRotatedImage::AttachHalfTurn(QzXImage* source, int angle) {
    half_ = new QzX180Image;
    nested_ = new QzXRotatedImage;
    if (!half_ || !nested_) return kQzOutOfMemory;
    int err = half_->Attach(source);
    // The reason lies in half_, not here, and Attach would hand on this view's own errorCode_.
    if (err != kQzOk) return err == kQzNotSupported ? kQzOutOfMemory : err;
    err = nested_->Attach(half_, angle);
    if (err != kQzOk) return NestedAnswerWithReason(*nested_, *this, err);
    err = CopyAttributes(*nested_);
    if (err != kQzOk) return err;
    source_ = nested_;
    return kQzOk;
}

int QzXRotatedImage::AttachRotater(QzXImage* source, int angle) {
    int w = 0, h = 0;
    // The rotater writes the box into w and h. Its operator new may answer null, and then the
    // constructor does not run.
    forward_ = new QzXRotater(w, h, source->GetWidth(), source->GetHeight(), angle);
    if (!forward_) return kQzOutOfMemory;
    if (!IsValidSize(w, h)) return SetErrorCode(kQzSubBadInput);
    const int err = CopyAttributes(*source);
    if (err != kQzOk) return err;
    width_ = int16_t(w);
    height_ = int16_t(h);
    source_ = source;
    return kQzOk;
}

int QzXRotatedImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                                 int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    if (QzXImage* back = chain_.Back())
        return back->GetPixels(buffer, rowBytes, rect, channels, flag);
    // With source_ set and no chain, a null forward_ means the half-turn route, so nested_ is
    // there.
    if (!forward_) return nested_->GetPixels(buffer, rowBytes, rect, channels, flag);
    if (channels == 0) channels = channelMask_;
    const int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0) return kQzOk;

    int x0 = 0, cx = 0, y0 = 0, cy = 0;
    QzScratchBlock block;
    size_t blockRow = 0;
    // When no target pixel meets the source, nothing is read and RotateFilled writes only the
    // fill.
    if (forward_->SourceRect(x0, cx, y0, cy, rect.left, w, rect.top, h)) {
        blockRow = size_t(BytesPerPixel(channels)) * size_t(cx);
        if (!block.Allocate(blockRow, size_t(cy))) return kQzOutOfMemory;
        // The block may reach one past the source's last column and row
        // (never used, but read); keep the rectangle within 16 bits.
        const int r = std::min(x0 + cx, int(source_->GetWidth()));
        const int b = std::min(y0 + cy, int(source_->GetHeight()));
        const int err = source_->GetPixels(block.get(), blockRow,
                                           QzRect(int16_t(x0), int16_t(y0), int16_t(r), int16_t(b)),
                                           channels, flag);
        if (err != kQzOk) return err;
    }
    forward_->RotateFilled(buffer, rect.left, w, rect.top, h, rowBytes, block.get(), x0, y0,
                           blockRow, channels, channels == kQzChanMask ? 0 : 255);
    return kQzOk;
}

int QzXRotatedImage::DoPutPixels(const uint8_t*, size_t, const QzRect&, int, int) {
    return SetErrorCode(kQzSubUnavailable);
}

bool QzXRotatedImage::AllowsConcurrentBlocks() {
    if (QzXImage* back = chain_.Back()) return back->AllowsConcurrentBlocks();
    if (!forward_) return nested_ && nested_->AllowsConcurrentBlocks();
    return source_ && source_->AllowsConcurrentBlocks();
}
