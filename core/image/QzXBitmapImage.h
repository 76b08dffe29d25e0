// A picture kept as a packed device-independent bitmap in one movable block:
// the header, the colour table and the bottom-up rows (see QzDibLayout.h), so
// a picture goes to the clipboard, to the screen or out of a pasted bitmap
// without conversion.
//
//   bilevel            1 bit    2 entries: black, white          mask 1
//   gray               8 bits   256 entries: entry i = (i, i, i)  mask 1
//   indexed            8 bits   the palette's colours            mask 1
//   RGB, BGR, YCC      24 bits  no table                          mask 7
//   CMYK               32 bits  no table                          mask 15
//   other types        8 bits   256 entries                       mask 1
//
// An RGB picture's rows hold B, G, R, the bitmap's own order; reads and writes
// swap red and blue on the way. BGR, YCC and CMYK pixels are stored as given.
#pragma once

#include "core/base/QzMemory.h"
#include "core/image/QzXImage.h"

class QzXBitmapImage : public QzXImage
{
public:
    QzXBitmapImage() = default;
    ~QzXBitmapImage() override;

    // A new bitmap picture with a copy of the block, or null when out of memory.
    QzXImage* Clone() override;
    // Builds the block (kQzOutOfMemory when it cannot be had) with rows of the
    // background byte, 2952 pixels per metre and resolution 75. Sizes outside
    // 1..32767, unknown types and an indexed type without colours:
    // kQzNotSupported with kQzSubBadInput.
    int Create(int pixelType, int width, int height, const QzPalette* palette) override;
    // Frees the block and the palette; the picture is empty again.
    void Release() override;
    bool AllowsConcurrentBlocks() override;
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    // Takes over a packed bitmap: 1, 8, 24 or 32 bits a pixel, uncompressed
    // (or 32 bits with the plain colour masks), one plane, 1..32767 pixels a
    // side, rows bottom-up or top-down, the colour table and rows inside the
    // block. 8 bits with 256 entries that are the gray ramp become gray, other
    // 8-bit tables indexed; 24 and 32 bits become RGB. On success the picture
    // owns the block and answers 0; otherwise kQzNotSupported with
    // kQzSubBadInput (kQzOutOfMemory when the palette cannot be had) and the
    // block stays the caller's, untouched.
    virtual int AttachDib(QzMemHandle handle);
    // The address of the rows (the bottom row first), null without a bitmap;
    // the block stays locked until UnlockBits.
    virtual uint8_t* LockBits();
    virtual void UnlockBits();
    // Hands the block to the caller and forgets it; the picture is empty.
    virtual QzMemHandle DetachDib();

    QzMemHandle GetHandle() const { return block_; }
    size_t GetRowBytes() const { return rowBytes_; }
    int GetBitsPerPixel() const { return bitsPerPixel_; }

private:
    int MoveRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels, bool put);
    void Forget();

    QzMemHandle block_ = nullptr;  // the packed bitmap; owned
    size_t headerOffset_ = 0;      // bytes ahead of the header in the block
    size_t colorTableOffset_ = 0;
    size_t bitsOffset_ = 0;
    size_t rowBytes_ = 0;
    int bitsPerPixel_ = 0;
    bool topDown_ = false;  // rows top-down (a negative height)
};
