// The program as a user meets it, for the tests of its windows: the
// application object started the way the program's entry starts it (with
// the test's own settings, cache and runtime folders and an instance socket
// of its own), commands chosen from the main window's menu bar, and folders
// of camera-like pictures made at test time.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/application/QzXVelmoraApplication.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzCommandAction.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"
#include "tests/support/TestTextPrinting.h"

namespace program_test {

// The program's application object; only the instance socket and the
// command line are the test's.
class ProgramApp : public QzXVelmoraApplication
{
public:
    QString serverName = QStringLiteral("velmora-windows-%1").arg(::getpid());
    QStringList arguments{QStringLiteral("velmora-pixenta"), QStringLiteral("-nosplash")};
    QString InstanceServerName() const override { return serverName; }
    QStringList CommandLineArguments() const override { return arguments; }
};

// Fresh settings, cache, runtime and home folders for one start of the
// program: every start is the very first one.
struct ProgramFolders {
    TestConfigHome config;
    TestTempDir cache;
    TestTempDir runtime;
    TestTempDir home;
    ScopedEnvVar cacheEnv{"XDG_CACHE_HOME", cache.path()};
    ScopedEnvVar runtimeEnv{"XDG_RUNTIME_DIR", runtime.path()};
    ScopedEnvVar homeEnv{"HOME", home.path()};
};

// Spins the program's event loop until done answers true. The limit only
// keeps a broken build from hanging the run; nothing is timed by it.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = 120000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

// One start of the program in fresh folders, ended after the test.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        app_ = MakeApp();
    }
    void TearDown() override {
        if (started_) app_->ExitInstance();
        app_.reset();
        ui_test::DeleteTakenWindows();
    }
    // The application object of the test; the program's own by default.
    virtual std::unique_ptr<ProgramApp> MakeApp() { return std::make_unique<ProgramApp>(); }

    // Starts the program with arguments after its name.
    bool Start(const QStringList& arguments = {}) {
        app_->arguments << arguments;
        started_ = true;
        return app_->InitInstance();
    }
    // Starts the program on folder, as "velmora-pixenta FOLDER" does, and
    // waits until its folder index shows the folder's pictures; null when it
    // does not.
    VelmoraDiskContactSheetDocument* StartIn(const std::string& folder, int pictures) {
        if (!Start({QString::fromStdString(folder)})) return nullptr;
        const QString shown = QFileInfo(QString::fromStdString(folder)).canonicalFilePath();
        if (!WaitFor([&] {
                VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
                return index && index->GetLocation() == shown && index->GetCount() == pictures;
            }))
            return nullptr;
        // Clicks reach the windows once the main window is on the screen.
        if (!WaitFor(
                [this] { return Frame()->windowHandle() && Frame()->windowHandle()->isExposed(); }))
            return nullptr;
        return app_->GetFolderIndexDocument();
    }
    QzXVelmoraAppFrameWindow* Frame() const { return app_->GetAppFrame(); }

    ProgramFolders folders_;
    std::unique_ptr<ProgramApp> app_;
    bool started_ = false;
};

// The item of command id in the menus the main window's menu bar shows now
// (sub-menus included), brought up to date as opening its menu would; null
// when no menu offers it.
inline QzCommandAction* MenuItem(QzXVelmoraAppFrameWindow* frame, unsigned id) {
    std::function<QzCommandAction*(QMenu*)> find = [&](QMenu* menu) -> QzCommandAction* {
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu())
                if (QzCommandAction* found = find(sub)) return found;
            if (auto* item = dynamic_cast<QzCommandAction*>(action); item && item->GetId() == id)
                return item;
        }
        return nullptr;
    };
    for (QAction* top : frame->menuBar()->actions())
        if (QMenu* menu = top->menu())
            if (QzCommandAction* found = find(menu)) return found;
    return nullptr;
}

// Chooses command id from the menu bar as a user picks the item.
inline ::testing::AssertionResult ChooseMenuCommand(QzXVelmoraAppFrameWindow* frame, unsigned id) {
    QzCommandAction* item = MenuItem(frame, id);
    if (!item) return ::testing::AssertionFailure() << "no menu offers command " << id;
    if (!item->isEnabled())
        return ::testing::AssertionFailure() << "the menu item of command " << id << " ("
                                             << item->text().toStdString() << ") is disabled";
    item->trigger();
    return ::testing::AssertionSuccess();
}

// The menu of the menu bar whose title, without its '&', is title.
inline QMenu* MenuTitled(QzXVelmoraAppFrameWindow* frame, const QString& title) {
    for (QAction* top : frame->menuBar()->actions())
        if (QMenu* menu = top->menu(); menu && menu->title().remove('&') == title) return menu;
    return nullptr;
}

// A little-endian Exif block whose only value is the shot date
// ("YYYY:MM:DD HH:MM:SS"), as the APP1 segment's payload.
inline QByteArray ShotDateExif(const char* date) {
    QByteArray block("Exif\0\0II*\0", 10);
    auto u16 = [&block](unsigned v) {
        block.append(char(v & 0xFF));
        block.append(char((v >> 8) & 0xFF));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u32(8);  // the first directory
    u16(1);  // one entry: where the Exif directory is
    u16(0x8769);
    u16(4);
    u32(1);
    u32(26);
    u32(0);
    u16(1);  // the Exif directory: the date the picture was taken
    u16(0x9003);
    u16(2);
    u32(20);
    u32(44);
    u32(0);
    block.append(date, 19);
    block.append('\0');
    return block;
}

// A camera-like JPEG of width x height: a picture to tell it by (a colour
// with darker bands and its label), with the shot date in Exif when date is
// given.
inline QByteArray CameraJpeg(int width, int height, QColor colour, const QString& label,
                             const char* date = nullptr) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    {
        QPainter painter(&picture);
        for (int y = 0; y < height; y += 24) painter.fillRect(0, y, width, 8, colour.darker(130));
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(std::max(10, height / 5));
        painter.setFont(font);
        painter.drawText(picture.rect(), Qt::AlignCenter, label);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    if (!date) return jpeg;
    // The APP1 segment goes after the JFIF segment, where cameras put it.
    const QByteArray exif = ShotDateExif(date);
    QByteArray segment("\xFF\xE1", 2);
    const int length = exif.size() + 2;
    segment.append(char(length >> 8));
    segment.append(char(length & 0xFF));
    segment.append(exif);
    int at = 2;
    if (jpeg.size() > 4 && uint8_t(jpeg[2]) == 0xFF && uint8_t(jpeg[3]) == 0xE0)
        at = 4 + ((uint8_t(jpeg[4]) << 8) | uint8_t(jpeg[5]));
    jpeg.insert(at, segment);
    return jpeg;
}

inline bool WriteBytes(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets the file's modification time.
inline bool SetFileTime(const std::string& path, const QDateTime& when) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}

}  // namespace program_test
