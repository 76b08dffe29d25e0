// The framework's application: a fixed order of start-up whose product
// decisions (splash, resource module, settings key, templates, main frame,
// document-file kinds, window placement) are numbered hooks that the image
// application and the program override. It keeps the document templates by
// document kind, opens document files through its registry of kinds, holds
// the clipboard object, asks for a default printer at most every 15 seconds,
// closes the splash after its time-out and calls the idle-event handlers.
//
// One instance per user and display (QzInstanceChannel): a later start hands
// over "activate" and at most one path and ends. The first raises its main
// window and opens the path as a file given by the shell is opened.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/QzApp.h"
#include "platform/ui/QzMainFrame.h"

class QDialog;
class QPrinter;
class QzCmdUI;
class QzDocTemplate;
class QzDocument;
class QzInstanceChannel;
class QzResourceModule;
class QzXClipboard;
class QzXDocumentFile;
class QzXFileManagerList;

// What the command line asks: arguments that start with '-' are flags,
// everything else is a path (the first one is kept).
struct QzCommandLineInfo {
    int showCommand = 1;  // QzShowCommand the program was started with
    bool showSplash = true;
    bool embedded = false;  // started as a server for another program
    QString fileName;       // empty: nothing to open
    QStringList flags;
};

// A main window's place: the normal rectangle and how it is shown.
struct QzWindowPlacement {
    unsigned flags = 0;
    int showCommand = 1;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    QRect normal;  // left, top, right + 1, bottom + 1 as stored (QRect of those corners)
};

// Document kinds are found by their high 16 bits.
constexpr uint32_t kQzKindFamilyMask = 0xFFFF0000u;
constexpr uint32_t kQzKindPictures = 0x10000u;

class QzXApplication : public QzApp
{
public:
    QzXApplication();
    ~QzXApplication() override;

    static QzXApplication* Get();

    // The start-up order; false at the first failing step.
    bool InitInstance() override;
    // Clipboard released, ExitApplicationData, the instance socket closed.
    int ExitInstance() override;
    // The splash time-out, the printer question's age, the idle-event
    // handlers; then the base's passes.
    bool OnIdle(int count) override;

    // The numbered hooks, in their order.
    // 1: after the main window is shown; 0 ends start-up. [kinds registered,
    // clipboard and movie flag cleared; 0 when no kind was registered]
    virtual int InitApplicationData();
    // 2: [1]
    virtual int ExitApplicationData();
    // 3: the document of a document file (owned by this call from here on).
    virtual QzDocument* OpenDocFile(QzXDocumentFile* file, uint32_t kind);
    // 4: the document of the file at path, through the registry of kinds.
    virtual QzDocument* OpenPath(const QString& path);
    // 5: a new document of the kind's template, or null.
    virtual QzDocument* NewDocument(uint32_t kind);
    // 6: non-zero when a new picture document was made.
    virtual int NewImageDocument();
    // 7: fills GetFileManagerList(); answers non-zero when it did.
    virtual int RegisterDocumentFileKinds() = 0;
    // 8, 9: [nothing]; reason 1 is a user action or a failure, 0 the time-out.
    virtual void ShowSplash() {}
    virtual void CloseSplash(int reason) { (void)reason; }
    // 10: [a plain modal about box with the application's title]
    virtual void ShowAboutBox();
    // 11, 12: the clipboard object, owned.
    virtual void SetClipboard(QzXClipboard* clipboard, int keepSystemData);
    virtual QzXClipboard* GetClipboard() const { return clipboard_; }
    // 14: cached for 15 seconds of idle time.
    virtual int HasDefaultPrinter();
    // 15: the resource module made current for the rest of the run (owned);
    // [null: the current one stays]
    virtual QzResourceModule* LoadResourceModule() { return nullptr; }
    // 16: 1 when another instance runs and took over; the subclass calls it
    // first in its InitInstance.
    virtual int ActivatePreviousInstance();
    // 17: the company part of the settings key.
    virtual QString GetRegistryKey() = 0;
    // 18: [1]
    virtual int UsesOle() { return 1; }
    // 19: 0 ends start-up.
    virtual int AddDocTemplates() = 0;
    // 20: the main frame, loaded, or null (ends start-up).
    virtual QzMainFrame* CreateMainFrame() = 0;
    // 21: [1]
    virtual int UsesWindowPlacement() { return 1; }
    // 22: a stored placement before it is applied. [nothing]
    virtual void AdjustWindowPlacement(QzWindowPlacement& placement) { (void)placement; }
    // 23: [nothing: the settings are read as they are needed]
    virtual void LoadProfileSettings() {}
    // 24: [flags and the first path of the process's arguments]
    virtual void ParseCommandLine(QzCommandLineInfo& info);
    // The parse of a program's arguments (the first is the program).
    static void ParseArguments(const QStringList& args, QzCommandLineInfo& info);
    // 25: asks and closes every document; 0 at the first refusal, else the
    // number of templates.
    using QzApp::CloseAllDocuments;
    virtual int CloseAllDocuments();
    // 26
    virtual void UpdateCloseAllDocumentsUI(QzCmdUI* cmdUI);

    // The shell's open: checks the path and opens it through OpenPath. A
    // file that cannot be opened is reported, with the reason.
    QzDocument* OpenDocumentFile(const QString& path) override;
    // Tells the user that the file at path cannot be opened and why (a
    // message box naming the file).
    void ReportCannotOpen(const QString& path);

    // Templates by document kind (the template is owned as QzApp owns it).
    void AddDocTemplate(QzDocTemplate* docTemplate, uint32_t kind);
    QzDocTemplate* FindDocTemplate(uint32_t kind) const;
    // The open document of the kind whose file is path (compared as
    // canonical paths), or null.
    QzDocument* FindOpenDocument(const QString& path, uint32_t kind) const;
    void UpdateAllDocumentViews();

    QzXFileManagerList* GetFileManagerList() const { return fileKinds_.get(); }
    const QString& GetAppTitle() const { return appTitle_; }
    const QString& GetProgramFolder() const { return programFolder_; }
    const QString& GetCurrentFolder() const { return currentFolder_; }
    void SetCurrentFolder(const QString& path);
    const QzCommandLineInfo& GetCommandLineInfo() const { return commandLine_; }
    const QString& GetRegistryKeyName() const { return registryKey_; }

    void SetSplashShown(int flag) { splashShown_ = flag; }
    int GetSplashShown() const { return splashShown_; }
    void SetSplashTick(uint32_t tick) { splashTick_ = tick; }
    int GetMovieFlag() const { return movieFlag_; }
    void SetMovieFlag(int flag) { movieFlag_ = flag; }
    // Start-up has ended (successfully or not): the main window may close.
    bool IsStartupFinished() const { return startupFinished_; }
    // The printer answer is stale: asked again on next use.
    void SetPrinterCheckStale() { printerStale_ = true; }

    void SetStatusText(int pane, const QString& text);
    void SetStatusTextId(int pane, unsigned stringId);

    // The printer the program prints on: the default printer at first, with
    // whatever page setup the user gives it for the rest of the run.
    QPrinter* GetPrinter();
    // File Open: the open dialog with its previews; the chosen file opens as
    // OpenDocumentFile opens it.
    virtual void OnFileOpen();
    // Print Setup: the printer question is asked again; with a default
    // printer, the page setup dialog on the application's printer.
    virtual void OnFilePrintSetup();
    // Save All: every modified document of every template saves itself.
    virtual void SaveAllDocuments();
    bool AnyDocumentModified() const;
    // Runs a dialog of the application modally and answers its result;
    // tests answer in the user's place.
    virtual int RunModalDialog(QDialog* dialog);

    // The milliseconds clock of the splash and printer checks; tests step it.
    virtual uint32_t TickCount() const;
    // The screen size window placements are measured against.
    virtual QSize ScreenSize() const;
    // Asks the system for a default printer.
    virtual bool ProbeDefaultPrinter() const;

    // The name of the instance socket in the user's private folder: one per
    // display; tests give their own.
    virtual QString InstanceServerName() const;
    // A later instance's request arrived: raise the main window, open path.
    // Called from the event loop, one request at a time.
    virtual void OnInstanceRequest(const QString& path);

    // Resource text, with the id in place of a missing text.
    static QString LoadText(unsigned id);

protected:
    // The placement of step 13 read from "Settings"/"WindowPos".
    void PlaceMainWindow();

private:
    struct TemplateRecord {
        QzDocTemplate* docTemplate;
        uint32_t kind;
    };

    uint32_t splashTick_ = 0;
    uint32_t splashTimeout_ = 5000;
    int splashShown_ = 0;
    QString appTitle_;
    QzXClipboard* clipboard_ = nullptr;
    bool inSetClipboard_ = false;
    int movieFlag_ = 0;
    QzResourceModule* resourceModule_ = nullptr;  // owned
    QString programFolder_;
    QString currentFolder_;
    QString registryKey_;
    std::vector<TemplateRecord> templates_;
    bool printerStale_ = true;
    int printerAnswer_ = 0;
    uint32_t lastPrinterCheck_ = 0;
    QzCommandLineInfo commandLine_;
    std::unique_ptr<QzXFileManagerList> fileKinds_;
    std::unique_ptr<QzInstanceChannel> instanceChannel_;
    std::unique_ptr<QPrinter> printer_;
    // The document file OpenPath found its kind by opening: not opened again.
    const QzXDocumentFile* openedFile_ = nullptr;
    bool startupFinished_ = false;
};
