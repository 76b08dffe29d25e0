/*
 * Runs the program from start-up to exit around one global application pointer. Run calls
 * InitInstance, then waits in a QEventLoop with OnIdle as its idle pass, and last destroys the
 * main frame and answers ExitInstance. The loop ends through Quit, which MainWindowGone also calls
 * when the main frame goes. Document commands go to the templates, new and opened files to the
 * first one. A QzQtApplication must exist before Run.
 */
#include "platform/ui/QzApp.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <optional>

#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzIdlePasses.h"
#include "platform/ui/QzMainFrame.h"
#include "platform/ui/QzQtApplication.h"
#include "resources/QzCommandIds.h"

namespace {

QzApp* g_app = nullptr;

}  // namespace

QzApp::QzApp() {
    g_app = this;
    AddCommand(kIdAppExit, [this] { OnAppExit(); });
}

QzApp::~QzApp() {
    // The frame goes first, while the templates are still there; they then go in the reverse of
    // the order they were added.
    DestroyMainWindow();
    for (auto it = templates_.rbegin(); it != templates_.rend(); ++it) delete *it;
    templates_.clear();
    if (g_app == this) g_app = nullptr;
}

QzApp* QzApp::Get() { return g_app; }

// Out of line: the pointer to the main frame needs the frame's whole class.
QzMainFrame* QzApp::GetMainWnd() const { return mainWnd_; }
void QzApp::SetMainWnd(QzMainFrame* frame) { mainWnd_ = frame; }

int QzApp::Run() {
    QzQtApplication* qt = QzQtApplication::Instance();
    if (qt == nullptr) {
        qWarning("QzApp::Run needs a QzQtApplication");
        return -1;
    }
    // Closing the last window does not end the program; the main frame's
    // close does.
    qt->setQuitOnLastWindowClosed(false);
    exitCode_ = 0;
    // Cleared before InitInstance, so that a Quit during start-up is kept and the loop below is
    // skipped.
    quitRequested_ = false;
    if (!InitInstance()) {
        DestroyMainWindow();
        return ExitInstance();
    }
    if (!quitRequested_) {
        QEventLoop loop;
        loop_ = &loop;
        QzIdlePasses* idle = qt->GetIdlePasses();
        // The level passed is that of the loop entered just below: with none running now, 0 + 1
        // gives 1, while a loop nested in it, such as a dialog's, has 2.
        idle->Start([this](int count) { return OnIdle(count); },
                    QThread::currentThread()->loopLevel() + 1);
        exitCode_ = loop.exec();
        idle->Stop();
        loop_ = nullptr;
    }
    DestroyMainWindow();
    return ExitInstance();
}

bool QzApp::InitInstance() { return true; }

int QzApp::ExitInstance() { return exitCode_; }

bool QzApp::OnIdle(int count) {
    if (count <= 0 && mainWnd_ != nullptr && !mainWnd_->IsDestroyed())
        mainWnd_->OnIdleUpdateCmdUI();
    return count < 1;
}

void QzApp::Quit(int code) {
    exitCode_ = code;
    quitRequested_ = true;
    if (loop_ != nullptr) loop_->exit(code);
}

void QzApp::AddDocTemplate(QzDocTemplate* docTemplate) {
    if (docTemplate != nullptr) templates_.push_back(docTemplate);
}

QzDocument* QzApp::OpenDocumentFile(const QString& path) {
    if (templates_.empty() || path.isEmpty()) return nullptr;
    return templates_.front()->OpenDocumentFile(QFileInfo(path).absoluteFilePath());
}

void QzApp::OnFileNew() {
    if (!templates_.empty()) templates_.front()->OpenDocumentFile(std::nullopt);
}

void QzApp::OnAppExit() {
    if (mainWnd_ != nullptr) mainWnd_->close();
}

bool QzApp::SaveAllModified() {
    for (QzDocTemplate* docTemplate : templates_)
        if (!docTemplate->SaveAllModified()) return false;
    return true;
}

void QzApp::CloseAllDocuments(bool endSession) {
    for (QzDocTemplate* docTemplate : templates_) docTemplate->CloseAllDocuments(endSession);
}

void QzApp::AddToRecentFileList(const QString&) {}

void QzApp::MainWindowGone(QzMainFrame* frame) {
    if (mainWnd_ != frame) return;
    mainWnd_ = nullptr;
    Quit(0);
}

void QzApp::DestroyMainWindow() {
    if (QzMainFrame* frame = mainWnd_) {
        // Cleared before the delete, so a MainWindowGone for this frame finds no match and its
        // Quit(0) cannot overwrite the exit code that ExitInstance has yet to read.
        mainWnd_ = nullptr;
        delete frame;
    }
    // Windows taken away earlier wait for the event loop to delete them.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
