/*
 * Checks the movie player dialog, first its size and position arithmetic and then live dialogs
 * playing small grey movies made in a temporary folder. Start() must succeed before the frame and
 * the bar are used; from then on the bar, the keys and the timer all act on the same movie, and
 * the tests compare the bar's state with the movie's position after each of them.
 */
#include "media/dialogs/QzPlayMovieDlg.h"

#include <gtest/gtest.h>

#include <QSlider>
#include <QTest>

#include "media/windows/QzMovieFrameWnd.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using media_dialog_test::MessageCatcher;

// The client is 14 wider than the movie or the 323 wide bar, whichever is wider, and 120 higher
// than the movie. For 160 x 120 that is 323 + 14 = 337 by 240.
TEST(PlayMovieDlgLayout, ClientSizeFitsMovieAndBarAndStaysOnScreen) {
    const struct {
        int w, h;
        QSize client;
    } sizes[] = {
        {160, 120, QSize(337, 240)},  // narrower than the bar: 323 + 14
        {320, 240, QSize(337, 360)},
        {640, 480, QSize(654, 600)},
    };
    for (const auto& c : sizes) EXPECT_EQ(QzPlayMovieDlg::ClientSizeFor(c.w, c.h), c.client);
    const QRect screen(0, 0, 1024, 768);
    // Each coordinate is held at the screen's edge by itself: -20 becomes 0, while a left of 30 is
    // kept even if the top has to move.
    EXPECT_EQ(QzPlayMovieDlg::KeptOnScreen(QRect(-20, -5, 400, 300), screen), QPoint(0, 0));
    EXPECT_EQ(QzPlayMovieDlg::KeptOnScreen(QRect(30, -5, 400, 300), screen), QPoint(30, 0));
    EXPECT_EQ(QzPlayMovieDlg::KeptOnScreen(QRect(30, 40, 400, 300), screen), QPoint(30, 40));
}

class PlayMovieDlgTest : public ::testing::Test
{
protected:
    MessageCatcher catcher_;
    TestTempDir dir_;
};

TEST_F(PlayMovieDlgTest, ASmallMovieGetsADialogTheBarFitsIn) {
    const std::string path = dir_.Path("small.mov");
    ASSERT_TRUE(media_dialog_test::MakeGreyMovie(path, 160, 120, 2, 1));
    QzPlayMovieDlg dialog(path);
    ASSERT_TRUE(dialog.Start());
    EXPECT_GE(dialog.width(), 337);
    EXPECT_EQ(dialog.Frame()->MovieRect(), QRect((337 - 160) / 2, 7, 160, 120));
    // The bar starts 7 below the movie: 7 + 120 + 7 = 134.
    EXPECT_EQ(dialog.Bar()->geometry(), QRect((337 - 323) / 2, 134, 323, 100));
    EXPECT_TRUE(dialog.IsPlaying());
    EXPECT_EQ(dialog.Bar()->GetState(), QzPlayerControl::kStatePlay);
}

TEST_F(PlayMovieDlgTest, AnEmptyPathEndsTheStart) {
    QzPlayMovieDlg dialog("");
    EXPECT_FALSE(dialog.Start());
    // The start gives up before the bar is made, so Bar() may be used only after Start() returned
    // true.
    EXPECT_EQ(dialog.Bar(), nullptr);
}

TEST_F(PlayMovieDlgTest, SliderTenthsArrowKeysAndTheEnd) {
    // 199 frames of 24/600 s: 7.96 s.
    const std::string path = dir_.Path("long.mov");
    ASSERT_TRUE(media_dialog_test::MakeGreyMovie(path, 32, 24, 199, 25));
    QzPlayMovieDlg dialog(path);
    ASSERT_TRUE(dialog.Start());
    dialog.show();
    QSlider* slider = dialog.Bar()->Slider();
    EXPECT_EQ(slider->minimum(), 0);
    // The slider counts whole tenths of a second: 7.96 s gives 79.
    EXPECT_EQ(slider->maximum(), 79);
    EXPECT_FALSE(slider->isEnabled());  // while playing

    // The right arrow on the movie pauses and steps one frame.
    QTest::keyClick(dialog.Frame(), Qt::Key_Right);
    EXPECT_FALSE(dialog.IsPlaying());
    EXPECT_EQ(dialog.Bar()->GetState(), QzPlayerControl::kStatePause);
    const double afterStep = dialog.Frame()->GetCurrentSeconds();
    // The movie has been running since Start(), so the position after the step is only bounded,
    // not exact.
    EXPECT_GT(afterStep, 0.0);
    EXPECT_LT(afterStep, 0.5);

    // On the slider the arrows move the slider, not the movie.
    slider->setFocus();
    dialog.OnPlayerSlider(20);
    // The tolerance of 0.05 s leaves room for one frame of 0.04 s, as a position need not fall on
    // a frame's start.
    EXPECT_NEAR(dialog.Frame()->GetCurrentSeconds(), 2.0, 0.05);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), 21);
    EXPECT_NEAR(dialog.Frame()->GetCurrentSeconds(), 2.1, 0.05);

    // Releasing space on the movie plays.
    QTest::keyRelease(dialog.Frame(), Qt::Key_Space);
    EXPECT_TRUE(dialog.IsPlaying());
    EXPECT_EQ(dialog.Bar()->GetState(), QzPlayerControl::kStatePlay);

    // At the end the timer checks Stop.
    dialog.OnPlayerCommand(QzPlayerControl::kIdPause);
    // 79 is 7.9 s, which leaves only 0.06 s to play before the end.
    dialog.OnPlayerSlider(79);
    dialog.OnPlayerCommand(QzPlayerControl::kIdPlay);
    // Only the timer handler notices the end, so the loop calls it by hand while qWait() lets
    // events run.
    while (dialog.IsPlaying()) {
        QTest::qWait(20);
        dialog.OnTimer(QzPlayMovieDlg::kTimerId);
    }
    EXPECT_FALSE(dialog.IsPlaying());
    EXPECT_EQ(dialog.Bar()->GetState(), QzPlayerControl::kStateStop);
}

}  // namespace
