// A write-only RGB picture over a rectangle of a 32-bit surface's rows: the
// screen context's way of drawing a picture straight into a window surface
// or memory image. The copy that draws resizes and converts into it, and each
// block of rows lands in the surface as opaque 0xFFRRGGBB pixels, in place:
// no B, G, R blocks, no image made per block, no painter call per block.
//
// Blocks of one copy never share a surface row, so the copy may spread them
// over the core's worker threads. Parts of a block outside the surface are
// left out. A copy of R, G, B pixels reads each block that lies wholly on the
// surface straight into its rows (OpaqueWordRows), in one pass. Reading answers kQzNotSupported
// with kQzSubUnavailable, as does writing while detached.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/image/QzXImage.h"

class QzXSurfaceImage : public QzXImage
{
public:
    QzXSurfaceImage();
    ~QzXSurfaceImage() override;

    // Binds the picture to rect of the surface whose first row is at bits,
    // rows bytesPerLine apart, surfaceWidth x surfaceHeight pixels of 4
    // bytes. The picture is rect's size; kQzNotSupported (kQzSubBadInput)
    // for a size a picture cannot have.
    int Attach(uint8_t* bits, size_t bytesPerLine, int surfaceWidth, int surfaceHeight,
               const QzRect& rect);
    void Detach();
    bool IsAttached() const { return bits_ != nullptr; }

    void Release() override;
    bool AllowsConcurrentBlocks() override { return bits_ != nullptr; }
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    // R, G, B rows (channel set 7) into the surface at the picture's corner +
    // rect.
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    // The surface's rows under rect, when all of rect lies on the surface.
    uint8_t* OpaqueWordRows(const QzRect& rect, size_t& rowBytes) override;

private:
    uint8_t* bits_ = nullptr;  // not owned; null when detached
    size_t bytesPerLine_ = 0;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    int originX_ = 0;
    int originY_ = 0;
};
