#include "core/views/QzXTurnedImage.h"

#include <utility>

#include "core/convert/QzXModeChangedImage.h"

QzXTurnedImage::~QzXTurnedImage() { Release(); }

void QzXTurnedImage::Release() {
    // The back view reads the nested view, which reads the grey view.
    delete back_;
    delete nested_;
    delete gray_;
    back_ = nullptr;
    nested_ = nullptr;
    gray_ = nullptr;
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
    source_ = source;
    if (source->GetPixelType() != kQzPixBilevel) return kQzOk;

    gray_ = new QzXModeChangedImage;
    nested_ = MakeNested();
    back_ = new QzXModeChangedImage;
    err = gray_ && nested_ && back_ ? kQzOk : kQzOutOfMemory;
    if (err == kQzOk) err = gray_->Attach(source, kQzPixGray, nullptr, kQzDitherMethodThreshold);
    if (err == kQzOk) err = nested_->Attach(gray_);
    if (err == kQzOk)
        err = back_->Attach(nested_, kQzPixBilevel, nullptr, kQzDitherMethodThreshold);
    if (err != kQzOk) {
        Release();
        return err == kQzNotSupported ? kQzOutOfMemory : err;
    }
    return kQzOk;
}

int QzXTurnedImage::GetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                              int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    if (back_) return back_->GetPixels(buffer, rowBytes, rect, channels, flag);
    if (rect.IsEmpty()) return kQzOk;
    return GetTurned(buffer, rowBytes, rect, channels ? channels : channelMask_, flag);
}

int QzXTurnedImage::PutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                              int channels, int flag, int throughMask) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    if (back_) return back_->PutPixels(buffer, rowBytes, rect, channels, flag, throughMask);
    if (rect.IsEmpty()) return kQzOk;
    return PutTurned(buffer, rowBytes, rect, channels ? channels : channelMask_, flag, throughMask);
}

int QzXTurnedImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                                int flag) {
    return GetPixels(buffer, rowBytes, rect, channels, flag);
}

int QzXTurnedImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                int channels, int flag) {
    return PutPixels(buffer, rowBytes, rect, channels, flag, 0);
}
