// A view that shows one channel of its source as a one-channel picture, with
// the source's selection mask beside it: the colour selection tools look at
// the red, green or blue bytes (or the hue, saturation or value) alone.
//
// An RGB or CMYK source is seen as grey; other sources keep their type (an
// HSV source seen through its V bytes still says HSV). The view has no
// palette; its channel mask is bit 0 plus the source's mask channel.
#pragma once

#include "core/image/QzXImage.h"

class QzXOneChannelImage : public QzXImage
{
public:
    QzXOneChannelImage() = default;
    ~QzXOneChannelImage() override;

    // Shows channelBit (one bit of the source's channel mask). 0;
    // kQzNotSupported (kQzSubBadInput) without a source or for a channel
    // bit that is not a single colour channel of the source.
    virtual int Attach(QzXImage* source, int channelBit);
    void Release() override;
    bool AllowsConcurrentBlocks() override;

    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    int GetChannel() const { return channel_; }

private:
    // The source's channels for a request of the view's channels.
    int MapChannels(int channels) const;

    int channel_ = 0;  // the source's channel bit shown as bit 0
};
