// Pictures for the tests of the views and copies: memory pictures whose
// pixels say where they are, a picture that carries a selection mask, a
// picture made up on the fly that counts what it is asked for, and reading a
// whole picture the way copies do, block by block.
#pragma once

#include "core/image/QzImageTypes.h"
#include "core/image/QzPixelRows.h"
#include "core/image/QzStorageRows.h"
#include "core/image/QzXImage.h"
#include "core/image/QzXMemoryImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>
#include "tests/core/CoreTestSupport.h"

namespace viewtest {

using Bytes = std::vector<uint8_t>;

// A byte that depends on (x, y, c) in a scrambled way, so a pixel taken from
// the wrong place almost never matches.
inline uint8_t Hash(int x, int y, int c = 0) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(c + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return uint8_t(h);
}

// The colour bytes of pixel (x, y) of a coordinate picture: RGB pixels say
// where they are (R, G the low bytes of x and y, B their high bits); pixels
// of other types carry Hash(x, y) in each byte, bilevel pixels its low bit.
inline Bytes CoordinatePixel(int type, int x, int y) {
    switch (type) {
    case kQzPixRGB:
        return {uint8_t(x), uint8_t(y), uint8_t(((x >> 8) << 4) | (y >> 8))};
    case kQzPixBilevel:
        return {uint8_t(Hash(x, y) & 1 ? 255 : 0)};
    case kQzPixCMYK:
        return {Hash(x, y, 0), Hash(x, y, 1), Hash(x, y, 2), Hash(x, y, 3)};
    case kQzPixBGR:
    case kQzPixHSV:
    case kQzPixYIQ:
    case kQzPixYCC:
        return {Hash(x, y, 0), Hash(x, y, 1), Hash(x, y, 2)};
    default:
        return {Hash(x, y)};
    }
}

// Writes f(x, y) (the colour bytes, bilevel as 0 / 255) into every pixel.
inline void Paint(QzXImage& img, const std::function<Bytes(int, int)>& f) {
    const int w = img.GetWidth(), h = img.GetHeight();
    const bool bits = img.GetPixelType() == kQzPixBilevel;
    for (int y = 0; y < h; ++y) {
        Bytes row;
        for (int x = 0; x < w; ++x) {
            const Bytes p = f(x, y);
            row.insert(row.end(), p.begin(), p.end());
        }
        if (bits) {
            Bytes packed((w + 7) / 8, 0);
            for (int x = 0; x < w; ++x)
                if (row[x]) packed[x / 8] |= uint8_t(0x80 >> (x % 8));
            row = packed;
        }
        const int colours = img.GetChannelMask() & kQzChanColorBits;
        ASSERT_EQ(img.PutPixels(row.data(), row.size(), R(0, y, w, y + 1), colours, 1, 0), kQzOk);
    }
}

inline void MakeCoordinatePicture(QzXMemoryImage& img, int type, int w, int h,
                                  const QzPalette* palette = nullptr) {
    ASSERT_EQ(img.Create(type, w, h, palette), kQzOk);
    Paint(img, [type](int x, int y) { return CoordinatePixel(type, x, y); });
}

// Reads rect of img in channels as one byte (or, for bit rows, one 0 / 255
// byte) a channel a pixel, tight rows; reads block by block when block > 0.
inline Bytes Read(QzXImage& img, const QzRect& rect, int channels, int block = 0) {
    const int w = rect.Width(), h = rect.Height();
    const bool bits = img.MovesBits(channels);
    const int bpp = bits ? 1 : BytesPerPixel(channels ? channels : img.GetChannelMask());
    Bytes out(size_t(w) * h * bpp);
    const int bw = block > 0 ? block : w, bh = block > 0 ? block : h;
    for (int top = 0; top < h; top += bh)
        for (int left = 0; left < w; left += bw) {
            const int cw = std::min(bw, w - left), ch = std::min(bh, h - top);
            const size_t rb = bits ? size_t(cw + 7) / 8 : size_t(cw) * bpp;
            Bytes buf(rb * ch + 1, 0x5A);
            const QzRect part =
                R(rect.left + left, rect.top + top, rect.left + left + cw, rect.top + top + ch);
            EXPECT_EQ(img.GetPixels(buf.data(), rb, part, channels, 1), kQzOk);
            EXPECT_EQ(buf.back(), 0x5A) << "read past the rows";
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    for (int c = 0; c < bpp; ++c) {
                        uint8_t v = bits ? ((buf[y * rb + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0)
                                         : buf[y * rb + size_t(x) * bpp + c];
                        out[((size_t(top + y) * w) + left + x) * bpp + c] = v;
                    }
        }
    return out;
}

inline Bytes ReadAll(QzXImage& img, int channels, int block = 0) {
    return Read(img, img.GetBounds(), channels, block);
}

// A picture of one-byte colour channels with a selection mask, stored as the
// tiled memory stores it (mask byte first).
class MaskedImage : public QzXImage
{
public:
    MaskedImage(int type, int w, int h) {
        pixelType_ = type;
        width_ = int16_t(w);
        height_ = int16_t(h);
        const int colours = CoordinatePixel(type, 0, 0).size();
        channelMask_ = (colours == 4   ? kQzChanFour
                        : colours == 3 ? kQzChanThree
                                       : kQzChanOne) |
                       kQzChanMask;
        bpp_ = BytesPerPixel(channelMask_);
        store_.assign(size_t(w) * h * bpp_, 0);
    }
    int HasMask() override { return 1; }
    int DoGetPixels(uint8_t* b, size_t rb, const QzRect& r, int ch, int) override {
        return Rows().Move(b, rb, r, ch, false) == 0 ? 0 : SetErrorCode(kQzSubUnavailable);
    }
    int DoPutPixels(const uint8_t* b, size_t rb, const QzRect& r, int ch, int) override {
        return Rows().Move(const_cast<uint8_t*>(b), rb, r, ch, true) == 0
                   ? 0
                   : SetErrorCode(kQzSubUnavailable);
    }
    // Byte 0 is the mask, then the colour bytes.
    uint8_t* Pixel(int x, int y) { return &store_[(size_t(y) * width_ + x) * bpp_]; }

private:
    QzStorageRows Rows() { return {store_.data(), size_t(width_) * bpp_, 0, 0, channelMask_}; }
    int bpp_;
    Bytes store_;
};

// A gray picture of any size that makes its pixels up as asked (Hash(x, y))
// and adds up the pixels it was asked for.
class MadeUpImage : public QzXImage
{
public:
    MadeUpImage(int w, int h) {
        pixelType_ = kQzPixGray;
        width_ = int16_t(w);
        height_ = int16_t(h);
        channelMask_ = kQzChanOne;
    }
    int DoGetPixels(uint8_t* b, size_t rb, const QzRect& r, int, int) override {
        pixelsRead += uint64_t(r.Width()) * uint64_t(r.Height());
        ++reads;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                b[size_t(y - r.top) * rb + (x - r.left)] = Hash(x, y);
        return kQzOk;
    }
    uint64_t pixelsRead = 0;
    int reads = 0;
};

}  // namespace viewtest
