// The full-screen slide-show window: keys and clicks drive the show, the
// painted frames show the picture centred on black, and a running show
// waits for its timer instead of spinning.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/slideshow/QzXSlide.h"
#include "app/slideshow/QzXSlideShow.h"
#include "app/slideshow/QzXSlideShowWindow.h"
#include "tests/app/slideshow/SlideShowTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace slideshow_window_test {

// Qt allows one application object per process, so an existing one is kept and the tests can run
// in any order.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    // The program's own application class, whichever test comes first.
    ui_test::EnsureUiApplication();
}

// User plus system time of the whole process, all threads included. It hardly grows while the
// process sleeps, so the difference of two readings tells waiting from spinning.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Holds the files, the show and the window on it. SetUp prepares only memory and application; a
// test calls MakeShow for the rest, because the number of slides and the looping differ.
class WindowTest : public slideshow_support::TiledMemoryTest
{
protected:
    void SetUp() override {
        TiledMemoryTest::SetUp();
        EnsureApplication();
    }
    // Leaves the show started but without a tick, so no slide is shown yet when the first key or
    // click arrives. Interval 0 keeps the clock from changing slides during a test.
    void MakeShow(int slides, int looping) {
        for (int i = 0; i < slides; ++i)
            files.push_back(std::make_unique<slideshow_support::FlatPictureFile>(40, 30));
        show = std::make_unique<QzXSlideShow>();
        show->SetSoundFactory([] { return nullptr; });
        show->SetScreenRect(QzRect(0, 0, 64, 48));
        ASSERT_EQ(show->SetOptions(looping, 0, 1), 0);
        for (auto& file : files) ASSERT_EQ(show->AddSlide(file.get()), 0);
        show->Start();
        window = std::make_unique<QzXSlideShowWindow>(*show);
        window->SetFrameMilliseconds(0);
        window->setGeometry(0, 0, 64, 48);
        window->show();
    }
    int Current() const {
        int index = 0;
        for (QzXSlide* s = show->GetFirst(); s; s = s->GetNext(), ++index)
            if (s == show->GetCurrent()) return index;
        // Reached when no slide is current, since the loop never compares a null pointer.
        return -1;
    }
    // The order matters: the window refers to the show, the show's slides refer to the files, and
    // the prepared pictures live in the tiled memory, which must go last. Resetting empty members
    // does nothing, so this also works before MakeShow.
    void TearDown() override {
        window.reset();
        show.reset();
        files.clear();
        TiledMemoryTest::TearDown();
    }
    std::vector<std::unique_ptr<slideshow_support::FlatPictureFile>> files;
    std::unique_ptr<QzXSlideShow> show;
    std::unique_ptr<QzXSlideShowWindow> window;
};

}  // namespace slideshow_window_test

using QzXSlideShowWindowTest = slideshow_window_test::WindowTest;

TEST_F(QzXSlideShowWindowTest, KeysDriveTheShow) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        int current;  // a looping show stands on its last slide until it shows the first
        bool running;
    };
    // The digits count only with the keypad modifier: pad 2 advances, while a plain 2 is among the
    // keys that do nothing.
    const Qt::KeyboardModifiers none = Qt::NoModifier, pad = Qt::KeypadModifier,
                                alt = Qt::AltModifier;
    const Case cases[] = {
        {"forward keys",
         {{Qt::Key_Space, none}, {Qt::Key_Right, none}, {Qt::Key_Return, none}},
         2,
         true},
        {"page down and down", {{Qt::Key_PageDown, none}, {Qt::Key_Down, none}}, 1, true},
        {"pad 2 3 6", {{Qt::Key_2, pad}, {Qt::Key_3, pad}, {Qt::Key_6, pad}}, 2, true},
        {"back wraps", {{Qt::Key_Space, none}, {Qt::Key_Left, none}}, 4, true},
        {"pad back", {{Qt::Key_Space, none}, {Qt::Key_8, pad}, {Qt::Key_9, pad}}, 3, true},
        {"end then home", {{Qt::Key_End, none}, {Qt::Key_Home, none}}, 0, true},
        {"pad 1 is last", {{Qt::Key_1, pad}}, 4, true},
        {"alt keys count too", {{Qt::Key_Right, alt}}, 0, true},
        {"other keys do nothing",
         {{Qt::Key_A, none}, {Qt::Key_2, none}, {Qt::Key_F4, alt}},
         4,
         true},
        {"escape ends; later keys do nothing",
         {{Qt::Key_Escape, none}, {Qt::Key_Space, none}},
         4,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already called SetUp once, so the tiled memory is ended before it is
        // initialised again. Each case thus starts with a new show, and the last one is left for
        // the regular TearDown.
        TearDown();
        SetUp();
        MakeShow(5, 1);
        // A show of 5 that has not shown anything stands on slide 4, so three forward keys give 0,
        // 1, 2, and Space followed by Left gives 0 and then 4 again.
        for (const auto& [key, modifiers] : c.keys)
            QTest::keyClick(window.get(), Qt::Key(key), modifiers);
        EXPECT_EQ(Current(), c.current);
        EXPECT_EQ(show->IsRunning(), c.running);
    }
}

TEST_F(QzXSlideShowWindowTest, ClicksAdvanceGoBackAndDoubleClickEnds) {
    MakeShow(3, 0);
    QTest::mouseClick(window.get(), Qt::LeftButton);  // before the first tick: at once
    EXPECT_EQ(Current(), 0);
    // The click did not use up the first tick, so this one moves from slide 0 to slide 1, which
    // gives the right click a slide to go back to.
    window->Tick();  // the first tick advances once more
    EXPECT_EQ(Current(), 1);
    QTest::mouseClick(window.get(), Qt::RightButton);
    EXPECT_EQ(Current(), 0);
    QTest::mouseDClick(window.get(), Qt::LeftButton);
    EXPECT_FALSE(show->IsRunning());
}

TEST_F(QzXSlideShowWindowTest, FrameShowsThePictureCentredOnBlack) {
    MakeShow(2, 0);
    window->Tick();
    // A reference into the window, so it must not be used after the window is gone.
    const QImage& frame = window->Surface();
    ASSERT_EQ(frame.size(), QSize(64, 48));
    // 40 x 30 centred on 64 x 48 starts at (12, 9) and ends before (52, 39).
    EXPECT_EQ(frame.pixelColor(12, 9), QColor(200, 100, 50));
    // The last pixel inside at the bottom right; together with (12, 9) it fixes both corners. The
    // three black pixels lie just outside the left, right and lower edges, so a shift by one pixel
    // would show.
    EXPECT_EQ(frame.pixelColor(51, 38), QColor(200, 100, 50));
    EXPECT_EQ(frame.pixelColor(11, 9), QColor(Qt::black));
    EXPECT_EQ(frame.pixelColor(52, 38), QColor(Qt::black));
    EXPECT_EQ(frame.pixelColor(12, 39), QColor(Qt::black));
}

TEST_F(QzXSlideShowWindowTest, RunningShowWaitsForItsTimer) {
    MakeShow(2, 0);
    // RunShow brings its own window, so the one from MakeShow goes first; otherwise the search
    // through the top-level widgets below would find it as well.
    window.reset();
    show->SetRunner(
        [](QzXSlideShow& s) { return QzXSlideShowWindow::RunShow(s, QRect(0, 0, 64, 48), 0); });
    // Escape after a little more than two ticks.
    QTimer::singleShot(1200, [] {
        // The window is not handed out by RunShow, so it is looked up among the top-level widgets.
        // The timer is set before Run, but it can fire only once an event loop is running.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* slideWindow = dynamic_cast<QzXSlideShowWindow*>(w))
                QTest::keyClick(slideWindow, Qt::Key_Escape);
    });
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = slideshow_window_test::CpuSeconds();
    // Blocks until Escape ends the show, so everything between the two CPU readings is the running
    // show.
    EXPECT_EQ(show->Run(), 0);
    const double cpu = slideshow_window_test::CpuSeconds() - cpuBefore;
    const double seconds = wall.elapsed() / 1000.0;
    // Shows that Run really lasted until the key at 1200 ms; the CPU limit below would mean little
    // if it had returned at once.
    EXPECT_GE(seconds, 1.1);
    // A busy loop would use the whole wall time; waiting uses a small part.
    EXPECT_LT(cpu, 0.5 * seconds);
    EXPECT_EQ(Current(), 0);  // the first tick showed it; without an interval it stays
}
