// Shared by the application and document tests: a document file kind for
// ".tst" files, a document that records what it is asked, and an
// application whose numbered hooks write into a log and can be made to fail.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/QzXApplication.h"
#include "framework/documents/QzXDocument.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzMainFrame.h"
#include "platform/ui/QzView.h"

namespace app_test {

// Ties three places together: the file's own kind, its registration with the file manager and the
// document template. They must use the same value for a ".tst" file to reach a TestDocument.
constexpr uint32_t kTestKind = 0x10077;

// The result code and the counters are static and nothing here resets them, so they carry over
// from test to test. A test should set them first through the returned references, or compare
// differences.
class TestDocFile : public QzXDocumentFile
{
public:
    TestDocFile() { SetKind(kTestKind); }
    TestDocFile(const TestDocFile& other) = default;
    // Clones are counted too, so the total may exceed the number of files a test made itself.
    ~TestDocFile() override { ++Deleted(); }
    QzXDocumentFile* Clone() const override { return new TestDocFile(*this); }
    // Counted before the code is answered, so failed opens are included.
    int Open(QzProgress*) override {
        ++Opens();
        return OpenCode();
    }

    static int& OpenCode() {
        static int code = 0;
        return code;
    }
    // How many times any test document file was opened.
    static int& Opens() {
        static int count = 0;
        return count;
    }
    static int& Deleted() {
        static int count = 0;
        return count;
    }
    static QzXDocumentFile* Make() { return new TestDocFile; }
};

// A Save As dialog that answers a fixed file, or null for Cancel.
class TestSaveAsDialog : public QzXSaveAsDialog
{
public:
    explicit TestSaveAsDialog(std::function<QzXDocumentFile*()> answer)
        : answer_(std::move(answer)) {}
    // An empty function cannot be called, so it is checked first and taken as Cancel.
    QzXDocumentFile* Run(QzXDocument*) override { return answer_ ? answer_() : nullptr; }

private:
    std::function<QzXDocumentFile*()> answer_;
};

class TestDocument : public QzXDocument
{
public:
    TestDocument() { AddSaveCommands(); }
    int LoadDocument() override { return 1; }
    int InitNewDocument() override { return 1; }
    // Shared by all test documents: from 0, the first untitled one gets 1 and the next 2,
    // whichever object asks.
    int NextUntitledNumber() override { return ++Counter(); }
    QString GetUntitledBaseName() override { return QStringLiteral("Image"); }
    // The file is noted even when saveCode reports a failure. Only the pointer is kept, so it may
    // be compared later but should not be followed once its owner may have freed the file.
    int SaveToFile(QzXDocumentFile* file) override {
        savedTo.push_back(file);
        return saveCode;
    }
    // Each dialog takes a copy of the answer, so a change to saveAsAnswer affects only dialogs
    // made afterwards. Cancelled dialogs are counted as well.
    QzXSaveAsDialog* CreateSaveAsDialog() override {
        ++saveAsAsked;
        return new TestSaveAsDialog(saveAsAnswer);
    }

    static int& Counter() {
        static int counter = 0;
        return counter;
    }
    int saveCode = 0;
    int saveAsAsked = 0;
    std::function<QzXDocumentFile*()> saveAsAnswer;  // empty: the dialog is cancelled
    std::vector<QzXDocumentFile*> savedTo;
};

// An application whose hooks write their names into log; the hook named by
// failAt fails.
class HookApp : public QzXApplication
{
public:
    std::vector<std::string> log;
    // Works only for hooks that go through Fails, and must match the logged name exactly. Left
    // empty, it makes none fail.
    std::string failAt;
    uint32_t tick = 0;
    QStringList arguments{QStringLiteral("program")};
    QString serverName;
    QSize screen;
    std::function<void(const QString&)> onRequest;
    // Modal dialogs never show: each is recorded and handed to answerDialog,
    // whose answer is the dialog's result (Rejected without one).
    std::vector<QDialog*> dialogsRun;
    std::function<int(QDialog*)> answerDialog;

    // Logs first, so the failing hook is itself in the log and a test can see where the start-up
    // stopped.
    bool Fails(const char* hook) {
        log.push_back(hook);
        return failAt == hook;
    }
    void ParseCommandLine(QzCommandLineInfo& info) override {
        log.push_back("ParseCommandLine");
        // Reads the list above instead of the process's own arguments; its first entry stands for
        // the program name.
        ParseArguments(arguments, info);
    }
    QzResourceModule* LoadResourceModule() override {
        log.push_back("LoadResourceModule");
        return nullptr;
    }
    QString GetRegistryKey() override {
        log.push_back("GetRegistryKey");
        return QStringLiteral("Velmora Japan");
    }
    int UsesOle() override { return Fails("UsesOle") ? 0 : 1; }
    // Stamps the splash with the same tick that TickCount answers, so a test ages it by raising
    // tick, without waiting.
    void ShowSplash() override {
        log.push_back("ShowSplash");
        SetSplashTick(tick);
        SetSplashShown(1);
    }
    void CloseSplash(int reason) override {
        // Without this check, a close with no splash showing would add a line to the log.
        if (!GetSplashShown()) return;
        log.push_back("CloseSplash " + std::to_string(reason));
        SetSplashShown(0);
    }
    void LoadProfileSettings() override { log.push_back("LoadProfileSettings"); }
    QzMainFrame* CreateMainFrame() override {
        if (Fails("CreateMainFrame")) return nullptr;
        auto* frame = new QzMainFrame;
        frame->resize(800, 600);
        return frame;
    }
    int AddDocTemplates() override {
        if (Fails("AddDocTemplates")) return 0;
        AddDocTemplate(new QzDocTemplate(
                           0, [] { return new TestDocument; }, [] { return new QzChildFrame; },
                           [] { return new QzView; }),
                       kTestKind);
        return 1;
    }
    void AdjustWindowPlacement(QzWindowPlacement&) override {
        log.push_back("AdjustWindowPlacement");
    }
    QSize ScreenSize() const override {
        // A default QSize is invalid, so the real screen is used until a test sets one.
        return screen.isValid() ? screen : QzXApplication::ScreenSize();
    }
    int UsesWindowPlacement() override { return Fails("UsesWindowPlacement") ? 0 : 1; }
    int InitApplicationData() override {
        // A forced failure returns before the base class runs, so none of its set-up is done.
        if (Fails("InitApplicationData")) return 0;
        return QzXApplication::InitApplicationData();
    }
    int RegisterDocumentFileKinds() override {
        if (Fails("RegisterDocumentFileKinds")) return 0;
        return GetFileManagerList()->RegisterKind(&TestDocFile::Make, kTestKind, QzString("Test"),
                                                  ".tst");
    }
    uint32_t TickCount() const override { return tick; }
    QString InstanceServerName() const override {
        return serverName.isEmpty() ? QzXApplication::InstanceServerName() : serverName;
    }
    int RunModalDialog(QDialog* dialog) override {
        // Recorded before the answer is asked for, so answerDialog already finds the dialog in the
        // list.
        dialogsRun.push_back(dialog);
        return answerDialog ? answerDialog(dialog) : QDialog::Rejected;
    }
    void OnInstanceRequest(const QString& path) override {
        // The base class handles the request first, so the callback sees the application as that
        // left it.
        QzXApplication::OnInstanceRequest(path);
        if (onRequest) onRequest(path);
    }
};

}  // namespace app_test
