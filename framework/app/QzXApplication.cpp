/*
 * Brings the program up in a fixed order, routes every path to be opened through one chain, and
 * closes it all down again. A path from the command line, the open dialog or a later instance
 * enters at OpenDocumentFile, goes to OpenPath, which finds its kind, and ends in OpenDocFile,
 * which hands the file to the template of that kind. The list of templates is shared by lookup,
 * saving, closing and view updates. Document kinds must be registered and the main frame set
 * before anything can open, which is why InitInstance opens the command line's file last. Idle
 * passes age the splash and the printer answer.
 */
#include "framework/app/QzXApplication.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "core/base/QzString.h"
#include "framework/app/QzInstanceChannel.h"
#include "framework/app/QzMIdleEventHandler.h"
#include "framework/app/QzXClipboard.h"
#include "framework/app/QzXProfile.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "framework/dialogs/QzXOpenDialog.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/docfiles/QzXUnreadableDocFile.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzDocument.h"
#include "platform/ui/QzMainFrame.h"
#include "resources/QzCommandIds.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

// OnIdle compares with >, so an answer goes stale on the first pass after more than 15000 ms, not
// at exactly 15000.
constexpr uint32_t kPrinterCheckMs = 15000;
constexpr unsigned kCmdCloseAllDocuments = kIdWindowCloseAll;
constexpr unsigned kCmdSaveAll = kIdFileSaveAll;

// Qt gives an empty canonical path for a file that does not exist; the absolute path then stands
// in, so a document whose file was deleted can still be compared. For existing files symbolic
// links are resolved, so a link and its target compare equal.
QString CanonicalOrAbsolute(const QString& path) {
    QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

// The commands are bound to lambdas that call the virtual methods when they run, so an override in
// a subclass takes effect although the binding is made here, before the subclass is constructed.
QzXApplication::QzXApplication() : fileKinds_(std::make_unique<QzXFileManagerList>()) {
    AddCommand(kIdFileNew, [this] { CloseSplash(1); });
    AddCommand(kIdFileOpen, [this] { OnFileOpen(); });
    AddCommand(kIdAppAbout, [this] { ShowAboutBox(); });
    AddCommand(kIdFilePrintSetup, [this] { OnFilePrintSetup(); });
    AddCommand(kCmdSaveAll, [this] { SaveAllDocuments(); });
    AddUpdateCommandUI(kCmdSaveAll,
                       [this](QzCmdUI* cmdUI) { cmdUI->Enable(AnyDocumentModified()); });
    // Menu updates come often; HasDefaultPrinter answers them from its cached value instead of
    // asking the system each time.
    AddUpdateCommandUI(kIdFilePrintSetup,
                       [this](QzCmdUI* cmdUI) { cmdUI->Enable(HasDefaultPrinter() != 0); });
    AddCommand(kCmdCloseAllDocuments, [this] { CloseAllDocuments(); });
    AddUpdateCommandUI(kCmdCloseAllDocuments,
                       [this](QzCmdUI* cmdUI) { UpdateCloseAllDocumentsUI(cmdUI); });
    // These two ids get no command here, only an updater that keeps them disabled.
    for (unsigned id : {32771u, 32772u})
        AddUpdateCommandUI(id, [](QzCmdUI* cmdUI) { cmdUI->Enable(false); });
}

// The channel goes first, because its handler captures this object and must not be called while
// the rest is taken apart.
QzXApplication::~QzXApplication() {
    instanceChannel_.reset();
    if (clipboard_) {
        QzXClipboard* held = clipboard_;
        // Cleared before the release, so that a call coming back from ReleaseData finds no held
        // object to free a second time.
        clipboard_ = nullptr;
        held->ReleaseData();
        delete held;
    }
    if (resourceModule_) {
        // The current module is reset only if it is still ours: the global pointer must not
        // outlive the module, and a module someone else made current stays.
        if (QzResourceModule::Current() == resourceModule_) QzResourceModule::SetCurrent(nullptr);
        delete resourceModule_;
    }
}

// Null when there is no application object, or when it is a QzApp of another type.
QzXApplication* QzXApplication::Get() { return dynamic_cast<QzXApplication*>(QzApp::Get()); }

// Looks in the resource strings first and in the program's own strings second, both read as UTF-8.
// An id found in neither gives an empty string, so callers that need a format bring their own
// fallback.
QString QzXApplication::LoadText(unsigned id) {
    const char* text = QzFindResourceString(id);
    if (!text) text = QzResourceModule::ProgramString(id);
    return text ? QString::fromUtf8(text) : QString();
}

bool QzXApplication::InitInstance() {
    // The steps run inside a lambda so that each early return still passes the line that sets
    // startupFinished_.
    const bool ok = [this] {
        // Comes first because the embedded flag, the show command and the file name read here
        // steer the later steps.
        ParseCommandLine(commandLine_);
        programFolder_ = QCoreApplication::applicationDirPath() + '/';
        if (QzResourceModule* module = LoadResourceModule()) {
            resourceModule_ = module;
            QzResourceModule::SetCurrent(module);
        }
        // Must be known before PlaceMainWindow, which builds the settings path from it.
        registryKey_ = GetRegistryKey();
        UsesOle();  // no object embedding on this platform; the hook keeps its place
        const int show = commandLine_.showCommand;
        // A start that is hidden or minimised shows no splash either, since the user did not ask
        // to see anything yet.
        const bool quietStart = show == kQzShowHide || show == kQzShowMinimized || show == 6 ||
                                show == kQzShowMinNoActive;
        if (!commandLine_.embedded && !quietStart && commandLine_.showSplash) ShowSplash();
        LoadProfileSettings();
        QzMainFrame* frame = CreateMainFrame();
        if (!frame) {
            CloseSplash(1);
            return false;
        }
        // PlaceMainWindow and the message boxes take the frame from GetMainWnd, so it is set
        // before either can be reached.
        SetMainWnd(frame);
        if (!AddDocTemplates()) {
            CloseSplash(1);
            return false;
        }
        // An embedded start takes neither branch: its frame exists but is not shown here.
        if (!commandLine_.embedded && UsesWindowPlacement()) {
            frame->setAcceptDrops(true);
            PlaceMainWindow();
            frame->update();
        } else if (!commandLine_.embedded) {
            frame->show();
        }
        appTitle_ = LoadText(kIdsAppTitle);
        // Registers the document kinds, so it has to precede the opening of the command line's
        // file, which is looked up among them.
        if (!InitApplicationData()) return false;
        // A file that cannot be opened is reported; the program is there all
        // the same, rather than gone without a word.
        if (!commandLine_.embedded && !commandLine_.fileName.isEmpty())
            OpenDocumentFile(commandLine_.fileName);
        return true;
    }();
    // Whether it worked or not, start-up is over: the window may be closed
    // from now on (a program started minimised sees no paint to wait for).
    startupFinished_ = true;
    return ok;
}

// The clipboard is released here, while the object is still whole and an override of SetClipboard
// can run. Passing 0 empties the system clipboard as well. The destructor then finds nothing left
// to free.
int QzXApplication::ExitInstance() {
    SetClipboard(nullptr, 0);
    ExitApplicationData();
    instanceChannel_.reset();
    return QzApp::ExitInstance();
}

// The clock starts at the first call, so times count from there. The 32-bit value wraps after
// about 49.7 days; the unsigned differences taken in OnIdle stay right across the wrap: 100 -
// 4294967000 gives 396.
uint32_t QzXApplication::TickCount() const {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return static_cast<uint32_t>(clock.elapsed());
}

bool QzXApplication::OnIdle(int count) {
    const uint32_t now = TickCount();
    // With a tick of 1000 and the time-out of 5000, the first pass at 6000 or later closes the
    // splash. The shown flag is not cleared here, so the call is repeated on each pass until
    // SetSplashShown(0).
    if (splashShown_ && now - splashTick_ >= splashTimeout_) CloseSplash(0);
    if (now - lastPrinterCheck_ > kPrinterCheckMs) {
        // Only marks the answer as old. The system is asked when somebody next wants to know, so
        // an idle pass never waits for the printer query.
        printerStale_ = true;
        lastPrinterCheck_ = now;
    }
    // Handlers with work left (thumbnails still to draw) keep the passes
    // coming; otherwise they stop until the next activity.
    const bool more = QzMIdleEventHandler::DispatchIdleEvents();
    // The base call stands on the left of ||, so it runs even when the handlers already asked for
    // more passes.
    return QzApp::OnIdle(count) || more;
}

int QzXApplication::InitApplicationData() {
    const int registered = RegisterDocumentFileKinds();
    // The pointer is cleared without a release, so SetClipboard belongs after this step.
    clipboard_ = nullptr;
    movieFlag_ = 0;
    return registered ? 1 : 0;
}

int QzXApplication::ExitApplicationData() { return 1; }

void QzXApplication::ParseCommandLine(QzCommandLineInfo& info) {
    ParseArguments(QCoreApplication::arguments(), info);
}

// Adds to info without resetting it, so each parse needs a fresh one. "prog -q a.jpg b.jpg" gives
// the flag "-q" and the file a.jpg; b.jpg is dropped. A file name that starts with '-' counts as a
// flag.
void QzXApplication::ParseArguments(const QStringList& args, QzCommandLineInfo& info) {
    for (int i = 1; i < args.size(); ++i) {
        if (args[i].startsWith('-'))
            info.flags << args[i];
        else if (info.fileName.isEmpty())
            info.fileName = args[i];
    }
    info.embedded = info.flags.contains("-Embedding", Qt::CaseInsensitive);
    if (info.embedded) info.showSplash = false;
}

// Recorded twice: here for lookup by kind, in the base for ownership.
void QzXApplication::AddDocTemplate(QzDocTemplate* docTemplate, uint32_t kind) {
    templates_.push_back({docTemplate, kind});
    QzApp::AddDocTemplate(docTemplate);
}

// Only the high halves are compared, so kind 0x10003 finds a template added for 0x10000. If two
// templates share a family, the one added first wins.
QzDocTemplate* QzXApplication::FindDocTemplate(uint32_t kind) const {
    for (const TemplateRecord& record : templates_)
        if ((record.kind & kQzKindFamilyMask) == (kind & kQzKindFamilyMask))
            return record.docTemplate;
    return nullptr;
}

QzDocument* QzXApplication::FindOpenDocument(const QString& path, uint32_t kind) const {
    QzDocTemplate* docTemplate = FindDocTemplate(kind);
    if (!docTemplate || path.isEmpty()) return nullptr;
    const QString wanted = CanonicalOrAbsolute(path);
    for (QzDocument* document : docTemplate->GetDocuments()) {
        // A document not yet saved has no path and can match no file.
        if (document->GetPathName().isEmpty()) continue;
        if (CanonicalOrAbsolute(document->GetPathName()) == wanted) return document;
    }
    return nullptr;
}

QzDocument* QzXApplication::NewDocument(uint32_t kind) {
    QzDocTemplate* docTemplate = FindDocTemplate(kind);
    // No path at all, as opposed to an empty one, asks the template for a document without a file.
    return docTemplate ? docTemplate->OpenDocumentFile(std::nullopt, true) : nullptr;
}

int QzXApplication::NewImageDocument() { return NewDocument(kQzKindPictures) ? 1 : 0; }

QzDocument* QzXApplication::OpenPath(const QString& path) {
    const QByteArray bytes = path.toUtf8();
    QzXDiskFile file(bytes.constData());
    QzXDocumentFile* documentFile = fileKinds_->OpenDocumentFile(&file, kQzKindFamilyMask, 1, 1);
    if (!documentFile) {
        // A file that looks like a picture is said not to open; others (a
        // dropped folder's sound clips and notes) are passed over, and a
        // movie is left to the player, which reads more than our kinds do.
        if (fileKinds_->HasKindForExtension(&file, kQzKindPictures)) ReportCannotOpen(path);
        return nullptr;
    }
    // Finding the kind opened the file already: OpenDocFile takes it as it is.
    openedFile_ = documentFile;
    // The kind is cut down to its family. openedFile_ tells OpenDocFile to skip Open for this one
    // pointer; it is cleared again afterwards in case an override of OpenDocFile did not use it.
    QzDocument* document = OpenDocFile(documentFile, documentFile->GetKind() & kQzKindFamilyMask);
    openedFile_ = nullptr;
    return document;
}

QzDocument* QzXApplication::OpenDocFile(QzXDocumentFile* file, uint32_t kind) {
    // The document file is ours until a document adopts it: every way out
    // that leaves it unadopted deletes it.
    std::unique_ptr<QzXDocumentFile> owned(file);
    if (!file) return nullptr;
    QzXProgress progress(QzXUIContext::GetDefault());
    progress.SetRange(0, 2);
    CloseSplash(1);
    // The note is read once and cleared at once, so a further open started from inside this call
    // cannot mistake its file for the one already opened.
    const bool opened = file == openedFile_;
    openedFile_ = nullptr;
    QzString fileName;
    file->GetFileName(&fileName);
    const QString path = QString::fromUtf8(fileName.GetText());
    // Open answers 0 for success. On failure the owned file is deleted on return.
    if (!opened && file->Open(&progress) != 0) {
        // A picture file on disk is said not to open (the camera's own copies
        // are reported by the camera's messages; a movie goes to the player).
        if (!path.isEmpty() && !file->IsMovie() && dynamic_cast<QzXDiskFile*>(file->GetFile()))
            ReportCannotOpen(path);
        return nullptr;
    }
    if (!path.isEmpty()) {
        // The file is open already: the new document file is dropped and the existing document is
        // returned, with its frame brought forward. A document without views is returned as it is.
        if (QzDocument* open = FindOpenDocument(path, kind)) {
            if (!open->GetViews().empty())
                if (QzChildFrame* frame = open->GetViews().front()->GetParentFrame())
                    frame->ActivateFrame();
            return open;
        }
    }
    QzDocTemplate* docTemplate = FindDocTemplate(kind);
    if (!docTemplate) return nullptr;
    // Ownership moves to the pending slot before the template runs, because the document picks the
    // file up from there. Keeping it in owned as well would delete a file that a document had
    // adopted.
    QzXDocumentFile::SetOpeningDocumentFile(owned.release());
    progress.SetPos(1);
    QzDocument* document = docTemplate->OpenDocumentFile(path, true);
    // A document that took the file cleared the pending one; what is still
    // pending was not taken.
    if (QzXDocumentFile* left = QzXDocumentFile::GetOpeningDocumentFile(); left == file) {
        QzXDocumentFile::SetOpeningDocumentFile(nullptr);
        delete left;
    }
    if (document) progress.Finish();
    return document;
}

// Tests that the path can be read before any kind is tried. An empty path, or one that starts with
// a space, is turned down without a message.
QzDocument* QzXApplication::OpenDocumentFile(const QString& path) {
    CloseSplash(1);
    if (path.isEmpty() || path.front() == ' ') return nullptr;
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly)) {
        probe.close();
        const QString absolute = QFileInfo(path).absoluteFilePath();
        // A file named by the user is said not to open whatever it is;
        // OpenPath speaks for those that look like pictures.
        const QByteArray bytes = absolute.toUtf8();
        const QzXDiskFile file(bytes.constData());
        if (!fileKinds_->HasKindForExtension(&file, kQzKindFamilyMask)) {
            // No kind claims the extension, so the registry is asked to open the file just to
            // learn whether any kind can. The result is thrown away and OpenPath opens it anew;
            // without this trial OpenPath would return null without a word.
            std::unique_ptr<QzXDocumentFile> opens(
                fileKinds_->OpenDocumentFile(&file, kQzKindFamilyMask, 1, 1));
            if (!opens) {
                ReportCannotOpen(absolute);
                return nullptr;
            }
        }
        return OpenPath(absolute);
    }
    QString format = LoadText(kIdsCannotOpenFile);
    // With no text in the resources the message is the bare path, so the user still learns which
    // file it was.
    if (format.isEmpty()) format = QStringLiteral("%s");
    QzMessageBoxRequest request;
    request.owner = GetMainWnd();
    request.text = QString(format).replace(QStringLiteral("%s"), path);
    request.buttons = QMessageBox::Ok;
    QzMessageBox(request);
    return nullptr;
}

// Builds up to three lines: the message with the path, the reason, and what the reader itself said
// if FindReason filled in words.
void QzXApplication::ReportCannotOpen(const QString& path) {
    const QByteArray bytes = path.toUtf8();
    const QzXDiskFile file(bytes.constData());
    std::string words;
    const QzXUnreadableDocFile::Reason reason =
        QzXUnreadableDocFile::FindReason(*fileKinds_, file, &words);
    QString format = LoadText(kIdsCannotOpenFile);
    if (format.isEmpty()) format = QStringLiteral("%s");
    QString text = QString(format).replace(QStringLiteral("%s"), path);
    text += QLatin1Char('\n') + LoadText(QzXUnreadableDocFile::ReasonTextId(reason));
    if (!words.empty()) {
        QString said = LoadText(kIdsUnreadableReaderSays);
        // Only the first "%1" is replaced, and the inserted words are not scanned again, so a
        // percent sign in them does no harm. A text without the mark is shown unchanged.
        const qsizetype at = said.indexOf(QStringLiteral("%1"), 0, Qt::CaseInsensitive);
        if (at >= 0) said.replace(at, 2, QString::fromStdString(words));
        text += QLatin1Char('\n') + said;
    }
    QzMessageBoxRequest request;
    request.owner = GetMainWnd();
    request.text = text;
    request.icon = QMessageBox::Warning;
    request.buttons = QMessageBox::Ok;
    QzMessageBox(request);
}

void QzXApplication::SetClipboard(QzXClipboard* clipboard, int keepSystemData) {
    // Releasing the held object may come back here (its data going away tells
    // the application); the field is cleared first so it is freed once.
    if (inSetClipboard_ || (clipboard && clipboard == clipboard_)) return;
    inSetClipboard_ = true;
    if (QzXClipboard* held = clipboard_) {
        clipboard_ = nullptr;
        held->ReleaseData();
        delete held;
    }
    if (!keepSystemData) QzXClipboard::EmptySystemClipboard();
    clipboard_ = clipboard;
    inSetClipboard_ = false;
}

QPrinter* QzXApplication::GetPrinter() {
    // Made on first use and then kept, which is how the page setup lasts for the rest of the run.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return printer_.get();
}

int QzXApplication::RunModalDialog(QDialog* dialog) { return dialog->exec(); }

void QzXApplication::OnFileOpen() {
    CloseSplash(1);
    QzXOpenDialog dialog;
    std::unique_ptr<QzXDocumentFile> chosen(dialog.Run(kQzKindFamilyMask));
    if (!chosen) return;
    QzString name;
    chosen->GetFileName(&name);
    // The name has been copied out; the dialog's document file is deleted before the same file is
    // opened again by path.
    chosen.reset();
    // The chosen file opens as one the shell names does: a picture open
    // already comes forward, a picture gets the values the program shows of
    // its file, and a movie plays.
    if (!name.IsEmpty()) OpenDocumentFile(QString::fromUtf8(name.GetText()));
}

void QzXApplication::OnFilePrintSetup() {
    // Forces a real query, so a printer added or removed since the last answer is noticed at once.
    printerStale_ = true;
    if (!HasDefaultPrinter()) return;
    QPageSetupDialog dialog(GetPrinter(), GetMainWnd());
    RunModalDialog(&dialog);
}

// The dialog lives on the stack and is the parent of the layout, label and buttons, which are
// deleted with it.
void QzXApplication::ShowAboutBox() {
    QDialog about(GetMainWnd());
    about.setObjectName(QStringLiteral("QzXApplicationAboutDlg"));
    about.setWindowTitle(GetAppTitle());
    auto* layout = new QVBoxLayout(&about);
    auto* title = new QLabel(GetAppTitle(), &about);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    RunModalDialog(&about);
}

bool QzXApplication::AnyDocumentModified() const {
    for (const TemplateRecord& record : templates_)
        for (QzDocument* document : record.docTemplate->GetDocuments())
            if (document->IsModified()) return true;
    return false;
}

void QzXApplication::SaveAllDocuments() {
    for (const TemplateRecord& record : templates_) {
        // Saving may retitle or close documents: work on a copy of the list.
        const std::vector<QzDocument*> documents = record.docTemplate->GetDocuments();
        // Each document gets the ordinary save command, so its own save handling applies. The
        // result is not looked at: one save that fails or is cancelled does not stop the others.
        for (QzDocument* document : documents)
            if (document->IsModified()) document->OnCommand(kIdFileSave);
    }
}

bool QzXApplication::ProbeDefaultPrinter() const {
    return !QPrinterInfo::defaultPrinter().isNull();
}

// Three things set the stale flag: OnIdle by age, Print Setup, and SetPrinterCheckStale. Until one
// of them does, the last answer is repeated.
int QzXApplication::HasDefaultPrinter() {
    if (!printerStale_) return printerAnswer_;
    printerStale_ = false;
    printerAnswer_ = ProbeDefaultPrinter() ? 1 : 0;
    return printerAnswer_;
}

// Each document is asked just before it is closed, so a refusal at the third leaves the first two
// closed. The answer counts templates, not documents: two templates with five documents give 2.
int QzXApplication::CloseAllDocuments() {
    for (const TemplateRecord& record : templates_) {
        // A copy, because closing a document may take it off the template's list during the walk.
        const std::vector<QzDocument*> documents = record.docTemplate->GetDocuments();
        for (QzDocument* document : documents) {
            if (!document->SaveModified()) return 0;
            document->OnCloseDocument();
        }
    }
    return static_cast<int>(templates_.size());
}

void QzXApplication::UpdateCloseAllDocumentsUI(QzCmdUI* cmdUI) {
    bool any = false;
    for (const TemplateRecord& record : templates_)
        any = any || !record.docTemplate->GetDocuments().empty();
    cmdUI->Enable(any);
}

void QzXApplication::UpdateAllDocumentViews() {
    for (const TemplateRecord& record : templates_)
        for (QzDocument* document : record.docTemplate->GetDocuments())
            document->UpdateAllViews(nullptr);
}

// Expects the path of a file and keeps its folder: /a/b/c.jpg gives /a/b. A relative path is made
// absolute first. An empty path leaves the earlier folder in place.
void QzXApplication::SetCurrentFolder(const QString& path) {
    if (path.isEmpty()) return;
    // The program never changes the process's folder (worker threads resolve
    // paths meanwhile); the file dialogs start here instead.
    currentFolder_ = QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath();
}

// Pane 0 is the status bar's message area; pane 2, for example, is the label named "StatusPane2".
// Text for a pane that has no label, or sent before there is a main frame, is dropped.
void QzXApplication::SetStatusText(int pane, const QString& text) {
    QzMainFrame* frame = GetMainWnd();
    if (!frame) return;
    if (pane == 0) {
        frame->statusBar()->showMessage(text);
        return;
    }
    // The other panes are the status bar's labels named by their number.
    if (auto* label =
            frame->statusBar()->findChild<QLabel*>(QStringLiteral("StatusPane%1").arg(pane)))
        label->setText(text);
}

void QzXApplication::SetStatusTextId(int pane, unsigned stringId) {
    SetStatusText(pane, LoadText(stringId));
}

QSize QzXApplication::ScreenSize() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    // A made-up size when there is no screen, so that the placement arithmetic still has something
    // to work with.
    return screen ? screen->geometry().size() : QSize(800, 600);
}

// Needs the main frame to be set already. The stored placement is used only for a normal start;
// any other show command decides alone how the window appears, and a hidden start shows nothing.
void QzXApplication::PlaceMainWindow() {
    QzMainFrame* frame = GetMainWnd();
    const int show = commandLine_.showCommand;
    if (show != kQzShowNormal) {
        if (show == kQzShowMaximized)
            frame->showMaximized();
        else if (show == kQzShowMinimized || show == kQzShowMinNoActive || show == 6)
            frame->showMinimized();
        else if (show != kQzShowHide)
            frame->show();
        return;
    }
    const QSize screen = ScreenSize();
    QzWindowPlacement placement;
    placement.showCommand = show;
    // The default covers nine tenths of the screen from the top left. QRect corners are inclusive,
    // hence the -1: on 1920 by 1080 the corner is (1727, 971) and the size 1728 by 972.
    placement.normal =
        QRect(QPoint(0, 0), QPoint(screen.width() * 9 / 10 - 1, screen.height() * 9 / 10 - 1));
    QzXProfile profile("Software", registryKey_.toUtf8().constData(),
                       QCoreApplication::applicationName().toUtf8().constData(), "Settings",
                       nullptr);
    QzString stored;
    // The "*" default marks that nothing has been stored.
    profile.GetString(stored, "WindowPos", QzString("*"));
    unsigned width = 0, height = 0, flags = 0, showCmd = 0;
    int v[8] = {};
    // The stored text counts only if all twelve numbers are read and the screen it was saved on
    // was no larger than the present one. A place saved on 2560 by 1440 is ignored on 1920 by
    // 1080, where the window could lie out of reach; the other way round it is used.
    if (std::string(stored.GetText()) != "*" &&
        std::sscanf(stored.GetText(), "%u %u %u %u %d %d %d %d %d %d %d %d", &width, &height,
                    &flags, &showCmd, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                    &v[7]) == 12 &&
        static_cast<unsigned>(screen.width()) >= width &&
        static_cast<unsigned>(screen.height()) >= height) {
        placement.flags = flags;
        placement.showCommand = static_cast<int>(showCmd);
        placement.minPosition = QPoint(v[0], v[1]);
        placement.maxPosition = QPoint(v[2], v[3]);
        // The stored right and bottom lie one past the edge, while QRect wants the last pixel: 100
        // 50 900 650 becomes the corners (100, 50) and (899, 649), 800 by 600.
        placement.normal = QRect(QPoint(v[4], v[5]), QPoint(v[6] - 1, v[7] - 1));
        AdjustWindowPlacement(placement);
    }
    // The normal rectangle is set before the window is maximised or minimised, so it has a place
    // to return to. The flags and the two positions are not applied here; they serve
    // AdjustWindowPlacement.
    frame->setGeometry(placement.normal);
    if (placement.showCommand == kQzShowMaximized)
        frame->showMaximized();
    else if (placement.showCommand == kQzShowMinimized || placement.showCommand == 6 ||
             placement.showCommand == kQzShowMinNoActive)
        frame->showMinimized();
    else
        frame->show();
}

QString QzXApplication::InstanceServerName() const { return QzInstanceChannel::DefaultName(); }

int QzXApplication::ActivatePreviousInstance() {
    auto channel = std::make_unique<QzInstanceChannel>(
        [this](const QString& requested) { OnInstanceRequest(requested); });
    // The command line is read only for a running instance to take its file.
    const auto path = [this] {
        QzCommandLineInfo info;
        ParseCommandLine(info);
        return info.fileName.isEmpty() ? QString() : QFileInfo(info.fileName).absoluteFilePath();
    };
    switch (channel->Begin(InstanceServerName(), path)) {
    case QzInstanceChannel::Start::HandedOver:
        return 1;
    case QzInstanceChannel::Start::Listening:
        // Kept as a member so that the socket goes on listening. In the other two cases the
        // channel is destroyed on return.
        instanceChannel_ = std::move(channel);
        return 0;
    // Answers 0 as Listening does: the program starts normally, but later starts cannot reach it.
    case QzInstanceChannel::Start::Alone:
        break;
    }
    return 0;
}

void QzXApplication::OnInstanceRequest(const QString& path) {
    if (QzMainFrame* frame = GetMainWnd()) {
        // Only a minimised window is restored, so a maximised one keeps its size when it comes
        // forward.
        if (frame->isMinimized()) frame->showNormal();
        frame->raise();
        frame->activateWindow();
    }
    if (!path.isEmpty()) OpenDocumentFile(path);
}
