// The print bases: inches turned into device rectangles, pages begun and
// ended around their layouts, a picture drawn at its own shape in its frame,
// and a cancelled print dialog that leaves no printer context.
#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>
#include <string>
#include <vector>

#include "core/image/QzXMemoryImage.h"
#include "framework/drawing/QzXMemoryDC.h"
#include "framework/printing/QzXPrintDialog.h"
#include "framework/printing/QzXPrintPage.h"
#include "tests/framework/support/DrawingTestSupport.h"

namespace print_page_test {

// A context with the paper of a printer that logs pages and drawings.
class PaperContext : public QzXMemoryDC
{
public:
    // The default sheet is 8.5 x 11 inches: 2550 / 300 and 3300 / 300. A test that changes one of
    // these fields has to do so before the page reads the paper, as the offsets below are set to 0
    // ahead of the page's construction.
    int dpi = 300;
    int physicalWidth = 2550, physicalHeight = 3300, offsetX = 50, offsetY = 50;
    std::vector<std::string> log;
    int failDraws = 0;  // the next draws answer out of memory

    int GetResolution() override { return dpi; }
    int GetPhysicalWidth() override { return physicalWidth; }
    int GetPhysicalHeight() override { return physicalHeight; }
    int GetPhysicalOffsetX() override { return offsetX; }
    int GetPhysicalOffsetY() override { return offsetY; }
    // The answer 0 does not stop a page: PrintItem still answers 1 over this context, so the tests
    // judge page starts by the log alone.
    int StartPage() override {
        log.push_back("start page");
        return 0;
    }
    int EndPage() override {
        log.push_back("end page");
        return 0;
    }
    // Both are stubbed so that no off-screen picture is made, which lets these tests run without
    // initialising the tile store.
    int BeginDraw(const QzRect&) override { return 0; }
    int EndDraw() override { return 0; }
    // The line is logged before the failure is decided, so a refused draw still counts as one
    // entry. It holds the picture's full width and the target rectangle, not the source rectangle.
    int DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect&, QzXProgress*) override {
        log.push_back("draw " + std::to_string(picture->GetWidth()) + " at " +
                      std::to_string(dst.left) + "," + std::to_string(dst.top) + "," +
                      std::to_string(dst.right) + "," + std::to_string(dst.bottom));
        if (failDraws > 0) {
            --failDraws;
            return kQzOutOfMemory;
        }
        return 0;
    }
};

// The hooks go into a list of their own, apart from the paper's log, so page numbers can be
// compared without the drawings in between.
class CountingPage : public QzXPrintPage
{
public:
    using QzXPrintPage::QzXPrintPage;
    std::vector<std::string> hooks;
    void OnBeginPage(QzXDisplayContext*, const QzRect&) override {
        hooks.push_back("begin " + std::to_string(GetPageNumber()));
    }
    void OnEndPage(QzXDisplayContext*, const QzRect&) override {
        hooks.push_back("end " + std::to_string(GetPageNumber()));
    }
};

inline bool Same(const QzRect& a, const QzRect& b) { return QzRect::IsEqual(a, b) != 0; }

}  // namespace print_page_test

using print_page_test::PaperContext;
using print_page_test::Same;

TEST(QzXPrintPage, InchesBecomeDeviceRectangles) {
    // No context: 8.5 x 11 inches at 150 dpi, 1275 x 1650 dots from (0, 0).
    QzXPrintPage plain(nullptr);
    EXPECT_EQ(plain.GetResolution(), 150);
    EXPECT_DOUBLE_EQ(plain.GetPaperWidth(), 8.5);
    EXPECT_DOUBLE_EQ(plain.GetPaperHeight(), 11.0);
    EXPECT_TRUE(Same(plain.GetPaperRect(), QzRect(0, 0, 1275, 1650)));
    // With no margins, header or footer set, nothing is taken off the paper.
    EXPECT_TRUE(Same(plain.GetBodyRect(), plain.GetPaperRect()));

    // 2550 x 3300 dots at 300 dpi with the printable area 50 dots in.
    PaperContext paper;
    QzXPrintPage page(&paper);
    // Device (0, 0) is the printable area's corner, so the paper starts 50 dots before it and ends
    // at 2550 - 50 = 2500 and 3300 - 50 = 3250.
    EXPECT_TRUE(Same(page.GetPaperRect(), QzRect(-50, -50, 2500, 3250)));
    EXPECT_DOUBLE_EQ(page.GetUnitsPerInchX(), 300.0);
    EXPECT_DOUBLE_EQ(page.GetUnitsPerInchY(), 300.0);
    EXPECT_EQ(page.InchToDeviceX(1.0), 250);    // trunc(300 + 0.5) - 50
    EXPECT_EQ(page.InchToDeviceY(0.001), -50);  // trunc(0.3 + 0.5) - 50

    // Margins 0.5 / 0.25 / 1 / 0.75, header 0.5, footer 0.25 inch.
    page.SetMargins(0.5, 0.25, 1.0, 0.75);
    page.SetHeaderFooter(0.5, 0.25);
    page.Recalc();
    // The margins go in as left, right, top, bottom: 0.5 + 0.25 off the width, and 1.0 + 0.75 with
    // the header's 0.5 and the footer's 0.25 off the height.
    EXPECT_DOUBLE_EQ(page.GetBodyWidth(), 8.5 - 0.75);
    EXPECT_DOUBLE_EQ(page.GetBodyHeight(), 11.0 - 2.5);
    // The header hangs from the top margin: 1.0 inch is 300 - 50 = 250, and its 0.5 inch ends at
    // 400. The footer stands on the bottom margin: 10.25 inches is 3075 - 50 = 3025, and it begins
    // 75 dots higher. The body takes what lies between them.
    EXPECT_TRUE(Same(page.GetHeaderRect(), QzRect(100, 250, 2425, 400)));
    EXPECT_TRUE(Same(page.GetFooterRect(), QzRect(100, 2950, 2425, 3025)));
    EXPECT_TRUE(Same(page.GetBodyRect(), QzRect(100, 400, 2425, 2950)));

    // A layout with borders L 0.1, R 0.2, T 0.3, B 0.4 at (1, 1) 2 x 3 inches.
    auto* layout = new QzXPrintLayout(&page);
    page.AddLayout(layout, 0);
    layout->SetBorders(0.1, 0.2, 0.3, 0.4);
    layout->SetGeometry(1, 1, 2, 3);
    EXPECT_TRUE(Same(layout->GetLayoutRect(), QzRect(250, 250, 850, 1150)));
    // By default the top and bottom strips run the full width and the side strips fit between
    // them. At 300 dpi the borders are 30, 60, 90 and 120 dots, so the inner area starts at 250 +
    // 30 and 250 + 90.
    EXPECT_TRUE(Same(layout->GetTopStrip(), QzRect(250, 250, 850, 340)));
    EXPECT_TRUE(Same(layout->GetBottomStrip(), QzRect(250, 1030, 850, 1150)));
    EXPECT_TRUE(Same(layout->GetLeftStrip(), QzRect(250, 340, 280, 1030)));
    EXPECT_TRUE(Same(layout->GetRightStrip(), QzRect(790, 340, 850, 1030)));
    EXPECT_TRUE(Same(layout->GetInnerRect(), QzRect(280, 340, 790, 1030)));
    // With kDown the corners go to the side strips: the left one now runs the full height and the
    // top one is cut to 280..790. The inner area is the same either way, so the frames do not
    // move.
    layout->SetArrangement(QzXPrintLayout::kDown);
    layout->Recalc();
    EXPECT_TRUE(Same(layout->GetLeftStrip(), QzRect(250, 250, 280, 1150)));
    EXPECT_TRUE(Same(layout->GetTopStrip(), QzRect(280, 250, 790, 340)));
    EXPECT_TRUE(Same(layout->GetInnerRect(), QzRect(280, 340, 790, 1030)));
    // A frame covers the inner area: (1.1, 1.3) 1.7 x 2.3 inches.
    auto* frame = new QzXPrintFrame(layout);
    layout->AddFrame(frame, 0);
    EXPECT_TRUE(Same(frame->GetFrameRect(), QzRect(280, 340, 790, 1030)));
}

TEST(QzXPrintPage, ThreeLayoutsStartPagesAtPictures1And4And7) {
    PaperContext paper;
    print_page_test::CountingPage page(&paper);
    // No geometry is set, so each layout covers the whole paper and the three overlap. Only their
    // number matters here, since each picture takes the next layout.
    for (int i = 0; i < 3; ++i) {
        auto* layout = new QzXPrintLayout(&page);
        layout->AddFrame(new QzXPrintFrame(layout), 0);
        page.AddLayout(layout, 0);
    }
    auto picture = drawing_test::PlainPicture(4, 4, 1, 2, 3);
    page.StartPrinting(1);
    std::vector<int> startedAt;
    for (int n = 1; n <= 7; ++n) {
        const size_t before = paper.log.size();
        EXPECT_EQ(page.PrintItem(picture.get(), nullptr), 1);
        // Looking at only the first line of a call works because a page is ended by the call that
        // fills its third layout. If the next call ended it, pictures 4 and 7 would log "end page"
        // first and be missed.
        if (paper.log[before] == "start page") startedAt.push_back(n);
    }
    EXPECT_EQ(startedAt, (std::vector<int>{1, 4, 7}));
    // A square picture in the 2550 x 3300 frame becomes 2550 x 2550, so its top is -50 + (3300 -
    // 2550) / 2 = 325.
    EXPECT_EQ(paper.log.back(), "draw 4 at -50,325,2500,2875");  // the 7th page is open
    page.FinishPrinting();
    EXPECT_EQ(paper.log.back(), "end page");
    EXPECT_EQ(page.hooks, (std::vector<std::string>{"begin 1", "end 1", "begin 2", "end 2",
                                                    "begin 3", "end 3"}));
    // The number moves on once a page has ended, after its end hook, so three finished pages leave
    // it at 4.
    EXPECT_EQ(page.GetPageNumber(), 4);
    // Nothing is open: a second finish ends no page.
    const size_t count = paper.log.size();
    page.FinishPrinting();
    EXPECT_EQ(paper.log.size(), count);
    EXPECT_EQ(page.PrintItem(nullptr, nullptr), 0);
}

TEST(QzXPrintPage, APictureIsDrawnAtItsShapeCentredInItsFrame) {
    PaperContext paper;
    // Without offsets, device coordinates are plain dots from the paper's corner.
    paper.offsetX = paper.offsetY = 0;
    QzXPrintPage page(&paper);
    auto* layout = new QzXPrintLayout(&page);
    layout->SetGeometry(1, 1, 2, 2);  // 600 x 600 dots from (300, 300)
    auto* frame = new QzXPrintFrame(layout);
    layout->AddFrame(frame, 0);
    page.AddLayout(layout, 0);
    struct Case {
        int width, height;
        const char* drawn;
    };
    // 400 x 300 spans the width: 600 x 450, centred: top 300 + (600 - 450) / 2.
    const Case cases[] = {
        {400, 300, "draw 400 at 300,375,900,825"},
        {300, 400, "draw 300 at 375,300,825,900"},
        {50, 50, "draw 50 at 300,300,900,900"},
    };
    for (const Case& c : cases) {
        auto picture = drawing_test::PlainPicture(c.width, c.height, 9, 9, 9);
        // The frame is drawn directly, without PrintItem, so no page has to be open.
        EXPECT_EQ(frame->Draw(picture.get(), nullptr), 1);
        EXPECT_EQ(paper.log.back(), c.drawn);
    }
    // A source rectangle decides the shape; a failed drawing answers 0 and
    // stops the layout's other frames.
    auto picture = drawing_test::PlainPicture(400, 300, 9, 9, 9);
    const QzRect square(0, 0, 100, 100);
    // The 100 x 100 source fills the square frame whole, although the 4:3 picture would not. The
    // log still says 400, the width of the picture itself.
    EXPECT_EQ(frame->Draw(picture.get(), &square), 1);
    EXPECT_EQ(paper.log.back(), "draw 400 at 300,300,900,900");
    // A second frame is needed for the failure to show: if the layout went on after the first one
    // failed, two lines would be added instead of one.
    layout->AddFrame(new QzXPrintFrame(layout), 0);
    paper.failDraws = 1;
    const size_t before = paper.log.size();
    EXPECT_EQ(layout->Print(picture.get(), nullptr), 0);
    EXPECT_EQ(paper.log.size(), before + 1);
}

TEST(QzXPrintDialog, ACancelledDialogMakesNoPrinterContext) {
    drawing_test::EnsureApplication();
    // The runner stands in for showing the dialog, and its result is taken as the user's choice.
    // It is set on the class, not on one dialog, so it stays until replaced.
    QzXPrintDialog::SetRunner([](QPrintDialog&, QPrinter&) { return int(QDialog::Rejected); });
    QzXPrintDialog dialog;
    dialog.SetPictureSize(400, 300, 0);  // 72 dpi: 5.56 x 4.17 inches
    EXPECT_DOUBLE_EQ(dialog.GetAspect(), 400.0 / 300.0);
    EXPECT_EQ(dialog.DoModal(1, 0), 0);
    EXPECT_EQ(dialog.GetPrintDC(), nullptr);
    // The -1 shows that a refused GetPictureSize leaves the caller's value alone.
    double width = -1, height = -1;
    EXPECT_EQ(dialog.GetPictureSize(&width, &height), 0);
    EXPECT_EQ(width, -1);

    // The same dialog object is run again after the cancel. Printing to a PDF on the null device
    // needs no installed printer and leaves no file behind.
    QzXPrintDialog::SetRunner([](QPrintDialog&, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("/dev/null"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(dialog.DoModal(2, 1), 1);
    EXPECT_NE(dialog.GetPrintDC(), nullptr);
    EXPECT_EQ(dialog.GetPictureSize(&width, &height), 1);
    EXPECT_DOUBLE_EQ(width, 400.0 / 72);
    EXPECT_DOUBLE_EQ(height, 300.0 / 72);
    // Puts the default back, or later tests in the same program would run with this runner.
    QzXPrintDialog::SetRunner({});
}
