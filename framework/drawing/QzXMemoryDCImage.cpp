/*
 * Backs a drawing sink with a tiled picture in memory. Attach creates the picture, reads and
 * writes are passed on to it while attached_ is set, and Detach releases it.
 */
#include "framework/drawing/QzXMemoryDCImage.h"

QzXMemoryDCImage::QzXMemoryDCImage() {
    pixelType_ = kQzPixRGB;
    channelMask_ = kQzChanThree | kQzChanMask;
    source_ = &picture_;
}

QzXMemoryDCImage::~QzXMemoryDCImage() {
    Detach();
    // The base's destructor must not reach the member picture, gone by then.
    source_ = nullptr;
}

int QzXMemoryDCImage::Attach(QzDC* dc, const QzRect& rect) {
    // Any earlier picture goes first, since Create below reuses the same member. A failure after
    // this point leaves the sink detached.
    Detach();
    if (!TakeSize(rect)) return kQzNotSupported;
    pixelType_ = kQzPixRGB;
    channelMask_ = kQzChanThree | kQzChanMask;
    const int err = picture_.Create(kQzPixRGB, width_, height_, nullptr);
    if (err != kQzOk) return err;
    dc_ = dc;
    // Set only once the picture exists, so after a failed Create reads and writes are refused with
    // kQzSubUnavailable.
    attached_ = true;
    return kQzOk;
}

bool QzXMemoryDCImage::BeginSharedReads(const QzRect& rect, int channels) {
    return attached_ && picture_.BeginSharedReads(rect, channels);
}

void QzXMemoryDCImage::EndSharedReads() { picture_.EndSharedReads(); }

void QzXMemoryDCImage::Detach() {
    dc_ = nullptr;
    // The flag keeps a repeated Detach, such as the destructor's after an explicit one, from
    // releasing twice.
    if (attached_) picture_.Release();
    attached_ = false;
}

int QzXMemoryDCImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                  int channels, int flag) {
    if (!attached_) return SetErrorCode(kQzSubUnavailable);
    return picture_.GetPixels(buffer, rowBytes, rect, channels, flag);
}

int QzXMemoryDCImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                  int channels, int flag) {
    if (!attached_) return SetErrorCode(kQzSubUnavailable);
    return picture_.PutPixels(buffer, rowBytes, rect, channels, flag, 0);
}
