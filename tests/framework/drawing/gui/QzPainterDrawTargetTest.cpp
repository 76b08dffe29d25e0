// Drawing pictures through a device-context picture into a QImage gives the
// same pixels as copying them into an RGB memory picture.
#include "core/image/QzDCImage.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXMemoryImage.h"
#include "core/views/QzCopyImage.h"
#include "framework/drawing/QzPainterDrawTarget.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>
#include "tests/core/CoreTestSupport.h"

namespace {

// sourceRect of source copied into an RGB memory picture of width x height.
std::vector<uint8_t> CopiedToRgb(QzXImage& source, QzRect sourceRect, int width, int height) {
    QzXMemoryImage rgb;
    // EXPECT is used here since the ASSERT macros return without a value and compile only in
    // functions that return void.
    EXPECT_EQ(rgb.Create(kQzPixRGB, width, height, nullptr), kQzOk);
    // The whole memory picture is the destination, so a source rectangle of another size is scaled
    // in this copy just as the drawing under test has to scale it.
    EXPECT_EQ(CopyImageRect(&rgb, rgb.GetBounds(), &source, sourceRect,
                            source.GetChannelMask() & kQzChanColorBits, 0, nullptr, 1),
              kQzOk);
    // Rows are packed without padding, so pixel (x, y) starts at byte (y * width + x) * 3, which
    // the comparison below relies on.
    std::vector<uint8_t> rows(size_t(width) * height * 3);
    EXPECT_EQ(rgb.GetPixels(rows.data(), size_t(width) * 3, rgb.GetBounds(), kQzChanThree, 1),
              kQzOk);
    return rows;
}

TEST(QzPainterDrawTarget, DrawingEqualsConvertingToRgb) {
    // Indexed pixels get the values 0 to 3, so four entries cover them; entry 0 keeps the
    // palette's own start colour.
    QzPalette palette(4);
    palette.SetColor(1, 200, 10, 10);
    palette.SetColor(2, 10, 200, 10);
    palette.SetColor(3, 10, 10, 200);
    struct Case {
        int type;
        int width, height;
        QzRect source;
        QzRect dest;
    };
    const Case cases[] = {
        {kQzPixRGB, 300, 140, R(0, 0, 300, 140), R(5, 7, 305, 147)},   // blocks of 128 and the rest
        {kQzPixRGB, 300, 140, R(17, 9, 217, 109), R(0, 0, 200, 100)},  // part of the picture
        {kQzPixRGB, 300, 140, R(0, 0, 300, 140), R(2, 2, 152, 72)},    // reduced
        {kQzPixGray, 60, 50, R(0, 0, 60, 50), R(1, 2, 151, 127)},      // enlarged
        {kQzPixIndexed, 60, 50, R(0, 0, 60, 50), R(3, 3, 63, 53)},
        {kQzPixBilevel, 40, 30, R(3, 0, 40, 30), R(0, 0, 37, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QzXMemoryImage source;
        ASSERT_EQ(
            source.Create(c.type, c.width, c.height, c.type == kQzPixIndexed ? &palette : nullptr),
            kQzOk);
        const size_t rowBytes = source.GetRowBytes();
        // The row length comes from the picture, so padding or several pixels in one byte need no
        // arithmetic per type.
        std::vector<uint8_t> rows(rowBytes * c.height);
        // The cast keeps the low eight bits: byte 97 is 97 * 31 + 1 = 3008, stored as 192.
        // Neighbouring bytes differ, so shifted or swapped channels show up.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = uint8_t(c.type == kQzPixIndexed ? i % 4 : i * 31 + i / 97);
        ASSERT_EQ(source.PutPixels(rows.data(), rowBytes, source.GetBounds(), 0, 1, 0), kQzOk);

        const int w = c.dest.Width(), h = c.dest.Height();
        const QzPoint at{c.dest.left, c.dest.top};
        // Ten spare pixels to the right and below keep the outside probe within the image: the
        // first case gives 315 x 157 and probes (305, 147).
        QImage surface(c.dest.right + 10, c.dest.bottom + 10, QImage::Format_RGB32);
        surface.fill(Qt::black);
        {
            // The inner block ends the painter before the pixels are read. The target is declared
            // after the painter it uses, so it is destroyed first.
            QPainter painter(&surface);
            QzPainterDrawTarget target(painter);
            QzDCImage dc;
            ASSERT_EQ(dc.Draw(&target, c.dest, &source, c.source, nullptr), kQzOk);
            EXPECT_EQ(dc.GetPixelType(), kQzPixBGR);
        }
        const std::vector<uint8_t> expected = CopiedToRgb(source, c.source, w, h);
        // Differences are counted, so a broken case reports one number and not up to 42000
        // failures.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb px = surface.pixel(at.x + x, at.y + y);
                const uint8_t* e = &expected[(size_t(y) * w + x) * 3];
                // A pixel adds at most one, however many of its channels differ.
                wrong += qRed(px) != e[0] || qGreen(px) != e[1] || qBlue(px) != e[2];
            }
        EXPECT_EQ(wrong, 0);
        // Right and bottom are exclusive, so this is the first pixel diagonally past the drawn
        // area and must keep the black fill.
        EXPECT_EQ(surface.pixel(at.x + w, at.y + h), qRgb(0, 0, 0))
            << "nothing beyond the rectangle";
    }
}

TEST(QzPainterDrawTarget, WritingOutsideDrawIsRefused) {
    // No Draw call has run on this picture, so there is no target to write to.
    QzDCImage dc;
    const uint8_t px[3] = {1, 2, 3};
    EXPECT_EQ(dc.DoPutPixels(px, 3, R(0, 0, 1, 1), kQzChanThree, 1), kQzNotSupported);
    // Checked before the read below, so the code can only come from the refused write.
    EXPECT_EQ(dc.GetErrorCode(), kQzSubUnavailable);
    uint8_t out[3];
    EXPECT_EQ(dc.DoGetPixels(out, 3, R(0, 0, 1, 1), kQzChanThree, 1), kQzNotSupported);
}

}  // namespace
