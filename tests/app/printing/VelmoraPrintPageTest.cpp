// The program's print page: title and page number in header and footer,
// caption lines beside and below pictures, the one-picture caption and its
// stamp over the corner of the picture.
#include <gtest/gtest.h>

#include "app/printing/VelmoraPrintPage.h"
#include "core/image/QzXMemoryImage.h"
#include "framework/drawing/QzDrawConstants.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/printing/PrintTestSupport.h"

using print_test::RecordingPaper;
using print_test::SameRect;

namespace velmora_page_test {

inline std::unique_ptr<QzXMemoryImage> SquarePicture() {
    auto picture = std::make_unique<QzXMemoryImage>();
    picture->Create(kQzPixRGB, 100, 100, nullptr);
    return picture;
}

// A page whose one layout has the given geometry and borders and one frame.
template <class Layout, class Frame>
Layout* AddLayout(QzXPrintPage& page, double x, double y, double w, double h, double right,
                  double bottom) {
    auto* layout = new Layout(&page);
    layout->SetBorders(0, right, 0, bottom);
    layout->SetGeometry(x, y, w, h);
    layout->AddFrame(new Frame(layout), 1);
    page.AddLayout(layout, 1);
    return layout;
}

}  // namespace velmora_page_test

using velmora_page_test::AddLayout;
using velmora_page_test::SquarePicture;

TEST(VelmoraPrintPage, TitleAndPageNumberIn8PointArialAtThePrintersResolution) {
    app_test::ProgramStrings strings;
    ASSERT_TRUE(strings.IsOpen());
    RecordingPaper paper(600, 8.5, 11);
    VelmoraPrintPage page(&paper);
    page.SetTitle("Holiday");
    page.SetHeaderFooter(0.2, 0.2);
    page.SetMargins(0.5, 0.5, 0.5, 0.5);
    page.Recalc();
    AddLayout<VelmoraPrintLayout, VelmoraPrintFrame>(page, 1, 1, 2, 2, 0, 0);
    auto picture = SquarePicture();
    page.StartPrinting(3);
    ASSERT_EQ(page.PrintItem(picture.get(), nullptr), 1);
    ASSERT_EQ(paper.texts.size(), 2u);
    // Header from 0.5 to 0.7 inch, footer from 10.3 to 10.5, 0.5 to 8 across.
    const auto& header = paper.texts[0];
    EXPECT_EQ(header.text, "Holiday");
    EXPECT_TRUE(SameRect(header.rect, 300, 300, 4800, 420));
    const auto& footer = paper.texts[1];
    EXPECT_EQ(footer.text, "Page 3");
    EXPECT_TRUE(SameRect(footer.rect, 300, 6180, 4800, 6300));
    for (const auto& text : paper.texts) {
        EXPECT_EQ(text.pointSize, 80);
        EXPECT_EQ(text.resolution, 600);
        EXPECT_EQ(text.align, kQzAlignCenter);
    }
    EXPECT_STREQ(page.GetFont().GetFaceName().GetText(), "Arial");

    // Without header and footer room nothing is written there.
    RecordingPaper bare(600, 8.5, 11);
    VelmoraPrintPage plain(&bare);
    plain.SetTitle("Holiday");
    AddLayout<VelmoraPrintLayout, VelmoraPrintFrame>(plain, 1, 1, 2, 2, 0, 0);
    plain.StartPrinting(1);
    plain.PrintItem(picture.get(), nullptr);
    EXPECT_TRUE(bare.texts.empty());
}

TEST(VelmoraPrintLayout, CaptionLinesBesideAndBelowThePicture) {
    // A 5 x 3 inch layout at (1, 1) inch on 300 dpi paper: 300..1800 across,
    // 300..1200 down. Lines 0.1 inch = 30 dots high.
    struct Case {
        const char* what;
        double right, bottom;  // border widths, inches
        int lines;
        std::vector<QzRect> bands;
        int align;
    };
    // Beside: strip 1200..1800; the 0.25 inch indent is 75 dots; three lines
    // take 90 dots, centred in 900: from 300 + (900 - 90) / 2 = 705.
    // Below: strip from 3.5 inch = 1050, lines from its top, full width.
    const Case cases[] = {
        {"beside",
         2,
         0,
         3,
         {QzRect(1275, 705, 1800, 735), QzRect(1275, 735, 1800, 765), QzRect(1275, 765, 1800, 795)},
         kQzAlignLeft},
        {"below",
         0,
         0.5,
         2,
         {QzRect(300, 1050, 1800, 1080), QzRect(300, 1080, 1800, 1110)},
         kQzAlignCenter},
        {"beside without lines", 2, 0, 0, {}, 0},
        {"below without lines", 0, 0.5, 0, {}, 0},
        {"lines without a strip", 0, 0, 3, {}, 0},
    };
    auto picture = SquarePicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPaper paper(300, 8.5, 11);
        VelmoraPrintPage page(&paper);
        auto* layout =
            AddLayout<VelmoraPrintLayout, VelmoraPrintFrame>(page, 1, 1, 5, 3, c.right, c.bottom);
        layout->captionLineHeight = 0.1;
        layout->captionPointSize = 65;
        for (int i = 0; i < c.lines; ++i) {
            QzString line;
            line.Format("line %d", i + 1);
            page.AddCaptionLine(line);
        }
        page.StartPrinting(1);
        page.PrintItem(picture.get(), nullptr);
        ASSERT_EQ(paper.texts.size(), c.bands.size());
        for (size_t i = 0; i < c.bands.size(); ++i) {
            const auto& t = paper.texts[i];
            EXPECT_EQ(t.text, "line " + std::to_string(i + 1));
            EXPECT_TRUE(QzRect::IsEqual(t.rect, c.bands[i]))
                << t.rect.left << "," << t.rect.top << "," << t.rect.right << "," << t.rect.bottom;
            EXPECT_EQ(t.align, c.align);
            EXPECT_EQ(t.pointSize, 65);
            EXPECT_EQ(t.resolution, 300);
        }
    }
}

TEST(VelmoraPrintPage, CaptionLinesGoToTheLayoutOfTheNextPicture) {
    RecordingPaper paper(100, 8.5, 11);
    VelmoraPrintPage page(&paper);
    auto* first = AddLayout<VelmoraPrintLayout, VelmoraPrintFrame>(page, 1, 1, 2, 2, 0, 0.5);
    auto* second = AddLayout<VelmoraPrintLayout, VelmoraPrintFrame>(page, 4, 1, 2, 2, 0, 0.5);
    page.StartPrinting(1);
    page.AddCaptionLine("a.jpg");
    auto picture = SquarePicture();
    page.PrintItem(picture.get(), nullptr);
    page.ClearCaptionLines();  // the second layout's, still empty
    page.AddCaptionLine("b.jpg");
    ASSERT_EQ(first->GetCaptionLines().size(), 1u);
    EXPECT_STREQ(first->GetCaptionLines()[0]->GetText(), "a.jpg");
    ASSERT_EQ(second->GetCaptionLines().size(), 1u);
    EXPECT_STREQ(second->GetCaptionLines()[0]->GetText(), "b.jpg");
}

TEST(VelmoraSingleImagePrintLayout, KeepsOnlyTheLastCaption) {
    RecordingPaper paper(100, 8.5, 11);
    VelmoraPrintPage page(&paper);
    auto* layout = AddLayout<VelmoraSingleImagePrintLayout, VelmoraSingleImagePrintFrame>(
        page, 1, 1, 2, 2, 0, 0);
    page.AddCaptionLine("2001:05:06");
    page.AddCaptionLine("2001:05:07");
    EXPECT_STREQ(layout->GetCaption().GetText(), "2001:05:07");
    EXPECT_TRUE(layout->GetCaptionLines().empty());
    page.ClearCaptionLines();
    EXPECT_EQ(layout->GetCaption().GetLength(), 0);
}

TEST(VelmoraSingleImagePrintFrame, StampsBlueTextWithAWhiteOutline) {
    // A 4 x 4 inch frame at (1, 1) inch on 300 dpi paper holds the square
    // picture at 300..1500 both ways: 1200 dots high. 5 % of 4 inches is
    // 0.2 inch = 14.4 points; the band is 1200 x 0.06 = 72 dots high,
    // moved left by 72 / 4 = 18 and up by 72 / 8 = 9.
    RecordingPaper paper(300, 8.5, 11);
    VelmoraPrintPage page(&paper);
    AddLayout<VelmoraSingleImagePrintLayout, VelmoraSingleImagePrintFrame>(page, 1, 1, 4, 4, 0, 0);
    auto picture = SquarePicture();
    page.StartPrinting(1);
    page.AddCaptionLine("06/05/2001");
    ASSERT_EQ(page.PrintItem(picture.get(), nullptr), 1);
    ASSERT_EQ(paper.pictures.size(), 1u);
    EXPECT_TRUE(SameRect(paper.pictures[0], 300, 300, 1500, 1500));
    const QzRect band(282, 1419, 1482, 1491);
    const int steps[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1},
                             {0, 1},   {-1, 1}, {-1, 0}, {0, 0}};
    ASSERT_EQ(paper.texts.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const auto& t = paper.texts[size_t(i)];
        EXPECT_EQ(t.text, "06/05/2001");
        EXPECT_TRUE(SameRect(t.rect, band.left + steps[i][0], band.top + steps[i][1],
                             band.right + steps[i][0], band.bottom + steps[i][1]));
        EXPECT_EQ(t.pointSize, 144);
        EXPECT_EQ(t.resolution, 300);
        EXPECT_EQ(t.align, kQzAlignRight);
        EXPECT_EQ(t.bold, 1);
        EXPECT_EQ(t.backgroundMode, kQzBackTransparent);
        const bool last = i == 8;
        EXPECT_EQ(t.r, last ? 0 : 255);
        EXPECT_EQ(t.g, last ? 0 : 255);
        EXPECT_EQ(t.b, 255);
    }

    // No caption, no stamp.
    RecordingPaper bare(300, 8.5, 11);
    VelmoraPrintPage plain(&bare);
    AddLayout<VelmoraSingleImagePrintLayout, VelmoraSingleImagePrintFrame>(plain, 1, 1, 4, 4, 0, 0);
    plain.StartPrinting(1);
    plain.PrintItem(picture.get(), nullptr);
    EXPECT_TRUE(bare.texts.empty());
}
