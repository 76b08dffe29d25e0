/*
 * Drives a movie window through its life: created under a parent, opened on a small grey movie,
 * moved in time and stopped, with size, position and picture read back. The same calls are also
 * made before Create and on a missing file, where they must give zeros or a null picture. Create
 * comes before Open throughout, and clicks are sent to check that the window keeps them from its
 * parent.
 */
#include "media/windows/QzMovieWindow.h"

#include <gtest/gtest.h>

#include <QTest>
#include <array>

#include "media/movie/CQuickTime.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using media_dialog_test::MessageCatcher;

// A widget that counts the clicks that reach it.
class ClickCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(MovieWindow, OpensAMovieAndPassesTheMovieOperationsOn) {
    MessageCatcher catcher;
    TestTempDir dir;
    const std::string path = dir.Path("steps.mov");
    ASSERT_TRUE(media_dialog_test::MakeGreyMovie(path, 32, 24, 3, 1));
    ClickCounter parent;
    // Made with new because the parent deletes its child widgets when it is destroyed.
    auto* window = new QzMovieWindow;
    ASSERT_TRUE(window->Create(QRect(7, 7, 32, 24), &parent, 1022));
    EXPECT_EQ(window->parentWidget(), &parent);
    EXPECT_NE(window->Open(path.c_str()), 0);
    int16_t w = 0, h = 0;
    window->GetMovieSize(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    EXPECT_NEAR(window->GetDurationSeconds(), 3.0, 0.01);
    // The movie has three one-second frames, so 1.5 falls in the middle of the second.
    window->SetCurrentSeconds(1.5f);
    EXPECT_NEAR(window->GetCurrentSeconds(), 1.5, 0.01);
    const QImage middle = window->GetCurrentPicture();
    ASSERT_FALSE(middle.isNull());
    EXPECT_NEAR(qGray(middle.pixel(16, 12)), 40, 6);  // the second frame
    // Stop also rewinds, so both the position and the picture return to the first frame.
    window->Stop();
    EXPECT_EQ(window->GetCurrentSeconds(), 0.0);
    EXPECT_NEAR(qGray(window->GetCurrentPicture().pixel(16, 12)), 0, 6);
}

TEST(MovieWindow, WithoutAMovieEverythingAnswersNothing) {
    MessageCatcher catcher;
    QzMovieWindow window;  // not created: no movie object
    EXPECT_EQ(window.Play(0), 0);
    EXPECT_EQ(window.GetDurationSeconds(), 0.0);
    // Starting from 5 shows that the zeros are written by the call.
    int16_t w = 5, h = 5;
    window.GetMovieSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_TRUE(window.GetCurrentPicture().isNull());
    window.Create(QRect(0, 0, 10, 10), nullptr, -1);
    // The temporary folder lives until the whole expression ends, so only the file is missing.
    EXPECT_EQ(window.Open((std::string(TestTempDir().path()) + "/none.mov").c_str()), 0);
}

TEST(MovieWindow, ClicksOnTheMovieNeverReachItsParent) {
    MessageCatcher catcher;
    ClickCounter parent;
    parent.resize(100, 100);
    auto* window = new QzMovieWindow;
    window->Create(QRect(10, 10, 40, 30), &parent, 1022);
    parent.show();
    // Qt hands a mouse press that a widget ignores on to its parent, so a count of 0 means the
    // window accepted it.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(parent.presses, 0);
    // This point lies outside the child, which proves that the counter does count.
    QTest::mouseClick(&parent, Qt::LeftButton, {}, QPoint(80, 80));
    EXPECT_EQ(parent.presses, 1);
}

}  // namespace
