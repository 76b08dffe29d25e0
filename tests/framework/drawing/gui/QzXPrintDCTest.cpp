// The printer context and its sink on a surface of known resolution: blocks
// are stretched from the sink's resolution to the device's, pictures go out
// at their own density, the context's geometry and resolution rules, the
// preview's mapping of the printed page into a screen rectangle, and
// captions.
#include "framework/drawing/QzXPrintDC.h"
#include "framework/drawing/QzXPrintDCImage.h"
#include "framework/drawing/QzXPrintPreviewDC.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>

#include "framework/drawing/QzDrawConstants.h"
#include "platform/ui/QzDC.h"
#include "tests/framework/support/DrawingTestSupport.h"

namespace {

using namespace drawing_test;

class QzXPrintDCTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApplication(); }
};

QImage PageAt(int dpi, int width, int height) {
    QImage page = Surface(width, height);
    const int perMetre = int(dpi / 0.0254 + 0.5);
    page.setDotsPerMeterX(perMetre);
    page.setDotsPerMeterY(perMetre);
    return page;
}

TEST_F(QzXPrintDCTest, BlocksAreStretchedFromTheSinkResolutionToTheDevice) {
    // A 128 x 128 block at sink resolution 300 on a 600-dpi device, the sink
    // at (100, 50): it covers device (200, 100) to (456, 356).
    QImage page = PageAt(600, 480, 380);
    QzDC dc(&page);
    QzXPrintDCImage sink;
    EXPECT_EQ(sink.GetSinkResolution(), 150);
    sink.SetResolution(300);
    EXPECT_EQ(sink.GetResolution(), 300);
    ASSERT_EQ(sink.Attach(&dc, QzRect(100, 50, 228, 178)), kQzOk);
    auto picture = CoordinatePicture(128, 128);
    std::vector<uint8_t> block(128 * 128 * 3);
    ASSERT_EQ(picture->GetPixels(block.data(), 128 * 3, picture->GetBounds(), kQzChanThree, 1),
              kQzOk);
    // The sink takes B, G, R: swap so the picture's colours come out.
    for (size_t i = 0; i < block.size(); i += 3) std::swap(block[i], block[i + 2]);
    ASSERT_EQ(sink.PutPixels(block.data(), 128 * 3, QzRect(0, 0, 128, 128), kQzChanThree, 1, 0),
              kQzOk);
    EXPECT_EQ(page.pixel(199, 100), qRgb(1, 2, 250));
    EXPECT_EQ(page.pixel(200, 99), qRgb(1, 2, 250));
    EXPECT_EQ(page.pixel(456, 200), qRgb(1, 2, 250));
    EXPECT_EQ(page.pixel(300, 356), qRgb(1, 2, 250));
    for (int y = 100; y < 356; y += 7) {
        for (int x = 200; x < 456; x += 5) {
            const Coord c = Decode(page.pixel(x, y));
            ASSERT_EQ(c.x, (x - 200) / 2) << x << "," << y;
            ASSERT_EQ(c.y, (y - 100) / 2) << x << "," << y;
        }
    }
    sink.Detach();
    EXPECT_EQ(sink.GetSinkResolution(), 300) << "kept after detaching";
    EXPECT_EQ(sink.PutPixels(block.data(), 128 * 3, QzRect(0, 0, 1, 1), kQzChanThree, 1, 0),
              kQzNotSupported);
}

TEST_F(QzXPrintDCTest, GreyPrintersGetGreyRows) {
    struct Case {
        const char* name;
        QPrinter::ColorMode mode;
        int type;
        int channels;
    } cases[] = {{"colour", QPrinter::Color, kQzPixBGR, kQzChanThree},
                 {"grey only", QPrinter::GrayScale, kQzPixGray, kQzChanOne}};
    for (const Case& c : cases) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setColorMode(c.mode);
        QzDC dc(&printer);
        QzXPrintDCImage sink;
        ASSERT_EQ(sink.Attach(&dc, QzRect(0, 0, 10, 10)), kQzOk);
        EXPECT_EQ(sink.GetPixelType(), c.type) << c.name;
        EXPECT_EQ(sink.GetChannelMask(), c.channels) << c.name;
    }
}

TEST_F(QzXPrintDCTest, PicturesGoOutAtTheirOwnDensity) {
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight;
        QzRect rect;
        int slack;  // picture pixels a device reduction may shift a sample
    } cases[] = {
        // 600 pixels over 2 inches at 300 dpi: one to one.
        {"600 pixels in 2 inches", 600, 300, {100, 100, 700, 400}, 0},
        // 150 pixels over 2 inches: sent at 75 dpi, each pixel 4 x 4 dots.
        {"150 pixels in 2 inches", 150, 75, {100, 100, 700, 400}, 0},
        // More pixels than dots: sent at 450 dpi, reduced by the device.
        {"900 pixels in 2 inches", 900, 450, {10, 10, 610, 310}, 2},
    };
    for (const Case& c : cases) {
        QImage page = PageAt(300, 1201, 901);
        QzDC dc(&page);
        QzXPrintDC context;
        context.Attach(&dc);
        ASSERT_EQ(context.GetResolution(), 300);
        auto picture = CoordinatePicture(c.pictureWidth, c.pictureHeight);
        ASSERT_EQ(context.DrawImage(c.rect, picture.get(), nullptr), kQzOk) << c.name;
        // The context and its sink come back exactly as they were: no dot
        // lost both ways, and device units again for what follows.
        EXPECT_EQ(context.GetResolution(), 300) << c.name;
        EXPECT_EQ(context.GetWidth(), 1201) << c.name;
        EXPECT_EQ(context.GetHeight(), 901) << c.name;
        EXPECT_EQ(static_cast<QzXPrintDCImage*>(context.GetImage())->GetSinkResolution(), 300)
            << c.name;
        auto dot = PlainPicture(6, 6, 7, 7, 7);
        ASSERT_EQ(context.BeginDraw(QzRect(1195, 895, 1201, 901)), kQzOk);
        ASSERT_EQ(context.DrawImagePart(QzRect(1195, 895, 1201, 901), dot.get(), dot->GetBounds(),
                                        nullptr),
                  kQzOk);
        context.EndDraw();
        EXPECT_EQ(page.pixel(1195, 895), qRgb(7, 7, 7)) << c.name;
        EXPECT_EQ(page.pixel(1200, 900), qRgb(7, 7, 7)) << c.name;

        const QRect rect(c.rect.left, c.rect.top, c.rect.right - c.rect.left,
                         c.rect.bottom - c.rect.top);
        EXPECT_EQ(page.pixel(rect.left() - 1, rect.top() + 5), qRgb(1, 2, 250)) << c.name;
        EXPECT_EQ(page.pixel(rect.right() + 1, rect.top() + 5), qRgb(1, 2, 250)) << c.name;
        EXPECT_EQ(page.pixel(rect.left() + 5, rect.bottom() + 1), qRgb(1, 2, 250)) << c.name;
        // Centres of picture pixels land in proportion.
        for (int py = 0; py < c.pictureHeight; py += 17) {
            for (int px = 0; px < c.pictureWidth; px += 13) {
                const int x = rect.left() + int((px + 0.5) * rect.width() / c.pictureWidth);
                const int y = rect.top() + int((py + 0.5) * rect.height() / c.pictureHeight);
                const Coord got = Decode(page.pixel(x, y));
                ASSERT_NEAR(got.x, px, c.slack) << c.name << " at " << x << "," << y;
                ASSERT_NEAR(got.y, py, c.slack) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(QzXPrintDCTest, ResolutionChangesScaleTheSurface) {
    struct Case {
        int from, to;
        int width, height;
        int wantWidth, wantHeight;
    } cases[] = {
        {0, 300, 2481, 3507, 2481, 3507},    // from 0 nothing is scaled
        {300, 150, 2481, 3507, 1240, 1753},  // halved, truncated
        {300, 600, 7, 9, 14, 18},
        {300, 300, 11, 13, 11, 13},
    };
    for (const Case& c : cases) {
        QzXPrintDC context;
        context.SetResolution(int16_t(c.from));
        context.SetWidth(int16_t(c.width));
        context.SetHeight(int16_t(c.height));
        context.SetResolution(int16_t(c.to));
        EXPECT_EQ(context.GetResolution(), c.to);
        EXPECT_EQ(context.GetWidth(), c.wantWidth) << c.from << " -> " << c.to;
        EXPECT_EQ(context.GetHeight(), c.wantHeight) << c.from << " -> " << c.to;
    }
}

TEST_F(QzXPrintDCTest, PreviewMapsThePrintableAreaIntoThePage) {
    struct Case {
        const char* name;
        int paperWidth, paperHeight, offsetX, offsetY;
        QzRect preview;
        QzRect page;
        QzRect printed, mapped;
    } cases[] = {
        // Paper taller than the preview's aspect: full height, centred across.
        {"tall paper",
         2550,
         3300,
         75,
         75,
         {10, 20, 410, 350},
         {83, 20, 338, 350},
         {0, 0, 2400, 3150},
         {90, 27, 330, 342}},
        // Wider paper: full width, centred down.
        {"wide paper",
         3300,
         2550,
         0,
         150,
         {0, 0, 400, 400},
         {0, 46, 400, 355},
         {0, 0, 3000, 2250},
         {0, 64, 363, 336}},
    };
    for (const Case& c : cases) {
        QzXPrintDC printer;
        printer.SetPhysicalWidth(int16_t(c.paperWidth));
        printer.SetPhysicalHeight(int16_t(c.paperHeight));
        printer.SetPhysicalOffsetX(int16_t(c.offsetX));
        printer.SetPhysicalOffsetY(int16_t(c.offsetY));
        QzXPrintPreviewDC preview(&printer, c.preview);
        EXPECT_TRUE(QzRect::IsEqual(preview.GetPageRect(), c.page))
            << c.name << ": " << preview.GetPageRect().left << "," << preview.GetPageRect().top
            << "," << preview.GetPageRect().right << "," << preview.GetPageRect().bottom;
        QzRect r = c.printed;
        preview.MapToPreview(r);
        EXPECT_TRUE(QzRect::IsEqual(r, c.mapped))
            << c.name << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(preview.GetPhysicalWidth(), c.paperWidth);
        EXPECT_EQ(preview.GetPhysicalOffsetY(), c.offsetY);
    }
    // Without a printer nothing is scaled or moved.
    QzXPrintPreviewDC alone(nullptr, QzRect(5, 5, 100, 100));
    EXPECT_EQ(alone.GetScaleX(), 1.0);
    EXPECT_EQ(alone.GetWidth(), 0);
    EXPECT_EQ(alone.GetResolution(), 0);
    EXPECT_EQ(alone.GetPhysicalOffsetX(), 0);
    QzRect r(1, 2, 3, 4);
    alone.MapToPreview(r);
    EXPECT_TRUE(QzRect::IsEqual(r, QzRect(6, 7, 8, 9)));
}

TEST_F(QzXPrintDCTest, PreviewDrawsThePictureWhereThePageWouldHaveIt) {
    // Letter paper at 300 dpi with quarter-inch margins, previewed in 170 x 220.
    QzXPrintDC printer;
    printer.SetPhysicalWidth(2550);
    printer.SetPhysicalHeight(3300);
    printer.SetPhysicalOffsetX(75);
    printer.SetPhysicalOffsetY(75);
    QzXPrintPreviewDC preview(&printer, QzRect(0, 0, 170, 220));
    QImage screen = Surface(170, 220);
    QzDC dc(&screen);
    preview.Attach(&dc);
    auto picture = PlainPicture(30, 30, 200, 10, 10);
    // One inch square, one inch from the printable area's corner.
    ASSERT_EQ(preview.DrawImage(QzRect(300, 300, 600, 600), picture.get(), nullptr), kQzOk);
    // (300 + 75) / 15 = 25 to (600 + 75) / 15 = 45 on both axes.
    EXPECT_EQ(screen.pixel(25, 25), qRgb(200, 10, 10));
    EXPECT_EQ(screen.pixel(44, 44), qRgb(200, 10, 10));
    EXPECT_EQ(screen.pixel(24, 30), qRgb(1, 2, 250));
    EXPECT_EQ(screen.pixel(45, 30), qRgb(1, 2, 250));
    EXPECT_EQ(screen.pixel(30, 45), qRgb(1, 2, 250));
}

}  // namespace
