/*
 * Runs the folder index: a folder or a find result becomes a catalog shown as thumbnails and as a
 * table, and the file commands act on it. The constructor ties command ids to handlers and to
 * enabling rules that mostly look at the selection. Handlers work on integer keys and ask the
 * catalog server for a key's document file, and through that for its path. The title text doubles
 * as state: GetLocation and ShowsFindResult read it back, so code that loads a catalog must set it
 * afterwards. Slide show, property sheet and movie playing go through hooks that have to be
 * installed beforehand.
 */
#include "browser/index/VelmoraDiskContactSheetDocument.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "browser/QzBrowserText.h"
#include "browser/commands/QzContactSheetPrintHook.h"
#include "browser/commands/QzMediaCommands.h"
#include "browser/commands/QzPictureRewrite.h"
#include "browser/commands/QzSendToCamera.h"
#include "browser/commands/QzWallpaperCommand.h"
#include "browser/find/QzXFindImageDlg.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzMContactSheetView.h"
#include "browser/index/QzXContactSheetSorter.h"
#include "browser/index/VelmoraDiskContactSheet.h"
#include "browser/rename/QzBatchRenamer.h"
#include "browser/rename/QzPictureFacts.h"
#include "browser/rename/QzRenameMessages.h"
#include "browser/rename/QzXRenameAll.h"
#include "browser/rename/QzXRenameImage.h"
#include "core/base/QzList.h"
#include "framework/app/QzXApplication.h"
#include "framework/drawing/QzCursor.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/shell/QzFolderWatcher.h"
#include "platform/ui/QzCmdUI.h"
#include "resources/QzCommandIds.h"
#include "resources/QzStringIds.h"

namespace {

// Returns an empty string when key has no document file or the file has no name. soundPath is
// written only when the picture has a sound whose name can be read; otherwise the caller's string
// keeps its value, so it should start out empty.
QString DocumentFilePath(int32_t key, QString* soundPath = nullptr) {
    QzXDocumentFile* document = QzCS_ImageDocFile(key);
    QzString path;
    if (!document || !document->GetFileName(&path) || path.IsEmpty()) return QString();
    if (soundPath && document->HasSound()) {
        QzString sound;
        if (document->GetSoundFileName(&sound)) *soundPath = QString::fromUtf8(sound.GetText());
    }
    return QString::fromUtf8(path.GetText());
}

// Whether folder, or a folder below it, holds a file that opens as a
// picture; links to folders are not followed.
bool WalkForPicture(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) return false;
    // The names are collected and the folder closed before the walk goes deeper, so a deep tree
    // does not keep one directory open per level. Names that begin with a dot are left out, which
    // also drops "." and "..", entries that would make the recursion endless.
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const QByteArray& name : names) {
        const QByteArray full = path + '/' + name;
        struct stat info {
        };
        // lstat describes a link itself, so a link to a folder fails the S_ISDIR test and cannot
        // lead the walk in a circle. An entry that vanished since the listing is passed over.
        if (::lstat(full.constData(), &info) != 0) continue;
        const QString child = QFile::decodeName(full);
        if (S_ISDIR(info.st_mode) ? WalkForPicture(child)
                                  : QzReadPictureFacts(child).kind == QzPictureFacts::kPicture)
            return true;
    }
    return false;
}

// One set of hooks serves all documents of this type. It is built on the first call, so it is
// ready whatever the order in which other static objects start.
VelmoraDiskContactSheetDocument::ProgramHooks& DiskDocumentHooks() {
    static VelmoraDiskContactSheetDocument::ProgramHooks hooks;
    return hooks;
}

// A catalog made for the length of one command: handed back to the server
// on every way out.
class ScopedCatalog
{
public:
    // -1 stands for no catalog; the destructor then has nothing to hand back.
    explicit ScopedCatalog(int catalog) : catalog_(catalog) {}
    ~ScopedCatalog() {
        if (catalog_ != -1) QzCS_DoneWithCatalog(catalog_);
    }
    // A copy would hand the same catalog back twice.
    ScopedCatalog(const ScopedCatalog&) = delete;
    ScopedCatalog& operator=(const ScopedCatalog&) = delete;
    int Get() const { return catalog_; }

private:
    int catalog_;
};

// The paths of keys that have a document file of a picture (no movie, no
// file that cannot be read), in order.
QStringList SlidePaths(const std::vector<int32_t>& keys) {
    QStringList paths;
    for (int32_t key : keys) {
        QzXDocumentFile* document = QzCS_ImageDocFile(key);
        if (!document || !(document->GetKind() & QzDoc::kMaskPictures)) continue;
        const QString path = DocumentFilePath(key);
        if (!path.isEmpty()) paths << path;
    }
    return paths;
}

}  // namespace

void VelmoraDiskContactSheetDocument::SetProgramHooks(ProgramHooks hooks) {
    DiskDocumentHooks() = std::move(hooks);
}

VelmoraDiskContactSheetDocument::VelmoraDiskContactSheetDocument() {
    SetRefreshAllowed(true);
    // The server type set here is used again by OnFindPictures and OnSlideShow when they ask for
    // catalogs of their own.
    QzString type;
    type.LoadResourceString(kIdsFolderServerType);
    SetServerType(type);
    using namespace QzIndexCmd;
    AddCommand(kFindPictures, [this] { OnFindPictures(); });
    AddCommand(kProperties, [this] { OnProperties(); });
    AddCommand(kSlideShow, [this] { OnSlideShow(); });
    AddCommand(kRenamePicture, [this] { OnRenamePicture(); });
    AddCommand(kBatchRename, [this] { OnBatchRename(); });
    AddCommand(kDelete, [this] { OnDelete(); });
    // The picture rewrite commands live in browser/commands; the index
    // lends them its dialogs and settings.
    auto rewrite = [this] {
        // A fresh object is made for each run. The lambda holds only the document pointer, so
        // copying it into the commands is cheap, and dialogs still go through the virtual
        // RunDialog.
        return QzPictureRewrite(
            this, [this](QDialog* dialog) { return RunDialog(dialog); },
            [](const char* name, int fallback) { return ReadSetting(name, fallback); });
    };
    AddCommand(kRotateLeft, [rewrite] { rewrite().Rotate(QzPictureRewrite::Turn::kLeft); });
    AddCommand(kRotateRight, [rewrite] { rewrite().Rotate(QzPictureRewrite::Turn::kRight); });
    AddCommand(kRotate180, [rewrite] { rewrite().Rotate(QzPictureRewrite::Turn::kHalf); });
    AddCommand(kConvert, [rewrite] { rewrite().Convert(); });
    AddCommand(kResize, [rewrite] { rewrite().Resize(); });
    // The media commands; the table view stitches an open panorama for a
    // VR movie, the thumbnail view a full turn.
    auto media = [this] {
        return QzMediaCommands(this, QzGetMediaHost(),
                               [this](QDialog* dialog) { return RunDialog(dialog); });
    };
    AddCommand(kPanorama, [media] { media().OnPanorama(); });
    // The view mode is read when the command runs, so the choice follows the view in use at that
    // moment.
    AddCommand(kVRMovie, [this, media] { media().OnVRMovie(GetViewMode() != 4); });
    AddCommand(kCreateMovie, [media] { media().OnCreateMovie(); });
    AddCommand(kRecordSound, [media] { media().OnRecordSound(); });
    AddCommand(kDeleteSound, [media] { media().OnDeleteSound(); });
    AddCommand(kPlaySound, [media] { media().OnPlaySound(); });
    AddCommand(kMail, [media] { media().OnMail(); });
    for (unsigned id : {kPanorama, kVRMovie})
        AddUpdateCommandUI(id, [media](QzCmdUI* ui) { ui->Enable(media().CanStitch()); });
    AddUpdateCommandUI(kCreateMovie, [this](QzCmdUI* ui) { ui->Enable(GetSelectionCount() > 1); });
    for (unsigned id : {kDeleteSound, kPlaySound})
        AddUpdateCommandUI(id, [media](QzCmdUI* ui) { ui->Enable(media().HasOneSound()); });
    AddUpdateCommandUI(kMail, [this](QzCmdUI* ui) {
        QzMediaHost* host = QzGetMediaHost();
        ui->Enable(HasSelection() && host && host->IsMailAvailable());
    });
    AddCommand(kIdFilePrint, [this] { QzPrintIndexWindow(this); });
    AddUpdateCommandUI(kIdFilePrint, [this](QzCmdUI* ui) {
        QzXApplication* app = QzXApplication::Get();
        ui->Enable(QzCanPrintIndexWindow(this, app && app->HasDefaultPrinter() != 0));
    });
    AddCommand(kSendToCamera, [this] { QzSendToCamera(this, QzGetUploadHost()).Run(); });
    AddCommand(kSetWallpaper, [this] {
        // The count is checked here as well as in the enabling rule, because front() below needs a
        // selected key whichever way the command was sent.
        if (GetSelectionCount() != 1) return;
        QzWallpaperCommand(this, [](const char* name, int fallback) {
            return ReadSetting(name, fallback);
        }).Run(GetSelection().front());
    });
    AddUpdateCommandUI(kFindPictures, [](QzCmdUI* ui) { ui->Enable(true); });
    AddUpdateCommandUI(kProperties, [this](QzCmdUI* ui) { OnUpdateExactlyOne(ui); });
    AddUpdateCommandUI(kRenamePicture, [this](QzCmdUI* ui) { OnUpdateExactlyOne(ui); });
    AddUpdateCommandUI(kBatchRename, [this](QzCmdUI* ui) { OnUpdateBatchRename(ui); });
    AddUpdateCommandUI(kSlideShow, [this](QzCmdUI* ui) { OnUpdateSlideShow(ui); });
    for (unsigned id : {kRotateLeft, kRotateRight, kRotate180, kConvert, kResize, kSendToCamera})
        AddUpdateCommandUI(id, [this](QzCmdUI* ui) { OnUpdatePictureCommand(ui); });
    AddUpdateCommandUI(kSetWallpaper, [this](QzCmdUI* ui) {
        ui->Enable(GetSelectionCount() == 1 && !SelectionHasNoPicture());
    });
    for (unsigned id : {kProtect, kUnprotect})
        AddUpdateCommandUI(id, [](QzCmdUI* ui) {
            ui->Enable(false);
            ui->SetCheck(0);
        });
    AddUpdateCommandUI(kDelete, [this](QzCmdUI* ui) { ui->Enable(HasSelection()); });
    // The folder index stays for the program's life: Close does nothing here
    // rather than closing it.
    AddCommand(kIdFileClose, [] {});
}

VelmoraDiskContactSheetDocument::~VelmoraDiskContactSheetDocument() = default;

bool VelmoraDiskContactSheetDocument::OpenLocation(const QString& folder) {
    // A path to a file or to nothing is turned down before the catalog now shown is touched.
    const QFileInfo info(folder);
    if (!info.isDir()) return false;
    // The absolute path is kept so that a later GetLocation does not depend on the working
    // directory.
    const QString location = info.absoluteFilePath();
    // A large folder takes a while to list: the wait cursor says so.
    const int before = QzSetCursor(kQzCursorBusy);
    QzString place(location.toUtf8().constData());
    OpenLocation(&place, 0);
    QzSetCursor(before);
    // The catalog may name itself otherwise; the window shows the folder.
    SetTitleText(place);
    // Only the window title gets native separators; the title text keeps Qt's form because
    // GetLocation hands it back as a path.
    SetTitle(QDir::toNativeSeparators(location));
    return true;
}

void VelmoraDiskContactSheetDocument::MakeTable(QWidget* clientArea) {
    QzMContactSheetView* sheet = nullptr;
    for (QzView* view : GetViews())
        if (auto* found = dynamic_cast<QzXContactSheet*>(view)) sheet = found;
    // The table becomes a Qt child of clientArea, which deletes its children along with itself.
    auto* table = new VelmoraDiskContactSheetTable;
    table->setParent(clientArea);
    table->hide();
    table->setEnabled(false);
    AddView(table);
    SetViews(sheet, table);
}

QzXDocument* VelmoraDiskContactSheetDocument::OpenImage(int32_t key, QzXDocumentFile* document) {
    // The opening takes the file: what a movie needs is read before.
    const bool movie = document && document->GetKind() == QzDoc::kKindQuickTime;
    QzString path;
    if (document) document->GetFileName(&path);
    QzXDocument* image = QzXContactSheetDocument::OpenImage(key, document);
    const ProgramHooks& hooks = DiskDocumentHooks();
    if (image) {
        // A picture that opened gets its texts. Only a QuickTime file that opened as nothing goes
        // to the movie player; any other file that fails to open just gives the caller null.
        if (hooks.fillImage) hooks.fillImage(image, key);
    } else if (movie && !path.IsEmpty() && hooks.playMovie) {
        hooks.playMovie(QString::fromUtf8(path.GetText()));
    }
    return image;
}

int VelmoraDiskContactSheetDocument::RunDialog(QDialog* dialog) { return dialog->exec(); }

bool VelmoraDiskContactSheetDocument::IncludeSubFolders() {
    return ReadSetting("Include SubFolders", 0) != 0;
}

QString VelmoraDiskContactSheetDocument::GetLocation() const {
    return ShowsFindResult() ? QString() : QString::fromUtf8(GetTitleText().GetText());
}

// Compares the title text with the same resource string that OnFindPictures puts there. If only
// one side changed, GetLocation would return the find title as though it were a folder path.
bool VelmoraDiskContactSheetDocument::ShowsFindResult() const {
    return QString::fromUtf8(GetTitleText().GetText()) == QzBrowserText(kIdsFindResultTitle);
}

// Walks the positions instead of using GetSelection, so the order is the one on the screen: with
// keys 7, 3, 9 shown and 9 and 7 selected, the result is 7, 9.
std::vector<int32_t> VelmoraDiskContactSheetDocument::SelectedInOrder() const {
    std::vector<int32_t> keys;
    for (int position = 0; position < GetCount(); ++position) {
        const int32_t key = GetKeyAt(position);
        if (IsSelected(key)) keys.push_back(key);
    }
    return keys;
}

void VelmoraDiskContactSheetDocument::RedrawKeyInViews(int32_t key) {
    if (GetTableView()) GetTableView()->RedrawKey(key);
    if (GetThumbnailView()) GetThumbnailView()->RedrawKey(key);
}

void VelmoraDiskContactSheetDocument::OnUpdateExactlyOne(QzCmdUI* cmdUI) {
    cmdUI->Enable(GetSelectionCount() == 1);
}

void VelmoraDiskContactSheetDocument::OnUpdateBatchRename(QzCmdUI* cmdUI) {
    cmdUI->Enable(HasSelection() && GetDisplayOrder() != nullptr);
}

void VelmoraDiskContactSheetDocument::OnUpdatePictureCommand(QzCmdUI* cmdUI) {
    cmdUI->Enable(HasSelection() && !SelectionHasNoPicture());
}

void VelmoraDiskContactSheetDocument::OnUpdateSlideShow(QzCmdUI* cmdUI) {
    const int selected = GetSelectionCount();
    // Two or more selected keys are enough without a look at their kinds, while a single one must
    // be a picture. With nothing selected the contents decide: a search through the folder tree
    // when sub-folders are included, otherwise a count above zero.
    if (selected >= 2 || (selected == 1 && !SelectionHasNoPicture())) {
        cmdUI->Enable(GetDisplayOrder() != nullptr);
    } else if (selected == 1) {
        cmdUI->Enable(false);
    } else if (IncludeSubFolders()) {
        cmdUI->Enable(FolderHoldsPicture(GetLocation()));
    } else {
        cmdUI->Enable(GetCount() > 0);
    }
}

bool VelmoraDiskContactSheetDocument::FolderHoldsPicture(const QString& folder) {
    // The menu asks at every idle pass: the walk runs once per location.
    if (folder != holdsPictureFolder_) {
        holdsPictureFolder_ = folder;
        holdsPicture_ = !folder.isEmpty() && WalkForPicture(folder);
    }
    return holdsPicture_;
}

void VelmoraDiskContactSheetDocument::OnFindPictures() {
    QzXFindImageDlg dialog(QApplication::activeWindow());
    if (RunDialog(&dialog) != QDialog::Accepted) return;
    const QStringList found = dialog.GetResult();
    if (found.isEmpty()) return;
    if (GetCatalog() != -1) QzCS_DoneWithCatalog(GetCatalog());
    // The list is given bare pointers to these strings. Each string has its own allocation, so the
    // pointers stay good while the vector grows.
    std::vector<std::unique_ptr<QzString>> paths;
    QzList list;
    for (const QString& path : found) {
        paths.push_back(std::make_unique<QzString>(path.toUtf8().constData()));
        list.AddTail(paths.back().get());
    }
    QzString type = GetServerType();
    const int catalog = QzCS_CreateSpecificCatalogFromList(&list, &type);
    if (catalog == -1) return;
    QzString title;
    title.LoadResourceString(kIdsFindResultTitle);
    SetTitleText(title);
    LoadCatalog(catalog);
    // The catalog names itself after its first folder; the window says
    // what it shows.
    SetTitleText(title);
    SetTitle(QString::fromUtf8(title.GetText()));
    if (GetThumbnailView()) GetThumbnailView()->ShowTitle(QString::fromUtf8(title.GetText()));
    if (GetTableView()) GetTableView()->ShowTitle(QString::fromUtf8(title.GetText()));
}

void VelmoraDiskContactSheetDocument::OnProperties() {
    const ProgramHooks& hooks = DiskDocumentHooks();
    if (GetSelection().empty() || !hooks.properties) return;
    const int32_t key = GetSelection().front();
    if (QzCS_ImageDocFile(key)) hooks.properties(key);
}

void VelmoraDiskContactSheetDocument::OnSlideShow() {
    const ProgramHooks& hooks = DiskDocumentHooks();
    if (!hooks.slideShow || !GetDisplayOrder()) return;
    const int selected = GetSelectionCount();
    const bool everything = selected == 0 || selected == GetCount();
    std::vector<int32_t> keys;
    // A find result has no single folder to descend into, so it takes the plain path further down
    // even when sub-folders are included.
    if (everything && IncludeSubFolders() && !ShowsFindResult() && !GetLocation().isEmpty()) {
        // The pictures below the folder too, in the index's order; the
        // index's own catalog is left as it is.
        QzString place(GetLocation().toUtf8().constData());
        QzString type = GetServerType();
        // Held until the return below, so the catalog still stands behind the keys while
        // SlidePaths looks up their files.
        const ScopedCatalog all(QzCS_CreateSpecificCatalogOnLocation(&place, &type, 1));
        if (all.Get() == -1) return;
        const int32_t* allKeys = QzCS_ImageKeys(all.Get());
        const int count = allKeys ? std::max(0, QzCS_NumberOfImages(all.Get())) : 0;
        keys.assign(allKeys, allKeys + count);
        // The keys arrive in catalog order, so that mode needs no work. The others sort only if
        // the sorter covers exactly these keys and could be prepared; failing that, catalog order
        // stays.
        if (GetSortMode() != kSortCatalog) {
            std::unique_ptr<QzXContactSheetSorter> sorter =
                QzXContactSheetSorter::Create(GetSortMode(), all.Get());
            if (sorter && sorter->GetCount() == count && sorter->Prepare(allKeys)) {
                const std::vector<int> order = sorter->Sort();
                // The sorter returns indexes, not keys: with allKeys 10, 11, 12 and order 2, 0, 1,
                // keys becomes 12, 10, 11.
                for (size_t k = 0; k < order.size(); ++k)
                    keys[k] = allKeys[static_cast<size_t>(order[k])];
            }
        }
        const QStringList paths = SlidePaths(keys);
        hooks.slideShow(paths);
        return;
    }
    for (int position = 0; position < GetCount(); ++position) {
        const int32_t key = GetKeyAt(position);
        if (selected == 0 || IsSelected(key)) keys.push_back(key);
    }
    hooks.slideShow(SlidePaths(keys));
}

void VelmoraDiskContactSheetDocument::OnRenamePicture() {
    if (GetSelectionCount() != 1) return;
    const int32_t key = GetSelection().front();
    QzXRenameImage dialog(key, QApplication::activeWindow());
    if (RunDialog(&dialog) != QDialog::Accepted) return;
    // A rename that replaced another file reloads the whole index. A plain rename redraws one key
    // in both views, and an empty new path means there is nothing to show.
    if (dialog.HasReplacedFile()) {
        Refresh();
    } else if (!dialog.GetNewPath().isEmpty()) {
        RedrawKeyInViews(key);
    }
}

void VelmoraDiskContactSheetDocument::OnBatchRename() {
    if (!HasSelection() || !GetDisplayOrder()) return;
    // keys and items run in parallel, because the renamer reports results by item index. A key
    // without a path is skipped before either list grows: if 5, 6, 7 are selected and 6 has no
    // path, items 0 and 1 belong to keys 5 and 7.
    std::vector<int32_t> keys;
    std::vector<QzBatchRenamer::Item> items;
    QzXRenameAll dialog(QApplication::activeWindow());
    for (int32_t key : SelectedInOrder()) {
        QzBatchRenamer::Item item;
        item.path = DocumentFilePath(key, &item.soundPath);
        if (item.path.isEmpty()) continue;
        keys.push_back(key);
        items.push_back(item);
        dialog.AddOldPath(item.path);
    }
    if (items.empty() || RunDialog(&dialog) != QDialog::Accepted) return;
    {
        // The pause lasts to the end of this block, so it covers the refresh as well as the
        // renames.
        QzFolderWatchPause pause(watcher_);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QzBatchRenamer renamer(QApplication::activeWindow());
        const bool complete = renamer.Run(items, dialog.GetNewNames(), dialog.IsReverse());
        // The finished items are read even when the run stopped early: files renamed before the
        // failure have new names, and the server must learn them.
        for (const QzBatchRenamer::Done& done : renamer.GetDone()) {
            const int32_t key = keys[size_t(done.index)];
            QzString path(done.newPath.toUtf8().constData());
            QzCS_ImageChanged(key, &path);
            // The sound file is looked for again only after the server has been given the
            // picture's new path.
            if (QzXDocumentFile* document = QzCS_ImageDocFile(key)) document->FindSoundFile();
        }
        // The cursor is restored before the failure message, which would otherwise come up under
        // the wait cursor.
        QApplication::restoreOverrideCursor();
        if (!complete) QzRenameMessage(QApplication::activeWindow(), renamer.FailureText());
        ClearSelection();
        Refresh();
    }
}
