// The image view as the program's picture window has it: zoom and
// coordinate maths, what the surface shows after scrolling, zooming and
// partial repaints, zoom steps that keep the centre, the tile fallback of a
// failed pass, the mouse handed to the active tool, the selection outline
// redrawn at most every 100 ms of the program's idle passes, and the status
// pane; and where the framework's own printing puts the picture.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStatusBar>
#include <string>
#include <vector>

#include "framework/drawing/QzXMemoryDC.h"
#include "framework/services/QzXMaskOutline.h"
#include "framework/windows/QzXImageView.h"
#include "tests/app/image/PictureWindowTestSupport.h"
#include "tests/framework/support/DrawingTestSupport.h"

namespace image_view_test {

// An RGB tiled picture whose pixels name their coordinates (as
// drawing_test::CoordinatePicture).
inline QzXTmmImage* CoordinateTmmPicture(int width, int height) {
    auto* picture = new QzXTmmImage;
    picture->Create(kQzPixRGB, width, height, nullptr);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[size_t(x) * 3] = uint8_t(x % 256);
            row[size_t(x) * 3 + 1] = uint8_t(y % 256);
            row[size_t(x) * 3 + 2] = uint8_t((x / 256) << 4 | y / 256);
        }
        picture->PutPixels(row.data(), row.size(),
                           QzRect(0, int16_t(y), int16_t(width), int16_t(y + 1)), kQzChanThree, 1,
                           0);
    }
    return picture;
}

// A tool that logs the mouse it is handed.
class MouseTool : public QzXImageTool
{
public:
    std::vector<std::string> log;
    int cursorAnswer = 0;
    int downAnswer = 1;
    uint32_t GetKind() const override { return 0x10009; }
    uint32_t GetKindFamily() const override { return 0x10000; }
    unsigned GetCommandId() const override { return 41009; }
    int OnSetCursor(QzView*, QPoint p, int) override {
        log.push_back("cursor " + std::to_string(p.x()));
        return cursorAnswer;
    }
    int OnButtonDown(QzView*, QPoint p, int m) override {
        log.push_back("down " + std::to_string(p.x()) + "," + std::to_string(p.y()) + " " +
                      std::to_string(m));
        return downAnswer;
    }
    void OnButtonUp(QzView*, QPoint, int) override { log.push_back("up"); }
    void OnDoubleClick(QzView*, QPoint, int) override { log.push_back("double"); }
    void OnMouseMove(QzView*, QPoint p, int) override {
        log.push_back("move " + std::to_string(p.x()));
    }
    void DrawFeedback() override { log.push_back("feedback"); }
};

// Counts the outlines drawn.
struct OutlineCount {
    int draws = 0;
};
inline OutlineCount& Outlines() {
    static OutlineCount count;
    return count;
}
class CountingOutline : public QzXMaskOutline
{
public:
    int Draw(QzView*, QzXImage*, int16_t, int16_t, int) override {
        ++Outlines().draws;
        return 0;
    }
    void Erase(QzView*, QzXImage*, int16_t, int16_t) override {}
    void FreeBitmaps() override {}
};

// A context that cannot begin a drawing wider or higher than a tile.
class TileOnlyContext : public QzXMemoryDC
{
public:
    std::vector<QzRect> begun;
    int BeginDraw(const QzRect& rect) override {
        begun.push_back(rect);
        if (rect.Width() > 256 || rect.Height() > 256) return kQzOutOfMemory;
        return QzXMemoryDC::BeginDraw(rect);
    }
};

}  // namespace image_view_test

using image_view_test::CoordinateTmmPicture;
using image_view_test::MouseTool;

class QzXImageViewTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(w_.Started()); }

    // The picture in the program's window with a client area of w x h.
    void Open(QzXImage* picture, int w, int h) { w_.Open(picture, w, h); }
    QzXImageView* view() const { return w_.View(); }
    // The zoom as the frame sets it: the view and its layout follow.
    void Zoom(int numerator, int denominator) {
        view()->SetZoom(numerator, denominator);
        view()->DocumentSizeChanged();
    }

    // Every 7th pixel of the client area shows the picture pixel the
    // coordinate maths names.
    void ExpectShowsPicture(const char* when) {
        SCOPED_TRACE(when);
        view()->UpdateWindow();
        const QImage& shown = view()->GetSurface().GetImage();
        const QzRect client = view()->GetClientRect();
        int wrong = 0;
        for (int y = client.top; y < client.bottom; y += 7)
            for (int x = client.left; x < client.right; x += 7) {
                const QzPoint p = view()->ClientToImagePoint({int16_t(x), int16_t(y)}, false);
                const drawing_test::Coord c = drawing_test::Decode(shown.pixel(x, y));
                if (c.x != p.x || c.y != p.y) {
                    if (wrong < 3)
                        ADD_FAILURE()
                            << "client " << x << "," << y << " shows " << c.x << "," << c.y
                            << " for " << p.x << "," << p.y << "; visible "
                            << view()->GetVisibleRect().left << "," << view()->GetVisibleRect().top
                            << " client " << client.right << "," << client.bottom;
                    ++wrong;
                }
            }
        EXPECT_EQ(wrong, 0);
    }
    QString PaneText() {
        auto* pane = w_.MainFrame()->statusBar()->findChild<QLabel*>(QStringLiteral("StatusPane1"));
        return pane ? pane->text() : QString();
    }

    picture_window_test::PictureWindow w_;
};

TEST_F(QzXImageViewTest, ZoomAndCoordinateMaths) {
    Open(picture_window_test::FilledPicture(100, 80, 1, 1, 1), 50, 40);
    struct Case {
        int num, den;
        int16_t visibleLeft;
        QzPoint client, image;    // client -> image, rounding down
        QzPoint fromImage, back;  // image -> client, rounding down
    };
    const Case cases[] = {
        {1, 3, 0, {10, 0}, {30, 0}, {30, 0}, {10, 0}},
        {3, 1, 0, {30, 6}, {10, 2}, {10, 0}, {30, 0}},
        {3, 1, 12, {3, 0}, {5, 0}, {10, 0}, {18, 0}},  // (12 + 3) / 3; 30 - 12
        {2, 3, 0, {5, 0}, {7, 0}, {7, 0}, {4, 0}},     // 5 x 3 / 2; 7 x 2 / 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        Zoom(c.num, c.den);
        w_.ScrollTo(c.visibleLeft, 0);
        ASSERT_EQ(view()->GetVisibleRect().left, c.visibleLeft);
        const QzPoint image = view()->ClientToImagePoint(c.client, false);
        EXPECT_EQ(image.x, c.image.x);
        EXPECT_EQ(image.y, c.image.y);
        const QzPoint client = view()->ImageToClientPoint(c.fromImage, false);
        EXPECT_EQ(client.x, c.back.x);
    }
    // The bottom-right corner rounds up: (0, 0, 10, 10) at 3/1 is (0, 0, 4, 4).
    Zoom(3, 1);
    w_.ScrollTo(0, 0);
    EXPECT_TRUE(
        QzRect::IsEqual(view()->ClientToImageRect(QzRect(0, 0, 10, 10)), QzRect(0, 0, 4, 4)));
    EXPECT_TRUE(QzRect::IsEqual(view()->ImageToClientRect(QzRect(1, 1, 2, 2)), QzRect(3, 3, 6, 6)));
    // 100 x 80 at 1/3: trunc(33.3), trunc(26.7).
    Zoom(1, 3);
    EXPECT_TRUE(QzRect::IsEqual(view()->GetDocRect(), QzRect(0, 0, 33, 26)));
    // The client area shrinks to the zoomed picture and the visible part
    // stays inside the document.
    EXPECT_LE(view()->GetClientRect().Width(), 33);
    EXPECT_LE(view()->GetVisibleRect().right, 33);
}

TEST_F(QzXImageViewTest, TheSurfaceShowsThePictureAfterScrollingZoomingAndPartialRepaints) {
    Open(CoordinateTmmPicture(1000, 700), 300, 200);
    ExpectShowsPicture("opened");
    view()->OnScroll(Qt::Horizontal, QzXView::kThumbPosition, 250);
    view()->OnScroll(Qt::Vertical, QzXView::kThumbPosition, 130);
    EXPECT_EQ(view()->GetVisibleRect().left, 250);
    EXPECT_EQ(view()->GetVisibleRect().top, 130);
    ExpectShowsPicture("scrolled");
    view()->OnScroll(Qt::Vertical, QzXView::kLineDown, 0);
    view()->OnScroll(Qt::Horizontal, QzXView::kLineUp, 0);
    ExpectShowsPicture("scrolled by lines");
    ASSERT_TRUE(w_.Command(QzXImageView::kIdZoomIn));  // 2/1
    int num = 0, den = 0;
    view()->GetZoom(&num, &den);
    EXPECT_EQ(num * 1, den * 2);
    ExpectShowsPicture("zoomed in");
    view()->Invalidate(QRect(20, 30, 40, 25));
    ExpectShowsPicture("partly repainted");
    ASSERT_TRUE(w_.Command(QzXImageView::kIdZoomOut));
    ASSERT_TRUE(w_.Command(QzXImageView::kIdZoomOut));  // 1/2
    view()->GetZoom(&num, &den);
    EXPECT_EQ(num * 2, den * 1);
    ExpectShowsPicture("zoomed out");
}

TEST_F(QzXImageViewTest, ZoomingASmallPictureInWidensWhatIsVisible) {
    // 60 x 50 in a 260 x 220 window: at 1/1 the client is the picture's
    // size; at 4/1 the picture is 240 x 200 and all of it shows.
    Open(CoordinateTmmPicture(60, 50), 260, 220);
    EXPECT_EQ(view()->GetClientRect().right, 60);
    Zoom(4, 1);
    const QzRect client = view()->GetClientRect(), visible = view()->GetVisibleRect();
    EXPECT_EQ(client.right, 240);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(visible.right, 240);
    EXPECT_EQ(visible.bottom, 200);
    ExpectShowsPicture("zoomed in");
}

TEST_F(QzXImageViewTest, ZoomingInKeepsThePictureAtTheCentre) {
    Open(picture_window_test::FilledPicture(1000, 700, 1, 1, 1), 300, 200);
    view()->OnScroll(Qt::Horizontal, QzXView::kThumbPosition, 350);
    view()->OnScroll(Qt::Vertical, QzXView::kThumbPosition, 250);
    const QzRect client = view()->GetClientRect();
    const QzPoint middle{int16_t((client.left + client.right) / 2),
                         int16_t((client.top + client.bottom) / 2)};
    const QzPoint before = view()->ClientToImagePoint(middle, false);
    ASSERT_TRUE(w_.Command(QzXImageView::kIdZoomIn));
    int num = 0, den = 0;
    view()->GetZoom(&num, &den);
    EXPECT_EQ(num, 2);
    EXPECT_EQ(den, 1);
    const QzPoint after = view()->ClientToImagePoint(middle, false);
    EXPECT_NEAR(after.x, before.x, 1);
    EXPECT_NEAR(after.y, before.y, 1);
    // Near the document's edges the view stops at the edges instead.
    view()->ZoomAroundPoint({0, 0}, 2, 1);
    EXPECT_EQ(view()->GetVisibleRect().left, 0);
    EXPECT_EQ(view()->GetVisibleRect().top, 0);
    view()->ZoomAroundPoint({999, 699}, 2, 1);
    EXPECT_EQ(view()->GetVisibleRect().right, 2000);
    EXPECT_EQ(view()->GetVisibleRect().bottom, 1400);
    // The status bar shows the picture's size after the next idle pass.
    w_.Idle();
    EXPECT_EQ(PaneText(), QStringLiteral("1000 x 700"));
}

TEST_F(QzXImageViewTest, AFailedPassIsDrawnAgainInTiles) {
    Open(picture_window_test::FilledPicture(800, 600, 1, 1, 1), 700, 400);
    QImage target(700, 400, QImage::Format_RGB32);
    QzDC dc(&target);
    image_view_test::TileOnlyContext context;
    context.Attach(&dc);
    view()->Draw(&context, QzRect(0, 0, 600, 300));
    context.Detach();
    // The area grows by 1 all round within the window: (0, 0, 601, 301),
    // then 3 x 2 tiles in steps of 256, the last ones cut to the area.
    ASSERT_EQ(context.begun.size(), 7u);
    EXPECT_TRUE(QzRect::IsEqual(context.begun[0], QzRect(0, 0, 601, 301)));
    EXPECT_TRUE(QzRect::IsEqual(context.begun[1], QzRect(0, 0, 256, 256)));
    EXPECT_TRUE(QzRect::IsEqual(context.begun[3], QzRect(512, 0, 601, 256)));
    EXPECT_TRUE(QzRect::IsEqual(context.begun[6], QzRect(512, 256, 601, 301)));
}

TEST_F(QzXImageViewTest, TheMouseGoesToTheActiveTool) {
    Open(picture_window_test::FilledPicture(100, 100, 1, 1, 1), 80, 80);
    // Without an active tool nothing is forwarded and nothing holds the mouse.
    QzXToolManager* tools = w_.Tools();
    ASSERT_EQ(tools->GetActiveTool(), nullptr);
    EXPECT_EQ(view()->OnButtonDown(QPoint(1, 1), kQzLButtonDown, 0), 0);
    auto* tool = new MouseTool;  // the program's tool manager's from here on
    tools->RegisterTool(tool);
    tools->SelectTool(tool);
    EXPECT_EQ(view()->OnButtonDown(QPoint(5, 6), kQzLButtonDown, kQzModShift), 1);
    view()->OnMouseMove(QPoint(7, 6), 0);
    view()->OnButtonUp(QPoint(7, 6), 0);
    view()->OnDoubleClick(QPoint(7, 6), kQzLButtonDblClk, 0);
    EXPECT_EQ(view()->OnSetCursor(QPoint(9, 9), 0),
              1);  // the default cursor when the tool set none
    tool->cursorAnswer = 5;
    EXPECT_EQ(view()->OnSetCursor(QPoint(9, 9), 0), 5);
    EXPECT_EQ(tool->log, (std::vector<std::string>{"down 5,6 1024", "move 7", "cursor 7", "up",
                                                   "double", "cursor 9", "cursor 9"}));
    // Drawing asks the tool to take its feedback away and put it back.
    tool->log.clear();
    QImage target(80, 80, QImage::Format_RGB32);
    QzDC dc(&target);
    QzXMemoryDC context;
    context.Attach(&dc);
    view()->Draw(&context, QzRect(0, 0, 10, 10));
    context.Detach();
    EXPECT_EQ(tool->log, (std::vector<std::string>{"feedback", "feedback"}));
}

TEST_F(QzXImageViewTest, TheSelectionOutlineIsRedrawnAtMostEvery100Ms) {
    QzXMaskOutline::SetFactory([] { return new image_view_test::CountingOutline; });
    w_.App().tick = 1000;
    Open(picture_window_test::FilledPicture(50, 50, 1, 1, 1), 60, 60);
    w_.SelectRect(QzRect(5, 5, 20, 20));
    image_view_test::Outlines().draws = 0;
    struct Step {
        uint32_t tick;
        int draws;
    };
    // The view was opened at 1000.
    const Step steps[] = {{1050, 0}, {1099, 0}, {1100, 1}, {1150, 1},
                          {1199, 1}, {1200, 2}, {5000, 3}, {5001, 3}};
    for (const Step& s : steps) {
        w_.App().tick = s.tick;
        w_.Idle();
        EXPECT_EQ(image_view_test::Outlines().draws, s.draws) << s.tick;
    }
}

TEST(QzXImageViewPrint, ThePictureIsCentredAndShrunkToThePage) {
    struct Case {
        int dpi;
        double wide, high;
        int pageWidth, pageHeight;
        int title, second, date;
        QzRect expected;
    };
    // Caption line at 200 dpi: trunc(200 / 72 x 9.6 + 0.5) = 27, gap 13.
    const Case cases[] = {
        // 2000 x 1500 at 200 dpi: 10 x 7.5 inches, 2000 x 1500 dots, shrunk
        // by 1500 / 2000 to 1500 x 1125, top (2000 - 1125) / 2 = 437.
        {200, 10, 7.5, 1500, 2000, 0, 0, 0, QzRect(0, 437, 1500, 1562)},
        // Fits: centred as it is.
        {200, 2, 1, 1500, 2000, 0, 0, 0, QzRect(550, 900, 950, 1100)},
        // The title line takes 40 dots above: (1960 - 200) / 2 + 40.
        {200, 2, 1, 1500, 2000, 1, 0, 0, QzRect(550, 920, 950, 1120)},
        // Three lines: 1880 left, top (1880 - 200) / 2 + 40.
        {200, 2, 1, 1500, 2000, 1, 1, 1, QzRect(550, 880, 950, 1080)},
    };
    for (const Case& c : cases) {
        const QzRect at = QzXImageView::PicturePlacement(c.dpi, c.wide, c.high, c.pageWidth,
                                                         c.pageHeight, c.title, c.second, c.date);
        EXPECT_TRUE(QzRect::IsEqual(at, c.expected))
            << at.left << "," << at.top << "," << at.right << "," << at.bottom;
    }
}
