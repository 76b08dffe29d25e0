#include "browser/index/VelmoraDiskContactSheetDocument.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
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
#include "browser/rename/QzBatchRenamer.h"
#include "browser/rename/QzPictureFacts.h"
#include "browser/rename/QzRenameMessages.h"
#include "browser/rename/QzXRenameAll.h"
#include "browser/rename/QzXRenameImage.h"
#include "core/base/QzList.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/shell/QzFolderWatcher.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzCommandIds.h"
#include "resources/QzStringIds.h"

namespace {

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
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const QByteArray& name : names) {
        const QByteArray full = path + '/' + name;
        struct stat info {
        };
        if (::lstat(full.constData(), &info) != 0) continue;
        const QString child = QFile::decodeName(full);
        if (S_ISDIR(info.st_mode) ? WalkForPicture(child)
                                  : QzReadPictureFacts(child).kind == QzPictureFacts::kPicture)
            return true;
    }
    return false;
}

}  // namespace

VelmoraDiskContactSheetDocument::VelmoraDiskContactSheetDocument() {
    SetRefreshAllowed(true);
    QzString type;
    type.LoadResourceString(kIdsFolderServerType);
    SetServerType(type);
    using namespace QzIndexCmd;
    AddCommand(kFindPictures, [this] { OnFindPictures(); });
    AddCommand(kRenamePicture, [this] { OnRenamePicture(); });
    AddCommand(kBatchRename, [this] { OnBatchRename(); });
    AddCommand(kDelete, [this] { OnDelete(); });
    // The picture rewrite commands live in browser/commands; the index
    // lends them its dialogs and settings.
    auto rewrite = [this] {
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
    AddCommand(kIdFilePrint, [this] {
        if (QzGetContactSheetPrintHook().print) QzGetContactSheetPrintHook().print(this);
    });
    AddUpdateCommandUI(kIdFilePrint, [this](QzCmdUI* ui) {
        const QzContactSheetPrintHook& hook = QzGetContactSheetPrintHook();
        ui->Enable(hook.canPrint && hook.canPrint(this));
    });
    AddCommand(kSendToCamera, [this] { QzSendToCamera(this, QzGetUploadHost()).Run(); });
    AddCommand(kSetWallpaper, [this] {
        if (GetSelectionCount() != 1) return;
        QzWallpaperCommand([](const char* name, int fallback) {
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
}

VelmoraDiskContactSheetDocument::~VelmoraDiskContactSheetDocument() = default;

int VelmoraDiskContactSheetDocument::RunDialog(QDialog* dialog) { return dialog->exec(); }

bool VelmoraDiskContactSheetDocument::IncludeSubFolders() {
    return ReadSetting("Include SubFolders", 0) != 0;
}

QString VelmoraDiskContactSheetDocument::GetLocation() const {
    return ShowsFindResult() ? QString() : QString::fromUtf8(GetTitleText().GetText());
}

bool VelmoraDiskContactSheetDocument::ShowsFindResult() const {
    return QString::fromUtf8(GetTitleText().GetText()) == QzBrowserText(kIdsFindResultTitle);
}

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

void VelmoraDiskContactSheetDocument::OnRenamePicture() {
    if (GetSelectionCount() != 1) return;
    const int32_t key = GetSelection().front();
    QzXRenameImage dialog(key, QApplication::activeWindow());
    if (RunDialog(&dialog) != QDialog::Accepted) return;
    if (dialog.HasReplacedFile()) {
        Refresh();
    } else if (!dialog.GetNewPath().isEmpty()) {
        RedrawKeyInViews(key);
    }
}

void VelmoraDiskContactSheetDocument::OnBatchRename() {
    if (!HasSelection() || !GetDisplayOrder()) return;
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
        QzFolderWatchPause pause(watcher_);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QzBatchRenamer renamer(QApplication::activeWindow());
        const bool complete = renamer.Run(items, dialog.GetNewNames(), dialog.IsReverse());
        for (const QzBatchRenamer::Done& done : renamer.GetDone()) {
            const int32_t key = keys[size_t(done.index)];
            QzString path(done.newPath.toUtf8().constData());
            QzCS_ImageChanged(key, &path);
            if (QzXDocumentFile* document = QzCS_ImageDocFile(key)) document->FindSoundFile();
        }
        QApplication::restoreOverrideCursor();
        if (!complete) QzRenameMessage(QApplication::activeWindow(), renamer.FailureText());
        ClearSelection();
        Refresh();
    }
}
