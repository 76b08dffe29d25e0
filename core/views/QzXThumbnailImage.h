// A write-only picture that reduces whatever is written into it to a small
// thumbnail by averaging: document files and the preview generator decode a
// whole picture into it, row band by row band, without a full-size buffer.
//
// It reports the size of the picture written into it; the reduced size is
// kept apart. Each reduced pixel is a cell that counts the source pixels that
// fall into it and sums their channels; the source pixel at (x, y) belongs to
// cell ((x * xStep) >> 16, (y * yStep) >> 16) with 16.16 fixed-point steps of
// reduced size * 65536 / source size.
#pragma once

#include <cstdint>

#include "core/image/QzXImage.h"

class QzXThumbnailImage : public QzXImage
{
public:
    QzXThumbnailImage() = default;
    ~QzXThumbnailImage() override;

    // Prepares for a picture of the type and size, reduced to fit maxWidth x
    // maxHeight (never enlarged). 0; kQzOutOfMemory; kQzNotSupported with
    // kQzSubBadInput for a source size outside 1..32767.
    virtual int Setup(int pixelType, int sourceWidth, int sourceHeight, int reserved, int maxWidth,
                      int maxHeight);
    // Copies rect's rows of the reduced picture into dst, rows rowBytes apart
    // (cells nothing reached read 255). rect is in reduced coordinates.
    int GetThumbnailPixels(uint8_t* dst, size_t rowBytes, const QzRect& rect, int channels,
                           int flag);

    int GetReducedWidth() const { return reducedWidth_; }
    int GetReducedHeight() const { return reducedHeight_; }

    void Release() override;
    // Write-only: kQzNotSupported with kQzSubUnavailable.
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    // Adds the rows (3 bytes a pixel for RGB, 1 otherwise) to their cells.
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

private:
    struct Cell {
        uint32_t count;
        uint64_t
            sum[3];  // wide: a cell of a huge picture reduced to a few pixels overflows 32 bits
    };

    int PixelBytes() const { return pixelType_ == kQzPixRGB ? 3 : 1; }

    int16_t reducedWidth_ = 0;
    int16_t reducedHeight_ = 0;
    uint8_t* storage_ = nullptr;  // reduced rows, PixelBytes() a pixel
    Cell* cells_ = nullptr;       // one per reduced pixel
    bool written_ = false;
    uint32_t xStep_ = 0;  // 16.16
    uint32_t yStep_ = 0;
};
