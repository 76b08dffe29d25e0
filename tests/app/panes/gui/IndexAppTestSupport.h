// The program started as it starts for a user (its application object,
// offscreen, with its own frame, folder tree and servers), for the tests of
// the folder index window: pictures written at test time, the program's own
// event loop with its idle passes run until what the test waits for has
// happened, and message boxes read and answered.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/application/QzXVelmoraApplication.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzIdlePasses.h"
#include "platform/ui/QzQtApplication.h"
#include "tests/app/panes/gui/FolderIndexAppSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"
#include "tests/support/TestTextPrinting.h"

namespace index_app_test {

using IndexTestApp = folder_index_app::EndToEndApp;

// A red picture of width x height saved as JPEG at path; false when it
// could not be written.
inline bool WriteRedJpeg(const QString& path, int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(220, 30, 30));
    // A blue block in the top-left corner shows which way the picture stands.
    for (int y = 0; y < height / 4; ++y)
        for (int x = 0; x < width / 4; ++x) picture.setPixel(x, y, qRgb(20, 40, 230));
    return picture.save(path, "JPEG", 95);
}

// The names of the files the index lists, in display order.
inline QStringList ListedNames(VelmoraDiskContactSheetDocument* index) {
    QStringList names;
    for (int position = 0; position < index->GetCount(); ++position) {
        QzString name;
        QzCS_ImageFileName(index->GetKeyAt(position), &name);
        names << QString::fromUtf8(name.GetText());
    }
    return names;
}

using folder_index_app::AnswerNextDialog;
using folder_index_app::KeyOf;

class IndexAppTest : public ::testing::Test
{
protected:
    void SetUp() override { ui_test::EnsureUiApplication(); }
    void TearDown() override {
        QzSetMessageBoxHandler({});
        if (started_) app_->ExitInstance();
        app_.reset();
    }

    // Starts the program with the command line's paths after its own flags;
    // false when its start-up failed.
    bool Start(const QStringList& paths = {}) {
        app_ = std::make_unique<IndexTestApp>();
        app_->serverName = QStringLiteral("velmora-index-app-%1").arg(::getpid());
        app_->arguments << paths;
        started_ = app_->InitInstance();
        return started_;
    }

    // Runs the program's own event loop with its idle passes until done
    // answers true (asked at every pass). There is no time limit: a busy
    // machine is slow, and what never comes is a fault the test run's own
    // limit ends.
    void RunUntil(const std::function<bool()>& done) {
        auto* qt = dynamic_cast<QzQtApplication*>(QCoreApplication::instance());
        ASSERT_NE(qt, nullptr);
        if (done()) return;
        QEventLoop loop;
        QzIdlePasses* passes = qt->GetIdlePasses();
        passes->Start(
            [&](int count) {
                app_->OnIdle(count);
                if (done()) {
                    loop.quit();
                    return false;
                }
                // What the test waits for (the folder tree's pause, the
                // thumbnail thread) sends the loop no event: the passes keep
                // coming, a little apart.
                QThread::msleep(1);
                return true;
            },
            QThread::currentThread()->loopLevel() + 1);
        loop.exec();
        passes->Stop();
    }

    QString StatusCount() const {
        auto* pane = app_->GetAppFrame()->statusBar()->findChild<QLabel*>("StatusPane1");
        return pane ? pane->text() : QString();
    }

    // Answers every message box with answer and keeps its text.
    void AnswerMessages(QMessageBox::StandardButton answer) {
        QzSetMessageBoxHandler([this, answer](const QzMessageBoxRequest& request) {
            messages_ << request.text;
            return answer;
        });
    }

    TestConfigHome configHome_;
    TestTempDir cache_;
    TestTempDir runtime_;
    ScopedEnvVar cacheEnv_{"XDG_CACHE_HOME", cache_.path()};
    ScopedEnvVar runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
    std::unique_ptr<IndexTestApp> app_;
    bool started_ = false;
    QStringList messages_;
};

}  // namespace index_app_test
