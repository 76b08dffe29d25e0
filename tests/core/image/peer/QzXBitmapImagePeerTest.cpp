// Packed bitmaps made by Create, written with a BMP file header, must decode
// to the same pixels in two independent readers: ImageMagick and Pillow.
#include "core/base/QzMemory.h"
#include "core/image/QzDibLayout.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXBitmapImage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A picture is filled through PutPixels, saved by WriteBmp as a file header plus its memory block,
// and decoded by two outside programs whose raw RGB output Capture collects. ExpectedRgb builds
// the same byte sequence from the picture's own GetPixels and palette, and the three results must
// match byte for byte. Capture returns an empty string if the command cannot be started, which
// then fails the comparison.
std::string Capture(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    // Pixel data may contain zero bytes, so the output is appended by the count fread returns and
    // not as a C string.
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
    return out;
}

std::string Python() {
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The picture's pixels as R, G, B bytes, from its own rows and palette.
std::vector<uint8_t> ExpectedRgb(QzXBitmapImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    // Length of one row with all channels and no file padding, so the rows join into one
    // continuous RGB sequence.
    const size_t rowBytes = img.RowLength(w, 0);
    std::vector<uint8_t> row(rowBytes), rgb;
    for (int y = 0; y < h; ++y) {
        // EXPECT is used because a gtest ASSERT needs a function returning void.
        EXPECT_EQ(img.GetPixels(row.data(), rowBytes,
                                QzRect(0, int16_t(y), int16_t(w), int16_t(y + 1)), 0, 1),
                  kQzOk);
        for (int x = 0; x < w; ++x) {
            switch (img.GetPixelType()) {
            case kQzPixRGB:
                rgb.insert(rgb.end(), &row[3 * x], &row[3 * x + 3]);
                break;
            case kQzPixGray:
                rgb.insert(rgb.end(), {row[x], row[x], row[x]});
                break;
            case kQzPixBilevel: {
                // A set bit means white, highest bit first: pixel 10 is tested with 0x20 in
                // row[1].
                const uint8_t v = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
                rgb.insert(rgb.end(), {v, v, v});
                break;
            }
            default: {
                // The indexed case: the row byte is a palette position, so the picture must carry
                // a palette.
                const QzColorEntry& e = img.GetPalette()->Entry(row[x]);
                rgb.insert(rgb.end(), {e.red, e.green, e.blue});
            }
            }
        }
    }
    return rgb;
}

void WriteBmp(QzXBitmapImage& img, const std::string& path) {
    // The block already holds the bitmap header, colour table and pixels in file order, so it is
    // written unchanged. It is just locked and unlocked here, not freed.
    QzMemHandle block = img.GetHandle();
    const size_t size = GlobalMemSize(block);
    const auto* p = static_cast<const uint8_t*>(GlobalMemLock(block));
    const uint32_t fileSize = uint32_t(kBmpFileHeaderBytes + size);
    uint32_t colors = 0;
    std::memcpy(&colors, p + kDibColorsUsedAt, 4);
    // Pixels start behind both headers and the colour table. The stored count is taken literally:
    // zero places them directly after the bitmap header, so a picture with a table must state its
    // number of entries there.
    const uint32_t bitsAt =
        uint32_t(kBmpFileHeaderBytes + kDibHeaderBytes + colors * kDibColorEntryBytes);
    uint8_t header[kBmpFileHeaderBytes] = {'B', 'M'};
    // The BMP format keeps the file size at byte 2 and the pixel offset at byte 10, both
    // little-endian, so copying the integers relies on a little-endian host. The reserved bytes
    // between them stay 0.
    std::memcpy(header + 2, &fileSize, 4);
    std::memcpy(header + 10, &bitsAt, 4);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(header), sizeof header);
    f.write(reinterpret_cast<const char*>(p), std::streamsize(size));
    GlobalMemUnlock(block);
}

TEST(QzXBitmapImagePeer, CreatedBitmapsDecodeAlikeInImageMagickAndPillow) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char folder[] = "/tmp/vp-dib-peer-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    QzPalette palette(5);
    const uint8_t colours[5][3] = {
        {0, 0, 0}, {255, 0, 0}, {0, 160, 0}, {20, 40, 250}, {250, 250, 10}};
    for (int i = 0; i < 5; ++i) palette.SetColor(i, colours[i][0], colours[i][1], colours[i][2]);

    struct Case {
        const char* name;
        int type;
        int width;
        int height;
    };
    // The widths give rows of 111, 33, 19 and 6 bytes, none a multiple of four, so each type needs
    // the row padding BMP asks for.
    const Case cases[] = {
        {"rgb", kQzPixRGB, 37, 23},  // rows padded by 1 byte
        {"gray", kQzPixGray, 33, 17},
        {"indexed", kQzPixIndexed, 19, 11},
        {"bilevel", kQzPixBilevel, 45, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QzXBitmapImage img;
        ASSERT_EQ(
            img.Create(c.type, c.width, c.height, c.type == kQzPixIndexed ? &palette : nullptr),
            kQzOk);
        const size_t rowBytes = img.RowLength(c.width, 0);
        std::vector<uint8_t> rows(rowBytes * c.height);
        // Indexed bytes stay below the palette's five entries: i = 4 gives 28 / 3 = 9, then 9 % 5
        // = 4. Other types use the full byte range, wrapping at 256: i = 11 gives 804, stored as
        // 36. The i / 11 term keeps the pattern from simply repeating every 256 bytes.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = uint8_t(c.type == kQzPixIndexed ? (i * 7 / 3) % 5 : i * 73 + i / 11);
        ASSERT_EQ(img.PutPixels(rows.data(), rowBytes, img.GetBounds(), 0, 1, 0), kQzOk);
        const std::string path = std::string(folder) + "/" + c.name + ".bmp";
        WriteBmp(img, path);
        const std::vector<uint8_t> expected = ExpectedRgb(img);

        // The rgb:- output is bare R, G, B bytes without a header, top row first, the same order
        // ExpectedRgb produces.
        const std::string magick = Capture("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
        EXPECT_EQ(std::vector<uint8_t>(magick.begin(), magick.end()), expected) << "ImageMagick";
        // Converting to RGB expands grey, bilevel and palette pictures to three bytes a pixel, so
        // one comparison serves all four types.
        const std::string pillow = Capture(
            Python() +
            " -c \"import sys; from PIL import Image; "
            "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" '" +
            path + "' 2>/dev/null");
        EXPECT_EQ(std::vector<uint8_t>(pillow.begin(), pillow.end()), expected) << "Pillow";
    }
    std::system((std::string("rm -rf '") + folder + "'").c_str());
}

}  // namespace
