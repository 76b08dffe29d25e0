// A view of its source at another width and height, read through a
// nearest-neighbour (QzXBiResample) or bilinear (QzXBiLinearInterp) sampler.
// Copies between sizes, thumbnails, previews and the resize filter read
// through it.
//
// A read of a block asks the source only for what the sampler needs. Where
// the block's source span has about as many rows as the block (enlargements
// and mild reductions) it is read in one piece; on big reductions only the
// rows the sampler names (nearest) or the row pairs it blends (bilinear) are
// read, one at a time over the block's column span, so a 1:37 reduction reads
// 128 rows of a 128 x 128 target block instead of the ~4700 rows under it.
// The result is the same either way.
//
// A bilevel source is seen through a chain (grey view, nested resized view
// sharing the samplers, bilevel view of that), so that bits are resampled
// as bytes and thresholded back. Nothing writes through a resized view:
// writes answer kQzNotSupported.
#pragma once

#include "core/convert/QzConversionChain.h"
#include "core/image/QzXImage.h"

class QzXBiResample;

class QzXResizedImage : public QzXImage
{
public:
    QzXResizedImage() = default;
    ~QzXResizedImage() override;

    // Shows source at width x height (each 1..32767). quality 1 blends
    // bilinearly, except on bilevel and indexed sources, which like quality
    // 0 take the nearest pixel. 0; kQzOutOfMemory (nothing is left
    // attached); kQzNotSupported (kQzSubBadInput) for a missing source or a
    // size out of range.
    virtual int Attach(QzXImage* source, int width, int height, int quality);
    // The same with a sampler the caller owns and keeps alive while the view
    // is attached; it must map width x height onto the source's size
    // (kQzNotSupported, kQzSubBadInput otherwise).
    virtual int AttachWithSamplers(QzXImage* source, int width, int height, QzXBiResample* forward);
    // Deletes the samplers the view made, the chain, and forgets the source.
    void Release() override;
    bool AllowsConcurrentBlocks() override;
    // The whole source (the samplers reach past a block's own span); no for
    // a bilevel source, whose chain keeps rows between reads.
    bool BeginSharedReads(const QzRect& rect, int channels) override;
    void EndSharedReads() override;

    // Square blocks, as wide as the base's.
    int GetBlockHeight() override { return GetBlockWidth(); }
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    // Nearest pixels of an R, G, B source are picked straight into the
    // words; the rest reads as the base does.
    int GetPixelsAsWords(uint8_t* words, size_t rowBytes, const QzRect& rect, int flag) override;
    // kQzNotSupported (kQzSubUnavailable).
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    const QzXBiResample* GetSampler() const { return forward_; }

private:
    int Build(QzXImage* source, int width, int height);
    // Reads the source block (x0, y0, x0 + cx, y0 + cy) into block, rows
    // rowBytes apart, filling what lies past the source with its background.
    int ReadSource(uint8_t* block, size_t rowBytes, int x0, int cx, int y0, int cy, int channels,
                   int flag);

    QzXBiResample* forward_ = nullptr;  // owned when ownsSamplers_
    bool ownsSamplers_ = false;
    QzConversionChain chain_;  // a bilevel source as grey, resized with forward_, as bilevel
};
