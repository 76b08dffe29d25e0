// What the user sees when the program starts: a picture named on the command
// line opens in front of the index, on the very first start too, and the
// splash is gone once the main window is there to work in.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/image/QzXVelmoraDocument.h"
#include "app/windows/CSplash.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzDocTemplate.h"
#include "tests/app/ProgramWindowsTestSupport.h"

namespace {

using namespace program_test;

// The program, noting whether it showed its splash.
class SplashWatchingApp : public ProgramApp
{
public:
    bool splashShown = false;
    void ShowSplash() override {
        ProgramApp::ShowSplash();
        splashShown = GetSplash() != nullptr;
    }
};

class StartupWindows : public ProgramTest
{
protected:
    std::unique_ptr<ProgramApp> MakeApp() override { return std::make_unique<SplashWatchingApp>(); }
    SplashWatchingApp* App() const { return static_cast<SplashWatchingApp*>(app_.get()); }
    QzChildFrame* PictureFrame() const {
        QzDocTemplate* pictures = app_->GetImageTemplate();
        if (!pictures || pictures->GetDocuments().empty()) return nullptr;
        QzDocument* picture = pictures->GetDocuments().front();
        return picture->GetViews().empty() ? nullptr
                                           : picture->GetViews().front()->GetParentFrame();
    }
    QzChildFrame* IndexFrame() const {
        VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
        return index && !index->GetViews().empty() ? index->GetViews().front()->GetParentFrame()
                                                   : nullptr;
    }
};

TEST_F(StartupWindows, APictureOnTheCommandLineOpensInFrontOnTheFirstStart) {
    TestTempDir dir;
    const std::string path = dir.Path("kyoto.jpg");
    ASSERT_TRUE(WriteBytes(path, CameraJpeg(400, 300, QColor(170, 60, 60), "kyoto")));
    ASSERT_TRUE(Start({QString::fromStdString(path)}));

    // The index of the last folder (here the user's home: nothing was ever
    // stored) opens by itself after start-up; the picture stays in front.
    ASSERT_TRUE(WaitFor([this] { return PictureFrame() && IndexFrame(); }));
    ASSERT_TRUE(WaitFor([this] {
        return !app_->GetFolderIndexDocument()->GetLocation().isEmpty() &&
               IndexFrame()->isVisible();
    }));
    QzChildFrame* picture = PictureFrame();
    EXPECT_EQ(picture->GetActiveDocument()->GetTitle(), QStringLiteral("kyoto.jpg"));
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(app_->GetAppFrame()->MDIGetActive(), picture);
    const QList<QMdiSubWindow*> stack =
        app_->GetAppFrame()->GetMDIClient()->subWindowList(QMdiArea::StackingOrder);
    EXPECT_GT(stack.indexOf(picture), stack.indexOf(IndexFrame()));
}

TEST_F(StartupWindows, TheSplashGoesOnceTheMainWindowIsReady) {
    app_->arguments = {QStringLiteral("velmora-pixenta")};  // the splash is not turned off
    ASSERT_TRUE(Start());
    EXPECT_TRUE(App()->splashShown);
    ASSERT_TRUE(WaitFor([this] { return app_->GetAppFrame()->isVisible(); }));
    EXPECT_EQ(app_->GetSplash(), nullptr);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<CSplash*>(window) && window->isVisible());
}

}  // namespace
