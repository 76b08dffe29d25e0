/*
 * Drives the player bar from both sides: as the program, through its setters, and as a user,
 * through mouse clicks and slider actions. Each test builds a fresh owner window and bar, calls
 * Create before touching any part, and looks parts up by id. What the bar reports back lands in
 * the owner's two vectors, so a test can check both which events arrived and in what order. Tests
 * that depend on visibility, focus or clicks also show the owner first.
 */
#include "media/windows/QzPlayerControl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <utility>
#include <vector>

#include "tests/media/dialogs/MediaDialogTestSupport.h"

namespace {

using media_dialog_test::MessageCatcher;

// An owner window that keeps what the bar told it.
class BarOwner : public QWidget, public QzPlayerControl::Owner
{
public:
    bool OnPlayerCommand(int id) override {
        commands.push_back(id);
        return true;
    }
    void OnPlayerSlider(int position) override { sliderMoves.push_back(position); }
    std::vector<int> commands, sliderMoves;
};

TEST(PlayerControl, PartsSitAtTheirRectanglesInBothBarWidths) {
    // Declared before the owner, so it is destroyed after it and is still there while the window
    // is torn down.
    MessageCatcher catcher;
    // The buttons are 51 wide and start every 62 pixels (12, 74, 136, 198, 260), which leaves gaps
    // of 11.
    const struct {
        int id;
        QRect rect;  // left, top, width, height
    } parts[] = {
        {QzPlayerControl::kIdSlider, QRect(7, 5, 150, 25)},
        {QzPlayerControl::kIdTimeText, QRect(158, 5, 137, 25)},
        {QzPlayerControl::kIdExport, QRect(295, 5, 25, 25)},
        {QzPlayerControl::kIdPlay, QRect(12, 43, 51, 51)},
        {QzPlayerControl::kIdPause, QRect(74, 43, 51, 51)},
        {QzPlayerControl::kIdStop, QRect(136, 43, 51, 51)},
        {QzPlayerControl::kIdStepBack, QRect(198, 43, 51, 51)},
        {QzPlayerControl::kIdStepForward, QRect(260, 43, 51, 51)},
    };
    // One table serves both widths, so the extra pixel at 323 must not move or stretch a part.
    for (int width : {322, 323}) {
        BarOwner owner;
        auto* bar = new QzPlayerControl;
        ASSERT_TRUE(bar->Create(QRect(10, 20, width, 100), &owner, &owner, 101));
        EXPECT_EQ(bar->geometry(), QRect(10, 20, width, 100));
        for (const auto& p : parts) {
            // An assertion, because the next line dereferences the pointer.
            ASSERT_NE(bar->Part(p.id), nullptr) << p.id;
            EXPECT_EQ(bar->Part(p.id)->geometry(), p.rect) << width << " " << p.id;
        }
        // Id 0 gives a rectangle that starts 8 pixels above the bar and is 108 high, so its bottom
        // edge still falls at the bar's height of 100.
        EXPECT_EQ(QzPlayerControl::PartRect(0, width), QRect(0, -8, width, 108));
    }
}

TEST(PlayerControl, StartsStoppedWithStepBackOffAndTooltipsFromTheButtonIds) {
    MessageCatcher catcher;
    BarOwner owner;
    auto* bar = new QzPlayerControl;
    bar->Create(QRect(0, 0, 322, 100), &owner, &owner, 101);
    EXPECT_EQ(bar->GetState(), QzPlayerControl::kStateStop);
    EXPECT_FALSE(bar->Part(QzPlayerControl::kIdStepBack)->isEnabled());
    EXPECT_TRUE(bar->Part(QzPlayerControl::kIdStepForward)->isEnabled());
    EXPECT_EQ(bar->GetTimeText(), "00:00:00 / 00:00:00");
    const std::pair<int, const char*> tips[] = {
        {QzPlayerControl::kIdPlay, "Play"},
        {QzPlayerControl::kIdStop, "Stop"},
        {QzPlayerControl::kIdPause, "Pause"},
        {QzPlayerControl::kIdStepForward, "Step Forward"},
        {QzPlayerControl::kIdStepBack, "Step Back"},
        {QzPlayerControl::kIdExport, "Export"},
    };
    // Converting to std::string makes the comparison one of contents; the expected side is only a
    // char pointer.
    for (const auto& [id, tip] : tips) EXPECT_EQ(bar->Part(id)->toolTip().toStdString(), tip) << id;
}

TEST(PlayerControl, ShowPartsFollowsTheBits) {
    MessageCatcher catcher;
    BarOwner owner;
    auto* bar = new QzPlayerControl;
    bar->Create(QRect(0, 0, 322, 100), &owner, &owner, 101);
    // isVisible() is true only when every ancestor is shown too, so without this the checks for
    // visible parts below would fail.
    owner.show();
    bar->ShowParts(QzPlayerControl::kAllParts & ~QzPlayerControl::kPartExport);
    EXPECT_FALSE(bar->Part(QzPlayerControl::kIdExport)->isVisible());
    EXPECT_TRUE(bar->Part(QzPlayerControl::kIdSlider)->isVisible());
    // The mask is the whole new set, not an addition: the slider was visible after the first call
    // and must be hidden after this one.
    bar->ShowParts(QzPlayerControl::kPartPlay | QzPlayerControl::kPartTimeText);
    for (int id : {QzPlayerControl::kIdPlay, QzPlayerControl::kIdTimeText})
        EXPECT_TRUE(bar->Part(id)->isVisible()) << id;
    for (int id :
         {QzPlayerControl::kIdPause, QzPlayerControl::kIdStop, QzPlayerControl::kIdStepForward,
          QzPlayerControl::kIdStepBack, QzPlayerControl::kIdSlider})
        EXPECT_FALSE(bar->Part(id)->isVisible()) << id;
}

TEST(PlayerControl, ReachingTheEndWhilePlayingChecksStopOnly) {
    MessageCatcher catcher;
    BarOwner owner;
    auto* bar = new QzPlayerControl;
    bar->Create(QRect(0, 0, 323, 100), &owner, &owner, 101);
    bar->SetRange(0, 79);
    bar->SetState(QzPlayerControl::kStatePlay);
    // One short of the end of the range 0..79, so playing goes on; the step to 79 is what switches
    // the state to stop.
    bar->SetPosition(78);
    EXPECT_EQ(bar->GetState(), QzPlayerControl::kStatePlay);
    bar->SetPosition(79);
    EXPECT_EQ(bar->GetState(), QzPlayerControl::kStateStop);
    // Paused at the end stays paused.
    bar->SetState(QzPlayerControl::kStatePause);
    // The position is 79 already, so this repeats the end value; only the state differs from the
    // case above.
    bar->SetPosition(79);
    EXPECT_EQ(bar->GetState(), QzPlayerControl::kStatePause);
}

TEST(PlayerControl, DisablingThePartWithTheFocusGivesTheFocusToTheOwner) {
    MessageCatcher catcher;
    BarOwner owner;
    owner.setFocusPolicy(Qt::StrongFocus);
    auto* bar = new QzPlayerControl;
    bar->Create(QRect(0, 0, 322, 100), &owner, &owner, 101);
    owner.show();
    owner.activateWindow();
    // hasFocus() needs an active window, and activation arrives from the window system some time
    // after the request. Going on without waiting could fail for reasons that have nothing to do
    // with the bar.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    QWidget* forward = bar->Part(QzPlayerControl::kIdStepForward);
    forward->setFocusPolicy(Qt::StrongFocus);
    forward->setFocus();
    // If the part never had the focus, the final check would say nothing about handing it over.
    ASSERT_TRUE(forward->hasFocus());
    bar->EnablePart(QzPlayerControl::kPartStepForward, false);
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_TRUE(owner.hasFocus());
}

TEST(PlayerControl, ButtonsAndSliderMovesReachTheOwner) {
    MessageCatcher catcher;
    BarOwner owner;
    auto* bar = new QzPlayerControl;
    bar->Create(QRect(0, 0, 323, 100), &owner, &owner, 101);
    owner.show();
    bar->SetRange(0, 79);
    QTest::mouseClick(bar->Part(QzPlayerControl::kIdPlay), Qt::LeftButton);
    QTest::mouseClick(bar->Part(QzPlayerControl::kIdStepForward), Qt::LeftButton);
    QTest::mouseClick(bar->Part(QzPlayerControl::kIdExport), Qt::LeftButton);
    // Comparing whole vectors pins the order as well as the ids, and shows that no click was
    // reported twice.
    EXPECT_EQ(owner.commands,
              (std::vector<int>{QzPlayerControl::kIdPlay, QzPlayerControl::kIdStepForward,
                                QzPlayerControl::kIdExport}));
    // Play was clicked first; the later step and export clicks must leave that state alone.
    EXPECT_EQ(bar->GetState(), QzPlayerControl::kStatePlay);
    bar->SetPosition(10);
    EXPECT_TRUE(owner.sliderMoves.empty());  // set by the program: not a move
    // triggerAction acts as a user's step does. The slider stands at 10 and a single step is 1, so
    // exactly one move to 11 is expected.
    bar->Slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(owner.sliderMoves, (std::vector<int>{11}));
}

}  // namespace
