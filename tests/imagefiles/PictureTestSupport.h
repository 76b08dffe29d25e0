// Helpers the picture-format tests share: reading a document file's whole
// picture into plain bytes, rendering any pixel mode as RGB for comparisons
// with other tools, and making memory pictures from a pixel function.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/image/QzPalette.h"
#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"

namespace PictureTest {

struct Picture {
    int result = -1;  // of Open, then of ReadImage
    int mode = -1;
    int width = 0;
    int height = 0;
    int16_t dpi[2] = {0, 0};
    std::vector<uint8_t> raw;                     // rows as the mode moves them, unpadded
    std::vector<std::array<uint8_t, 3>> palette;  // indexed pictures
    // Every pixel as R, G, B.
    std::vector<uint8_t> Rgb() const {
        std::vector<uint8_t> out;
        const size_t bitRow = (size_t(width) + 7) / 8;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t r, g, b;
                if (mode == QzDoc::kModeRgb) {
                    const uint8_t* p = &raw[(size_t(y) * width + x) * 3];
                    r = p[0], g = p[1], b = p[2];
                } else if (mode == QzDoc::kModeBilevel) {
                    bool white = raw[y * bitRow + x / 8] & (0x80 >> (x % 8));
                    r = g = b = white ? 255 : 0;
                } else if (mode == QzDoc::kModeIndexed) {
                    const auto& e = palette.at(raw[size_t(y) * width + x]);
                    r = e[0], g = e[1], b = e[2];
                } else {
                    r = g = b = raw[size_t(y) * width + x];
                }
                out.push_back(r);
                out.push_back(g);
                out.push_back(b);
            }
        return out;
    }
};

inline size_t RowBytes(int mode, int width) {
    return mode == QzDoc::kModeRgb       ? size_t(width) * 3
           : mode == QzDoc::kModeBilevel ? (size_t(width) + 7) / 8
                                         : size_t(width);
}

inline int Channels(int mode) { return mode == QzDoc::kModeRgb ? kQzChanThree : kQzChanOne; }

// Opens doc and reads its whole picture the way the program does: a memory
// picture of the header's mode, size and palette.
inline Picture ReadPicture(QzXImageDocFile* doc) {
    Picture p;
    p.result = doc->Open(nullptr);
    if (p.result != 0) return p;
    p.mode = doc->GetPixelMode();
    p.width = doc->GetWidth();
    p.height = doc->GetHeight();
    doc->GetResolution(1, p.dpi);
    if (QzPalette* pal = doc->GetPalette())
        for (int i = 0; i < pal->GetCount(); ++i)
            p.palette.push_back({pal->Entry(i).red, pal->Entry(i).green, pal->Entry(i).blue});
    std::unique_ptr<QzXMemoryImage> image(new QzXMemoryImage);
    if (image->Create(p.mode, p.width, p.height, doc->GetPalette()) != kQzOk) {
        p.result = -2;
        return p;
    }
    p.result = doc->ReadImage(image.get(), nullptr);
    if (p.result != 0) return p;
    const size_t rowBytes = RowBytes(p.mode, p.width);
    p.raw.assign(rowBytes * p.height, 0);
    image->GetPixels(p.raw.data(), rowBytes, image->GetBounds(), Channels(p.mode), 1);
    return p;
}

// A memory picture whose row bytes come from fill(x-byte, y).
inline std::unique_ptr<QzXMemoryImage> MakeImage(int mode, int width, int height,
                                                 const std::function<uint8_t(size_t, int)>& fill,
                                                 const QzPalette* palette = nullptr, int dpi = 72) {
    std::unique_ptr<QzXMemoryImage> image(new QzXMemoryImage);
    if (image->Create(mode, width, height, palette) != kQzOk) return nullptr;
    image->SetResolution(dpi);
    const size_t rowBytes = RowBytes(mode, width);
    std::vector<uint8_t> rows(rowBytes * height);
    for (int y = 0; y < height; ++y)
        for (size_t i = 0; i < rowBytes; ++i) rows[y * rowBytes + i] = fill(i, y);
    image->PutPixels(rows.data(), rowBytes, image->GetBounds(), Channels(mode), 1, 0);
    return image;
}

inline std::vector<uint8_t> RawOf(QzXImage* image) {
    const size_t rowBytes = RowBytes(image->GetPixelType(), image->GetWidth());
    std::vector<uint8_t> raw(rowBytes * image->GetHeight());
    image->GetPixels(raw.data(), rowBytes, image->GetBounds(), Channels(image->GetPixelType()), 1);
    return raw;
}

}  // namespace PictureTest
