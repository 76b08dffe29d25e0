// The view template: mouse messages and modifier keys reach the numbered
// hooks, both kinds of view scroll by their own rules and show what they
// scrolled to, the scroll kind greys the area outside its document, paints
// draw only what they ask for, and the shared sound player is polled by
// timer 19000 until its clip ends and hears the views' events.
#include <gtest/gtest.h>

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "framework/drawing/QzXDisplayContext.h"

#include "framework/services/QzXSoundPlayer.h"
#include "framework/windows/QzXView.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace view_test {
// The record and the two switches live apart from the fake player, because the views destroy the
// player during a test and the record must still be readable afterwards, down to its "deleted"
// entry.
struct PlayerState {
    std::vector<std::string> calls;
    bool done = false;
    bool opens = true;
};
}  // namespace view_test

namespace {

using view_test::PlayerState;

class FakeSoundPlayer : public QzXSoundPlayer
{
public:
    // The state is borrowed: it has to outlive the player, since the destructor still writes
    // through this pointer.
    explicit FakeSoundPlayer(PlayerState* state) : state_(state) {}
    ~FakeSoundPlayer() override { state_->calls.push_back("deleted"); }
    // Records the path before deciding the answer, so an attempt that fails still leaves an "open"
    // entry. The result comes from the opens switch: 1 for a clip that opens, 0 for one that does
    // not.
    int OpenMovie(const QString& path, int) override {
        state_->calls.push_back("open " + path.toStdString());
        return state_->opens ? 1 : 0;
    }
    int Play(int) override {
        state_->calls.push_back("play");
        return 1;
    }
    // The polls leave no entry, so the expected call lists do not depend on how many times the
    // timer asked.
    int IsDone() override { return state_->done ? 1 : 0; }
    void Stop() override { state_->calls.push_back("stop"); }
    void Close() override { state_->calls.push_back("close"); }
    // Paints and mouse moves alone are recorded. A shown view may receive other events at times a
    // test does not control, and entries for them would upset the exact lists compared.
    void HandleWindowMessage(QWidget*, QEvent* event) override {
        if (event->type() == QEvent::Paint) state_->calls.push_back("player paint");
        if (event->type() == QEvent::MouseMove) state_->calls.push_back("player move");
    }

private:
    PlayerState* state_;
};

// Turns the hook calls into lines of text in one list, so a test compares both what was called and
// in which order. Draw and RecalcSizes do nothing, as the tests using this class look at messages
// and sound, not at pixels.
class HookView : public QzXView
{
public:
    std::vector<std::string> log;
    // What OnButtonDown returns. With 1 here the test expects OnMouseMessage to return true for
    // the press.
    int captureAnswer = 0;

    void OnInitialDocument() override { log.push_back("initial document"); }
    void Draw(QzXDisplayContext*, const QzRect&) override {}
    void RecalcSizes() override {}
    uint32_t GetDocumentKind() override { return 0x10000; }
    // The entry holds the position, the message number and the modifier bits, so a wrong
    // translation of any of them shows in the text: "down 7,8 513 5120".
    int OnButtonDown(QPoint p, int message, int modifiers) override {
        log.push_back("down " + std::to_string(p.x()) + "," + std::to_string(p.y()) + " " +
                      std::to_string(message) + " " + std::to_string(modifiers));
        return captureAnswer;
    }
    void OnButtonUp(QPoint, int) override { log.push_back("up"); }
    void OnDoubleClick(QPoint, int message, int) override {
        log.push_back("double " + std::to_string(message));
    }
    void OnMouseMove(QPoint, int) override { log.push_back("move"); }
    // Unlike the other hooks here this one also runs the base version, after making its entry, so
    // the view's own handling of the entering mouse stays in the test.
    void OnMouseEnter() override {
        log.push_back("enter");
        QzXView::OnMouseEnter();
    }
    void OnTimerEvent(int id) override { log.push_back("timer " + std::to_string(id)); }
    void OnSoundStopped() override { log.push_back("sound stopped"); }
};

}  // namespace

class QzXViewTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        // The factory hands out a fake that writes into this fixture's player_. It must be in
        // place before a test first needs the shared player.
        QzXSoundPlayer::SetFactory([this] { return new FakeSoundPlayer(&player_); });
    }
    // The factory captured this fixture, so it is taken away before the fixture is destroyed; left
    // in place, it would hold a dangling pointer into the next test.
    void TearDown() override { QzXSoundPlayer::SetFactory({}); }

    view_test::PlayerState player_;
};

TEST_F(QzXViewTest, MouseMessagesReachTheHooks) {
    HookView view;
    // The first move is expected to give "enter" before its "move"; the second gives "move" alone,
    // because the mouse is already inside.
    EXPECT_FALSE(view.OnMouseMessage(kQzMouseMove, QPoint(3, 4), 0));
    EXPECT_FALSE(view.OnMouseMessage(kQzMouseMove, QPoint(5, 4), 0));
    view.captureAnswer = 1;
    // Shift is 1024 and Control 4096, so both together reach the hook as 5120.
    EXPECT_TRUE(view.OnMouseMessage(kQzLButtonDown, QPoint(7, 8), kQzModShift | kQzModControl));
    view.OnMouseMessage(kQzLButtonUp, QPoint(7, 8), 0);
    view.OnMouseMessage(kQzLButtonDblClk, QPoint(7, 8), 0);
    EXPECT_EQ(view.log, (std::vector<std::string>{"enter", "move", "move", "down 7,8 513 5120",
                                                  "up", "double 515"}));
}

TEST_F(QzXViewTest, TheSoundTimerStopsThePlayerWhenTheClipHasEnded) {
    auto* view = new HookView;
    ASSERT_NE(QzXView::GetSharedPlayer(), nullptr);
    // The list checked next starts with "open", so making the shared player must not itself call
    // any of the recorded methods.
    EXPECT_EQ(view->PlaySound("/clips/a.wav"), 1);
    EXPECT_EQ(player_.calls, (std::vector<std::string>{"open /clips/a.wav", "play"}));
    view->OnTimer(QzXView::kSoundTimer);  // still playing
    EXPECT_EQ(view->log, std::vector<std::string>{"timer 19000"});
    player_.done = true;
    // On the tick that finds the clip ended, OnSoundStopped comes before OnTimerEvent, and the
    // timer hook is still called for that tick.
    view->OnTimer(QzXView::kSoundTimer);
    EXPECT_EQ(view->log, (std::vector<std::string>{"timer 19000", "sound stopped", "timer 19000"}));
    EXPECT_EQ(player_.calls.back(), "close");
    // The timer was killed: killing it again finds none.
    EXPECT_FALSE(view->KillTimer(QzXView::kSoundTimer));

    // From here OpenMovie returns 0. PlaySound has to pass that failure on and leave no timer
    // behind, since there is no clip whose end could be polled for.
    player_.opens = false;
    EXPECT_EQ(view->PlaySound("/clips/missing.wav"), 0);
    EXPECT_FALSE(view->KillTimer(QzXView::kSoundTimer)) << "no timer for a clip that cannot open";

    player_.calls.clear();
    delete view;  // closing any view ends the shared player
    // There is no "stop" here because no clip is running any more. Compare the last test, where a
    // clip is still playing when a view closes and "stop" comes first.
    EXPECT_EQ(player_.calls, (std::vector<std::string>{"close", "deleted"}));
    // With the view gone the getter returns null; it does not make a new player on demand.
    EXPECT_EQ(QzXView::GetSharedPlayer(), nullptr);
}

namespace {

// What a view of a document shows at document pixel (x, y): its own
// coordinates, so any pixel on the screen tells where it came from.
QRgb DocumentPixel(int x, int y) { return qRgb(x % 256, y % 256, (x / 256) << 4 | y / 256); }

// A view of a document of a given size that draws DocumentPixel over the
// part of the document it is asked for, and sizes itself as the image view
// does: the client rectangle is cut to the document, the visible rectangle
// keeps its corner inside the document.
class PatternView : public QzXView
{
public:
    PatternView(Kind kind, QSize document) : QzXView(kind), document_(document) {}

    // The rectangles Draw was asked for, in client coordinates and before they are cut to the
    // document, so a request lying wholly outside the document is listed too.
    std::vector<QRect> drawn;
    // Optional and borrowed. Pointing it at the player's call list puts the view's entries and the
    // player's into one sequence, which is how their order is tested.
    std::vector<std::string>* trace = nullptr;
    // Holds the calls of OnSetCursor as "x,y modifiers" and also those of OnRightButtonDown, which
    // start with "right".
    std::vector<std::string> cursor;

    void OnInitialDocument() override {}
    uint32_t GetDocumentKind() override { return 0x10000; }
    // The document's rectangle is moved into client coordinates by taking off the scroll position:
    // with visible.left at 100, a document 500 wide covers x from -100 to 400. What overlaps the
    // request is painted, and adding the scroll position back gives each pixel's document
    // coordinates.
    void Draw(QzXDisplayContext* dc, const QzRect& r) override {
        const QRect rect(r.left, r.top, r.Width(), r.Height());
        drawn.push_back(rect);
        if (trace) trace->push_back("draw");
        const QzRect& visible = GetVisibleRect();
        const QRect shown = QRect(QPoint(0, 0), document_).translated(-visible.left, -visible.top);
        const QRect part = rect.intersected(shown);
        if (part.isEmpty()) return;
        QImage block(part.size(), QImage::Format_RGB32);
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                block.setPixel(
                    x, y,
                    DocumentPixel(part.left() + x + visible.left, part.top() + y + visible.top));
        dc->GetHDC()->DrawBlock(part, block);
    }
    // The order matters: the visible rectangle takes its size from the client rectangle, so the
    // client is cut to the document first. Sizes pass through int16_t, so the document's sides
    // must fit in that range.
    void RecalcSizes() override {
        QzRect client = GetClientRect();
        const int width = document_.width();
        const int height = document_.height();
        SetDocRect(QzRect(0, 0, int16_t(width), int16_t(height)));
        // In the scroll kind a document of 100 x 80 cuts a client of 200 x 150 down to 100 x 80.
        // The plain kind keeps its whole client, even where the document does not reach.
        if (GetKind() == kScrollView) {
            client.right = int16_t(std::min<int>(client.right, client.left + width));
            client.bottom = int16_t(std::min<int>(client.bottom, client.top + height));
            SetClientRect(client);
        }
        QzRect visible = GetVisibleRect();
        visible.right = int16_t(visible.left + client.Width());
        visible.bottom = int16_t(visible.top + client.Height());
        // Pulls the rectangle back when it runs past the far edge. For a document 500 wide, a
        // client 180 wide and a corner at 400, the right side is 580, so it moves by -80 and the
        // corner becomes 320.
        if (visible.right > width) visible.Offset(int16_t(width - visible.right), 0);
        if (visible.bottom > height) visible.Offset(0, int16_t(height - visible.bottom));
        // Must follow the far-edge step, which can push the corner below zero when the document is
        // smaller than the client: 100 wide in a client of 200 moves to -100, and this brings it
        // back to 0.
        if (visible.left < 0) visible.Offset(int16_t(-visible.left), 0);
        if (visible.top < 0) visible.Offset(0, int16_t(-visible.top));
        SetVisibleRect(visible);
    }
    int OnSetCursor(QPoint p, int modifiers) override {
        cursor.push_back(std::to_string(p.x()) + "," + std::to_string(p.y()) + " " +
                         std::to_string(modifiers));
        return 1;
    }
    void OnRightButtonDown(QPoint p) override {
        cursor.push_back("right " + std::to_string(p.x()) + "," + std::to_string(p.y()));
    }
    void OnMouseMove(QPoint, int) override {
        if (trace) trace->push_back("view move");
    }

    // What the screen shows at client (x, y).
    QRgb Shown(const QImage& screen, int x, int y) const { return screen.pixel(x, y) | 0xFF000000; }
    // Whether every client pixel shows the document at the scroll position.
    ::testing::AssertionResult ShowsDocument() {
        const QImage screen = grab().toImage();
        // The grabbed picture includes the scroll bars, so the comparison keeps to the client
        // rectangle. It stops at the first wrong pixel and reports it with the scroll position. In
        // the plain kind the document must cover the client, or the area outside it counts as a
        // mismatch.
        const QzRect& client = GetClientRect();
        const QzRect& visible = GetVisibleRect();
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = client.left; x < client.right; ++x)
                if (Shown(screen, x, y) != DocumentPixel(x + visible.left, y + visible.top))
                    return ::testing::AssertionFailure()
                           << "client (" << x << ", " << y << ") at scroll position ("
                           << visible.left << ", " << visible.top << ")";
        return ::testing::AssertionSuccess();
    }

private:
    QSize document_;
};

// Waits until the window is exposed and then handles the pending events, so the first layout and
// paint do not mix with what a test records later. A failed ASSERT leaves this helper but not the
// test that called it.
void ShowView(QzXView* view, QSize size) {
    view->resize(size);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QCoreApplication::processEvents();
}

// The position matters for the two thumb codes; the other steps pass 0. Both corners are given in
// each step, so a scroll along one axis is also checked for leaving the other alone.
struct ScrollStep {
    Qt::Orientation orientation;
    int code;
    int position;
    int wantLeft;  // the visible rectangle's corner afterwards
    int wantTop;
};

// Each step starts where the one before ended, so the steps cannot be reordered. The bars must
// agree with the visible rectangle after each one. The step numbers in messages count from 0
// within one call.
void RunScrollSteps(PatternView* view, const std::vector<ScrollStep>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const ScrollStep& step = steps[i];
        view->OnScroll(step.orientation, step.code, step.position);
        const QzRect& visible = view->GetVisibleRect();
        EXPECT_EQ(visible.left, step.wantLeft) << "step " << i;
        EXPECT_EQ(visible.top, step.wantTop) << "step " << i;
        EXPECT_EQ(view->GetScrollBar(Qt::Horizontal)->value(), step.wantLeft) << "step " << i;
        EXPECT_EQ(view->GetScrollBar(Qt::Vertical)->value(), step.wantTop) << "step " << i;
        EXPECT_TRUE(view->ShowsDocument()) << "step " << i;
    }
}

}  // namespace

TEST_F(QzXViewTest, TheScrollKindScrollsByLinesOfEightAndPagesOfTheClientArea) {
    PatternView view(QzXView::kScrollView, QSize(500, 400));
    ShowView(&view, QSize(200, 150));
    QScrollBar* across = view.GetScrollBar(Qt::Horizontal);
    QScrollBar* down = view.GetScrollBar(Qt::Vertical);
    ASSERT_TRUE(across->isVisible());
    ASSERT_TRUE(down->isVisible());
    // The client area is the window less the bars.
    const int w = 200 - down->width();
    const int h = 150 - across->height();
    EXPECT_EQ(view.GetClientRect().Width(), w);
    EXPECT_EQ(view.GetClientRect().Height(), h);
    // The last scroll position is the one where the document's far edge meets the client's, hence
    // the document's size less the client's.
    EXPECT_EQ(across->maximum(), 500 - w);
    EXPECT_EQ(down->maximum(), 400 - h);
    EXPECT_TRUE(view.ShowsDocument());

    view.drawn.clear();
    // Down the document: 0, 8, then a page of h to 8 + h, then the end at 400 - h, where another
    // line changes nothing. Across, a thumb position of 1000 is held to 500 - w. As w is below
    // 200, 500 - 2 * w - 8 stays above zero and the last two steps are not clamped.
    const std::vector<ScrollStep> steps = {
        {Qt::Vertical, QzXView::kLineDown, 0, 0, 8},
        {Qt::Vertical, QzXView::kPageDown, 0, 0, 8 + h},
        {Qt::Vertical, QzXView::kBottom, 0, 0, 400 - h},
        {Qt::Vertical, QzXView::kLineDown, 0, 0, 400 - h},  // already at the end
        {Qt::Vertical, QzXView::kTop, 0, 0, 0},
        {Qt::Vertical, QzXView::kLineUp, 0, 0, 0},
        {Qt::Horizontal, QzXView::kThumbTrack, 100, 100, 0},  // follows the thumb live
        {Qt::Horizontal, QzXView::kThumbPosition, 1000, 500 - w, 0},
        {Qt::Horizontal, QzXView::kPageUp, 0, 500 - 2 * w, 0},
        {Qt::Horizontal, QzXView::kLineUp, 0, 500 - 2 * w - 8, 0},
    };
    // The first step runs alone so that drawn holds just its work. Scrolling by 8 moves the old
    // picture up and leaves rows h - 8 to h - 1 to draw. The grab inside ShowsDocument must not
    // cause a further Draw either.
    RunScrollSteps(&view, {steps[0]});
    EXPECT_EQ(view.drawn, std::vector<QRect>{QRect(0, h - 8, w, 8)})
        << "only the rows that came into view are drawn";
    RunScrollSteps(&view, std::vector<ScrollStep>(steps.begin() + 1, steps.end()));

    // The bars themselves scroll the view.
    down->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The steps left the vertical position at 0, so one single step of the bar has to give 8, the
    // same distance as kLineDown.
    EXPECT_EQ(view.GetVisibleRect().top, 8);
    across->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(view.GetVisibleRect().left, 0);
    EXPECT_EQ(across->value(), 0);
    EXPECT_TRUE(view.ShowsDocument());
}

TEST_F(QzXViewTest, ThePlainKindScrollsItselfByRowsAndSixteenPixelColumns) {
    // The document is smaller than the window both ways, so neither bar is needed.
    PatternView fits(QzXView::kPlainView, QSize(100, 80));
    ShowView(&fits, QSize(200, 150));
    EXPECT_TRUE(fits.GetScrollBar(Qt::Horizontal)->isHidden());
    EXPECT_TRUE(fits.GetScrollBar(Qt::Vertical)->isHidden());

    PatternView view(QzXView::kPlainView, QSize(500, 400));
    ShowView(&view, QSize(200, 150));
    QScrollBar* across = view.GetScrollBar(Qt::Horizontal);
    QScrollBar* down = view.GetScrollBar(Qt::Vertical);
    ASSERT_TRUE(across->isVisible());
    ASSERT_TRUE(down->isVisible());
    const int w = 200 - down->width();
    const int h = 150 - across->height();
    EXPECT_EQ(view.GetVisibleRect().Width(), w);
    EXPECT_EQ(view.GetVisibleRect().Height(), h);
    EXPECT_EQ(down->maximum(), 400 - h);
    EXPECT_EQ(across->maximum(), 500 - w);

    // The same codes serve both axes: across, kLineDown goes right by 16 and kBottom goes to the
    // right end, 500 - w. Down, the position runs 0, 1, 1 + h, stays there while the thumb is
    // tracked at 50, and becomes 50 once kThumbPosition arrives.
    RunScrollSteps(&view, {
                              {Qt::Vertical, QzXView::kLineDown, 0, 0, 1},
                              {Qt::Vertical, QzXView::kPageDown, 0, 0, 1 + h},
                              {Qt::Vertical, QzXView::kThumbTrack, 50, 0, 1 + h},  // not yet
                              {Qt::Vertical, QzXView::kThumbPosition, 50, 0, 50},
                              {Qt::Vertical, QzXView::kBottom, 0, 0, 400 - h},
                              {Qt::Vertical, QzXView::kPageDown, 0, 0, 400 - h},
                              {Qt::Vertical, QzXView::kPageUp, 0, 0, 400 - 2 * h},
                              {Qt::Horizontal, QzXView::kLineDown, 0, 16, 400 - 2 * h},
                              {Qt::Horizontal, QzXView::kBottom, 0, 500 - w, 400 - 2 * h},
                              {Qt::Horizontal, QzXView::kLineDown, 0, 500 - w, 400 - 2 * h},
                              {Qt::Horizontal, QzXView::kTop, 0, 0, 400 - 2 * h},
                              {Qt::Horizontal, QzXView::kLineUp, 0, 0, 400 - 2 * h},
                          });
    // Scrolled to the bottom, the last row is the document's last.
    view.OnScroll(Qt::Vertical, QzXView::kBottom, 0);
    // The steps ended at the left edge, so x is 5 in the document as well. Client row h - 1 plus
    // the scroll position 400 - h gives row 399.
    EXPECT_EQ(view.Shown(view.grab().toImage(), 5, h - 1), DocumentPixel(5, 399));

    // A dragged thumb moves the view when it is let go.
    down->setSliderDown(true);
    down->setSliderPosition(40);
    // Still the bottom position from before the drag, although the slider already stands at 40.
    EXPECT_EQ(view.GetVisibleRect().top, 400 - h);
    down->setSliderDown(false);
    EXPECT_EQ(view.GetVisibleRect().top, 40);
    EXPECT_TRUE(view.ShowsDocument());
}

TEST_F(QzXViewTest, OnlyTheScrollKindGreysTheAreaOutsideItsDocument) {
    const QRgb grey = qRgb(187, 187, 187);
    for (QzXView::Kind kind : {QzXView::kScrollView, QzXView::kPlainView}) {
        PatternView view(kind, QSize(100, 80));
        ShowView(&view, QSize(200, 150));
        view.InvalidateRect(nullptr);
        view.UpdateWindow();
        const QImage screen = view.grab().toImage();
        EXPECT_EQ(view.Shown(screen, 50, 40), DocumentPixel(50, 40));
        // The plain kind leaves white where the scroll kind paints grey.
        const QRgb outside = kind == QzXView::kScrollView ? grey : qRgb(255, 255, 255);
        // The document covers columns 0 to 99 and rows 0 to 79, so (100, 40) and (50, 80) are the
        // first pixels past its right and bottom edges, and (199, 149) is the window's far corner.
        for (QPoint at : {QPoint(100, 40), QPoint(150, 40), QPoint(50, 80), QPoint(199, 149)})
            EXPECT_EQ(view.Shown(screen, at.x(), at.y()), outside)
                << "(" << at.x() << ", " << at.y() << ") kind " << kind;
    }
}

TEST_F(QzXViewTest, APaintDrawsItsRectangleAndADrawingWithoutOneTheWholeClient) {
    PatternView view(QzXView::kPlainView, QSize(500, 400));
    ShowView(&view, QSize(200, 150));
    // Showing the view has already painted it; those entries must go before the one paint under
    // test.
    view.drawn.clear();
    // QzRect takes two corners and QRect a corner and a size, so (10, 20) to (40, 30) is expected
    // below as 30 wide and 10 high.
    const QzRect part(10, 20, 40, 30);
    view.InvalidateRect(&part);
    view.UpdateWindow();
    EXPECT_EQ(view.drawn, std::vector<QRect>{QRect(10, 20, 30, 10)});
    QRect saved;
    EXPECT_EQ(view.TakePaintRect(&saved), 0) << "the drawing took the paint rectangle";
    // Called outside a paint, with no rectangle waiting, so the drawing has to fall back to the
    // whole client.
    view.OnDraw();
    const QzRect& client = view.GetClientRect();
    EXPECT_EQ(view.drawn.back(), QRect(0, 0, client.Width(), client.Height()));
}

TEST_F(QzXViewTest, TheCursorFollowsTheModifierKeysAtOnce) {
    PatternView view(QzXView::kPlainView, QSize(100, 80));
    ShowView(&view, QSize(200, 150));
    // A key event carries no mouse position, so the view must look up where the cursor is. The
    // real cursor is therefore put at (30, 40), the point expected in the results.
    QCursor::setPos(view.mapToGlobal(QPoint(30, 40)));
    if (view.mapFromGlobal(QCursor::pos()) != QPoint(30, 40))
        GTEST_SKIP() << "this platform does not move the cursor";
    // The modifiers are the state before the key takes effect, and the view has to add or remove
    // the key itself. Pressing Control while Shift is reported gives 1024 + 4096 = 5120; releasing
    // Shift while both are reported leaves 4096. A key that is no modifier must not reach
    // OnSetCursor.
    const struct {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;  // as the event reports them
        const char* want;                 // what OnSetCursor hears, or nothing
    } cases[] = {
        {QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, "30,40 1024"},
        {QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier, "30,40 5120"},
        {QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier, "30,40 4096"},
        {QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, nullptr},
        {QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, "30,40 0"},
    };
    for (const auto& c : cases) {
        view.cursor.clear();
        QKeyEvent e(c.type, c.key, c.modifiers);
        QCoreApplication::sendEvent(&view, &e);
        EXPECT_EQ(view.cursor,
                  c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{})
            << "key " << c.key;
    }
}

TEST_F(QzXViewTest, TheRightButtonCountsOnlyWithoutTheLeft) {
    PatternView view(QzXView::kPlainView, QSize(100, 80));
    // button is the one that caused the event and held the full set of pressed buttons, which
    // includes it. The event is sent straight to the view, so the view need not be shown.
    auto press = [&view](Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(12, 13), view.mapToGlobal(QPointF(12, 13)),
                      button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &e);
    };
    press(Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(view.cursor, std::vector<std::string>{"right 12,13"});
    view.cursor.clear();
    press(Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_TRUE(view.cursor.empty());
}

TEST_F(QzXViewTest, ThePlayerHearsTheViewsEventsAfterPaintsAndBeforeEverythingElse) {
    PatternView view(QzXView::kScrollView, QSize(100, 80));
    ShowView(&view, QSize(200, 150));
    // The view and the player write into one record.
    view.trace = &player_.calls;
    // Showing the view has already let the player record paints, so the list is emptied just
    // before the two events under test.
    player_.calls.clear();
    view.InvalidateRect(nullptr);
    view.UpdateWindow();
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), view.mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    // For the paint the view draws first and the player hears of it afterwards, whereas for the
    // mouse move the player comes before the view's own hook.
    EXPECT_EQ(player_.calls,
              (std::vector<std::string>{"draw", "player paint", "player move", "view move"}));
    view.trace = nullptr;
}

TEST_F(QzXViewTest, ClosingAnotherViewEndsTheClipAndTheTimerOfThePlayingOne) {
    // Both views are on the heap so that the test can choose which one closes first.
    auto* playing = new HookView;
    auto* other = new HookView;
    ASSERT_EQ(playing->PlaySound("/clips/b.wav"), 1);
    player_.calls.clear();
    // This view played nothing, yet closing it ends the player they share. The clip is still
    // running, hence "stop" before "close".
    delete other;
    EXPECT_EQ(player_.calls, (std::vector<std::string>{"stop", "close", "deleted"}));
    playing->log.clear();
    // The timer of the playing view outlives the player. This tick finds no player, so it kills
    // the timer and reports no "sound stopped", but still calls the timer hook. It must come
    // before the KillTimer check, which relies on it.
    playing->OnTimer(QzXView::kSoundTimer);
    EXPECT_EQ(playing->log, std::vector<std::string>{"timer 19000"});
    EXPECT_FALSE(playing->KillTimer(QzXView::kSoundTimer)) << "no player: the timer was killed";
    delete playing;
}
