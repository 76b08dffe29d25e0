// The program's own picture window, for the tests of everything that works
// in it (tools, zoom, the selection outline, the sound clip, the context
// menu): the application object started as the program starts it (the
// sound player installed as the program's entry does, offscreen, with
// settings, cache and temporary folders of the test's own), a picture
// written to a file and opened as File > Open opens it, its window given
// the client area a test asks for, commands sent through the main window's
// routing as a menu item or key sends them, and the mouse moved over the
// main window as a person moves it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QMdiArea>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application/QzXVelmoraApplication.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "app/image/QzXVelmoraDocument.h"
#include "app/image/QzXVelmoraView.h"
#include "browser/tree/QzXDriveView.h"
#include "core/image/QzXImage.h"
#include "core/tiled/QzXTmmImage.h"
#include "editing/filters/base/QzXImageFilterBase.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/services/QzXMaskOutline.h"
#include "framework/services/QzXToolManager.h"
#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "media/movie/QzMovieSoundPlayer.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzContextMenu.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"

namespace picture_window_test {

// The program's application object. What a test run must have its own:
// the single-instance socket's name (one per test process, so that tests
// running side by side do not find each other), no splash, and a clock, a
// default printer and (for a small machine) the memory the test decides.
class ProgramApp : public QzXVelmoraApplication
{
public:
    std::optional<uint32_t> tick;  // the clock, when the test steps it
    bool hasPrinter = false;
    std::optional<uint64_t> physicalBytes;  // the machine's memory, when set

    QString InstanceServerName() const override {
        return QStringLiteral("velmora-picture-window-test-%1").arg(::getpid());
    }
    QStringList CommandLineArguments() const override {
        return {QStringLiteral("velmora-pixenta"), QStringLiteral("-nosplash")};
    }
    uint32_t TickCount() const override {
        return tick ? *tick : QzXVelmoraApplication::TickCount();
    }
    bool ProbeDefaultPrinter() const override { return hasPrinter; }
    uint64_t GetPhysicalMemoryBytes() const override {
        return physicalBytes ? *physicalBytes : QzXVelmoraApplication::GetPhysicalMemoryBytes();
    }
};

// Writes picture to path as a BMP file, which keeps every pixel and the
// picture's mode (grey, indexed, full colour).
inline bool WritePictureFile(QzXImage* picture, const std::string& path) {
    std::unique_ptr<QzXDocumentFile> document(QzXBMPImageDocFile::CreateQzXBMPImageDocFile());
    auto* bmp = static_cast<QzXBMPImageDocFile*>(document.get());
    QzXDiskFile file(path.c_str());
    bmp->AttachFile(&file);
    bmp->TakeImageInfo(picture);
    return bmp->WriteImage(picture, nullptr) == 0;
}

// An RGB tiled picture filled with one colour.
inline QzXTmmImage* FilledPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    auto* picture = new QzXTmmImage;
    if (picture->Create(kQzPixRGB, width, height, nullptr) != kQzOk) {
        delete picture;
        return nullptr;
    }
    const uint8_t colour[3] = {r, g, b};
    picture->FillColor(colour, picture->GetBounds(), kQzChanThree, 0);
    return picture;
}

// A byte pattern no flood of a tolerance joins up: every pixel differs
// from its neighbours by far more than the default tolerance.
inline uint8_t NoiseByte(int x, int y, int c) {
    uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(c + 7) * 97u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return uint8_t(h);
}

// A picture of noise, w x h.
inline QzXTmmImage* NoisePicture(int w, int h) {
    QzXTmmImage* picture = FilledPicture(w, h, 0, 0, 0);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) rgb[(size_t(y) * w + x) * 3 + c] = NoiseByte(x, y, c);
    EXPECT_EQ(
        picture->PutPixels(rgb.data(), size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1, 0),
        kQzOk);
    return picture;
}

// A sky, a sun and a hill, so that shapes drawn on it have something to
// sit on.
inline QzXTmmImage* LandscapePicture(int w, int h) {
    QzXTmmImage* picture = FilledPicture(w, h, 0, 0, 0);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            const bool hill = y > h * 0.65 + 20 * std::sin(x / 40.0);
            const bool sun = std::hypot(x - w * 0.7, y - h * 0.3) < h * 0.12;
            p[0] = hill ? 40 : sun ? 250 : uint8_t(90 + y * 80 / h);
            p[1] = hill ? uint8_t(120 + (x * 7 % 30)) : sun ? 210 : uint8_t(150 + y * 60 / h);
            p[2] = hill ? 50 : sun ? 40 : 235;
        }
    picture->PutPixels(rgb.data(), size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1, 0);
    return picture;
}

// Shots of the whole screen, as PNG files in a folder, for a person to
// look at.
class ScreenShots
{
public:
    explicit ScreenShots(const char* folder) : folder_(folder) {}
    void Take(const std::string& name) {
        QTest::qWait(50);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(shot.save(QString::fromStdString(folder_ + "/" + name + ".png")));
    }

private:
    std::string folder_;
};

// The colour channels (or the channels asked for) of every pixel, row by row.
inline std::vector<uint8_t> AllPixels(QzXImage* picture, int channels = kQzChanThree,
                                      int bytes = 3) {
    const int w = picture->GetWidth(), h = picture->GetHeight();
    std::vector<uint8_t> out(size_t(w) * h * bytes);
    EXPECT_EQ(picture->GetPixels(out.data(), size_t(w) * bytes, picture->GetBounds(), channels, 1),
              kQzOk);
    return out;
}

inline std::vector<int> RgbAt(QzXImage* picture, int x, int y) {
    uint8_t pixel[3] = {0, 0, 0};
    picture->GetPixels(pixel, 3, QzRect(int16_t(x), int16_t(y), int16_t(x + 1), int16_t(y + 1)),
                       kQzChanThree, 1);
    return {pixel[0], pixel[1], pixel[2]};
}

// The running program with at most one picture window open at a time.
class PictureWindow
{
public:
    // beforeStart (when set) is given the application object before it
    // starts.
    explicit PictureWindow(const std::function<void(ProgramApp&)>& beforeStart = {}) {
        ui_test::EnsureUiApplication();
        // The user starts with no mouse button down, whatever a test before
        // left pressed in the test library's mouse (moves with a button that
        // the window never saw go down are dropped).
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        // As the program's entry: views play sound clips through movies.
        QzMovieSoundPlayer::Install();
        app_ = std::make_unique<ProgramApp>();
        if (beforeStart) beforeStart(*app_);
        started_ = app_->InitInstance();
        EXPECT_TRUE(started_);
        if (!started_) return;
        // The folder tree opens the last folder's index window after a
        // pause; the picture windows are what these tests are about.
        app_->GetAppFrame()->GetDriveView()->SetOpenFolderHandler(nullptr);
        // Room for the windows the tests ask for, beside the trees.
        app_->GetAppFrame()->resize(1600, 1000);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app_->GetAppFrame()));
        // The mouse hovers over the active window only, as on a desktop.
        app_->GetAppFrame()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app_->GetAppFrame()));
    }
    ~PictureWindow() {
        Close();
        QzSetContextMenuRunner({});
        QzSetMessageBoxHandler({});
        if (started_) app_->ExitInstance();
        app_.reset();
        // What the program installed for the whole process goes with it, so
        // that the tests after this one find the process as it was.
        QzXSoundPlayer::SetFactory({});
        QzXMaskOutline::SetFactory({});
        QzSetFilterDialogFactory(nullptr);
    }
    PictureWindow(const PictureWindow&) = delete;
    PictureWindow& operator=(const PictureWindow&) = delete;

    bool Started() const { return started_; }
    ProgramApp& App() { return *app_; }
    QzXVelmoraAppFrameWindow* MainFrame() const { return app_->GetAppFrame(); }
    QzXToolManager* Tools() const { return app_->GetToolManager(); }
    // A folder of the test's own for files beside the picture.
    const TestTempDir& Folder() const { return folder_; }

    // Writes picture (deleted here) to a file of the folder and opens it as
    // File > Open does; the window's client area becomes w x h (less where
    // the picture is smaller) and the picture is shown at the zoom
    // numerator / denominator.
    void Open(QzXImage* picture, int w = 200, int h = 150, int numerator = 1, int denominator = 1) {
        const std::string path = folder_.Path("picture" + std::to_string(++opened_) + ".bmp");
        const bool written = picture && WritePictureFile(picture, path);
        delete picture;
        ASSERT_TRUE(written);
        OpenFile(path, w, h, numerator, denominator);
    }
    // Opens the file as File > Open does; with a client size the window
    // takes it and the zoom, else it stays as the program made it.
    void OpenFile(const std::string& path, int w = 0, int h = 0, int numerator = 1,
                  int denominator = 1) {
        Close();
        QzDocument* opened = app_->OpenDocumentFile(QString::fromStdString(path));
        document_ = dynamic_cast<QzXVelmoraDocument*>(opened);
        ASSERT_NE(document_, nullptr);
        view_ = dynamic_cast<QzXVelmoraView*>(document_->GetViews().front());
        ASSERT_NE(view_, nullptr);
        QCoreApplication::processEvents();
        if (w <= 0 || h <= 0) return;
        SetClientSize(w, h);
        view_->SetZoom(numerator, denominator);
        view_->DocumentSizeChanged();
        view_->UpdateWindow();
    }
    // The picture's windows go without saving.
    void Close() {
        if (!document_) return;
        if (QzXToolManager* tools = Tools()) tools->DeselectTool();
        document_->SetModified(false);
        std::vector<QzChildFrame*> frames;
        for (QzView* view : document_->GetViews())
            if (QzChildFrame* frame = view->GetParentFrame()) frames.push_back(frame);
        for (QzChildFrame* frame : frames) frame->OnClose();
        document_ = nullptr;
        view_ = nullptr;
        QCoreApplication::processEvents();
    }

    // Gives the window the size at which its view may take w x h.
    void SetClientSize(int w, int h) {
        QzChildFrame* frame = view_->GetParentFrame();
        QWidget* client = frame->GetClientArea();
        const QSize around = frame->size() - client->size();
        const int edge = 2 * QzXDocFrameWindow::kEdge;
        frame->resize(w + edge + around.width(), h + edge + around.height());
        frame->RecalcLayout(true);
        QCoreApplication::processEvents();
    }

    // The picture's selection as the user would have made it.
    void SelectRect(const QzRect& rect) {
        QzXImage* picture = document_->GetTopImage();
        picture->FillValue(0, picture->GetBounds(), kQzChanMask, 0);
        picture->FillValue(255, rect, kQzChanMask, 0);
        SelectionMade(picture);
    }
    void SelectMask(const std::vector<uint8_t>& mask) {
        QzXImage* picture = document_->GetTopImage();
        picture->PutPixels(mask.data(), size_t(picture->GetWidth()), picture->GetBounds(),
                           kQzChanMask, 1, 0);
        SelectionMade(picture);
    }

    // ---- commands, as the menus and keys send them ----
    bool Command(unsigned id) { return MainFrame()->OnCommand(id); }
    // The item's state as its menu would show it.
    QzCmdUI Item(unsigned id) {
        QzCmdUI ui(id);
        ui.DoUpdate(MainFrame());
        return ui;
    }
    // The tool of kind, chosen through its command; the tool that is active
    // afterwards.
    QzXImageTool* Select(uint32_t kind) {
        QzXImageTool* tool = Tools()->FindToolByKind(kind);
        EXPECT_NE(tool, nullptr) << kind;
        if (tool) {
            EXPECT_TRUE(Command(tool->GetCommandId())) << kind;
        }
        return Tools()->GetActiveTool();
    }
    // One idle pass of the program's loop.
    void Idle() { app_->OnIdle(0); }

    QzXVelmoraDocument* Document() const { return document_; }
    QzXVelmoraView* View() const { return view_; }
    QImage Surface() const { return view_->GetSurface().GetImage().copy(); }
    // The window drawn afresh from the document.
    QImage Repainted() {
        view_->Invalidate();
        view_->UpdateWindow();
        return Surface();
    }
    // Scrolls the view as its bars do, to the document point (x, y).
    void ScrollTo(int x, int y) {
        view_->OnScroll(Qt::Horizontal, QzXView::kThumbPosition, x);
        view_->OnScroll(Qt::Vertical, QzXView::kThumbPosition, y);
    }

    // ---- the mouse, in the view's client coordinates ----
    QWindow* Window() const { return MainFrame()->windowHandle(); }
    QPoint OnWindow(QPoint p) const { return view_->mapTo(MainFrame(), p); }
    void Press(QPoint p, Qt::KeyboardModifiers m = {}) {
        QTest::mousePress(Window(), Qt::LeftButton, m, OnWindow(p));
    }
    void Move(QPoint p) { QTest::mouseMove(Window(), OnWindow(p)); }
    void Release(QPoint p, Qt::KeyboardModifiers m = {}) {
        QTest::mouseRelease(Window(), Qt::LeftButton, m, OnWindow(p));
    }
    void Click(QPoint p, Qt::KeyboardModifiers m = {}) {
        Press(p, m);
        Release(p, m);
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = {}) {
        Press(from, m);
        Move((from + to) / 2);
        Move(to);
        Release(to, m);
    }
    // Press, release, press (which the window turns into a double click)
    // and release, all at p.
    void DoubleClick(QPoint p) {
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, OnWindow(p));
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, OnWindow(p));
    }
    void RightClick(QPoint p) { QTest::mouseClick(Window(), Qt::RightButton, {}, OnWindow(p)); }

    // The selection mask of the top picture, row by row.
    std::vector<uint8_t> Mask() const {
        return AllPixels(document_->GetTopImage(), kQzChanMask, 1);
    }

private:
    void SelectionMade(QzXImage* picture) {
        picture->SetHasMask(1);
        document_->ResetItemFeedback(picture);
        view_->UpdateWindow();
    }

    TestConfigHome config_;
    TestTempDir cache_;
    TestTempDir runtime_;
    ScopedEnvVar cacheEnv_{"XDG_CACHE_HOME", cache_.path()};
    ScopedEnvVar runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
    TestTempDir folder_;
    std::unique_ptr<ProgramApp> app_;
    bool started_ = false;
    int opened_ = 0;
    QzXVelmoraDocument* document_ = nullptr;  // owned by its template
    QzXVelmoraView* view_ = nullptr;          // owned by its frame
};

}  // namespace picture_window_test
