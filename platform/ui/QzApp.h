// The application: the order of start-up and exit, the document templates,
// the main frame and the idle passes of the top-level event loop. main()
// makes the QzQtApplication first, then the application object, and returns
// its Run(). The top-level loop is a QEventLoop; its waits drive the idle
// passes (QzIdlePasses).
//
// Paths the application is given are made absolute at once; the program
// never changes its current folder, since worker threads resolve paths at
// the same time.
#pragma once

#include <QPointer>
#include <QString>
#include <vector>

#include "platform/ui/QzCmdTarget.h"

class QEventLoop;
class QzDocTemplate;
class QzDocument;
class QzMainFrame;

class QzApp : public QzCmdTarget
{
public:
    QzApp();
    // Deletes the main frame if it is still there and the templates with
    // their documents.
    ~QzApp() override;

    // The one application object, or null.
    static QzApp* Get();

    // The program's life. InitInstance; when it fails, the main frame is
    // destroyed and ExitInstance runs. Otherwise the top-level event loop
    // runs, with its idle passes, until Quit or until the main frame is
    // destroyed; then the main frame goes and ExitInstance runs. Answers
    // ExitInstance's answer. Needs a QzQtApplication (-1 without one).
    int Run();
    // Start-up. [true]
    virtual bool InitInstance();
    // Exit. [the code the loop ended with]
    virtual int ExitInstance();
    // One idle pass: count is 0 for the first pass after each quiet period.
    // Answers whether another pass is wanted. [pass 0 brings the main frame's
    // tool bars and titles up to date; answers count < 1: two passes]
    virtual bool OnIdle(int count);
    // Ends the top-level loop with code once the current event is handled;
    // before the loop runs, the loop is not entered.
    void Quit(int code = 0);
    bool IsRunning() const { return loop_ != nullptr; }

    QzMainFrame* GetMainWnd() const;
    // The main frame (the application deletes it when the program ends).
    void SetMainWnd(QzMainFrame* frame);

    // Templates, owned, in the order added.
    void AddDocTemplate(QzDocTemplate* docTemplate);
    const std::vector<QzDocTemplate*>& GetDocTemplates() const { return templates_; }

    // Opens the file at path (made absolute) with the first template;
    // subclasses choose the template by the file. Null when nothing opened.
    virtual QzDocument* OpenDocumentFile(const QString& path);
    // A new document of the first template.
    void OnFileNew();
    // The Exit command: the main frame is closed as its close box does.
    void OnAppExit();
    // Asks every document of every template whether it may close; false at
    // the first refusal.
    virtual bool SaveAllModified();
    // Closes every document of every template without asking.
    virtual void CloseAllDocuments(bool endSession);
    // A document was opened from or saved to path. [nothing]
    virtual void AddToRecentFileList(const QString& path);

private:
    friend class QzMainFrame;
    // The main frame was destroyed: the loop ends.
    void MainWindowGone(QzMainFrame* frame);
    // Deletes the main frame now, and what waits to be deleted.
    void DestroyMainWindow();

    std::vector<QzDocTemplate*> templates_;
    QPointer<QzMainFrame> mainWnd_;
    QEventLoop* loop_ = nullptr;
    int exitCode_ = 0;
    bool quitRequested_ = false;
};
