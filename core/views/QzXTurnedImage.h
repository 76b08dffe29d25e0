// What the mirror, half-turn and quarter-turn views share: the attach that
// takes the source's attributes, the bilevel chain, and the routing of reads
// and writes.
//
// These views move whole pixels of at least a byte. A bilevel source is
// therefore seen through a chain: a grey view of the source, a nested view of
// the same kind over it, and a bilevel view of that nested view, to which
// every read and write goes. Bilevel pixels widen to 0 and 255 and threshold
// back unchanged, so the round trip is exact.
//
// The rectangle is not clipped here: it is mapped and handed to the source,
// which clips it and fills what lies outside with its background. Writes hand
// the caller's throughMask on, so a masked write through a turned view keeps
// to the selection as it does through the flip view.
#pragma once

#include "core/convert/QzConversionChain.h"
#include "core/image/QzXImage.h"

class QzXTurnedImage : public QzXImage
{
public:
    ~QzXTurnedImage() override;

    // 0; kQzNotSupported (kQzSubBadInput) without a source; kQzOutOfMemory
    // when the palette copy or the bilevel chain cannot be made (nothing of
    // it is left behind).
    virtual int Attach(QzXImage* source);
    // Drops the chain and forgets the source.
    void Release() override;
    bool AllowsConcurrentBlocks() override;

    int GetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag) final;
    int PutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag, int throughMask) final;
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) final;
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) final;

protected:
    QzXTurnedImage() = default;

    // True for the quarter turns, whose width and height are the source's
    // height and width.
    virtual bool SwapsSides() const = 0;
    // A new, unattached view of the same kind (null when out of memory).
    virtual QzXTurnedImage* MakeNested() const = 0;
    // The move of one rectangle of byte pixels (channels already resolved).
    virtual int GetTurned(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                          int flag) = 0;
    virtual int PutTurned(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                          int flag, int throughMask) = 0;

private:
    QzConversionChain chain_;  // a bilevel source as grey, turned, and as bilevel again
};
