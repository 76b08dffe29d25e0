// Shared by the drawing tests: the Qt application, a picture whose every
// pixel names its own coordinates, and small image helpers.
#pragma once

#include <QApplication>
#include <QImage>
#include <memory>

#include "core/image/QzXMemoryImage.h"

namespace drawing_test {

// The tests of one program share one application, whoever makes it first.
inline void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "drawing_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
}

// An RGB picture whose pixel (x, y) holds R = x mod 256, G = y mod 256 and
// B = (x / 256) << 4 | y / 256, so any drawn pixel tells where it came from
// (pictures up to 4096 x 4096).
inline std::unique_ptr<QzXMemoryImage> CoordinatePicture(int width, int height) {
    auto picture = std::make_unique<QzXMemoryImage>();
    if (picture->Create(kQzPixRGB, width, height, nullptr) != kQzOk) return nullptr;
    std::unique_ptr<uint8_t[]> row(new uint8_t[size_t(width) * 3]);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[x * 3] = uint8_t(x % 256);
            row[x * 3 + 1] = uint8_t(y % 256);
            row[x * 3 + 2] = uint8_t((x / 256) << 4 | y / 256);
        }
        picture->PutPixels(row.get(), size_t(width) * 3,
                           QzRect(0, int16_t(y), int16_t(width), int16_t(y + 1)), kQzChanThree, 1,
                           0);
    }
    return picture;
}

struct Coord {
    int x;
    int y;
};

inline Coord Decode(QRgb pixel) {
    return {qRed(pixel) + 256 * (qBlue(pixel) >> 4), qGreen(pixel) + 256 * (qBlue(pixel) & 15)};
}

// A picture of one colour, RGB.
inline std::unique_ptr<QzXMemoryImage> PlainPicture(int width, int height, uint8_t r, uint8_t g,
                                                    uint8_t b) {
    auto picture = std::make_unique<QzXMemoryImage>();
    if (picture->Create(kQzPixRGB, width, height, nullptr) != kQzOk) return nullptr;
    const uint8_t colour[3] = {r, g, b};
    picture->FillColor(colour, picture->GetBounds(), kQzChanThree, 0);
    return picture;
}

// A surface image filled with a colour no drawn pixel of the tests has.
inline QImage Surface(int width, int height, QRgb fill = qRgb(1, 2, 250)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

}  // namespace drawing_test
