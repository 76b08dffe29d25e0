// A view that shows a source picture in another pixel type (and, for indexed
// pictures, another palette) without copying it.
//
// Every read converts the source's rows on the fly with a forward mode
// changer, every write converts the caller's rows back with a backward one.
// It is the one place where whole pictures change type: copies between types,
// saving in a type a file format can hold, thumbnails, palettes, drawing, and
// the other views, which see bilevel and indexed sources through it.
//
// Bilevel pictures keep their selection mask packed as bits too, so when
// either side is bilevel the view also converts the mask channel (grey bytes
// on one side, bits on the other). Requests hold all data channels of the view,
// with or without the mask (mask byte first in each pixel), or the mask alone;
// of a bilevel view, the data channel or the mask alone.
//
// Each read or write of a rectangle converts it in one call through one
// zeroed scratch block of the rectangle's size in the source's channels, so
// callers move pixels in blocks rather than row by row.
#pragma once

#include <memory>

#include "core/convert/QzXModeChanger.h"
#include "core/image/QzXImage.h"

class QzXModeChangedImage : public QzXImage
{
public:
    QzXModeChangedImage() = default;
    ~QzXModeChangedImage() override;

    // Shows source as pixelType (with palette when indexed; the view keeps its
    // own copy). dither picks the ditherer of bilevel and indexed targets
    // (kQzDitherMethod...). 0; kQzOutOfMemory when memory runs out or the
    // pair has no converter (YCC as grey, say); kQzNotSupported with
    // kQzSubBadInput for an indexed type without a palette. Any earlier
    // attachment is released first. The source must outlive the view.
    virtual int Attach(QzXImage* source, int pixelType, const QzPalette* palette, int dither);

    // Drops the converters, the palette copy and the source.
    void Release() override;
    bool AllowsConcurrentBlocks() override;

    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    // True when reads and writes convert; false when they pass straight to
    // the source (same type, and for indexed an equal palette).
    bool Converts() const { return forward_ != nullptr; }
    // True when the mask channel is converted between bits and bytes as well.
    bool ConvertsMask() const { return grayToBilevel_ != nullptr; }

private:
    int GetMaskConverted(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                         int flag);
    int PutMaskConverted(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                         int flag);
    // Whether a request's channels can be converted (see the header comment).
    bool IsConvertibleRequest(int channels) const;

    std::unique_ptr<QzXModeChanger> forward_;        // source type -> view type
    std::unique_ptr<QzXModeChanger> backward_;       // view type -> source type
    std::unique_ptr<QzXModeChanger> bilevelToGray_;  // the mask pair, when a side is bilevel
    std::unique_ptr<QzXModeChanger> grayToBilevel_;
};
