/*
 * Translates the view's channel bits into the source's and passes reads and writes on with the
 * rectangle unchanged. Attach records the channel, and MapChannels applies it on each transfer.
 * The source is borrowed and must outlive the attachment.
 */
#include "core/views/QzXOneChannelImage.h"

QzXOneChannelImage::~QzXOneChannelImage() { Release(); }

void QzXOneChannelImage::Release() {
    source_ = nullptr;
    channel_ = 0;
    width_ = height_ = 0;
    SetPalette(nullptr);
}

int QzXOneChannelImage::Attach(QzXImage* source, int channelBit) {
    Release();
    // The mask test rejects bits that are not colour channels; the bit count rejects zero and
    // combinations.
    if (!source || (channelBit & kQzChanColorBits) != channelBit ||
        __builtin_popcount(unsigned(channelBit)) != 1 ||
        (source->GetChannelMask() & channelBit) == 0)
        return SetErrorCode(kQzSubBadInput);
    const int err = CopyAttributes(*source);
    SetPalette(nullptr);
    if (err != kQzOk) {
        Release();
        return err;
    }
    if (pixelType_ == kQzPixRGB || pixelType_ == kQzPixCMYK) pixelType_ = kQzPixGray;
    channelMask_ = (source->GetChannelMask() & kQzChanMask) | kQzChan0;
    source_ = source;
    channel_ = channelBit;
    return kQzOk;
}

// If channel_ is 4, a request for bit 0 gives 4, with the mask channel added if asked for. Other
// colour bits are dropped, so the result can be 0.
int QzXOneChannelImage::MapChannels(int channels) const {
    if (channels == 0) channels = channelMask_;
    if (channels & kQzChan0) return channel_ | (channels & kQzChanMask);
    return channels & kQzChanMask;
}

int QzXOneChannelImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                    int channels, int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    const int mapped = MapChannels(channels);
    // Passing 0 on could be taken as a request for all channels, as MapChannels itself takes it.
    if (mapped == 0) return kQzOk;
    return source_->GetPixels(buffer, rowBytes, rect, mapped, flag);
}

int QzXOneChannelImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                    int channels, int flag) {
    if (!source_) return SetErrorCode(kQzSubUnavailable);
    const int mapped = MapChannels(channels);
    if (mapped == 0) return kQzOk;
    return source_->PutPixels(buffer, rowBytes, rect, mapped, flag, 0);
}

bool QzXOneChannelImage::AllowsConcurrentBlocks() {
    return source_ && source_->AllowsConcurrentBlocks();
}
