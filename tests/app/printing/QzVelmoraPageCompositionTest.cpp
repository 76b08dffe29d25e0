// The print dialog's page composition: the choices become a page of layouts
// and frames in inches. Every expected value is worked out by hand from the
// rules in the comments (body 8 x 10 inches unless a case says otherwise).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/printing/VelmoraPrintPage.h"
#include "core/image/QzXMemoryImage.h"
#include "tests/app/printing/PrintTestSupport.h"

namespace composition_test {

struct Placed {
    double x, y, w, h;
    double left, right, top, bottom;  // borders
    double lineHeight;
    int pointSize;
    int frames;  // pictures drawn for this layout's one item
};

struct Composed {
    int layouts = 0;
    std::vector<Placed> placed;
    double bodyX = 0, bodyY = 0, bodyWidth = 0, bodyHeight = 0;
};

// Margins that leave a body of width x height on 8.5 x 11 inch paper, from
// (0.25, 0.5).
inline void BodyOf(QzVelmoraPrintChoices& c, double width, double height) {
    c.leftMargin = 0.25, c.rightMargin = 8.5 - 0.25 - width;
    c.topMargin = 0.5, c.bottomMargin = 11 - 0.5 - height;
}

// Composes the page and prints one picture per layout, noting each layout
// before its picture goes through it.
inline Composed Compose(const QzVelmoraPrintChoices& choices, double paperWidth = 8.5,
                        double paperHeight = 11) {
    print_test::RecordingPaper paper(100, paperWidth, paperHeight);
    QzCVelmoraPrintDialog dialog;
    dialog.choices = choices;
    std::unique_ptr<VelmoraPrintPage> page(dialog.CreatePrintPage(&paper));
    Composed out;
    if (!page) return out;
    out.layouts = page->GetLayoutCount();
    out.bodyX = page->GetBodyX(), out.bodyY = page->GetBodyY();
    out.bodyWidth = page->GetBodyWidth(), out.bodyHeight = page->GetBodyHeight();
    QzXMemoryImage picture;
    picture.Create(kQzPixRGB, 30, 20, nullptr);
    page->StartPrinting(1);
    for (int i = 0; i < out.layouts; ++i) {
        auto* layout = dynamic_cast<VelmoraPrintLayout*>(page->GetCurrentLayout());
        if (!layout) break;
        const size_t before = paper.pictures.size();
        page->PrintItem(&picture, nullptr);
        out.placed.push_back({layout->GetX(), layout->GetY(), layout->GetWidth(),
                              layout->GetHeight(), layout->GetLeftBorder(),
                              layout->GetRightBorder(), layout->GetTopBorder(),
                              layout->GetBottomBorder(), layout->captionLineHeight,
                              layout->captionPointSize, int(paper.pictures.size() - before)});
    }
    return out;
}

inline QzVelmoraPrintChoices Grid(int columns, int rows, int captions, double width = 8,
                                  double height = 10) {
    QzVelmoraPrintChoices c;
    c.layout = kQzPrintGrid;
    c.columns = columns, c.rows = rows;
    for (int i = 0; i < captions; ++i) c.captionFlags[i] = 1;
    BodyOf(c, width, height);
    return c;
}

inline QzVelmoraPrintChoices Photo(int paper, int orientation, int mode) {
    QzVelmoraPrintChoices c;
    c.layout = kQzPrintPhotoSizes;
    c.paper = paper, c.orientation = orientation, c.photoMode = mode;
    return c;
}

inline QzVelmoraPrintChoices OnePicture(int count, double aspect) {
    QzVelmoraPrintChoices c;
    c.layout = kQzPrintOnePicture;
    c.pictureCount = count, c.aspect = aspect;
    BodyOf(c, 8, 10);
    return c;
}

}  // namespace composition_test

using composition_test::Compose;
using composition_test::Composed;
using composition_test::Grid;
using composition_test::OnePicture;
using composition_test::Photo;

TEST(QzCVelmoraPrintDialog, ComposesPagesToTheLayoutNumbers) {
    constexpr double mm = 1 / 25.4;
    // 4 x 6 grid on 8 x 10: g = 8 / 4 x 0.1 = 0.2, cw = (8 - 3 x 0.2) / 4 =
    // 1.85; v = 10 / 6 x 0.1 = 0.166667, ch = (10 - 5 v) / 6 = 1.527778.
    const Composed grid = Compose(Grid(4, 6, 0));
    const double ch = (10 - 5 * (10.0 / 6 * 0.1)) / 6;
    // Two caption lines in several columns: 2 x 0.13333 fits half the cell,
    // cw / (ch - D) = 1.85 / 1.26 >= 0.75, so the captions go below.
    const Composed below = Compose(Grid(4, 6, 2));
    // With header and footer the body is 9.6 high from 0.7: ch = (9.6 - 5 x
    // 0.16) / 6 = 1.466667.
    auto framed = Grid(4, 6, 0);
    framed.header = framed.footer = 1;
    const Composed headed = Compose(framed);
    // One row of 3 columns 2 inches high, one caption: 0.13333 fits.
    const Composed roomy = Compose(Grid(3, 1, 1, 8, 2));
    // 3 captions in a cell 0.655 high: 0.4 > 0.3275, so L = 0.655 / 2 / 3 =
    // 0.1091667 and S = trunc(L x 0.8333 x 720) = trunc(65.497) = 65.
    const Composed tight = Compose(Grid(3, 1, 3, 8, 0.655));
    // One column, 6 rows, 2 captions: right border max(8 - ch x 4/3, 1.6) =
    // 5.962963; on a body 2 inches wide max(2 - 2.037, 0.4) = 0.4.
    const Composed beside = Compose(Grid(1, 6, 2));
    const Composed besideNarrow = Compose(Grid(1, 6, 2, 2, 10));
    // One row of 6 tall cells: cw = (8 - 5 x 0.13333) / 6 = 1.222222, ch = 10,
    // D = 0.13333; F = cw x 4/3 = 1.62963, G = (10 - F) / 2 = 4.185185 >= D.
    const Composed tall = Compose(Grid(6, 1, 1));
    // 2 columns on 2.1 x 2, 3 captions: cw = (2.1 - 0.105) / 2 = 0.9975,
    // D = 0.39999, cw / (ch - D) = 0.62; F = 1.33, G = 0.335 < D: bottom D,
    // top = 2 - (1.33 + 0.39999) = 0.27001.
    const Composed squeezed = Compose(Grid(2, 1, 3, 2.1, 2));
    // One picture 3:2 on 8 x 10: 8 x 5.3333 from y = 0.5 + 2.3333; 1:2:
    // 5 x 10 from x = 0.25 + 1.5; several pictures: the whole body; custom
    // 3 x 2 inches centred at (0.25 + 2.5, 0.5 + 4).
    const Composed wide = Compose(OnePicture(1, 1.5));
    const Composed narrow = Compose(OnePicture(1, 0.5));
    const Composed several = Compose(OnePicture(5, 1.5));
    auto custom = OnePicture(1, 1.5);
    custom.customSize = 1, custom.pictureWidth = 3, custom.pictureHeight = 2;
    const Composed sized = Compose(custom);
    // Paper 2 portrait, a picture per cell: 4 x 4 cells of 20 x 27 mm from
    // (9.8, 16) mm with 0.4 mm between rows; cell 5 is row 1, column 1.
    const Composed stamps = Compose(Photo(2, 0, 1));
    const Composed stampsSame = Compose(Photo(2, 0, 0));
    const auto stamp = VelmoraSingleImagePrintFrame::StampSizeFor(1200, 300);
    const auto stampSmall = VelmoraSingleImagePrintFrame::StampSizeFor(777, 300);

    struct Row {
        const char* what;
        double expected;
        std::function<double()> measured;
    };
    const Row rows[] = {
        {"4x6 layouts", 24, [&] { return grid.layouts; }},
        {"4x6 column gap", 0.2, [&] { return grid.placed[1].x - grid.placed[0].x - 1.85; }},
        {"4x6 cell width", 1.85, [&] { return grid.placed[0].w; }},
        {"4x6 row gap", 10.0 / 6 * 0.1, [&] { return grid.placed[4].y - grid.placed[0].y - ch; }},
        {"4x6 cell height", 1.527778, [&] { return grid.placed[0].h; }},
        {"4x6 cell 5 x", 0.25 + 1.85 + 0.2, [&] { return grid.placed[5].x; }},
        {"4x6 cell 5 y", 0.5 + 1.527778 + 0.166667, [&] { return grid.placed[5].y; }},
        {"4x6 no captions, no borders", 0,
         [&] { return grid.placed[0].bottom + grid.placed[0].right + grid.placed[0].top; }},
        {"4x6 each cell one picture", 1, [&] { return grid.placed[23].frames; }},
        {"two captions below", 2 * 0.13333, [&] { return below.placed[7].bottom; }},
        {"header body top", 0.7, [&] { return headed.bodyY; }},
        {"header cell height", 1.466667, [&] { return headed.placed[0].h; }},
        {"roomy line height", 0.13333, [&] { return roomy.placed[0].lineHeight; }},
        {"roomy font", 80, [&] { return roomy.placed[0].pointSize; }},
        {"tight line height", 0.109167, [&] { return tight.placed[2].lineHeight; }},
        {"tight font", 65, [&] { return tight.placed[2].pointSize; }},
        {"one column right border", 8 - 1.527778 * 4 / 3, [&] { return beside.placed[3].right; }},
        {"one column narrow right border", 0.4, [&] { return besideNarrow.placed[0].right; }},
        {"tall cell top", 4.185185, [&] { return tall.placed[0].top; }},
        {"tall cell bottom", 4.185185, [&] { return tall.placed[0].bottom; }},
        {"squeezed bottom", 0.39999, [&] { return squeezed.placed[1].bottom; }},
        {"squeezed top", 0.27001, [&] { return squeezed.placed[1].top; }},
        {"wide picture y", 0.5 + (10 - 8 / 1.5) / 2, [&] { return wide.placed[0].y; }},
        {"wide picture height", 8 / 1.5, [&] { return wide.placed[0].h; }},
        {"narrow picture x", 1.75, [&] { return narrow.placed[0].x; }},
        {"narrow picture width", 5, [&] { return narrow.placed[0].w; }},
        {"several pictures width", 8, [&] { return several.placed[0].w; }},
        {"several pictures height", 10, [&] { return several.placed[0].h; }},
        {"custom size x", 2.75, [&] { return sized.placed[0].x; }},
        {"custom size y", 4.5, [&] { return sized.placed[0].y; }},
        {"stamp font 1200 at 300 dpi", 144, [&] { return stamp.pointSize; }},
        {"stamp band 1200", 72, [&] { return stamp.bandHeight; }},
        // 777 / 300 x 0.05 x 720 = 93.24; 777 x 0.06 = 46.62.
        {"stamp font 777 at 300 dpi", 93, [&] { return stampSmall.pointSize; }},
        {"stamp band 777", 46, [&] { return stampSmall.bandHeight; }},
        {"paper 2 cells per page", 16, [&] { return stamps.layouts; }},
        {"paper 2 cell 5 x", (9.8 + 20) * mm, [&] { return stamps.placed[5].x; }},
        {"paper 2 cell 5 y", (16 + 27 + 0.4) * mm, [&] { return stamps.placed[5].y; }},
        {"paper 2 cell width", 20 * mm, [&] { return stamps.placed[5].w; }},
        {"paper 2 same picture: one layout", 1, [&] { return stampsSame.layouts; }},
        {"paper 2 same picture: 16 frames", 16, [&] { return stampsSame.placed[0].frames; }},
        {"paper 2 no captions", 0, [&] { return stamps.placed[0].lineHeight; }},
    };
    for (const Row& row : rows) EXPECT_NEAR(row.measured(), row.expected, 1e-5) << row.what;

    // Photo-size cells per page for every paper and orientation, a picture
    // per cell (columns x rows of the paper's table), and every cell inside
    // the letter-size paper turned the chosen way.
    const int cells[5][2] = {{2, 2}, {4, 4}, {16, 16}, {2, 2}, {2, 2}};
    for (int paper = 0; paper < 5; ++paper) {
        for (int orientation = 0; orientation < 2; ++orientation) {
            const double width = orientation ? 11 : 8.5, height = orientation ? 8.5 : 11;
            const Composed c = Compose(Photo(paper, orientation, 1), width, height);
            EXPECT_EQ(c.layouts, cells[paper][orientation]) << paper << "/" << orientation;
            for (const auto& p : c.placed) {
                EXPECT_LE(p.x + p.w, width + 1e-9) << paper << "/" << orientation;
                EXPECT_LE(p.y + p.h, height + 1e-9) << paper << "/" << orientation;
            }
        }
    }
}
