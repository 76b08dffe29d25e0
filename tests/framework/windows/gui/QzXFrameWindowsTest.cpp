// Frames: a picture window chooses the zoom at which its picture fits and
// shows it in the title, is not resized while a window is maximised; the
// main frame cannot be closed before start-up has finished and keeps its
// place in "WindowPos", which the next start reads back.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScrollBar>
#include <QStyle>
#include <ctime>

#include "framework/app/QzXClipboard.h"
#include "framework/app/QzXProfile.h"
#include "framework/windows/QzXFrameWindows.h"
#include "framework/windows/QzXView.h"
#include "platform/ui/QzMessageEvent.h"
#include "tests/framework/support/AppTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// A view of a picture of a given size, shown at its zoom.
class PictureSizeView : public QzXView
{
public:
    explicit PictureSizeView(QSize picture) : picture_(picture) {}
    void OnInitialDocument() override {}
    void Draw(QzXDisplayContext*, const QzRect&) override {}
    // The multiplication comes before the integer division, so the fraction is dropped only once:
    // 3000 x 2000 at 1/4 gives 750 x 500. The document rectangle holds 16-bit coordinates, which
    // the widest picture used here, 30000, still fits at 1/1.
    void RecalcSizes() override {
        SetDocRect(QzRect(0, 0, int16_t(picture_.width() * num_ / den_),
                          int16_t(picture_.height() * num_ / den_)));
    }
    uint32_t GetDocumentKind() override { return 0x10000; }
    void GetZoom(int* num, int* den) const override {
        *num = num_;
        *den = den_;
    }
    // The document rectangle is worked out again at once, so it does not lag behind the zoom that
    // GetZoom reports.
    void SetZoom(int num, int den) override {
        num_ = num;
        den_ = den;
        RecalcSizes();
    }
    // The size stays unzoomed whatever SetZoom was given; only the document rectangle is scaled.
    QSize GetPictureSize() const override { return picture_; }

private:
    QSize picture_;
    int num_ = 1;
    int den_ = 1;
};

// Gives each document the same fixed title, so a test can compare the whole window title,
// including what the frame appends for the zoom.
class TitledDocument : public QzDocument
{
public:
    bool OnNewDocument() override {
        SetTitle(QStringLiteral("Image1"));
        return true;
    }
};

}  // namespace

class QzXFrameWindowsTest : public ::testing::Test
{
protected:
    // A failed ASSERT here ends the set-up, and gtest then does not run the test body, so the
    // tests may rely on main_ and on the exact window area.
    void SetUp() override {
        ui_test::EnsureUiApplication();
        main_ = new QzXAppFrameWindow;
        ASSERT_TRUE(main_->Create(0));
        app_.SetMainWnd(main_);
        main_->show();
        // Make the window area 800 x 600.
        QWidget* viewport = main_->GetMDIClient()->viewport();
        // What the frame needs around the window area is measured once the frame is shown, then
        // added to the wanted size. The expected divisors depend on this area, hence the check
        // after resizing.
        const QSize extra = main_->size() - viewport->size();
        main_->resize(QSize(800, 600) + extra);
        ASSERT_EQ(viewport->size(), QSize(800, 600));
        // The view factory reads nextPicture_ when it runs, not when the template is made, so one
        // template serves pictures of different sizes.
        pictures_ = new QzDocTemplate(
            0, [] { return new TitledDocument; }, [] { return new QzXImageFrameWindow; },
            [this] { return new PictureSizeView(nextPicture_); });
        app_.AddDocTemplate(pictures_);
    }
    void TearDown() override { ui_test::DeleteTakenWindows(); }

    // Sets nextPicture_ before opening, because the view is created during OpenDocumentFile.
    // Returns null when no document was opened. The unchecked cast holds because the template's
    // frame factory makes nothing but QzXImageFrameWindow.
    QzXImageFrameWindow* Open(QSize picture) {
        nextPicture_ = picture;
        QzDocument* document = pictures_->OpenDocumentFile(std::nullopt);
        if (!document) return nullptr;
        return static_cast<QzXImageFrameWindow*>(document->GetViews().front()->GetParentFrame());
    }

    QzApp app_;
    QzXAppFrameWindow* main_ = nullptr;
    QzDocTemplate* pictures_ = nullptr;
    QSize nextPicture_;
};

TEST_F(QzXFrameWindowsTest, APictureOpensAtTheZoomThatFitsWithItInTheTitle) {
    // The divisor is the expected denominator of a 1/n zoom. The title drops the fraction of a
    // percentage, so 1/8, or 12.5, is shown as 12, and at 1/1 nothing is appended.
    struct Case {
        QSize picture;
        int divisor;
        const char* title;
    };
    // ceil(3000 / ~790) = 4 and ceil(2000 / ~560) = 4; 30000 would need 38,
    // more than the 8 allowed.
    const Case cases[] = {
        {QSize(3000, 2000), 4, "Image1 (25%)"},
        {QSize(100, 100), 1, "Image1"},
        {QSize(30000, 2000), 8, "Image1 (12%)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QzXImageFrameWindow* frame = Open(c.picture);
        ASSERT_NE(frame, nullptr);
        auto* view = static_cast<QzXView*>(frame->GetActiveView());
        int num = 0, den = 0;
        view->GetZoom(&num, &den);
        EXPECT_EQ(num, 1);
        EXPECT_EQ(den, c.divisor);
        EXPECT_EQ(frame->windowTitle().toStdString(), c.title);
        EXPECT_TRUE(frame->IsFitted());
        EXPECT_TRUE(frame->GetFittedRect().isValid());
        // The frame takes the picture's shown size where it fits.
        if (c.divisor == 1) {
            EXPECT_EQ(view->size(), QSize(100, 100));
        }
        // The frame is closed before the next case opens its own, so the cases do not pile up
        // windows in the same area.
        frame->OnClose();
        ui_test::DeleteTakenWindows();
    }
}

// The second picture is one that would be fitted at 1/4 in the ordinary state, so the invalid
// rectangle comes from the maximised first frame and not from the picture's size.
TEST_F(QzXFrameWindowsTest, NoFrameIsFittedWhileAWindowIsMaximised) {
    QzXImageFrameWindow* first = Open(QSize(100, 100));
    ASSERT_NE(first, nullptr);
    first->showMaximized();
    QzXImageFrameWindow* second = Open(QSize(3000, 2000));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->GetFittedRect().isValid()) << "not resized to its document";
}

TEST(QzXAppFrameWindowTest, ClosingWaitsForStartUpAndKeepsThePlacement) {
    ui_test::EnsureUiApplication();
    // The configuration directory is moved to a temporary one before any application object
    // exists, to keep the test's settings apart from the user's.
    TestTempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    QCoreApplication::setApplicationName("FramePlacementTest");
    // The frame starts at 400 x 300, unlike the 500 x 350 saved later, so a restored size cannot
    // be mistaken for the initial one.
    struct FrameApp : app_test::HookApp {
        QzMainFrame* CreateMainFrame() override {
            auto* frame = new QzXAppFrameWindow;
            frame->Create(0);
            frame->resize(400, 300);
            return frame;
        }
    };
    QString saved;
    {
        FrameApp app;
        app.screen = QSize(800, 600);
        auto* early = new QzXAppFrameWindow;
        app.SetMainWnd(early);
        early->OnClose();  // start-up has not finished: nothing happens
        EXPECT_FALSE(early->IsDestroyed());
        // The application must let go of the frame before it is deleted, or it would keep a
        // dangling pointer into the start-up below.
        app.SetMainWnd(nullptr);
        delete early;

        ASSERT_TRUE(app.InitInstance());
        auto* frame = static_cast<QzXAppFrameWindow*>(app.GetMainWnd());
        frame->setGeometry(30, 40, 500, 350);
        // Read before closing, since OnClose destroys the frame. The expected text is built from
        // this value and not from the numbers passed to setGeometry.
        const QRect normal = frame->normalGeometry();
        frame->OnClose();
        EXPECT_TRUE(frame->IsDestroyed());
        // Opened under the application name set above, so it reads the entry the frame has just
        // written. The default "*" makes a missing entry visible in the comparison.
        QzXProfile profile("Software", "Velmora Japan", "FramePlacementTest", "Settings", nullptr);
        QzString text;
        profile.GetString(text, "WindowPos", QzString("*"));
        saved = QString::fromUtf8(text.GetText());
        // The text begins with the screen size and ends with left, top, right and bottom. Right is
        // left plus width, one more than QRect::right() would give: 30, 40, 500 x 350 ends in 30
        // 40 530 390.
        const QString expected = QStringLiteral("800 600 0 1 -1 -1 -1 -1 %1 %2 %3 %4")
                                     .arg(normal.left())
                                     .arg(normal.top())
                                     .arg(normal.left() + normal.width())
                                     .arg(normal.top() + normal.height());
        EXPECT_EQ(saved, expected);
        ui_test::DeleteTakenWindows();
    }
    // Each pass is a new start reading the saved entry: once on a screen of the saved size, once
    // on a smaller one.
    for (QSize screen : {QSize(800, 600), QSize(640, 480)}) {
        FrameApp next;
        next.screen = screen;
        ASSERT_TRUE(next.InitInstance());
        const bool used =
            std::count(next.log.begin(), next.log.end(), "AdjustWindowPlacement") == 1;
        EXPECT_EQ(used, screen.width() == 800) << "saved on a larger screen: ignored";
        if (used) {
            EXPECT_EQ(next.GetMainWnd()->normalGeometry().size(), QSize(500, 350));
        }
    }
    // The application name is shared by the whole process, so it is cleared for the tests that
    // follow.
    QCoreApplication::setApplicationName(QString());
}

TEST_F(QzXFrameWindowsTest, AMaximisedFrameShowsEtchedLinesAboveAndBelowItsView) {
    QzXImageFrameWindow* frame = Open(QSize(100, 100));
    ASSERT_NE(frame, nullptr);
    QWidget* client = frame->GetClientArea();
    const QPalette& colours = client->palette();
    const QRgb face = colours.color(QPalette::Button).rgb();
    const QRgb shadow = colours.color(QPalette::Dark).rgb();
    const QRgb light = colours.color(QPalette::Light).rgb();
    // If either edge colour equalled the face colour, the rows could not tell a drawn line from
    // plain background.
    ASSERT_NE(shadow, face);
    ASSERT_NE(light, face);
    // The normal state comes first because nothing in the loop undoes the maximising.
    for (bool maximised : {false, true}) {
        if (maximised) frame->showMaximized();
        // Lets pending layout and paint events run, so the grab shows the new state.
        QCoreApplication::processEvents();
        const QImage shown = client->grab().toImage();
        const int h = shown.height();
        // Rows from the top and the bottom, in a column left of the view.
        const QRgb want[4] = {maximised ? shadow : face, maximised ? light : face,
                              maximised ? shadow : face, maximised ? light : face};
        const int rows[4] = {0, 1, h - 2, h - 1};
        // Alpha is forced to opaque on both sides, so only the colour is compared.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(shown.pixel(1, rows[i]) | 0xFF000000, want[i] | 0xFF000000)
                << "row " << rows[i] << (maximised ? " maximised" : " normal");
        EXPECT_EQ(shown.pixel(1, h / 2) | 0xFF000000, face | 0xFF000000) << "the background";
    }
}

TEST_F(QzXFrameWindowsTest, TheUserCannotMakeAFrameSmallerThanItsMinimumButFittingCan) {
    QzXImageFrameWindow* frame = Open(QSize(20, 20));
    ASSERT_NE(frame, nullptr);
    const QMargins border = frame->contentsMargins();
    const int bar = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // 128 x 128, the sizing frame on both sides and both bars.
    EXPECT_EQ(frame->minimumSizeHint(),
              QSize(128 + 2 * border.left() + bar, 128 + 2 * border.bottom() + bar));
    EXPECT_LT(frame->width(), frame->minimumSizeHint().width())
        << "a small picture's frame is fitted below the user's minimum";
}

namespace {
// A window below the main frame that records the notices it hears.
class NoticeListener : public QWidget, public QzWnd
{
public:
    explicit NoticeListener(QWidget* parent) : QWidget(parent), QzWnd(this) {
        AddMessageHandler(kQzMsgTimeChange, [this](uintptr_t, intptr_t) {
            ++heard;
            return intptr_t(0);
        });
    }
    int heard = 0;
};

// localtime_r need not read TZ again by itself, unlike localtime, so the result shows which zone
// the run time last loaded. The offset is in seconds east of UTC.
long LocalOffsetNow() {
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    return local.tm_gmtoff;
}
}  // namespace

TEST_F(QzXFrameWindowsTest, ATimeChangeReadsTheZoneAgainAndReachesEveryWindowBelow) {
    // The listener sits below the window area and not directly below the main frame, so the notice
    // has to travel down more than one level.
    auto* listener = new NoticeListener(main_->GetMDIClient());
    const QByteArray zoneBefore = qgetenv("TZ");
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    ASSERT_EQ(LocalOffsetNow(), 0);
    // A new zone is not seen until the run time is told to read it.
    ::setenv("TZ", "JST-9", 1);
    QzSendMessage(main_, kQzMsgTimeChange);
    // In a TZ value the sign counts westwards, so JST-9 lies nine hours east: 32400 seconds.
    EXPECT_EQ(LocalOffsetNow(), 9 * 3600);
    EXPECT_EQ(listener->heard, 1);
    // A null array means TZ was not set at all, which differs from set but empty. The zone is
    // process-wide, so it is put back and read again for later tests.
    if (zoneBefore.isNull())
        ::unsetenv("TZ");
    else
        ::setenv("TZ", zoneBefore.constData(), 1);
    ::tzset();
    delete listener;
}

TEST(QzXAppFrameWindowTest, ADeviceChangeMakesThePrinterQuestionBeAskedAgain) {
    ui_test::EnsureUiApplication();
    struct PrinterApp : app_test::HookApp {
        mutable int probes = 0;
        bool ProbeDefaultPrinter() const override {
            ++probes;
            // A "no" must be kept just like a "yes"; code that took false for "not asked yet"
            // would probe again on the second question.
            return false;
        }
    } app;
    auto* main = new QzXAppFrameWindow;
    ASSERT_TRUE(main->Create(0));
    app.SetMainWnd(main);
    app.HasDefaultPrinter();
    app.HasDefaultPrinter();
    ASSERT_EQ(app.probes, 1) << "the answer is kept";
    QzSendMessage(main, kQzMsgDeviceChange);
    app.HasDefaultPrinter();
    EXPECT_EQ(app.probes, 2);
}

TEST(QzXAppFrameWindowTest, AnotherProgramTakingTheClipboardReleasesTheProgramsObject) {
    ui_test::EnsureUiApplication();
    struct CountingClipboard : QzXClipboard {
        // The counter lives in the test, outside the object, so it can still be read once the
        // application has dropped the clipboard object.
        int* released;
        explicit CountingClipboard(int* r) : released(r) {}
        void ReleaseData() override { ++*released; }
    };
    app_test::HookApp app;
    auto* main = new QzXAppFrameWindow;
    ASSERT_TRUE(main->Create(0));
    app.SetMainWnd(main);
    int released = 0;
    // The text stands for the other program's data. It is set before the notice, so clearing the
    // system clipboard during the release would lose it.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    app.SetClipboard(new CountingClipboard(&released), 1);
    main->OnDestroyClipboard();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(app.GetClipboard(), nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"))
        << "what the other program put there stays";
}
