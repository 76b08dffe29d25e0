// Pixel-map picture over our own row buffer.
#include "core/image/QzXPixMapImage.h"

#include <cstring>

#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"
#include "core/image/QzStorageRows.h"

// Keeps a picture in one block of padded rows and moves rectangles in and out of it through
// QzStorageRows. Create starts with Release, so calling it again drops the old picture first. Gets
// and puts both end in MoveRows, which needs the block Create allocates and differs between the
// two only by a flag.
QzXPixMapImage::~QzXPixMapImage() { Release(); }

int QzXPixMapImage::GetBitsPerPixel() const {
    switch (pixelType_) {
    case kQzPixRGB:
        return 32;
    case kQzPixBilevel:
        return 1;
    default:
        return 8;
    }
}

int QzXPixMapImage::Create(int pixelType, int width, int height, const QzPalette* palette) {
    Release();
    if (!IsValidSize(width, height) || pixelType < 0 || pixelType >= kQzPixTypeCount)
        return SetErrorCode(kQzSubBadInput);
    // Set before GetBitsPerPixel, which reads the member and not the argument.
    pixelType_ = pixelType;
    const int bits = GetBitsPerPixel();
    // The true stride: rows are never folded onto each other, however wide.
    const size_t rowBytes =
        ((size_t(width) * size_t(bits) + 7) / 8 + kRowAlign - 1) & ~(kRowAlign - 1);
    // For example, an RGB row 10 pixels wide takes 320 bits, or 40 bytes, and is padded to 48.
    pixels_ = static_cast<uint8_t*>(QzAllocate(rowBytes * size_t(height)));
    if (!pixels_) return kQzOutOfMemory;
    // A palette passed with any other type is ignored.
    if (pixelType == kQzPixIndexed && palette) {
        QzPalette* copy = QzPalette::Duplicate(palette);
        if (!copy) {
            Release();
            return kQzOutOfMemory;
        }
        for (int i = 0; i < copy->GetCount(); ++i) {
            QzColorEntry& e = copy->Entry(i);
            // Times 257 repeats the byte in both halves: 128 becomes 32896 (0x8080) and 255
            // becomes 65535, so the full range is reached.
            e.red16 = uint16_t(e.red * 257);
            e.green16 = uint16_t(e.green * 257);
            e.blue16 = uint16_t(e.blue * 257);
        }
        SetPalette(copy);
    }
    // The size is stored only after every allocation succeeded, so a failed Create leaves the
    // picture at 0 x 0.
    width_ = int16_t(width);
    height_ = int16_t(height);
    rowBytes_ = rowBytes;
    resolution_ = 75;
    channelMask_ = kQzChanOne;
    if (pixelType == kQzPixRGB) {
        channelMask_ = kQzChanThree;
        const uint8_t px[4] = {0, background_, background_, background_};
        // Stepping by 4 ends exactly at the end of the block because rowBytes is a multiple of 16;
        // the row padding is filled as well.
        for (size_t i = 0; i < rowBytes * size_t(height); i += 4) std::memcpy(pixels_ + i, px, 4);
    } else {
        std::memset(pixels_, background_, rowBytes * size_t(height));
    }
    return kQzOk;
}

void QzXPixMapImage::Release() {
    QzRelease(pixels_);
    pixels_ = nullptr;
    rowBytes_ = 0;
    width_ = 0;
    height_ = 0;
    SetPalette(nullptr);
}

int QzXPixMapImage::AttachPixMap() { return SetErrorCode(kQzSubBadInput); }

int QzXPixMapImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                                int) {
    return MoveRows(buffer, rowBytes, rect, channels, false);
}

int QzXPixMapImage::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                int channels, int) {
    // A put only reads the caller's rows.
    return MoveRows(const_cast<uint8_t*>(buffer), rowBytes, rect, channels, true);
}

int QzXPixMapImage::MoveRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                             bool put) {
    if (!pixels_) return SetErrorCode(kQzSubUnavailable);
    const bool rgb = pixelType_ == kQzPixRGB;
    // The RGB values 1 and 4 match the layout Create fills: colour starts at byte 1 of a four-byte
    // pixel.
    QzStorageRows rows{pixels_,      rowBytes_,  rgb ? 1 : 0, pixelType_ == kQzPixBilevel ? 1 : 0,
                       channelMask_, rgb ? 4 : 0};
    return rows.Move(buffer, rowBytes, rect, channels, put) == 0 ? kQzOk
                                                                 : SetErrorCode(kQzSubUnavailable);
}

bool QzXPixMapImage::AllowsConcurrentBlocks() { return true; }
