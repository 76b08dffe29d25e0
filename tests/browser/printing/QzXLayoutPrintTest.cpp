// The thumbnail view's grid layout on paper that records what is drawn: where
// each picture of a page goes for each grid kind and orientation, where its
// caption lines go, and that an unknown kind lays out nothing.
#include <gtest/gtest.h>

#include <memory>

#include "browser/printing/QzXLayoutPrint.h"
#include "core/image/QzXMemoryImage.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/printing/PrintTestSupport.h"

namespace {

constexpr int kLayoutDpi = 100;

std::unique_ptr<QzXMemoryImage> SquarePicture() {
    auto picture = std::make_unique<QzXMemoryImage>();
    EXPECT_EQ(picture->Create(kQzPixRGB, 100, 100, nullptr), kQzOk);
    return picture;
}

TEST(LayoutPrint, EachGridKindPlacesItsSquaresOnThePage) {
    // Inches worked out by hand: the body is the paper less a quarter inch
    // at top and bottom, half an inch between cells, a caption line 8 pt x
    // 1.2 = 0.1333 in, 0.7 in (5.25 lines) below a picture or 2 in beside
    // it, the largest square in a cell and the grid centred in the body.
    struct Square {
        double x, y;
    };
    const struct {
        const char* name;
        double paperWidth, paperHeight;
        int kind;
        double side;
        std::vector<Square> squares;
    } cases[] = {
        // 2 x 2: cells 4 x 5, side min(4, 5 - 0.7); grid 8.5 x 9.9.
        {"portrait 4", 8.5, 11, 4, 4.0, {{0, 0.55}, {4.5, 0.55}, {0, 5.75}, {4.5, 5.75}}},
        // 3 x 1 beside: cells 8.5 x 3.1667, side min(3.1667, 8.5 - 2).
        {"portrait 3",
         8.5,
         11,
         3,
         9.5 / 3,
         {{(8.5 - 9.5 / 3 - 2) / 2, 0.25},
          {(8.5 - 9.5 / 3 - 2) / 2, 0.25 + 9.5 / 3 + 0.5},
          {(8.5 - 9.5 / 3 - 2) / 2, 0.25 + 2 * (9.5 / 3 + 0.5)}}},
        // 3 x 2: cells 4 x 3.1667, side min(4, 3.1667 - 0.7).
        {"portrait 6",
         8.5,
         11,
         6,
         9.5 / 3 - 0.7,
         {{(8.5 - 2 * (9.5 / 3 - 0.7) - 0.5) / 2, 0.25},
          {(8.5 - 2 * (9.5 / 3 - 0.7) - 0.5) / 2 + 9.5 / 3 - 0.7 + 0.5, 0.25},
          {(8.5 - 2 * (9.5 / 3 - 0.7) - 0.5) / 2, 0.25 + 9.5 / 3 + 0.5},
          {(8.5 - 2 * (9.5 / 3 - 0.7) - 0.5) / 2 + 9.5 / 3 - 0.7 + 0.5, 0.25 + 9.5 / 3 + 0.5},
          {(8.5 - 2 * (9.5 / 3 - 0.7) - 0.5) / 2, 0.25 + 2 * (9.5 / 3 + 0.5)},
          {(8.5 - 2 * (9.5 / 3 - 0.7) - 0.5) / 2 + 9.5 / 3 - 0.7 + 0.5,
           0.25 + 2 * (9.5 / 3 + 0.5)}}},
        // 1 x 3 below: cells 3.3333 x 8, side 3.3333; grid 11 x 4.0333.
        {"landscape 3",
         11,
         8.5,
         3,
         10.0 / 3,
         {{0, 0.25 + (8 - 10.0 / 3 - 0.7) / 2},
          {10.0 / 3 + 0.5, 0.25 + (8 - 10.0 / 3 - 0.7) / 2},
          {2 * (10.0 / 3 + 0.5), 0.25 + (8 - 10.0 / 3 - 0.7) / 2}}},
        // 2 x 2 beside: cells 5.25 x 3.75, side min(3.75, 5.25 - 2) = 3.25.
        {"landscape 4",
         11,
         8.5,
         4,
         3.25,
         {{(11 - 2 * 5.25 - 0.5) / 2, 0.25 + (8.0 - 7) / 2},
          {(11 - 2 * 5.25 - 0.5) / 2 + 5.75, 0.25 + (8.0 - 7) / 2},
          {(11 - 2 * 5.25 - 0.5) / 2, 0.25 + (8.0 - 7) / 2 + 3.75},
          {(11 - 2 * 5.25 - 0.5) / 2 + 5.75, 0.25 + (8.0 - 7) / 2 + 3.75}}},
    };
    auto picture = SquarePicture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        print_test::RecordingPaper paper(kLayoutDpi, c.paperWidth, c.paperHeight);
        QzXLayoutPrintPage page(&paper);
        ASSERT_TRUE(QzXLayoutPrint::LayOut(&page, c.kind));
        ASSERT_EQ(page.GetLayoutCount(), int(c.squares.size()));
        page.StartPrinting(1);
        for (size_t i = 0; i < c.squares.size(); ++i)
            ASSERT_TRUE(page.PrintItem(picture.get(), nullptr));
        EXPECT_EQ(paper.pages, 1);
        ASSERT_EQ(paper.pictures.size(), c.squares.size());
        for (size_t i = 0; i < c.squares.size(); ++i) {
            SCOPED_TRACE(i);
            const QzRect& r = paper.pictures[i];
            EXPECT_NEAR(r.left, c.squares[i].x * kLayoutDpi, 1);
            EXPECT_NEAR(r.top, c.squares[i].y * kLayoutDpi, 1);
            EXPECT_NEAR(r.Width(), c.side * kLayoutDpi, 1);
            EXPECT_NEAR(r.Height(), c.side * kLayoutDpi, 1);
        }
    }
}

TEST(LayoutPrint, AnotherKindLaysOutNothing) {
    print_test::RecordingPaper paper(kLayoutDpi, 8.5, 11);
    for (int kind : {0, 1, 2, 5, 7, -1}) {
        QzXLayoutPrintPage page(&paper);
        EXPECT_FALSE(QzXLayoutPrint::LayOut(&page, kind)) << kind;
        EXPECT_EQ(page.GetLayoutCount(), 0);
    }
}

TEST(LayoutPrint, CaptionsGoUnderOrBesideTheirOwnPicture) {
    app_test::ProgramStrings strings;
    ASSERT_TRUE(strings.IsOpen());
    auto picture = SquarePicture();
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape);
        // Kind 4: captions below on portrait paper, beside on landscape.
        print_test::RecordingPaper paper(kLayoutDpi, landscape ? 11 : 8.5, landscape ? 8.5 : 11);
        QzXLayoutPrintPage page(&paper);
        page.SetTitle(QzString("Holiday"));
        ASSERT_TRUE(QzXLayoutPrint::LayOut(&page, 4));
        page.StartPrinting(3);
        for (int i = 0; i < 2; ++i) {
            auto* layout = dynamic_cast<QzXLayoutPrint*>(page.GetCurrentLayout());
            ASSERT_NE(layout, nullptr);
            layout->SetCaptionLines({QzString(i ? "b.jpg" : "a.jpg"), QzString("date")});
            ASSERT_TRUE(page.PrintItem(picture.get(), nullptr));
        }
        page.FinishPrinting();
        ASSERT_EQ(paper.pictures.size(), 2u);
        // Title, two lines for each picture, the page number.
        ASSERT_EQ(paper.texts.size(), 6u);
        EXPECT_EQ(paper.texts[0].text, "Holiday");
        EXPECT_LE(paper.texts[0].rect.bottom, 25 + 1);
        EXPECT_EQ(paper.texts.back().text, "Page 3");
        EXPECT_GE(paper.texts.back().rect.top, int((landscape ? 8.25 : 10.75) * kLayoutDpi) - 1);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const QzRect& square = paper.pictures[size_t(i)];
            const print_test::DrawnText& name = paper.texts[size_t(1 + 2 * i)];
            const print_test::DrawnText& date = paper.texts[size_t(2 + 2 * i)];
            EXPECT_EQ(name.text, i ? "b.jpg" : "a.jpg");
            EXPECT_EQ(date.text, "date");
            EXPECT_EQ(date.rect.top, name.rect.bottom);
            if (landscape) {
                // Right of the picture, within its height.
                EXPECT_GE(name.rect.left, square.right);
                EXPECT_GE(name.rect.top, square.top);
                EXPECT_LE(date.rect.bottom, square.bottom);
            } else {
                // Under the picture, as wide as it.
                EXPECT_GE(name.rect.top, square.bottom);
                EXPECT_EQ(name.rect.left, square.left);
                EXPECT_EQ(name.rect.right, square.right);
            }
        }
    }
}

}  // namespace
