// The slide show as the folder index's Slide Show command runs it: a
// picture larger than the screen is reduced to fit it, a smaller one is
// shown at its own size, centred on black; neither is ever enlarged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <vector>

#include "app/slideshow/QzXSlide.h"
#include "app/slideshow/QzXSlideShow.h"
#include "app/slideshow/QzXSlideShowWindow.h"
#include "browser/index/QzIndexCommandIds.h"
#include "tests/app/ProgramWindowsTestSupport.h"

namespace {

using namespace program_test;

// The program, with the show it runs kept in sight of the test.
class ShowWatchingApp : public ProgramApp
{
public:
    QzXSlideShow* running = nullptr;
    int RunSlideShowWindow(QzXSlideShow& show) override {
        running = &show;
        const int result = ProgramApp::RunSlideShowWindow(show);
        running = nullptr;
        return result;
    }
};

// What the screen showed of one slide.
struct ShownSlide {
    QzRect drawn;   // the picture's size as drawn
    QImage screen;  // the window's surface once it was drawn
};

bool Dark(QRgb pixel) { return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40; }
bool Green(QRgb pixel) { return qGreen(pixel) > 120 && qRed(pixel) < 90 && qBlue(pixel) < 90; }
bool Blue(QRgb pixel) { return qBlue(pixel) > 120 && qRed(pixel) < 90 && qGreen(pixel) < 120; }

class SlideShowFromIndex : public ProgramTest
{
protected:
    std::unique_ptr<ProgramApp> MakeApp() override { return std::make_unique<ShowWatchingApp>(); }
    ShowWatchingApp* App() const { return static_cast<ShowWatchingApp*>(app_.get()); }
};

TEST_F(SlideShowFromIndex, SmallPicturesKeepTheirSizeLargeOnesFitTheScreen) {
    TestTempDir dir;
    ASSERT_TRUE(WriteBytes(dir.Path("a-small.jpg"),
                           CameraJpeg(120, 90, QColor(40, 170, 60), QStringLiteral("S"))));
    ASSERT_TRUE(WriteBytes(dir.Path("b-wide.jpg"),
                           CameraJpeg(2400, 1200, QColor(40, 60, 200), QStringLiteral("W"))));
    VelmoraDiskContactSheetDocument* index = StartIn(dir.path(), 2);
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(ChooseMenuCommand(Frame(), QzIndexCmd::kSortName));

    // The user watches each slide come and moves on with the arrow key, then
    // ends the show with Escape.
    std::vector<ShownSlide> shown;
    QzRect last;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QzXSlideShow* show = App()->running;
        auto* window = show ? dynamic_cast<QzXSlideShowWindow*>(show->GetDisplay()) : nullptr;
        if (!window || QzRect::IsEqual(show->GetLastDrawn(), last)) return;
        last = show->GetLastDrawn();
        shown.push_back({last, window->Surface().copy()});
        QTest::keyClick(window, shown.size() < 2 ? Qt::Key_Right : Qt::Key_Escape);
    });
    watch.start();
    ASSERT_TRUE(ChooseMenuCommand(Frame(), QzIndexCmd::kSlideShow));
    watch.stop();

    ASSERT_EQ(shown.size(), 2u);
    const QImage& first = shown[0].screen;
    const QSize screen = first.size();
    ASSERT_GT(screen.width(), 400);
    ASSERT_GT(screen.height(), 300);

    // 120 x 90 on a larger screen: as it is, in the middle.
    EXPECT_EQ(shown[0].drawn.Width(), 120);
    EXPECT_EQ(shown[0].drawn.Height(), 90);
    const int left = (screen.width() - 120) / 2, top = (screen.height() - 90) / 2;
    EXPECT_TRUE(Green(first.pixel(left + 2, top + 2)));
    EXPECT_TRUE(Green(first.pixel(left + 117, top + 87)));
    EXPECT_TRUE(Dark(first.pixel(left - 2, top + 45)));
    EXPECT_TRUE(Dark(first.pixel(left + 60, top + 92)));

    // 2400 x 1200, twice as wide as high: as wide as the screen (or as
    // high, on a screen wider than twice its height).
    const QImage& second = shown[1].screen;
    const int width = std::min(screen.width(), 2 * screen.height());
    EXPECT_EQ(shown[1].drawn.Width(), width);
    EXPECT_EQ(shown[1].drawn.Height(), width / 2);
    const int wideTop = (screen.height() - width / 2) / 2;
    const int wideLeft = (screen.width() - width) / 2;
    EXPECT_TRUE(Blue(second.pixel(wideLeft + 4, wideTop + 4)));
    EXPECT_TRUE(Blue(second.pixel(wideLeft + width - 5, wideTop + width / 2 - 5)));
    if (wideTop > 2) {
        EXPECT_TRUE(Dark(second.pixel(screen.width() / 2, wideTop - 2)));
    }
}

}  // namespace
