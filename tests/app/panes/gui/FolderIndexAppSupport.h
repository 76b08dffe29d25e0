// The end-to-end tests of the folder index window: the program's application
// object started as the program starts it (offscreen, no splash, its own
// configuration, trash, cache and runtime folders), and what a user does in
// it: commands chosen from the window's menus, dialogs answered once they
// are on screen, message boxes read and answered.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/application/QzXVelmoraApplication.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/tree/QzXDriveView.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzCommandAction.h"
#include "platform/ui/QzView.h"
#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"

namespace folder_index_app {

// The application object with the command line a test gives; the window
// placement of earlier runs is not read.
class EndToEndApp : public QzXVelmoraApplication
{
public:
    QString serverName;
    QStringList arguments{QStringLiteral("velmora-pixenta"), QStringLiteral("-nosplash")};
    QString InstanceServerName() const override { return serverName; }
    QStringList CommandLineArguments() const override { return arguments; }
    void LoadProfileSettings() override {}
};

// Answers the next modal dialog of type Dialog the way act says, as the
// user would once it is on screen.
template <class Dialog>
void AnswerNextDialog(std::function<void(Dialog*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// Answers every modal dialog of type Dialog shown while it lives, and
// counts them.
template <class Dialog>
class DialogAnswerer
{
public:
    explicit DialogAnswerer(std::function<void(Dialog*, int shown)> act) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, act] {
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            // A dialog answered already may still be closing.
            if (!dialog || dialog->property(kAnswered).toBool()) return;
            dialog->setProperty(kAnswered, true);
            act(dialog, ++shown_);
        });
        timer_.start();
    }
    int Shown() const { return shown_; }

private:
    static constexpr char kAnswered[] = "answeredByTest";
    QTimer timer_;
    int shown_ = 0;
};

// Every message box's text, answered from a list (then with No).
class MessageBoxes
{
public:
    MessageBoxes() {
        QzSetMessageBoxHandler([this](const QzMessageBoxRequest& request) {
            texts.push_back(request.text);
            if (answers.empty()) return QMessageBox::No;
            const QMessageBox::StandardButton answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
    }
    ~MessageBoxes() { QzSetMessageBoxHandler({}); }
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    std::vector<QMessageBox::StandardButton> answers;
    std::vector<QString> texts;
};

// Chooses the command from the main window's menus, as a click on the item
// does, after the menus have set their items' state; false when no enabled
// item carries it.
inline bool ChooseFromMenu(QMainWindow* frame, unsigned id) {
    std::vector<QMenu*> open;
    for (QAction* action : frame->menuBar()->actions())
        if (action->menu()) open.push_back(action->menu());
    while (!open.empty()) {
        QMenu* menu = open.back();
        open.pop_back();
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->menu()) open.push_back(action->menu());
            auto* item = dynamic_cast<QzCommandAction*>(action);
            if (!item || item->GetId() != id) continue;
            if (!item->isEnabled()) return false;
            item->trigger();
            return true;
        }
    }
    return false;
}

inline QStringList IndexNames(VelmoraDiskContactSheetDocument* index) {
    QStringList names;
    for (int position = 0; position < index->GetCount(); ++position) {
        QzString name;
        QzCS_ImageFileName(index->GetKeyAt(position), &name);
        names << QString::fromUtf8(name.GetText());
    }
    names.sort();
    return names;
}

inline int32_t KeyOf(VelmoraDiskContactSheetDocument* index, const QString& name) {
    for (int position = 0; position < index->GetCount(); ++position) {
        QzString shown;
        QzCS_ImageFileName(index->GetKeyAt(position), &shown);
        if (name == QString::fromUtf8(shown.GetText())) return index->GetKeyAt(position);
    }
    return -1;
}

// The program started on its own settings and folders, as its entry starts
// it; ended after each test.
class FolderIndexAppTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        app_ = std::make_unique<EndToEndApp>();
        app_->serverName = QStringLiteral("velmora-e2e-%1").arg(::getpid());
        ASSERT_TRUE(app_->InitInstance());
        started_ = true;
        app_->GetAppFrame()->GetDriveView()->SetOpenFolderHandler(nullptr);
    }
    void TearDown() override {
        QzSetMessageBoxHandler({});
        if (started_) app_->ExitInstance();
        app_.reset();
    }

    // Shows folder in the index window and makes that window the active
    // one, so the main window's menus are the index's.
    VelmoraDiskContactSheetDocument* ShowFolder(const QString& folder) {
        app_->ShowFolderInIndex(folder, 1);
        VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
        if (!index || index->GetViews().empty()) return nullptr;
        app_->GetAppFrame()->MDIActivate(index->GetViews().front()->GetParentFrame());
        QCoreApplication::processEvents();
        return index;
    }
    // The index's idle passes, as the program runs them between events.
    void IdlePasses(int passes) {
        for (int pass = 0; pass < passes; ++pass) {
            app_->OnIdle(pass);
            QCoreApplication::processEvents();
        }
    }

    TestTrashHome trash_;
    TestConfigHome configHome_;
    TestTempDir cache_;
    TestTempDir runtime_;
    ScopedEnvVar cacheEnv_{"XDG_CACHE_HOME", cache_.path()};
    ScopedEnvVar runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
    std::unique_ptr<EndToEndApp> app_;
    bool started_ = false;
};

}  // namespace folder_index_app
