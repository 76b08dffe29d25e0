// A view of its source turned by any angle (tenths of a degree, positive
// clockwise), inside the smallest box that holds the turned picture. The
// corners outside the picture read as white (255), and as unselected (0) when
// the mask is read alone.
//
// Turns of up to a quarter either way are read through the rotater. Larger
// ones are shown as a half-turn view turned by the rest (1350 is a half turn
// followed by -450). Bilevel and indexed sources are turned as grey or RGB,
// blended, and converted back (grey split at 128; indexed to the nearest
// palette colour). Nothing writes through a rotated view: writes answer
// kQzNotSupported.
#pragma once

#include "core/convert/QzConversionChain.h"
#include "core/image/QzXImage.h"

class QzX180Image;
class QzXRotater;

class QzXRotatedImage : public QzXImage
{
public:
    QzXRotatedImage() = default;
    ~QzXRotatedImage() override;

    // 0; kQzOutOfMemory (nothing is left attached); kQzNotSupported
    // (kQzSubBadInput) without a source or when the turned box would be
    // larger than 32767 on a side.
    virtual int Attach(QzXImage* source, int angle);
    // Deletes the rotaters, the chain, the nested and half-turn views, and
    // forgets the source.
    void Release() override;
    bool AllowsConcurrentBlocks() override;

    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    // kQzNotSupported (kQzSubUnavailable).
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

private:
    int AttachChain(QzXImage* source, int angle);
    int AttachHalfTurn(QzXImage* source, int angle);
    int AttachRotater(QzXImage* source, int angle);

    QzXRotater* forward_ = nullptr;  // owned: target pixels into the source
    QzConversionChain chain_;        // a bilevel or indexed source as grey or RGB, turned, and back
    QzXRotatedImage* nested_ = nullptr;  // owned: the turn of half_
    QzX180Image* half_ = nullptr;        // owned: the source turned by a half turn
};
