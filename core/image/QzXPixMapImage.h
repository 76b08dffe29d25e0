// A picture whose rows lie in a pixel map of our own, laid out the way movie
// frames are decoded, so a frame can be written straight into it and read
// from it without a copy.
//
//   RGB              32 bits a pixel: byte 0 unused (0), bytes 1, 2, 3 = R, G, B   mask 7
//   bilevel          1 bit a pixel, most significant bit first                     mask 1
//   other types      8 bits a pixel (gray, indexed)                                mask 1
//
// Rows are top-down, GetRowBytes() apart (each row padded to a multiple of 16
// bytes); the pixels stay at GetBaseAddress() from Create until Release.
#pragma once

#include "core/image/QzXImage.h"

class QzXPixMapImage : public QzXImage
{
public:
    static constexpr size_t kRowAlign = 16;

    QzXPixMapImage() = default;
    ~QzXPixMapImage() override;

    // Sizes outside 1..32767 and unknown types: kQzNotSupported, kQzSubBadInput.
    // No memory: kQzOutOfMemory and no pixel map. An indexed picture keeps a
    // copy of the palette with its 16-bit components set (byte x 257).
    // Resolution 75; colour bytes start as the background byte.
    int Create(int pixelType, int width, int height, const QzPalette* palette) override;
    void Release() override;
    bool AllowsConcurrentBlocks() override;
    // Whole pixels or any subset of the colour channels (a single R, G or B of
    // an RGB picture keeps the other bytes).
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    // Taking over a pixel map made elsewhere is not supported: kQzNotSupported
    // with kQzSubBadInput.
    virtual int AttachPixMap();

    uint8_t* GetBaseAddress() const { return pixels_; }
    size_t GetRowBytes() const { return rowBytes_; }
    int GetBitsPerPixel() const;

private:
    int MoveRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels, bool put);

    uint8_t* pixels_ = nullptr;  // from the core allocator
    size_t rowBytes_ = 0;
};
