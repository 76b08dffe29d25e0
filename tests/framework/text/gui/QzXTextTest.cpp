// Text blocks: font heights, lines split at CR LF, copies, and the coverage
// mask of rendered text, which must weigh every sub-pixel the same.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/tiled/QzTmm.h"
#include "framework/documents/QzXDisplayList.h"
#include "framework/text/QzXText.h"
#include "framework/windows/QzXView.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

TEST(QzXTextFont, HeightIsThePointSizeInPixelsRoundedAndBoldWeighs700) {
    struct Case {
        int dpi, tenths, bold;
        int height, weight;
    };
    // height = -((dpi x tenths + 360) / 720)
    const Case cases[] = {
        {96, 180, 0, -24, 400},    // (17280 + 360) / 720 = 24.5
        {96, 120, 1, -16, 700},    // (11520 + 360) / 720 = 16.5
        {72, 120, 0, -12, 400},    // (8640 + 360) / 720 = 12.5
        {600, 120, 1, -100, 700},  // (72000 + 360) / 720 = 100.5
        {96, 100, 0, -13, 400},    // (9600 + 360) / 720 = 13.83
    };
    for (const Case& c : cases) {
        QzXFontInfo font;
        font.SetResolution(c.dpi);
        font.SetPointSize(c.tenths);
        font.SetBold(c.bold);
        EXPECT_EQ(font.GetLogFont().height, c.height) << c.dpi << " dpi " << c.tenths;
        EXPECT_EQ(font.GetLogFont().weight, c.weight);
    }
}

TEST(QzXTextLines, LinesAreSplitAtCrLf) {
    struct Case {
        const char* text;
        int count;
        std::vector<const char*> lines;  // index 0, 1, ... and one past the end
    };
    const Case cases[] = {
        {"A\r\n\r\nB", 3, {"A", "", "B", "B"}},
        {"", 1, {"", ""}},
        {"one line", 1, {"one line", "one line"}},
        {"x\r\n", 2, {"x", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QzXText text;
        text.SetText(QzString(c.text));
        EXPECT_EQ(text.GetLineCount(), c.count);
        for (size_t i = 0; i < c.lines.size(); ++i) {
            QzString line;
            text.GetLine(&line, static_cast<int>(i));
            EXPECT_STREQ(line.GetText(), c.lines[i]) << "line " << i;
        }
        QzString far;
        text.GetLine(&far, 5);
        EXPECT_STREQ(far.GetText(), c.lines.back());
    }
}

TEST(QzXTextCopy, ACopyCarriesTheWholeBlock) {
    QzXText text;
    text.SetText(QzString("Hello\r\nWorld"));
    const uint8_t red[3] = {200, 10, 20};
    text.SetTextColor(red);
    text.SetSize(40, 30);
    text.MoveTo(5, 7);
    QzXText copy(text);
    EXPECT_STREQ(copy.GetText().GetText(), "Hello\r\nWorld");
    const QzRect& rect = copy.GetRect();
    EXPECT_EQ(std::vector<int>({rect.left, rect.top, rect.right, rect.bottom}),
              std::vector<int>({5, 7, 45, 37}));
    EXPECT_EQ(copy.GetTextColor()[0], 200);
    QzXText assigned;
    assigned = text;
    EXPECT_STREQ(assigned.GetText().GetText(), "Hello\r\nWorld");
}

TEST(QzXTextCoverage, EverySubPixelWeighsTheSame) {
    // One pixel's 8 x 8 cell, one byte a row; coverage = inked x 255 / 64.
    struct Case {
        uint8_t row;
        int rows;  // of the 8, the first ones inked with row
        int expected;
    };
    const Case cases[] = {
        {0xFF, 8, 255},                  // 64 x 255 / 64
        {0xF0, 8, 127},                  // left half: 32 x 255 / 64 = 127.5
        {0x0F, 8, 127},                  // right half, the same
        {0x80, 1, 3},                    // one sub-pixel: 255 / 64 = 3.98
        {0x01, 1, 3},                    // the same at the other edge
        {0x00, 8, 0},   {0xFF, 4, 127},  // top half
    };
    for (const Case& c : cases) {
        uint8_t cell[8] = {};
        for (int r = 0; r < c.rows; ++r) cell[r] = c.row;
        uint8_t out = 0;
        QzXText::CoverageRow(cell, 1, 8, 1, &out);
        EXPECT_EQ(out, c.expected) << std::hex << int(c.row) << " x " << c.rows;
    }
}

class QzXTextRenderTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }

    // The mask of text rendered as RGB, row by row.
    static std::vector<std::vector<uint8_t>> RenderMask(QzXText& text, int width, int height) {
        std::unique_ptr<QzXImage> picture(text.Render(kQzPixRGB, nullptr, width, height));
        std::vector<std::vector<uint8_t>> mask;
        if (!picture) return mask;
        for (int y = 0; y < height; ++y) {
            std::vector<uint8_t> row(width);
            picture->GetPixels(row.data(), row.size(),
                               QzRect(0, int16_t(y), int16_t(width), int16_t(y + 1)), kQzChanMask,
                               1);
            mask.push_back(row);
        }
        return mask;
    }
};

TEST_F(QzXTextRenderTest, TheCoverageOfASymmetricGlyphIsSymmetric) {
    // "H" in Liberation Mono: its two stems are mirror images, as wide as
    // each other, but they may fall on different sub-pixel phases of the
    // 8 x 8 cells. In every row that crosses both stems, each stem's
    // coverage adds up to the same ink, to within the rounding of each
    // pixel and of the rasteriser; weighting sub-pixels by bit position makes a stem that starts
    // late in its cell weigh far less than one that starts early.
    QzXText text;
    QzXFontInfo font;
    font.SetFaceName(QzString("Liberation Mono"));
    font.SetResolution(96);
    font.SetBold(1);
    text.SetFont(font);
    text.SetText(QzString("H"));
    for (int tenths : {300, 330, 360, 410}) {
        SCOPED_TRACE(tenths);
        font.SetPointSize(tenths);
        text.SetFont(font);
        const auto mask = RenderMask(text, 60, 80);
        ASSERT_EQ(mask.size(), 80u);
        int rowsWithTwoStems = 0;
        for (const auto& row : mask) {
            std::vector<std::pair<int, int>> runs;  // ink: sum, pixels
            for (int x = 0; x < 60; ++x) {
                if (!row[x]) continue;
                if (x == 0 || !row[x - 1]) runs.push_back({0, 0});
                runs.back().first += row[x];
                runs.back().second += 1;
            }
            if (runs.size() != 2) continue;
            ++rowsWithTwoStems;
            // The rasteriser may round one stem a sub-pixel column wider.
            const int oneSubPixelColumn = 8 * 255 / 64;
            EXPECT_LE(std::abs(runs[0].first - runs[1].first),
                      oneSubPixelColumn + std::max(runs[0].second, runs[1].second))
                << runs[0].first << " against " << runs[1].first;
        }
        EXPECT_GT(rowsWithTwoStems, 10);
    }
}

TEST_F(QzXTextRenderTest, ThePictureHasTheTextColourAndAMask) {
    QzXText text;
    QzXFontInfo font;
    font.SetFaceName(QzString("Liberation Sans"));
    font.SetResolution(96);
    font.SetPointSize(120);
    text.SetFont(font);
    text.SetText(QzString("Hi"));
    const uint8_t colour[3] = {10, 120, 250};
    text.SetTextColor(colour);
    std::unique_ptr<QzXImage> picture(text.Render(kQzPixRGB, nullptr, 20, 20));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->HasMask());
    uint8_t pixel[3] = {};
    picture->GetPixels(pixel, 3, QzRect(19, 19, 20, 20), kQzChanThree, 1);
    EXPECT_EQ(pixel[0], 10);
    EXPECT_EQ(pixel[1], 120);
    EXPECT_EQ(pixel[2], 250);
}

TEST(QzXTextZoom, TheFontHeightFollowsTheZoomRoundedHalfAwayFromZero) {
    struct Case {
        int height, numerator, denominator, want;
    };
    const Case cases[] = {
        {-24, 1, 3, -8},                   // -24 / 3
        {-25, 1, 2, -13},                  // -12.5 away from zero
        {-24, 2, 1, -48}, {-7, 2, 3, -5},  // -4.67
        {-5, 1, 4, -1},                    // -1.25
        {-24, 3, 3, -24},                  // equal terms count as 1 / 1
    };
    for (const Case& c : cases) {
        QzLogFont font;
        font.height = c.height;
        font.weight = 700;
        EXPECT_EQ(QzXText::ZoomedLogFont(font, c.numerator, c.denominator).height, c.want)
            << c.height << " x " << c.numerator << " / " << c.denominator;
        EXPECT_EQ(QzXText::ZoomedLogFont(font, c.numerator, c.denominator).weight, 700);
    }
}

namespace {

// A view at a zoom whose picture coordinates are client coordinates times
// the zoom, unscrolled.
class ZoomedTextView : public QzXView, public QzXImageCoordinates
{
public:
    ZoomedTextView(int numerator, int denominator) : num_(numerator), den_(denominator) {}
    void OnInitialDocument() override {}
    void Draw(QzXDisplayContext*, const QzRect&) override {}
    void RecalcSizes() override {}
    uint32_t GetDocumentKind() override { return 0x10000; }
    void GetZoom(int* numerator, int* denominator) const override {
        *numerator = num_;
        *denominator = den_;
    }
    QzRect ClientToImageRect(const QzRect& client) const override {
        return QzRect(int16_t(client.left * den_ / num_), int16_t(client.top * den_ / num_),
                      int16_t((client.right * den_ + num_ - 1) / num_),
                      int16_t((client.bottom * den_ + num_ - 1) / num_));
    }
    QzRect ImageToClientRect(const QzRect& image) const override {
        return QzRect(int16_t(image.left * num_ / den_), int16_t(image.top * num_ / den_),
                      int16_t((image.right * num_ + den_ - 1) / den_),
                      int16_t((image.bottom * num_ + den_ - 1) / den_));
    }

    // The rows and columns that hold ink, as a rectangle.
    QRect InkBounds() {
        const QImage& surface = GetSurface().GetImage();
        QRect ink;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (qGray(surface.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
        return ink;
    }

private:
    int num_, den_;
};

}  // namespace

TEST(QzXTextZoom, AnEditedBlockIsDrawnAtTheViewsZoomWhereItLies) {
    ui_test::EnsureUiApplication();
    QzXTextDisplayItem item;
    QzXText& text = item.GetText();
    QzXFontInfo font;
    font.SetFaceName(QzString("Liberation Sans"));
    font.SetResolution(96);
    font.SetPointSize(180);  // 24 pixels
    text.SetFont(font);
    text.SetText(QzString("HH"));
    item.SetRect(QzRect(10, 5, 90, 45));

    QRect inks[2];
    const int zooms[2][2] = {{1, 1}, {2, 1}};
    for (int i = 0; i < 2; ++i) {
        ZoomedTextView view(zooms[i][0], zooms[i][1]);
        view.resize(300, 200);
        view.GetSurface().Resize();
        view.GetDC()->GetPainter()->fillRect(QRect(0, 0, 300, 200), Qt::white);
        item.Draw(&view, view, nullptr, QzRect(0, 0, 300, 200));
        inks[i] = view.InkBounds();
        ASSERT_FALSE(inks[i].isEmpty()) << "zoom " << zooms[i][0];
    }
    // Twice the zoom: the block starts at twice its place and the glyphs are
    // twice as tall, give or take a pixel of rounding.
    EXPECT_GE(inks[0].left(), 10);
    EXPECT_GE(inks[1].left(), 20);
    EXPECT_LT(inks[1].left(), 2 * inks[0].left() + 3);
    EXPECT_NEAR(inks[1].height(), 2 * inks[0].height(), 2);
    EXPECT_NEAR(inks[1].width(), 2 * inks[0].width(), 3);

    // Only the part inside the area being drawn is drawn.
    ZoomedTextView clipped(1, 1);
    clipped.resize(300, 200);
    clipped.GetSurface().Resize();
    clipped.GetDC()->GetPainter()->fillRect(QRect(0, 0, 300, 200), Qt::white);
    const int middle = inks[0].center().x();
    item.Draw(&clipped, clipped, nullptr, QzRect(0, 0, int16_t(middle), 200));
    EXPECT_LT(clipped.InkBounds().right(), middle);
}
