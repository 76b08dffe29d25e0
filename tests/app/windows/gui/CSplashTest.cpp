// The splash stays up at least five seconds after it is first painted and
// until the main window shows; clicks before then do nothing. The about box
// puts its button under the picture's right edge and its text under the
// left edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/windows/CSplash.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace splash_test {

void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    // The program's own application class, whichever test comes first.
    ui_test::EnsureUiApplication();
}

QImage Picture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 200));
    return picture;
}

struct ApplicationFirst {
    ApplicationFirst() { EnsureApplication(); }
};

struct SplashFixture {
    SplashFixture() {
        splash = CSplash::ShowSplash(
            Picture(120, 80), [this] { return &main; }, [this] { return now; });
        // The first paint starts the five seconds; a real display paints
        // only once the window is on the screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(splash));
        splash->repaint();
    }
    ~SplashFixture() { CSplash::CloseSplash(splash); }
    ApplicationFirst application;  // before any widget
    int64_t now = 1000;
    QWidget main;
    CSplash* splash = nullptr;
};

}  // namespace splash_test

TEST(CSplashTest, StaysFiveSecondsAndUntilTheMainWindowShows) {
    struct Case {
        int64_t elapsed;
        bool mainShown;
        bool closed;
    };
    const Case cases[] = {
        {0, true, false},      {4999, true, false}, {5000, false, false},
        {60000, false, false}, {5000, true, true},  {7300, true, true},
    };
    for (const Case& c : cases) {
        splash_test::SplashFixture f;
        ASSERT_EQ(f.splash->ShownAt(), 1000);
        f.main.setVisible(c.mainShown);
        f.now = 1000 + c.elapsed;
        f.splash->OnTimer();
        EXPECT_EQ(f.splash->IsClosed(), c.closed) << c.elapsed << " " << c.mainShown;
        EXPECT_EQ(f.splash->isVisible(), !c.closed);
    }
}

TEST(CSplashTest, ClicksCountOnlyOnceTheMainWindowShows) {
    splash_test::SplashFixture f;
    QTest::mouseClick(f.splash, Qt::LeftButton);
    EXPECT_FALSE(f.splash->IsClosed());
    f.main.show();
    QTest::mouseClick(f.splash, Qt::LeftButton);  // at once, before the five seconds
    EXPECT_TRUE(f.splash->IsClosed());
    CSplash* none = nullptr;
    CSplash::CloseSplash(none);  // nothing to close
}

TEST(CSplashTest, AboutBoxAlignsButtonAndTextWithThePicture) {
    splash_test::EnsureApplication();
    for (const QSize size : {QSize(40, 20), QSize(300, 200), QSize(1, 1)}) {
        CSplash about(nullptr, splash_test::Picture(size.width(), size.height()),
                      "Velmora Pixenta");
        const QRect picture = about.PictureRect();
        EXPECT_EQ(picture.size(), size);
        EXPECT_EQ(about.OkButton()->geometry().right(), picture.right());
        EXPECT_EQ(about.TextLabel()->geometry().left(), picture.left());
        EXPECT_GT(about.OkButton()->geometry().top(), picture.bottom());
        EXPECT_GT(about.TextLabel()->geometry().top(), picture.bottom());
        EXPECT_FALSE(about.IsSplash());
    }
}
