// The program's start-up and exit, driven through the real hooks with the
// settings, cache and temporary folders of the test's own.
#include "app/application/QzXVelmoraApplication.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application/QzMToleranceTool.h"
#include "app/config/QzXVelmoraConfig.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "app/image/QzXVelmoraDocument.h"
#include "app/image/QzXVelmoraView.h"
#include "app/options/QzXOptionsChoicePages.h"
#include "app/options/QzXOptionsDialog.h"
#include "app/panes/QzXVelmoraDocumentFrameWindow.h"
#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/slideshow/QzXSlideShow.h"
#include "app/windows/CSplash.h"
#include "app/windows/QzWorkspaceDropTarget.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "camera/QzXVelmoraCamera.h"
#include "camera/windows/QzXCamView.h"
#include "core/image/QzXMemoryImage.h"
#include "framework/app/QzXProfile.h"
#include "framework/services/QzXToolManager.h"
#include "framework/text/QzExifDateTime.h"
#include "framework/windows/QzXView.h"
#include "framework/windows/QzXViewContainer.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXExifJPEGImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzCmdTarget.h"
#include "platform/ui/QzCommandAction.h"
#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzView.h"
#include "platform/ui/QzWnd.h"
#include "resources/QzCommandIds.h"
#include "resources/QzStringIds.h"
#include "tests/app/printing/PrintTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"
#include "tests/support/TestWait.h"

using Trace = std::vector<std::string>;

class TracedVelmoraConfig : public QzXVelmoraConfig
{
public:
    TracedVelmoraConfig(const char* application, Trace* trace)
        : QzXVelmoraConfig("Software", "Velmora Japan", application), trace_(trace) {}
    void Save() override {
        trace_->push_back("SaveConfig");
        QzXVelmoraConfig::Save();
    }

private:
    Trace* trace_;
};

class TracedVelmoraCamera : public QzXVelmoraCamera
{
public:
    TracedVelmoraCamera(QzCameraHost& host, Trace* trace) : QzXVelmoraCamera(host), trace_(trace) {}
    ~TracedVelmoraCamera() override { trace_->push_back("DeleteCamera"); }

private:
    Trace* trace_;
};

// The program's application with every hook of start-up and exit written
// into a trace, each still doing its work.
class TracedVelmoraApp : public QzXVelmoraApplication
{
public:
    Trace trace;
    QStringList arguments{QStringLiteral("velmora-pixenta")};
    QString serverName;
    bool clipboardOurs = true;

    QString InstanceServerName() const override { return serverName; }
    QStringList CommandLineArguments() const override { return arguments; }
    void ParseCommandLine(QzCommandLineInfo& info) override {
        trace.push_back("ParseCommandLine");
        QzXVelmoraApplication::ParseCommandLine(info);
    }
    QzResourceModule* LoadResourceModule() override {
        trace.push_back("LoadResourceModule");
        return QzXVelmoraApplication::LoadResourceModule();
    }
    QString GetRegistryKey() override {
        trace.push_back("GetRegistryKey");
        return QzXVelmoraApplication::GetRegistryKey();
    }
    int UsesOle() override {
        trace.push_back("UsesOle");
        return 1;
    }
    void ShowSplash() override {
        trace.push_back("ShowSplash");
        QzXVelmoraApplication::ShowSplash();
    }
    void LoadProfileSettings() override { trace.push_back("LoadProfileSettings"); }
    QzMainFrame* CreateMainFrame() override {
        trace.push_back("CreateMainFrame");
        return QzXVelmoraApplication::CreateMainFrame();
    }
    int AddDocTemplates() override {
        trace.push_back("AddDocTemplates");
        return QzXVelmoraApplication::AddDocTemplates();
    }
    void AdjustWindowPlacement(QzWindowPlacement& placement) override {
        trace.push_back("AdjustWindowPlacement");
        QzXVelmoraApplication::AdjustWindowPlacement(placement);
    }
    int RegisterDocumentFileKinds() override {
        trace.push_back("RegisterDocumentFileKinds");
        return QzXVelmoraApplication::RegisterDocumentFileKinds();
    }
    int StartTiledMemory() override {
        trace.push_back("StartTiledMemory");
        return QzXVelmoraApplication::StartTiledMemory();
    }
    void StopTiledMemory() override {
        trace.push_back("StopTiledMemory");
        QzXVelmoraApplication::StopTiledMemory();
    }
    int RegisterFilters() override {
        trace.push_back("RegisterFilters");
        return QzXVelmoraApplication::RegisterFilters();
    }
    int InitToolManager() override {
        trace.push_back("InitToolManager");
        return QzXVelmoraApplication::InitToolManager();
    }
    int InitZoomSteps() override {
        trace.push_back("InitZoomSteps");
        return QzXVelmoraApplication::InitZoomSteps();
    }
    QzXVelmoraConfig* CreateConfig(const QString& name) override {
        trace.push_back("CreateConfig");
        return new TracedVelmoraConfig(name.toUtf8().constData(), &trace);
    }
    void LoadConfig() override {
        trace.push_back("LoadConfig");
        QzXVelmoraApplication::LoadConfig();
    }
    void ApplyWandTolerance() override {
        trace.push_back("ApplyWandTolerance");
        QzXVelmoraApplication::ApplyWandTolerance();
    }
    void SelectLastFolder() override {
        trace.push_back("SelectLastFolder");
        QzXVelmoraApplication::SelectLastFolder();
    }
    QzXVelmoraCamera* CreateCamera() override {
        trace.push_back("CreateCamera");
        cameraHost_ = std::make_unique<QzCameraSystemHost>();
        return new TracedVelmoraCamera(*cameraHost_, &trace);
    }
    void HandCameraToBroker() override {
        trace.push_back("HandCameraToBroker");
        QzXVelmoraApplication::HandCameraToBroker();
    }
    int InitRecentFilters(int capacity) override {
        trace.push_back("InitRecentFilters " + std::to_string(capacity));
        return QzXVelmoraApplication::InitRecentFilters(capacity);
    }
    int StartMovies() override {
        trace.push_back("StartMovies");
        return QzXVelmoraApplication::StartMovies();
    }
    bool ResetTempFolder() override {
        trace.push_back("ResetTempFolder");
        return QzXVelmoraApplication::ResetTempFolder();
    }
    bool SystemClipboardIsOurs() const override { return clipboardOurs; }
    void PlayMovie(const QString& path) override { moviesPlayed.push_back(path); }
    std::vector<QString> moviesPlayed;
    // What each slide show was given: slides, transition, interval, looping.
    struct ShowSeen {
        int slides, transition, interval, looping;
    };
    std::vector<ShowSeen> showsRun;
    int RunSlideShowWindow(QzXSlideShow& show) override {
        showsRun.push_back(
            {show.GetSlideCount(), show.GetTransition(), show.GetInterval(), show.GetLooping()});
        return 0;
    }

private:
    std::unique_ptr<QzCameraSystemHost> cameraHost_;
};

// The folders of a start: settings, cache, temporary and the user's
// pictures, all the test's own.
class VelmoraStartTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        QDir().mkpath(Pictures());
        std::ofstream(configHome_.path() + "/user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"" << Pictures().toStdString() << "\"\n";
        app_ = std::make_unique<TracedVelmoraApp>();
        app_->serverName = QStringLiteral("velmora-test-%1-%2").arg(::getpid()).arg(++serial_);
    }
    void TearDown() override {
        if (app_ && started_) app_->ExitInstance();
        app_.reset();
        QCoreApplication::setApplicationName(QStringLiteral("test_ui_gui"));
    }
    bool Start() {
        started_ = true;
        return app_->InitInstance();
    }
    QString Pictures() const { return QString::fromStdString(data_.path()) + "/Pictures"; }
    std::vector<QzDocument*> DocumentsOf(uint32_t kind) const {
        QzDocTemplate* docTemplate = app_->FindDocTemplate(kind);
        return docTemplate ? docTemplate->GetDocuments() : std::vector<QzDocument*>{};
    }

    TestConfigHome configHome_;
    TestTempDir data_;
    TestTempDir cache_;
    TestTempDir runtime_;
    ScopedEnvVar cacheEnv_{"XDG_CACHE_HOME", cache_.path()};
    ScopedEnvVar runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
    std::unique_ptr<TracedVelmoraApp> app_;
    bool started_ = false;
    static inline int serial_ = 0;
};

// The order of start-up as the program's documentation gives it: command
// line, resources, key, splash, profile, frame, templates; then kinds, tiled
// memory, filters, tools, zoom steps, configuration, last folder, camera and
// its hand-over, recent filters, movies, temporary folder. Exit: camera,
// configuration saved, the picture services stopped.
TEST_F(VelmoraStartTest, HooksRunInTheDocumentedOrder) {
    ASSERT_TRUE(Start());
    const Trace expected{"ParseCommandLine",
                         "LoadResourceModule",
                         "GetRegistryKey",
                         "UsesOle",
                         "ShowSplash",
                         "LoadProfileSettings",
                         "CreateMainFrame",
                         "AddDocTemplates",
                         "RegisterDocumentFileKinds",
                         "StartTiledMemory",
                         "RegisterFilters",
                         "InitToolManager",
                         "InitZoomSteps",
                         "CreateConfig",
                         "LoadConfig",
                         "ApplyWandTolerance",
                         "SelectLastFolder",
                         "CreateCamera",
                         "HandCameraToBroker",
                         "InitRecentFilters 4",
                         "StartMovies",
                         "ResetTempFolder"};
    EXPECT_EQ(app_->trace, expected);
    EXPECT_NE(app_->GetCamera(), nullptr);
    ASSERT_FALSE(GetProgramTempFolder().isEmpty());
    EXPECT_TRUE(QFileInfo(GetProgramTempFolder()).isDir());
    const QString temp = GetProgramTempFolder();

    app_->trace.clear();
    app_->ExitInstance();
    started_ = false;
    const Trace exitOrder{"DeleteCamera", "SaveConfig", "StopTiledMemory"};
    EXPECT_EQ(app_->trace, exitOrder);
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_EQ(app_->GetCamera(), nullptr);
}

// The first start shows the user's Pictures folder in the folder index once
// the tree's selection has rested, and the window takes 9/10 of the screen.
TEST_F(VelmoraStartTest, FirstStartShowsThePicturesFolder) {
    ASSERT_TRUE(Start());
    QzXVelmoraAppFrameWindow* frame = app_->GetAppFrame();
    ASSERT_NE(frame, nullptr);
    const QSize screen = app_->ScreenSize();
    EXPECT_EQ(frame->geometry().size(), QSize(screen.width() * 9 / 10, screen.height() * 9 / 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->GetFolderIndexDocument() != nullptr; },
                                test_wait::kAsLongAsItTakes));
    EXPECT_EQ(app_->GetFolderIndexDocument()->GetLocation(),
              QFileInfo(Pictures()).canonicalFilePath());
    // The trees' column is a fifth of the client's width.
    EXPECT_EQ(frame->GetSplitSizes().columnWidth, frame->GetOuterSplitter()->width() / 5);
}

// A folder given on the command line, in any spelling that reaches it,
// becomes the last folder in the spelling on disk; flags are not paths.
TEST_F(VelmoraStartTest, FolderArgumentBecomesTheLastFolder) {
    const QString folder = QString::fromStdString(data_.path()) + "/Trip";
    ASSERT_TRUE(QDir().mkpath(folder));
    app_->arguments << QStringLiteral("-nosplash") << folder + "/../Trip/.";
    ASSERT_TRUE(Start());
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    EXPECT_EQ(app_->GetStartFolder(), canonical);
    EXPECT_EQ(QString::fromUtf8(app_->GetConfig()->GetLastFolder().GetText()), canonical);
    EXPECT_TRUE(app_->GetCommandLineInfo().fileName.isEmpty());
    EXPECT_TRUE(DocumentsOf(0x10000).empty());
}

// A window stored minimised comes back in the normal state.
TEST_F(VelmoraStartTest, MinimisedPlacementStartsNormal) {
    {
        QzXProfile profile("Software", "Velmora Japan", "Velmora Pixenta", "Settings", nullptr);
        ASSERT_EQ(profile.WriteString("WindowPos", "640 480 0 2 -1 -1 -1 -1 10 20 610 420"), 1);
    }
    ASSERT_TRUE(Start());
    QzXVelmoraAppFrameWindow* frame = app_->GetAppFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(std::find(app_->trace.begin(), app_->trace.end(), "AdjustWindowPlacement"),
              app_->trace.end());
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->normalGeometry().size(), QSize(600, 400));
}

// A picture named on the command line opens in a picture window whose title
// shows its zoom, 100% for a picture that fits.
TEST_F(VelmoraStartTest, JpegFromTheCommandLineOpensWithItsZoom) {
    const QString path = QString::fromStdString(data_.path()) + "/small.jpg";
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    ASSERT_TRUE(picture.save(path, "JPEG"));
    app_->arguments << path;
    ASSERT_TRUE(Start());
    const std::vector<QzDocument*> images = DocumentsOf(0x10000);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_FALSE(images.front()->GetViews().empty());
    QzChildFrame* child = images.front()->GetViews().front()->GetParentFrame();
    ASSERT_NE(child, nullptr);
    child->OnUpdateFrameTitle(true);
    EXPECT_TRUE(child->windowTitle().contains(QStringLiteral("small.jpg")))
        << child->windowTitle().toStdString();
    EXPECT_TRUE(child->windowTitle().endsWith(QStringLiteral(" (100%)")))
        << child->windowTitle().toStdString();
}

// File New brings the one folder index forward; it never makes a second,
// empty index window.
TEST_F(VelmoraStartTest, FileNewMakesNoEmptyIndexWindow) {
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());
    app_->OnCommand(57600);
    app_->OnCommand(600);
    const std::vector<QzDocument*> indexes = DocumentsOf(0x100000);
    ASSERT_EQ(indexes.size(), 1u);
    auto* index = dynamic_cast<VelmoraDiskContactSheetDocument*>(indexes.front());
    ASSERT_NE(index, nullptr);
    EXPECT_FALSE(index->GetLocation().isEmpty());
}

// At exit the system clipboard keeps what another program put there.
TEST_F(VelmoraStartTest, ExitKeepsAnotherProgramsClipboard) {
    ASSERT_TRUE(Start());
    QGuiApplication::clipboard()->setText(QStringLiteral("from another program"));
    app_->clipboardOurs = false;
    app_->ExitInstance();
    started_ = false;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("from another program"));
    // The program's own data does go.
    app_->clipboardOurs = true;
    app_->SetClipboard(nullptr, 0);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// The picture window shows the picture's pixels.
TEST_F(VelmoraStartTest, PictureWindowShowsThePicture) {
    const QString path = QString::fromStdString(data_.path()) + "/red.jpg";
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(220, 30, 30));
    ASSERT_TRUE(picture.save(path, "JPEG", 95));
    app_->arguments << QStringLiteral("-nosplash") << path;
    ASSERT_TRUE(Start());
    const std::vector<QzDocument*> images = DocumentsOf(0x10000);
    ASSERT_EQ(images.size(), 1u);
    QzView* view = images.front()->GetViews().front();
    QCoreApplication::processEvents();
    const QImage shown = view->grab().toImage();
    ASSERT_GE(shown.width(), 32);
    ASSERT_GE(shown.height(), 24);
    const QColor centre = shown.pixelColor(32, 24);
    EXPECT_NEAR(centre.red(), 220, 12);
    EXPECT_NEAR(centre.green(), 30, 12);
    EXPECT_NEAR(centre.blue(), 30, 12);
}

// A picture dropped on the bare workspace opens, and the user's file stays
// although it lies in the system's temporary folder; a drop over a child
// window is not the workspace's.
TEST_F(VelmoraStartTest, PictureDroppedOnTheWorkspaceOpensAndStays) {
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());
    QzXVelmoraAppFrameWindow* frame = app_->GetAppFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetWorkspace(), nullptr);
    frame->resize(1000, 700);
    frame->show();
    app_->ShowFolderInIndex(Pictures());
    QCoreApplication::processEvents();
    QMdiArea* area = frame->GetMDIClient();
    const QList<QMdiSubWindow*> children = area->subWindowList();
    ASSERT_FALSE(children.isEmpty());
    for (QMdiSubWindow* child : children) child->setGeometry(0, 0, 120, 90);
    QWidget* workspace = area->viewport();
    const QPoint bare(workspace->width() - 20, workspace->height() - 20);
    ASSERT_EQ(workspace->childAt(bare), nullptr);

    const QString path =
        QDir(QDir::tempPath()).filePath(QStringLiteral("velmora-drop-%1.jpg").arg(::getpid()));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(20, 160, 40));
    ASSERT_TRUE(picture.save(path, "JPEG", 90));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    auto drop = [&](QPoint at) {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(workspace, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(workspace, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    EXPECT_FALSE(drop(QPoint(60, 45))) << "over a child window";
    EXPECT_TRUE(DocumentsOf(0x10000).empty());
    EXPECT_TRUE(drop(bare));
    const std::vector<QzDocument*> images = DocumentsOf(0x10000);
    ASSERT_EQ(images.size(), 1u);
    auto* document = dynamic_cast<QzXVelmoraDocument*>(images.front());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetDisplayValues().folderText, QFileInfo(path).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(path)) << "the user's picture was deleted";
    QFile::remove(path);
}

// A closing picture window is already hidden when it leaves the workspace,
// so the others never show around a window that is going.
TEST_F(VelmoraStartTest, ClosingWindowIsHiddenBeforeItLeavesTheWorkspace) {
    const QString path = QString::fromStdString(data_.path()) + "/blue.jpg";
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(30, 30, 220));
    ASSERT_TRUE(picture.save(path, "JPEG", 95));
    app_->arguments << QStringLiteral("-nosplash") << path;
    ASSERT_TRUE(Start());
    app_->GetAppFrame()->show();
    const std::vector<QzDocument*> images = DocumentsOf(0x10000);
    ASSERT_EQ(images.size(), 1u);
    QzChildFrame* child = images.front()->GetViews().front()->GetParentFrame();
    ASSERT_NE(child, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(child->isVisible());

    struct LeaveWatch : QObject {
        QWidget* child = nullptr;
        int seen = 0, seenVisible = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::ChildRemoved &&
                static_cast<QChildEvent*>(e)->child() == child) {
                ++seen;
                if (child->isVisible()) ++seenVisible;
            }
            return false;
        }
    } watch;
    watch.child = child;
    QWidget* workspace = app_->GetAppFrame()->GetMDIClient()->viewport();
    workspace->installEventFilter(&watch);
    child->close();
    QCoreApplication::processEvents();
    workspace->removeEventFilter(&watch);
    EXPECT_EQ(watch.seen, 1);
    EXPECT_EQ(watch.seenVisible, 0);
}

// An image document whose user cancels the save question.
class RefusingVelmoraDocument : public QzDocument
{
public:
    bool SaveModified() override { return false; }
};

// Closing keeps the trees' sizes and the bars' states, but only once every
// image document agreed: a refusal keeps the window and writes nothing.
TEST_F(VelmoraStartTest, CloseKeepsPaneSizesOnlyWhenAllowed) {
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());
    QPointer<QzXVelmoraAppFrameWindow> frame = app_->GetAppFrame();
    ASSERT_NE(frame, nullptr);
    // Sizes that add up to each splitter's own, so none is scaled.
    QSplitter* outer = frame->GetOuterSplitter();
    QSplitter* inner = frame->GetInnerSplitter();
    outer->setSizes({150, outer->width() - outer->handleWidth() - 150});
    inner->setSizes({120, inner->height() - inner->handleWidth() - 120});
    frame->statusBar()->hide();
    auto* refusing = new RefusingVelmoraDocument;
    app_->GetImageTemplate()->AddDocument(refusing);

    auto stored = [](const char* section, const char* name) {
        QzXProfile profile("Software", "Velmora Japan", "Velmora Pixenta", section, nullptr);
        QzString text;
        profile.GetString(text, name, QzString("*"));
        return std::string(text.GetText());
    };
    auto number = [](const char* section, const char* name) {
        QzXProfile profile("Software", "Velmora Japan", "Velmora Pixenta", section, nullptr);
        return profile.GetInt(name, -1);
    };
    frame->OnClose();
    EXPECT_FALSE(frame->IsDestroyed());
    EXPECT_EQ(stored("Settings", "SplitInfo"), "*");
    EXPECT_EQ(number("Configuration", "Status Bar"), -1);

    app_->GetImageTemplate()->RemoveDocument(refusing);
    delete refusing;
    const QSize screen = app_->ScreenSize();
    frame->OnClose();
    EXPECT_EQ(stored("Settings", "SplitInfo"),
              std::to_string(screen.width()) + " " + std::to_string(screen.height()) + " 150 120");
    EXPECT_EQ(number("Configuration", "ToolBar"), 1);
    EXPECT_EQ(number("Configuration", "Status Bar"), 0);
}

// A camera refresh within six seconds of the last does nothing; once the
// guard's timer has fired the next one builds the tree again.
TEST_F(VelmoraStartTest, CameraRefreshesAreKeptApart) {
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());
    QzXVelmoraAppFrameWindow* frame = app_->GetAppFrame();
    ASSERT_NE(frame, nullptr);
    // Without a camera the tree is built with no location found: false.
    EXPECT_FALSE(frame->RebuildCameraTree(QStringLiteral("\\DCIM")));
    EXPECT_EQ(frame->GetCameraGuard(), 1244);
    EXPECT_TRUE(frame->RebuildCameraTree(QStringLiteral("\\DCIM")));
    frame->OnTimer(1243);
    EXPECT_TRUE(frame->RebuildCameraTree(QStringLiteral("\\DCIM")));
    frame->OnTimer(1244);
    EXPECT_EQ(frame->GetCameraGuard(), 0);
    EXPECT_FALSE(frame->RebuildCameraTree(QStringLiteral("\\DCIM")));
}

// Opening a picture fills what its properties show of the file.
TEST_F(VelmoraStartTest, OpenedPictureKnowsItsFile) {
    const QString path = QString::fromStdString(data_.path()) + "/grey.jpg";
    QImage picture(300, 200, QImage::Format_Grayscale8);
    picture.fill(128);
    ASSERT_TRUE(picture.save(path, "JPEG", 90));
    const qint64 bytes = QFileInfo(path).size();
    app_->arguments << QStringLiteral("-nosplash") << path;
    ASSERT_TRUE(Start());
    const std::vector<QzDocument*> images = DocumentsOf(0x10000);
    ASSERT_EQ(images.size(), 1u);
    auto* document = dynamic_cast<QzXVelmoraDocument*>(images.front());
    ASSERT_NE(document, nullptr);
    const QzVelmoraDisplayValues& values = document->GetDisplayValues();
    EXPECT_EQ(values.fileName, QStringLiteral("grey.jpg"));
    EXPECT_EQ(values.fileSize, QStringLiteral("%1 KB").arg((bytes + 1023) / 1024));
    EXPECT_EQ(values.fileType, QStringLiteral("JPEG"));
    EXPECT_EQ(values.colorText, QStringLiteral("Greyscale"));
    EXPECT_EQ(values.pictureSize, QStringLiteral("300 x 200"));
    EXPECT_EQ(values.folderText, QFileInfo(path).absoluteFilePath());
    EXPECT_FALSE(values.modifiedTime.isEmpty());
    EXPECT_EQ(values.protectedFlag, 0);
}

// A window that counts the device changes it hears of.
class DeviceChangeListener : public QWidget, public QzWnd
{
public:
    explicit DeviceChangeListener(QWidget* parent) : QWidget(parent), QzWnd(this) {
        AddMessageHandler(kQzMsgDeviceChange, [this](uintptr_t, intptr_t) {
            ++heard;
            return intptr_t(0);
        });
    }
    int heard = 0;
};

// A device arriving or going reaches the windows inside the main window,
// those in the trees' column too.
TEST_F(VelmoraStartTest, DeviceChangeReachesEveryPane) {
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());
    QzXVelmoraAppFrameWindow* frame = app_->GetAppFrame();
    ASSERT_NE(frame, nullptr);
    auto* inTree = new DeviceChangeListener(frame->GetCamView());
    auto* inArea = new DeviceChangeListener(frame->GetViewContainer());
    frame->OnDeviceChange(0x8000, 0);
    EXPECT_EQ(inTree->heard, 1);
    EXPECT_EQ(inArea->heard, 1);
}

// Closing the folder index window only puts it out of sight: its document
// stays, and showing the folder brings the same window back. Where it stood
// is kept when the program ends and the next start puts it there again.
TEST_F(VelmoraStartTest, IndexWindowStaysAndComesBackInItsPlace) {
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());
    app_->ShowFolderInIndex(Pictures());
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    QPointer<QzChildFrame> child = index->GetViews().front()->GetParentFrame();
    ASSERT_FALSE(child.isNull());
    child->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(child.isNull());
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(app_->GetFolderIndexDocument(), index);
    app_->ShowFolderInIndex(Pictures());
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(app_->GetFolderIndexDocument(), index);

    child->setGeometry(QRect(10, 20, 300, 200));
    QPointer<QzXVelmoraAppFrameWindow> frame = app_->GetAppFrame();
    frame->OnClose();
    EXPECT_TRUE(frame.isNull() || frame->IsDestroyed())
        << "the index window does not hold the program";
    QzXProfile settings("Software", "Velmora Japan", "Velmora Pixenta", "Settings", nullptr);
    QzString stored;
    settings.GetString(stored, "IndexPos", QzString("*"));
    const QSize screen = app_->ScreenSize();
    EXPECT_EQ(std::string(stored.GetText()), std::to_string(screen.width()) + " " +
                                                 std::to_string(screen.height()) +
                                                 " 0 1 -1 -1 -1 -1 10 20 310 220");
    app_->ExitInstance();
    started_ = false;
    app_.reset();
    QCoreApplication::processEvents();

    app_ = std::make_unique<TracedVelmoraApp>();
    app_->serverName = QStringLiteral("velmora-test-%1-again").arg(::getpid());
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());
    app_->ShowFolderInIndex(Pictures());
    ASSERT_NE(app_->GetFolderIndexDocument(), nullptr);
    QzChildFrame* again = app_->GetFolderIndexDocument()->GetViews().front()->GetParentFrame();
    EXPECT_EQ(again->geometry(), QRect(10, 20, 300, 200));
    EXPECT_EQ(app_->indexRect[2], 300);
}

// The options command shows the sheet over the main window; a tolerance
// changed there reaches the wand tool and the configuration.
TEST_F(VelmoraStartTest, OptionsCommandShowsTheSheet) {
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());
    app_->trace.clear();
    bool sheetShown = false;
    QTimer::singleShot(0, [&sheetShown] {
        auto* sheet = dynamic_cast<QzXOptionsDialog*>(QApplication::activeModalWidget());
        if (!sheet) return;
        sheetShown = true;
        sheet->Tabs()->setCurrentIndex(QzXOptionsDialog::kWand);
        sheet->Page(QzXOptionsDialog::kWand)
            ->Control<QLineEdit>(QzXOptionsWandPage::kIdEdit)
            ->setText(QStringLiteral("77"));
        sheet->accept();
    });
    EXPECT_TRUE(app_->OnCommand(33125));
    EXPECT_TRUE(sheetShown);
    EXPECT_EQ(app_->GetConfig()->wandTolerance, 77);
    EXPECT_EQ(app_->trace, Trace{"ApplyWandTolerance"});
    // The program's own wand took it for all six tolerances.
    ASSERT_NE(app_->GetToolManager(), nullptr);
    auto* wand = dynamic_cast<QzMToleranceTool*>(app_->GetToolManager()->FindToolByKind(0x20004));
    ASSERT_NE(wand, nullptr);
    int16_t tolerances[6] = {};
    wand->GetParameters(tolerances);
    for (int16_t value : tolerances) EXPECT_EQ(value, 77);
}

// "IndexPos" values that are not taken: stored on a larger screen, too few
// numbers, an empty or turned rectangle.
TEST(QzXVelmoraDocumentFrameWindow, StoredPlacesThatAreRefused) {
    const QSize screen(1024, 768);
    struct Case {
        const char* stored;
        bool taken;
        QRect normal;
        bool maximised;
    };
    const Case cases[] = {
        {"1024 768 0 1 -1 -1 -1 -1 10 20 310 220", true, QRect(10, 20, 300, 200), false},
        {"800 600 0 3 -1 -1 -1 -1 0 0 640 480", true, QRect(0, 0, 640, 480), true},
        {"1280 1024 0 1 -1 -1 -1 -1 10 20 310 220", false, {}, false},
        {"1024 768 0 1 -1 -1 -1 -1 10 20 310", false, {}, false},
        {"1024 768 0 1 -1 -1 -1 -1 310 20 10 220", false, {}, false},
        {"*", false, {}, false},
    };
    for (const Case& c : cases) {
        QRect normal;
        bool maximised = false;
        EXPECT_EQ(QzXVelmoraDocumentFrameWindow::ParseIndexPos(QString::fromLatin1(c.stored),
                                                               screen, &normal, &maximised),
                  c.taken)
            << c.stored;
        if (!c.taken) continue;
        EXPECT_EQ(normal, c.normal) << c.stored;
        EXPECT_EQ(maximised, c.maximised) << c.stored;
    }
}

// An Exif picture of the camera as the program writes it: a small grey
// picture with the shot's properties.
static void WriteShotPicture(const QString& path, const char* comment) {
    std::unique_ptr<QzXJPEGImageDocFile> writer(static_cast<QzXJPEGImageDocFile*>(
        QzXExifJPEGImageDocFile::CreateQzXExifJPEGImageDocFile()));
    const QByteArray name = path.toUtf8();
    QzXDiskFile file(name.constData());
    writer->AttachFile(&file);
    writer->SetProperty(QzProp::kMake, QzProp::kAscii, 8, "VELMORA");
    writer->SetProperty(QzProp::kDateTimeOriginal, QzProp::kAscii, 20, "2001:02:03 04:05:06");
    writer->SetProperty(QzProp::kUserComment, QzProp::kAscii,
                        static_cast<uint32_t>(std::strlen(comment) + 1), comment);
    const uint16_t quality = 2, flash = 1, macro = 1;
    writer->SetProperty(QzProp::kMakerQuality, QzProp::kShort, 1, &quality);
    writer->SetProperty(0x169209, QzProp::kShort, 1, &flash);
    writer->SetProperty(0x160202, QzProp::kShort, 1, &macro);
    writer->SetProperty(0x160209, QzProp::kAscii, 6, "CAM-7");
    const uint32_t mode[3] = {3, 4, 2};  // panorama, fourth picture, direction 2
    writer->SetProperty(QzProp::kMakerNote, QzProp::kLong, 3, mode);
    QImage grey(64, 48, QImage::Format_RGB888);
    grey.fill(QColor(128, 128, 128));
    QzXMemoryImage picture;
    ASSERT_EQ(picture.Create(kQzPixRGB, 64, 48, nullptr), 0);
    for (int y = 0; y < 48; ++y)
        ASSERT_EQ(picture.PutPixels(grey.constScanLine(y), 64 * 3, QzRect(0, y, 64, y + 1),
                                    kQzChanThree, 1, 0),
                  0);
    ASSERT_EQ(writer->MakeThumbnail(&picture), 0);
    ASSERT_EQ(writer->WriteImage(&picture, nullptr), 0) << writer->GetErrorDetail();
}

// Opening an Exif picture fills the shot's values from its properties: the
// Exif type, the date, quality, flash and macro, the panorama's place and
// direction, the camera id, the maker, and a comment only when its first
// twenty characters are not all spaces.
TEST_F(VelmoraStartTest, OpenedExifPictureShowsItsShot) {
    const QString shown = QString::fromStdString(data_.path()) + "/shown.jpg";
    const QString blank = QString::fromStdString(data_.path()) + "/blank.jpg";
    WriteShotPicture(shown, "   Hi there");
    WriteShotPicture(blank, (std::string(25, ' ') + "word").c_str());
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());

    auto* document = dynamic_cast<QzXVelmoraDocument*>(app_->OpenDocumentFile(shown));
    ASSERT_NE(document, nullptr);
    const QzVelmoraDisplayValues& values = document->GetDisplayValues();
    EXPECT_EQ(values.fileType, QStringLiteral("Exif JPEG"));
    EXPECT_EQ(values.shotDate, QzFormatExifDateTime("2001:02:03 04:05:06", 0));
    EXPECT_FALSE(values.shotDate.isEmpty());
    EXPECT_EQ(values.quality, 2);
    EXPECT_EQ(values.flash, 1);
    EXPECT_EQ(values.macro, 1);
    EXPECT_EQ(values.pictureMode, 3);
    EXPECT_EQ(values.sequenceNumber, 4);
    EXPECT_EQ(values.panoramaDirection, 2);
    EXPECT_EQ(values.cameraId, QStringLiteral("CAM-7"));
    EXPECT_EQ(values.maker, QStringLiteral("VELMORA"));
    EXPECT_EQ(values.comment, QStringLiteral("   Hi there"));
    EXPECT_EQ(values.commentReadOnly, 0);

    auto* other = dynamic_cast<QzXVelmoraDocument*>(app_->OpenDocumentFile(blank));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->GetDisplayValues().comment.isEmpty());
    EXPECT_EQ(other->GetDisplayValues().commentReadOnly, 0);
}

// A movie file, in any letter case, plays in the movie dialog while movies
// can be played, and does nothing otherwise.
TEST_F(VelmoraStartTest, MovieFilesPlayOnlyWithMovies) {
    const QString movie = QString::fromStdString(data_.path()) + "/CLIP.MOV";
    std::ofstream(movie.toStdString()) << "not really a movie";
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());
    EXPECT_EQ(app_->OpenPath(movie), nullptr);
    EXPECT_EQ(app_->moviesPlayed, std::vector<QString>{movie});
    app_->moviesPlayed.clear();
    app_->SetMovieFlag(0);
    app_->OpenPath(movie);
    EXPECT_TRUE(app_->moviesPlayed.empty());
}

// The first value of a JPEG file's first quantisation table.
static int FirstQuantValue(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(QByteArray("\xFF\xDB", 2));
    return at < 0 || at + 5 >= bytes.size() ? -1 : static_cast<uint8_t>(bytes[at + 5]);
}

// The picture document saved into path as kind.
static int SaveVelmoraDocumentAs(QzXApplication* app, QzXVelmoraDocument* document,
                                 const QString& path, uint32_t kind) {
    const QByteArray name = path.toUtf8();
    QzXDiskFile file(name.constData());
    std::unique_ptr<QzXDocumentFile> target(app->GetFileManagerList()->CreateForKind(&file, kind));
    if (!target) return -1;
    return document->SaveToFile(target.get());
}

// A saved JPEG takes the quality of "JPEG Compression": libjpeg scales the
// base table's first entry 16 by 5000/q below 50, else by 200 - 2q percent,
// rounding: q 95 gives 2, 85 gives 5, 75 gives 8.
TEST_F(VelmoraStartTest, SavedJpegTakesTheSettingsQuality) {
    const QString source = QString::fromStdString(data_.path()) + "/source.bmp";
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 200));
    ASSERT_TRUE(picture.save(source, "BMP"));
    app_->arguments << QStringLiteral("-nosplash") << source;
    ASSERT_TRUE(Start());
    const std::vector<QzDocument*> images = DocumentsOf(0x10000);
    ASSERT_EQ(images.size(), 1u);
    auto* document = dynamic_cast<QzXVelmoraDocument*>(images.front());
    ASSERT_NE(document, nullptr);
    const struct {
        int compression;
        int firstQuant;
    } cases[] = {{0, (16 * 10 + 50) / 100}, {1, (16 * 30 + 50) / 100}, {2, (16 * 50 + 50) / 100}};
    for (const auto& c : cases) {
        app_->GetConfig()->jpegCompression = c.compression;
        const QString path =
            QString::fromStdString(data_.path()) + QStringLiteral("/q%1.jpg").arg(c.compression);
        ASSERT_EQ(SaveVelmoraDocumentAs(app_.get(), document, path, QzDoc::kKindJpeg), 0);
        EXPECT_EQ(FirstQuantValue(path), c.firstQuant) << c.compression;
    }
    EXPECT_EQ(document->GetDisplayValues().fileName, QStringLiteral("q2.jpg"));
    EXPECT_EQ(document->GetDisplayValues().fileType, QStringLiteral("JPEG"));
}

// Saving under a new name takes the sound clip along, but never over a
// clip that is there; after saving as BMP the Exif texts are gone and the
// type is the bitmap's.
TEST_F(VelmoraStartTest, SaveTakesTheSoundAlongAndDescribesTheNewFile) {
    const std::string folder = data_.path();
    const QString source = QString::fromStdString(folder) + "/shot.jpg";
    WriteShotPicture(source, "comment");
    std::ofstream(folder + "/shot.wav") << "RIFF sound of the shot";
    std::ofstream(folder + "/kept.wav") << "another clip";
    app_->arguments << QStringLiteral("-nosplash") << source;
    ASSERT_TRUE(Start());
    const std::vector<QzDocument*> images = DocumentsOf(0x10000);
    ASSERT_EQ(images.size(), 1u);
    auto* document = dynamic_cast<QzXVelmoraDocument*>(images.front());
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->GetDocFile() && document->GetDocFile()->HasSound());
    document->DisplayValues().exposure = QStringLiteral("1/60");

    auto readAll = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_EQ(SaveVelmoraDocumentAs(app_.get(), document,
                                    QString::fromStdString(folder + "/copy.jpg"), QzDoc::kKindJpeg),
              0);
    EXPECT_EQ(readAll(folder + "/copy.wav"), "RIFF sound of the shot");
    ASSERT_EQ(SaveVelmoraDocumentAs(app_.get(), document,
                                    QString::fromStdString(folder + "/kept.bmp"), QzDoc::kKindBmp),
              0);
    EXPECT_EQ(readAll(folder + "/kept.wav"), "another clip");
    const QzVelmoraDisplayValues& values = document->GetDisplayValues();
    EXPECT_EQ(values.fileName, QStringLiteral("kept.bmp"));
    EXPECT_EQ(values.folderText,
              QFileInfo(QString::fromStdString(folder)).absoluteFilePath() + "/");
    EXPECT_EQ(values.fileType, QStringLiteral("Bitmap"));
    EXPECT_TRUE(values.exposure.isEmpty());
    EXPECT_TRUE(values.shotDate.isEmpty());
    EXPECT_TRUE(values.comment.isEmpty());
    EXPECT_EQ(values.commentReadOnly, 1);
    EXPECT_EQ(values.pictureSize, QStringLiteral("64 x 48"));
}

// "Image Window Size" 0 opens a large picture at 1:1 in a window cut to the
// area; otherwise it opens fitted. A window the user resized stays as it is
// when the setting changes; one that kept its size is fitted again.
TEST_F(VelmoraStartTest, ImageWindowSizeSettingChoosesTheZoom) {
    const QString path = QString::fromStdString(data_.path()) + "/large.jpg";
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(QColor(90, 90, 90));
    ASSERT_TRUE(picture.save(path, "JPEG"));
    // A path open already comes back as its document: each window its file.
    const QString secondPath = QString::fromStdString(data_.path()) + "/large2.jpg";
    const QString thirdPath = QString::fromStdString(data_.path()) + "/large3.jpg";
    ASSERT_TRUE(QFile::copy(path, secondPath));
    ASSERT_TRUE(QFile::copy(path, thirdPath));
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());
    auto zoomOf = [](QzDocument* document) {
        auto* view = dynamic_cast<QzXView*>(document->GetViews().front());
        int numerator = 0, denominator = 0;
        view->GetZoom(&numerator, &denominator);
        return std::make_pair(numerator, denominator);
    };
    using Zoom = std::pair<int, int>;

    app_->GetConfig()->imageWindowSize = 0;
    QzDocument* actual = app_->OpenPath(path);
    ASSERT_NE(actual, nullptr);
    QzChildFrame* actualFrame = actual->GetViews().front()->GetParentFrame();
    EXPECT_EQ(zoomOf(actual), Zoom(1, 1));
    actualFrame->OnUpdateFrameTitle(true);
    EXPECT_TRUE(actualFrame->windowTitle().endsWith(" (100%)"))
        << actualFrame->windowTitle().toStdString();
    const QSize area = app_->GetAppFrame()->GetMDIClient()->viewport()->size();
    EXPECT_LE(actualFrame->width(), area.width());
    EXPECT_LE(actualFrame->height(), area.height());

    // The setting changes: the untouched window is fitted again.
    app_->GetConfig()->imageWindowSize = 1;
    actualFrame->RecalcLayout(true);
    const Zoom fitted = zoomOf(actual);
    EXPECT_LT(fitted.first * 1.0 / fitted.second, 1.0);

    // Opened with the setting on, the picture is fitted at once.
    QzDocument* second = app_->OpenPath(secondPath);
    ASSERT_NE(second, nullptr);
    const Zoom secondZoom = zoomOf(second);
    EXPECT_LT(secondZoom.first * 1.0 / secondZoom.second, 1.0);

    // A window the user made smaller is not fitted again.
    app_->GetConfig()->imageWindowSize = 0;
    QzDocument* third = app_->OpenPath(thirdPath);
    ASSERT_NE(third, nullptr);
    QzChildFrame* thirdFrame = third->GetViews().front()->GetParentFrame();
    thirdFrame->resize(thirdFrame->size() - QSize(40, 30));
    app_->GetConfig()->imageWindowSize = 1;
    thirdFrame->RecalcLayout(true);
    EXPECT_EQ(zoomOf(third), Zoom(1, 1));
}

// A picture printed alone: the page takes the title when the header is
// asked for, and under the picture the time of the shot when dates are; neither
// otherwise.
TEST_F(VelmoraStartTest, SinglePicturePageCarriesTitleAndShotTime) {
    const QString path = QString::fromStdString(data_.path()) + "/printed.jpg";
    WriteShotPicture(path, "comment");
    app_->arguments << QStringLiteral("-nosplash") << path;
    ASSERT_TRUE(Start());
    const std::vector<QzDocument*> images = DocumentsOf(0x10000);
    ASSERT_EQ(images.size(), 1u);
    auto* view = dynamic_cast<QzXVelmoraView*>(images.front()->GetViews().front());
    ASSERT_NE(view, nullptr);
    const std::string title = images.front()->GetTitle().toStdString();
    const std::string shot = QzFormatExifDateTime("2001:02:03 04:05:06", 0).toStdString();
    ASSERT_FALSE(shot.empty());

    struct Case {
        int header, date;
    };
    for (const Case c : {Case{1, 1}, Case{0, 0}}) {
        print_test::RecordingPaper paper(100, 8.5, 11);
        QzCVelmoraPrintDialog dialog;
        dialog.choices.layout = kQzPrintOnePicture;
        dialog.choices.header = c.header;
        dialog.choices.date = c.date;
        std::unique_ptr<VelmoraPrintPage> page(dialog.CreatePrintPage(&paper));
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(view->PrintImagePage(dialog, *page), 0);
        EXPECT_EQ(paper.pictures.size(), 1u);
        EXPECT_EQ(paper.pages, 1);
        std::vector<std::string> texts;
        for (const auto& drawn : paper.texts) texts.push_back(drawn.text);
        // The one-picture page has no header of its own: the title is the
        // page's, for the layouts that draw it.
        const bool hasTitle = std::string(page->GetTitle().GetText()) == title;
        const bool hasShot = std::find(texts.begin(), texts.end(), shot) != texts.end();
        EXPECT_EQ(hasTitle, c.header == 1) << c.header;
        EXPECT_EQ(hasShot, c.date == 1) << c.date;
    }
}

// A slide show takes the pictures alone, and the settings' interval,
// looping and transition, the options page's list order turned into the
// show's transition numbers; advancing by hand means no interval.
TEST_F(VelmoraStartTest, SlideShowTakesPicturesAndTheSettings) {
    const QString folder = QString::fromStdString(data_.path());
    QStringList paths;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(folder + "/" + name, "JPEG"));
        paths << folder + "/" + name;
    }
    std::ofstream((folder + "/clip.mov").toStdString()) << "movie";
    std::ofstream((folder + "/notes.txt").toStdString()) << "text";
    paths << folder + "/clip.mov" << folder + "/notes.txt";
    app_->arguments << QStringLiteral("-nosplash");
    ASSERT_TRUE(Start());
    QzXVelmoraConfig* config = app_->GetConfig();
    config->slideInterval = 3;
    config->slideShowLooping = 1;
    config->slideShowAdvance = 0;
    const struct {
        int listIndex, transition;
    } transitions[] = {{0, 2}, {1, 1}, {2, 3}, {3, 4}, {4, 7}, {5, 8}, {9, 1}};
    for (const auto& t : transitions) {
        config->slideTransition = t.listIndex;
        app_->showsRun.clear();
        EXPECT_EQ(app_->RunSlideShow(paths), 0);
        ASSERT_EQ(app_->showsRun.size(), 1u) << t.listIndex;
        EXPECT_EQ(app_->showsRun[0].slides, 2);
        EXPECT_EQ(app_->showsRun[0].transition, t.transition) << t.listIndex;
        EXPECT_EQ(app_->showsRun[0].interval, 3);
        EXPECT_EQ(app_->showsRun[0].looping, 1);
    }
    config->slideShowAdvance = 1;
    app_->showsRun.clear();
    app_->RunSlideShow(paths);
    ASSERT_EQ(app_->showsRun.size(), 1u);
    EXPECT_EQ(app_->showsRun[0].interval, 0);

    app_->showsRun.clear();
    EXPECT_EQ(app_->RunSlideShow({folder + "/notes.txt"}), 11);
    EXPECT_TRUE(app_->showsRun.empty());
}

// The splash is the program's own window; it stands for the start-up and
// goes once the main window is up, or when asked. A file dropped on the
// empty workspace opens in a picture window.
TEST_F(VelmoraStartTest, SplashAndWorkspaceDropsAreWired) {
    const QString path = QString::fromStdString(data_.path()) + "/dropped.jpg";
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    ASSERT_TRUE(picture.save(path, "JPEG"));
    ASSERT_TRUE(Start());
    EXPECT_NE(std::find(app_->trace.begin(), app_->trace.end(), "ShowSplash"), app_->trace.end());
    EXPECT_EQ(app_->GetSplash(), nullptr);
    app_->ShowSplash();
    ASSERT_NE(app_->GetSplash(), nullptr);
    EXPECT_TRUE(app_->GetSplash()->IsSplash());
    app_->CloseSplash(1);
    EXPECT_EQ(app_->GetSplash(), nullptr);

    QWidget* workspace = app_->GetAppFrame()->GetMDIClient()->viewport();
    EXPECT_TRUE(workspace->acceptDrops());
    ASSERT_NE(app_->GetWorkspaceDropTarget(), nullptr);
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_TRUE(app_->GetWorkspaceDropTarget()->Drop(&dropped, false));
    ASSERT_EQ(DocumentsOf(0x10000).size(), 1u);
    EXPECT_EQ(DocumentsOf(0x10000).front()->GetPathName(), path);
}

namespace {

// The command items of the menus on the frame's menu bar, each menu brought
// up to date as it would be on opening.
std::vector<QzCommandAction*> ShownMenuItems(QMainWindow* frame) {
    std::vector<QzCommandAction*> items;
    std::vector<QMenu*> open;
    for (QAction* action : frame->menuBar()->actions())
        if (action->menu()) open.push_back(action->menu());
    while (!open.empty()) {
        QMenu* menu = open.back();
        open.pop_back();
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->menu()) open.push_back(action->menu());
            if (auto* item = dynamic_cast<QzCommandAction*>(action)) items.push_back(item);
        }
    }
    return items;
}

std::vector<std::string> MenuTitles(QMainWindow* frame) {
    std::vector<std::string> titles;
    for (QAction* action : frame->menuBar()->actions())
        titles.push_back(action->text().toStdString());
    return titles;
}

}  // namespace

// The menu bar shows the menus of the window in front: the picture window's,
// the index window's, and the main window's own once no window is left.
// Every item a menu shows enabled has a command handler behind it, and a
// menu key reaches its command.
TEST_F(VelmoraStartTest, MenusFollowTheActiveWindowAndEnabledItemsReachAHandler) {
    for (const char* name : {"one.jpg", "two.jpg"}) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        ASSERT_TRUE(picture.save(Pictures() + "/" + name, "JPEG"));
    }
    const QString path = QString::fromStdString(data_.path()) + "/red.jpg";
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(220, 30, 30));
    ASSERT_TRUE(picture.save(path, "JPEG", 95));
    app_->arguments << QStringLiteral("-nosplash") << path;
    ASSERT_TRUE(Start());
    QzXVelmoraAppFrameWindow* frame = app_->GetAppFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->GetFolderIndexDocument() != nullptr; },
                                test_wait::kAsLongAsItTakes));
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return index->GetCount() == 2; }, test_wait::kAsLongAsItTakes));
    const std::vector<QzDocument*> images = DocumentsOf(0x10000);
    ASSERT_EQ(images.size(), 1u);
    QzChildFrame* imageFrame = images.front()->GetViews().front()->GetParentFrame();
    QzChildFrame* indexFrame = index->GetViews().front()->GetParentFrame();

    const auto unanswered = [&] {
        std::vector<unsigned> ids;
        for (QzCommandAction* item : ShownMenuItems(frame))
            if (item->isEnabled() &&
                !frame->OnCmdMsg(item->GetId(), QzCmdCode::kHasHandler, nullptr))
                ids.push_back(item->GetId());
        return ids;
    };
    const auto enabled = [&](unsigned id) {
        for (QzCommandAction* item : ShownMenuItems(frame))
            if (item->GetId() == id) return item->isEnabled();
        ADD_FAILURE() << "no menu item " << id;
        return false;
    };

    struct Case {
        QzChildFrame* active;
        unsigned menuId;
        std::vector<std::string> titles;
    } cases[] = {
        {imageFrame,
         qzvelmora::kResImageTemplate,
         {"&File", "&Edit", "&View", "&Image", "&Tools", "&Camera", "&Window", "&Help"}},
        {indexFrame,
         qzvelmora::kResFolderIndexTemplate,
         {"&File", "&Edit", "&View", "&Tools", "&Camera", "&Window", "&Help"}},
        {imageFrame,
         qzvelmora::kResImageTemplate,
         {"&File", "&Edit", "&View", "&Image", "&Tools", "&Camera", "&Window", "&Help"}},
    };
    for (const Case& c : cases) {
        frame->MDIActivate(c.active);
        QCoreApplication::processEvents();
        EXPECT_EQ(frame->GetShownMenuId(), c.menuId);
        EXPECT_EQ(MenuTitles(frame), c.titles);
        EXPECT_EQ(unanswered(), std::vector<unsigned>{}) << c.menuId;
    }
    // The picture's filters and the index's view modes are there to choose.
    EXPECT_TRUE(enabled(QzFilterCmd::kBlur));
    EXPECT_TRUE(enabled(kIdFileSave) || !images.front()->IsModified());

    frame->MDIActivate(indexFrame);
    QCoreApplication::processEvents();
    EXPECT_TRUE(enabled(QzIndexCmd::kSortDate));
    // The bars' items carry their state.
    const auto checked = [&](unsigned id) {
        for (QzCommandAction* item : ShownMenuItems(frame))
            if (item->GetId() == id) return item->isChecked();
        return false;
    };
    EXPECT_TRUE(checked(qzvelmora::kCmdViewStatusBar));
    frame->OnCommand(qzvelmora::kCmdViewStatusBar);
    EXPECT_FALSE(checked(qzvelmora::kCmdViewStatusBar));
    frame->OnCommand(qzvelmora::kCmdViewStatusBar);
    EXPECT_FALSE(enabled(QzIndexCmd::kDelete));  // nothing selected yet
    // Ctrl+A is the index's Select All while its menus are on the bar.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    frame->OnIdleUpdateCmdUI();
    QTest::keyClick(frame, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(index->GetSelectionCount(), 2);
    frame->OnIdleUpdateCmdUI();
    EXPECT_TRUE(enabled(QzIndexCmd::kDelete));

    // No window left: the main window's own menus.
    app_->CloseAllDocuments(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->GetShownMenuId(), qzvelmora::kResMainFrame);
    EXPECT_EQ(MenuTitles(frame),
              (std::vector<std::string>{"&File", "&View", "&Tools", "&Camera", "&Help"}));
    EXPECT_EQ(unanswered(), std::vector<unsigned>{});
    EXPECT_TRUE(enabled(kIdAppExit));
}
