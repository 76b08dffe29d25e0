/*
 * Shifts requests by the frame's top-left corner and hands them to the source, so no pixels are
 * stored here. Attach must succeed first; until then source_ is null and reads and writes answer
 * an error. Reads are passed on unclipped, while writes and direct row access are held to the
 * frame. The source is borrowed: Release forgets it without deleting it, so it must outlive the
 * attachment.
 */
#include "core/views/QzXFramedImage.h"

QzXFramedImage::~QzXFramedImage() { Release(); }

void QzXFramedImage::Release() {
    source_ = nullptr;
    frame_ = QzRect();
    width_ = height_ = 0;
    SetPalette(nullptr);
}

int QzXFramedImage::Attach(QzXImage* source, const QzRect& frame) {
    Release();
    // Subtracted as int because a frame from -20000 to 20000 is 40000 wide, more than 16 bits
    // hold; IsValidSize must see the true number.
    const int w = int(frame.right) - int(frame.left), h = int(frame.bottom) - int(frame.top);
    if (!source || !IsValidSize(w, h)) return SetErrorCode(kQzSubBadInput);
    const int err = CopyAttributes(*source);
    if (err != kQzOk) {
        Release();
        return err;
    }
    // Set only after the attribute copy succeeded, so a failed Attach leaves source_ null.
    source_ = source;
    frame_ = frame;
    width_ = int16_t(w);
    height_ = int16_t(h);
    return kQzOk;
}

int QzXFramedImage::GetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                              int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    QzRect moved = rect;
    // With the frame's corner at (100, 50), a request for (0, 0, 10, 10) becomes (100, 50, 110,
    // 60).
    moved.Offset(frame_.left, frame_.top);
    // Our own channels by name: some storage refuses 0.
    return source_->GetPixels(buffer, rowBytes, moved, channels ? channels : channelMask_, flag);
}

int QzXFramedImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                                int flag) {
    return GetPixels(buffer, rowBytes, rect, channels, flag);
}

int QzXFramedImage::GetSampledPixels(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                                     const int32_t* ys, int rows, int dx, int dy, int channels,
                                     int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    // The index arrays stay as they are; the shift goes into dx and dy, so offsets of nested views
    // add up.
    return source_->GetSampledPixels(buffer, rowBytes, xs, count, ys, rows, dx + frame_.left,
                                     dy + frame_.top, channels ? channels : channelMask_, flag);
}

int QzXFramedImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                int channels, int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    // The base clipped the rectangle to the view; limiting it to the frame
    // again keeps a write inside the frame whatever the caller asked.
    QzRect moved = rect;
    moved.Offset(frame_.left, frame_.top);
    // Only the far edges are trimmed, so buffer still points at the first pixel of moved.
    if (moved.right > frame_.right) moved.right = frame_.right;
    if (moved.bottom > frame_.bottom) moved.bottom = frame_.bottom;
    if (moved.IsEmpty()) return kQzOk;
    return source_->PutPixels(buffer, rowBytes, moved, channels ? channels : channelMask_, flag, 0);
}

uint8_t* QzXFramedImage::OpaqueWordRows(const QzRect& rect, size_t& rowBytes) {
    // Zeroed before the checks, so a refusal gives null together with a row length of 0.
    rowBytes = 0;
    // Writes never land outside the frame.
    if (!source_ || rect.IsEmpty() || rect.left < 0 || rect.top < 0 || rect.right > width_ ||
        rect.bottom > height_)
        return nullptr;
    QzRect moved = rect;
    moved.Offset(frame_.left, frame_.top);
    return source_->OpaqueWordRows(moved, rowBytes);
}

int QzXFramedImage::GetPixelsAsWords(uint8_t* words, size_t rowBytes, const QzRect& rect,
                                     int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    QzRect moved = rect;
    moved.Offset(frame_.left, frame_.top);
    return source_->GetPixelsAsWords(words, rowBytes, moved, flag);
}

int QzXFramedImage::GetSampledWords(uint8_t* words, size_t rowBytes, const int32_t* xs, int count,
                                    const int32_t* ys, int rows, int dx, int dy, int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    return source_->GetSampledWords(words, rowBytes, xs, count, ys, rows, dx + frame_.left,
                                    dy + frame_.top, flag);
}

bool QzXFramedImage::AllowsConcurrentBlocks() {
    return source_ && source_->AllowsConcurrentBlocks();
}

bool QzXFramedImage::BeginSharedReads(const QzRect& rect, int channels) {
    if (!source_) return false;
    QzRect moved = rect;
    moved.Offset(frame_.left, frame_.top);
    // Reads past the source never reach it: they answer its background.
    if (!moved.Intersect(source_->GetBounds())) moved = QzRect();
    return source_->BeginSharedReads(moved, channels);
}

// Call this before Release: afterwards source_ is null and the source is not told that the reads
// ended.
void QzXFramedImage::EndSharedReads() {
    if (source_) source_->EndSharedReads();
}
