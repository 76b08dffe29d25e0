// The composite view; see QzXCompositeImage.h.
#include "core/views/QzXCompositeImage.h"

#include <algorithm>

#include "core/base/QzAllocator.h"
#include "core/image/QzPixelRows.h"

QzXCompositeImage::~QzXCompositeImage() { Release(); }

// overlay_ may point at converted_, so both are dropped together. Attach starts here too, which
// lets a view be attached again.
void QzXCompositeImage::Release() {
    converted_.Release();
    overlay_ = nullptr;
    source_ = nullptr;
    overlayRect_ = QzRect();
}

// Keeps plain pointers to both pictures, so they must outlive the attachment. A failure leaves the
// view released.
int QzXCompositeImage::Attach(QzXImage* base, QzXImage* overlay, QzPoint offset) {
    Release();
    if (base == nullptr || overlay == nullptr) return SetErrorCode(kQzSubBadInput);
    // The rectangle may hang over the base's edges; DoGetPixels cuts it to the request. An overlay
    // of 10 by 5 at (-3, 2) covers columns -3 to 7 and rows 2 to 7.
    overlayRect_ = QzRect(offset.x, offset.y, int16_t(offset.x + overlay->GetWidth()),
                          int16_t(offset.y + overlay->GetHeight()));
    overlay_ = overlay;
    if (overlay->GetPixelType() != base->GetPixelType()) {
        const int rc = converted_.Attach(overlay, base->GetPixelType(), base->GetPalette(), 0);
        if (rc != kQzOk) {
            Release();
            return rc;
        }
        overlay_ = &converted_;
    }
    // Set only once the overlay is ready, since DoGetPixels takes a null source_ to mean that
    // nothing is attached.
    source_ = base;
    const int rc = CopyAttributes(*base);
    if (rc != kQzOk) Release();
    return rc;
}

int QzXCompositeImage::PutPixels(const uint8_t*, size_t, const QzRect&, int, int, int) {
    return SetErrorCode(kQzSubUnavailable);
}

int QzXCompositeImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                   int channels, int flag) {
    if (source_ == nullptr) return SetErrorCode(kQzSubUnavailable);
    if (channels == 0) channels = channelMask_;
    // The base under the whole request first; the overlay's rows then go on
    // top where it lies.
    int rc = source_->GetPixels(buffer, rowBytes, rect, channels, flag);
    // Where the overlay does not touch the request, the base's pixels are already the answer.
    QzRect over;
    if (rc != kQzOk || !over.SetIntersection(rect, overlayRect_)) return rc;

    const int w = over.Width();
    const bool bits = MovesBits(channels);
    const bool masked = (overlay_->GetChannelMask() & kQzChanMask) != 0;
    const size_t pixelBytes = RowLength(w, channels);
    // Scratch: the overlay's mask row, its pixel row and, for bit rows, the
    // base's row under it.
    uint8_t* scratch = static_cast<uint8_t*>(QzAllocate(size_t(w) + 2 * pixelBytes));
    if (scratch == nullptr) return kQzOutOfMemory;
    uint8_t* mask = scratch;
    uint8_t* pixels = mask + w;
    uint8_t* under = pixels + pixelBytes;
    // Columns between the request's left edge and the overlay's first visible pixel.
    const int dx = over.left - rect.left;
    for (int y = over.top; y < over.bottom && rc == kQzOk; ++y) {
        uint8_t* dest = buffer + size_t(y - rect.top) * rowBytes;
        // One row in the overlay's own coordinates, so the scratch never holds more. With the
        // overlay's top at 5, base row 7 reads overlay row 2.
        const QzRect row(int16_t(over.left - overlayRect_.left), int16_t(y - overlayRect_.top),
                         int16_t(over.right - overlayRect_.left),
                         int16_t(y + 1 - overlayRect_.top));
        rc = overlay_->GetPixels(pixels, pixelBytes, row, channels, flag);
        // The mask is fetched as a separate row of one byte per pixel. An overlay without a mask
        // channel counts as opaque and replaces the base.
        if (rc == kQzOk && masked)
            rc = overlay_->GetPixels(mask, size_t(w), row, kQzChanMask, flag);
        // Leaves the loop instead of returning, so that scratch is still released. Rows finished
        // before the failure stay blended in the buffer.
        if (rc != kQzOk) break;
        if (!bits) {
            uint8_t* at = dest + RowLength(dx, channels);
            if (masked)
                BlendRows(at, pixels, mask, w, channels, 1);
            else
                std::copy(pixels, pixels + pixelBytes, at);
            continue;
        }
        // Bit rows start inside a byte of the caller's row: blend apart, then
        // put the bits in place.
        ExtractBits(under, dest, dx, dx + w);
        if (masked) BlendBits(under, pixels, mask, w, channels, 1);
        // Without a mask the overlay's bits go in directly and under is not used.
        InsertBits(dest, dx, dx + w, masked ? under : pixels);
    }
    QzRelease(scratch);
    return rc;
}

// Reads share no scratch between calls, so the answer rests on the two pictures; overlay_ may be
// the mode-changed view, which is then the one asked.
bool QzXCompositeImage::AllowsConcurrentBlocks() {
    return source_ && overlay_ && source_->AllowsConcurrentBlocks() &&
           overlay_->AllowsConcurrentBlocks();
}
