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
#include "framework/text/QzXText.h"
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
