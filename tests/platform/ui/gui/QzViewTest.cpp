// Views: mouse messages with their modifier codes, the mouse held only when
// the view's answer to the button going down asks for it, a drawing surface
// whose paints copy what was drawn outside them and redraw only what is
// invalid, and timers by the program's ids.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <algorithm>

#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestWait.h"

namespace {

// Each test makes its own widgets, but Qt lets a process have only one application object, so the
// fixture only sees to it that one exists.
class QzViewTest : public ::testing::Test
{
protected:
    void SetUp() override { ui_test::EnsureUiApplication(); }
};

// One entry per message a view was given. The defaulted comparison lets a whole vector of them be
// checked at once, so a missing, extra or reordered message fails as well as a wrong one.
struct HeardMessage {
    int message;
    QPoint point;
    int modifiers;
    bool operator==(const HeardMessage&) const = default;
};

// GoogleTest finds this by argument lookup and uses it when a comparison fails, printing codes in
// hex and coordinates in decimal.
void PrintTo(const HeardMessage& m, std::ostream* out) {
    *out << std::hex << "{0x" << m.message << " (" << std::dec << m.point.x() << ", " << m.point.y()
         << ") 0x" << std::hex << m.modifiers << "}";
}

class MouseView : public QzView
{
public:
    std::vector<HeardMessage> heard;
    bool captureAnswer = false;

    // Records first and answers afterwards, so a message is kept whatever the answer. True is
    // returned only for the left button going down while captureAnswer is set.
    bool OnMouseMessage(int message, const QPoint& point, int modifiers) override {
        heard.push_back({message, point, modifiers});
        return message == kQzLButtonDown && captureAnswer;
    }
};

void SendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Qt reports the buttons held after the event: a release leaves none, a press or double click
    // includes its own. Moves count as drags with the left button, whether or not the view holds
    // the mouse.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove        ? Qt::LeftButton
                                                                     : Qt::MouseButtons(button);
    // sendEvent delivers before it returns, so the event can live on the stack and the caller can
    // check the result at once.
    QMouseEvent e(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, held, modifiers);
    QCoreApplication::sendEvent(to, &e);
}

// Shift and Control add up, 0x400 + 0x1000 = 0x1400, while Alt and Meta leave no bit: Alt, Shift
// and Meta together give just 0x400.
TEST_F(QzViewTest, MouseMessagesCarryTheModifierCodes) {
    MouseView view;
    view.resize(100, 80);
    view.show();
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int code;
    } cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, 0x400},
        {Qt::ControlModifier, 0x1000},
        {Qt::ShiftModifier | Qt::ControlModifier, 0x1400},
        {Qt::AltModifier, 0},
        {Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, 0x400},
    };
    for (const Case& c : cases) {
        view.heard.clear();
        SendMouse(&view, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, c.modifiers);
        SendMouse(&view, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, c.modifiers);
        SendMouse(&view, QEvent::MouseButtonDblClick, {5, 6}, Qt::LeftButton, c.modifiers);
        SendMouse(&view, QEvent::MouseButtonPress, {7, 8}, Qt::RightButton, c.modifiers);
        const std::vector<HeardMessage> want = {{0x201, {5, 6}, c.code},
                                                {0x202, {5, 6}, c.code},
                                                {0x203, {5, 6}, c.code},
                                                {0x204, {7, 8}, c.code}};
        EXPECT_EQ(view.heard, want) << c.code;
    }
}

// While the view holds the mouse it hears positions outside its 100 by 80 area; without the hold
// those are dropped. The release ends the hold.
TEST_F(QzViewTest, TheViewHoldsTheMouseOnlyWhenItsAnswerAsks) {
    MouseView view;
    view.resize(100, 80);
    view.show();
    for (bool capture : {false, true}) {
        view.heard.clear();
        view.captureAnswer = capture;
        SendMouse(&view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
        EXPECT_EQ(QWidget::mouseGrabber(), capture ? &view : nullptr);
        EXPECT_EQ(view.HasCapture(), capture);
        SendMouse(&view, QEvent::MouseMove, {20, 30}, Qt::NoButton);   // inside
        // This goes straight to the view in both passes, so it is the view that decides whether
        // (-5, 200) is heard.
        SendMouse(&view, QEvent::MouseMove, {-5, 200}, Qt::NoButton);  // outside
        SendMouse(&view, QEvent::MouseButtonRelease, {-5, 200}, Qt::LeftButton);
        std::vector<HeardMessage> want = {{0x201, {10, 10}, 0}, {0x200, {20, 30}, 0}};
        if (capture) {
            want.push_back({0x200, {-5, 200}, 0});
            want.push_back({0x202, {-5, 200}, 0});
        }
        EXPECT_EQ(view.heard, want) << (capture ? "held" : "not held");
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "released with the button";
    }

    // Another window that holds the mouse lets go when the button goes down
    // here.
    QWidget other;
    other.show();
    other.grabMouse();
    ASSERT_EQ(QWidget::mouseGrabber(), &other);
    // With the answer set to false the view takes no hold of its own, so a null grabber below
    // shows that the other window's hold was ended.
    view.captureAnswer = false;
    SendMouse(&view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    SendMouse(&view, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton);
}

constexpr QRgb kBackground = qRgb(0, 0, 255);

// Keeps each rectangle it is asked to redraw, so a test can tell a redraw from a mere copy of the
// surface.
class PaintedView : public QzView
{
public:
    std::vector<QRect> painted;

    void OnPaint(const QRect& rect) override {
        painted.push_back(rect);
        GetDC()->GetPainter()->fillRect(rect, QColor(kBackground));
    }
    // Exclusive-or feedback drawn from outside any paint, as a tool does
    // while the mouse moves.
    void DrawFeedback(const QRect& rect) {
        // Exclusive-or with white flips every colour bit, so drawing the same rectangle twice
        // restores it. The normal mode is put back because a later fill in this mode would flip
        // pixels instead of replacing them.
        QPainter* painter = GetDC()->GetPainter();
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter->fillRect(rect, Qt::white);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        GetDC()->MarkDrawn(rect);
    }
    // Renders the widget as it would be shown and drops the alpha byte, which is why the expected
    // colours are masked too.
    QRgb Shown(int x, int y) { return grab().toImage().pixel(x, y) & 0xFFFFFF; }
};

TEST_F(QzViewTest, PaintsCopyTheSurfaceAndRedrawOnlyWhatIsInvalid) {
    PaintedView view;
    view.resize(60, 40);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.Shown(30, 20), kBackground & 0xFFFFFF);
    ASSERT_FALSE(view.painted.empty());
    EXPECT_EQ(view.painted.back(), QRect(0, 0, 60, 40)) << "a new view is drawn whole";
    view.painted.clear();

    const QRect feedback(10, 10, 5, 5);
    view.DrawFeedback(feedback);
    QCoreApplication::processEvents();
    // 0x0000FF exclusive-or 0xFFFFFF is 0xFFFF00.
    EXPECT_EQ(view.Shown(12, 12), 0xFFFF00u) << "blue with white exclusive-or";
    EXPECT_EQ(view.Shown(30, 20), kBackground & 0xFFFFFF);
    view.DrawFeedback(feedback);  // the second drawing takes it away
    QCoreApplication::processEvents();
    EXPECT_EQ(view.Shown(12, 12), kBackground & 0xFFFFFF);
    // OnPaint was not called through both feedback drawings, so the pixels seen came from the
    // surface.
    EXPECT_TRUE(view.painted.empty()) << "nothing was invalid";

    view.Invalidate(QRect(2, 3, 8, 6));
    view.Invalidate(QRect(50, 30, 20, 20));  // cut to the view
    view.UpdateWindow();
    // The second rectangle is cut to x 50..59, y 30..39. Joined with x 2..9, y 3..8 it gives x
    // 2..59, y 3..39, which is 58 by 37, painted in one call.
    EXPECT_EQ(view.painted, (std::vector<QRect>{QRect(2, 3, 58, 37)})) << "the bounds of both";

    view.painted.clear();
    view.resize(80, 50);
    QCoreApplication::processEvents();
    view.grab();
    EXPECT_EQ(view.painted, (std::vector<QRect>{QRect(0, 0, 80, 50)}))
        << "a view is drawn again whole when its size changes";
}

// Stops each timer from inside its own handler. The count includes the current firing, since the
// id is added before counting.
class TimerView : public QzView
{
public:
    std::vector<int> fired;
    void OnTimer(int id) override {
        fired.push_back(id);
        if (std::count(fired.begin(), fired.end(), id) == 3) KillTimer(id);
    }
    long Count(int id) const { return std::count(fired.begin(), fired.end(), id); }
};

TEST_F(QzViewTest, TimersGoByTheProgramsIds) {
    TimerView view;
    EXPECT_TRUE(view.SetTimer(19000, 5));
    EXPECT_TRUE(view.SetTimer(7, 5));
    EXPECT_TRUE(view.SetTimer(7, 5)) << "replaces the running timer of id 7";
    // The wait runs the event loop, without which no timer would fire, and ends once both ids have
    // fired three times.
    EXPECT_TRUE(QTest::qWaitFor([&view] { return view.Count(7) >= 3 && view.Count(19000) >= 3; },
                                test_wait::kAsLongAsItTakes));
    // Each timer stopped itself at its third firing: none is left to kill.
    EXPECT_EQ(view.Count(7), 3) << "one timer 7, stopped by its id";
    EXPECT_EQ(view.Count(19000), 3);
    // KillTimer answers false when no timer runs under the id, be it one already stopped, like 7,
    // or one never set, like 12345.
    EXPECT_FALSE(view.KillTimer(7));
    EXPECT_FALSE(view.KillTimer(12345));
}

}  // namespace
