/*
 * Shows the volumes and their folders as a tree whose children are read from disk when an item
 * expands and thrown away when it collapses. Clicks, keys and selections made by the program end
 * in OpenTimerFired, which checks the drive and hands the folder to the document through a queued
 * call. A watcher report rescans the expanded items of one volume, while a change of the mounts
 * rebuilds the whole model. Creating, renaming, deleting and dropping change the disk first and
 * then bring the items in line. The folder commands act on contextItem_, which a right click sets,
 * and pressSelecting_ keeps a selection change from starting the opening pause.
 */
#include "browser/tree/QzXDriveView.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStorageInfo>
#include <QStyle>
#include <QUrl>
#include <memory>
#include <optional>
#include <set>

#include "browser/QzBrowserText.h"
#include "browser/QzMessageBoxPrompter.h"
#include "browser/drag/QzCameraDrop.h"
#include "browser/drag/QzDropProgressPrompter.h"
#include "browser/rename/QzRenameNames.h"
#include "browser/tree/QzXDiskTreeDoc.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/shell/QzFileOperations.h"
#include "platform/shell/QzFolderListing.h"
#include "platform/shell/QzFolderWatcher.h"
#include "platform/shell/QzMountWatcher.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzContextMenu.h"
#include "resources/QzStringIds.h"

namespace {

// A root such as "/" already ends in a slash, so "/" and "usr" give "/usr" and not "//usr". Paths
// are compared as text elsewhere in the tree, so a doubled slash would make equal folders look
// different.
QString ChildPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A folder, not a link to one: the tree never follows links.
bool IsPlainFolder(const QString& path) {
    struct stat info {
    };
    // lstat reports the link itself, so a link to a folder fails the S_ISDIR test. A path that has
    // gone fails too, which is how callers notice a folder deleted since it was listed.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One int holds both the QzVolumeKind values and the tree's own kinds, so a new kind must not
// share a number with any of them. A volume kind without a case here gets the hard disk icon.
QStyle::StandardPixmap IconOf(int kind) {
    switch (kind) {
    case QzXDriveView::kRootKind:
        return QStyle::SP_ComputerIcon;
    case int(QzVolumeKind::Removable):
        return QStyle::SP_DriveFDIcon;
    case int(QzVolumeKind::CdRom):
        return QStyle::SP_DriveCDIcon;
    case int(QzVolumeKind::Network):
        return QStyle::SP_DriveNetIcon;
    case int(QzVolumeKind::Home):
        return QStyle::SP_DirHomeIcon;
    case QzXDriveView::kFolderKind:
        return QStyle::SP_DirClosedIcon;
    default:
        return QStyle::SP_DriveHDIcon;
    }
}

// Some write bit set: root may write anywhere, so the bits are what tell a
// folder the user means to keep unchanged.
bool HasWriteBits(const QString& path) {
    struct stat info {
    };
    // Mode 0755 & 0222 leaves 0200, so the answer is true; 0555 & 0222 leaves 0, so it is false. A
    // path that cannot be read counts as not writable. Unlike IsPlainFolder, this follows links.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The text with its %1 replaced by hand: a path may hold '%'.
QString WithPath(unsigned id, const QString& path) {
    QString text = QzBrowserText(id);
    // The first marker is replaced, two characters long. A text without one is returned unchanged,
    // and the message then does not show the path.
    const int at = int(text.indexOf(QStringLiteral("%1")));
    if (at >= 0) text.replace(at, 2, path);
    return text;
}

QMessageBox::StandardButton ShowTreeMessage(QWidget* owner, const QString& text,
                                            QMessageBox::Icon icon,
                                            QMessageBox::StandardButtons buttons) {
    QzMessageBoxRequest request;
    request.owner = owner;
    request.title = QzGetMessageCaption();
    request.text = text;
    request.icon = icon;
    request.buttons = buttons;
    return QzMessageBox(request);
}

// Folders whose loss would break the system; dragging one takes Control.
bool IsSystemFolder(const QString& path) {
    // The comparison is between cleaned texts: "/usr/" becomes "/usr" and matches, while
    // "/usr/lib" does not, because the list names the folders themselves and not what lies below
    // them. The home folder is compared in the same way.
    const QString clean = QDir::cleanPath(path);
    for (const char* system : {"/", "/usr", "/etc", "/boot", "/var"})
        if (clean == QLatin1String(system)) return true;
    return clean == QDir::cleanPath(QDir::homePath());
}

}  // namespace

QzXDriveView::QzXDriveView(QWidget* parent, QzXDiskTreeDoc* document)
    : QTreeView(parent),
      document_(document),
      model_(new QStandardItemModel(this)),
      watcher_(new QzFolderWatcher(this)) {
    if (!document_) {
        // With a document of its own the view can use document_ without testing for null. Until a
        // handler is set, that document opens nothing.
        ownDocument_ = std::make_unique<QzXDiskTreeDoc>();
        document_ = ownDocument_.get();
    }
    // setModel gives the view a new selection model, so the currentChanged connection below has to
    // come after it.
    setModel(model_);
    header()->hide();
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoScrollMargin(10);
    // Starting a running timer begins its interval anew. Moving through the tree with the keys
    // faster than the interval therefore opens just the folder where the selection comes to rest.
    openTimer_.setSingleShot(true);
    // The pause is what tells resting on a folder from passing it: a coarse
    // timer could end it 5 % early.
    openTimer_.setTimerType(Qt::PreciseTimer);
    openTimer_.setInterval(kOpenDelayMs);
    connect(&openTimer_, &QTimer::timeout, this, [this] { OpenTimerFired(); });
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(kRefreshDelayMs);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { Rebuild(); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { ItemExpanded(i); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { ItemCollapsed(i); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { CurrentChanged(current); });
    watcher_->SetRescanHandler([this](const QString& volume) { DriveChanged(volume); });
    // The empty folder tells RequestRefresh to come back to the folder opened last.
    mounts_ = new QzMountWatcher([this] { RequestRefresh(QString()); }, this);
    // The source has to be in place before BuildDriveList, which calls it and passes the roots to
    // the watcher.
    volumes_ = [] { return QzListVolumes(QzBrowserText(kIdsHomeVolume)); };
    BuildDriveList();

    // Opens the context item without selecting it in the tree, whereas kCmdOpenContextFolder below
    // moves the selection there as well. The top item has no path, so its shown name stands for
    // it.
    AddCommand(kCmdOpenFolder, [this] {
        if (!contextItem_.isValid()) return;
        OpenSelectedFolder(KindOf(contextItem_) == kRootKind ? QzBrowserText(kIdsRootLocation)
                                                             : PathOf(contextItem_),
                           false);
    });
    AddCommand(kCmdOpenContextFolder, [this] { SelectAndOpen(contextItem_); });
    AddUpdateCommandUI(kCmdOpenContextFolder, [this](QzCmdUI* ui) {
        ui->Enable(contextItem_.isValid() && KindOf(contextItem_) != kRootKind);
    });
    // This command starts from the current item and not from the context item. From a volume it
    // leads to the top item, from which there is no further way up.
    AddCommand(kCmdParentFolder, [this] {
        const QModelIndex current = currentIndex();
        if (current.isValid() && KindOf(current) != kRootKind) SelectAndOpen(current.parent());
    });
    AddUpdateCommandUI(kCmdParentFolder, [this](QzCmdUI* ui) {
        ui->Enable(currentIndex().isValid() && KindOf(currentIndex()) != kRootKind);
    });

    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // drawRow marks the drop target itself; Qt's indicator would be a second mark on the same row.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);

    editTimer_.setSingleShot(true);
    // A coarse timer may fire 5 % early, inside the pause meant to keep a
    // following click from ending the edit.
    editTimer_.setTimerType(Qt::PreciseTimer);
    editTimer_.setInterval(kNewFolderEditDelayMs);
    connect(&editTimer_, &QTimer::timeout, this, [this] { BeginRenameFolder(); });
    AddCommand(kCmdNewFolder, [this] { NewFolder(); });
    AddUpdateCommandUI(kCmdNewFolder,
                       [this](QzCmdUI* ui) { ui->Enable(CanMakeFolderIn(contextItem_)); });
    AddCommand(kCmdDeleteFolder, [this] { DeleteFolder(); });
    AddUpdateCommandUI(kCmdDeleteFolder,
                       [this](QzCmdUI* ui) { ui->Enable(CanChangeFolder(contextItem_, true)); });
    AddCommand(kCmdRenameFolder, [this] { BeginRenameFolder(); });
    AddUpdateCommandUI(kCmdRenameFolder,
                       [this](QzCmdUI* ui) { ui->Enable(CanChangeFolder(contextItem_, false)); });
    // While a label is edited, the edit commands of the menus and keys act on
    // its text; without an edit they do nothing here.
    using EditAction = void (*)(QLineEdit*);
    const std::pair<unsigned, EditAction> editCommands[] = {
        {kCmdEditSelectAll, [](QLineEdit* edit) { edit->selectAll(); }},
        {kCmdEditCopy, [](QLineEdit* edit) { edit->copy(); }},
        {kCmdEditPaste, [](QLineEdit* edit) { edit->paste(); }},
        {kCmdEditCut, [](QLineEdit* edit) { edit->cut(); }},
        {kCmdEditUndo, [](QLineEdit* edit) { edit->undo(); }},
    };
    for (const auto& [id, action] : editCommands) {
        // The editor is looked up when the command runs, since it exists just during an edit. The
        // init capture copies the function pointer, because a structured binding cannot be
        // captured by name before C++20.
        AddCommand(id, [this, action = action] {
            if (QLineEdit* editor = LabelEditor()) action(editor);
        });
    }
}

QLineEdit* QzXDriveView::LabelEditor() const {
    if (!editing_.isValid()) return nullptr;
    // indexWidget also returns the open editor of an index, not just widgets set with
    // setIndexWidget. A hidden editor counts as none.
    auto* editor = qobject_cast<QLineEdit*>(indexWidget(editing_));
    return editor && editor->isVisible() ? editor : nullptr;
}

QzXDriveView::~QzXDriveView() {
    // The watches end before the items they report on.
    watcher_->Clear();
}

void QzXDriveView::SetOpenFolderHandler(std::function<void(const QString&)> handler) {
    // No handler: opening a folder shows it in the tree and nothing more.
    if (!handler) {
        document_->SetOpenHandler(nullptr);
        return;
    }
    // The handler takes no force flag, so it cannot tell a forced opening from a plain one. The
    // handler is set on the document itself: in a document passed in by the caller it replaces the
    // one that was there.
    document_->SetOpenHandler(
        [handler = std::move(handler)](const QString& folder, bool) { handler(folder); });
}

void QzXDriveView::SetVolumeSource(VolumeSource source) {
    volumes_ = std::move(source);
    // The pending folder belonged to the old volumes. With it cleared, Rebuild ends without
    // selecting or opening anything.
    pendingRefresh_.clear();
    Rebuild();
}

void QzXDriveView::SetMountTable(const QString& table) {
    // Deleting a child QObject takes it off its parent's list, so the view does not delete it a
    // second time. The tree is not rebuilt here; it waits for the next report.
    delete mounts_;
    mounts_ = new QzMountWatcher([this] { RequestRefresh(QString()); }, this, table);
}

// Null while the model is empty, which is why the loops over the volumes test it.
QStandardItem* QzXDriveView::GetRootItem() const { return model_->item(0); }

QString QzXDriveView::PathOf(const QModelIndex& index) { return index.data(kPathRole).toString(); }

int QzXDriveView::KindOf(const QModelIndex& index) {
    const QVariant kind = index.data(kKindRole);
    // An invalid index or an item without a kind counts as a placeholder, so callers may ask
    // before they test the index. toInt on an empty QVariant would give 0, which need not mean "no
    // kind".
    return kind.isValid() ? kind.toInt() : kPlaceholderKind;
}

QStandardItem* QzXDriveView::ItemOf(const QModelIndex& index) const {
    return index.isValid() ? model_->itemFromIndex(index) : nullptr;
}

// Expects an empty model, because GetRootItem takes row 0 as the top item. The top item gets no
// path: PathOf is empty for it, and code that needs a folder has to treat kRootKind apart.
void QzXDriveView::BuildDriveList() {
    auto* root = new QStandardItem(style()->standardIcon(IconOf(kRootKind)),
                                   QzBrowserText(kIdsRootLocation));
    root->setData(kRootKind, kKindRole);
    root->setEditable(false);
    model_->appendRow(root);
    QStringList roots;
    // Calling an empty std::function would throw, so without a source the tree holds just the top
    // item.
    for (const QzVolume& volume : volumes_ ? volumes_() : std::vector<QzVolume>()) {
        const int kind = int(volume.kind);
        auto* item = new QStandardItem(style()->standardIcon(IconOf(kind)), volume.text);
        item->setData(volume.root, kPathRole);
        item->setData(kind, kKindRole);
        item->setEditable(false);
        root->appendRow(item);
        roots.push_back(volume.root);
        // A removable or CD drive always offers to be opened: whether a
        // medium is in it shows only then.
        const bool removable =
            volume.kind == QzVolumeKind::Removable || volume.kind == QzVolumeKind::CdRom;
        SetPlaceholder(item, removable || QzHasSubFolders(volume.root));
    }
    watcher_->SetVolumeRoots(roots);
    expand(root->index());
}

// Expansion is lost, except along the path SelectFolder opens at the end. The timers stop and the
// watches go before the model is cleared, so that none of them acts on an item that no longer
// exists.
void QzXDriveView::Rebuild() {
    refreshTimer_.stop();
    openTimer_.stop();
    watcher_->Clear();
    newSelection_ = QPersistentModelIndex();
    model_->clear();
    BuildDriveList();
    // Taken and cleared before the selection, so that the folder does not linger and steer a later
    // rebuild.
    const QString folder = pendingRefresh_;
    pendingRefresh_.clear();
    // SelectFolder starts the opening pause, so a rebuild also opens the folder again in the
    // index.
    if (!folder.isEmpty()) SelectFolder(folder);
}

void QzXDriveView::RequestRefresh(const QString& folder) {
    // While the timer runs, further requests are dropped together with their folder: the first one
    // decides. Several mount changes in a row thus cause one rebuild, kRefreshDelayMs after the
    // first of them.
    if (refreshTimer_.isActive()) return;
    pendingRefresh_ = folder.isEmpty() ? currentFolder_ : folder;
    refreshTimer_.start();
}

// An empty child is what gives an item its expand button before its folder has been read;
// FillChildren replaces it with the real folders. Passing wanted as false adds nothing, but it
// does not take away a placeholder already there.
void QzXDriveView::SetPlaceholder(QStandardItem* item, bool wanted) {
    if (!wanted) return;
    auto* placeholder = new QStandardItem();
    placeholder->setData(kPlaceholderKind, kKindRole);
    // Without flags the row can be neither selected nor edited.
    placeholder->setFlags(Qt::NoItemFlags);
    item->appendRow(placeholder);
}

// The item belongs to the caller until it is put under a parent, which then owns it. It stays
// uneditable until BeginRenameFolder.
QStandardItem* QzXDriveView::NewFolderItem(const QString& name, const QString& path) {
    auto* item = new QStandardItem(style()->standardIcon(IconOf(kFolderKind)), name);
    item->setData(path, kPathRole);
    item->setData(kFolderKind, kKindRole);
    item->setEditable(false);
    SetPlaceholder(item, QzHasSubFolders(path));
    return item;
}

// Relies on the children being sorted by QzFolderNameLess already. With "a" and "c" present, "b"
// passes "a" and stops at "c", so it goes in at row 1. A placeholder among the children has to be
// gone before this is called, as it would be compared like a name.
void QzXDriveView::InsertSorted(QStandardItem* parent, QStandardItem* child) {
    int row = 0;
    while (row < parent->rowCount() && QzFolderNameLess(parent->child(row)->text(), child->text()))
        ++row;
    parent->insertRow(row, child);
}

// The old rows go first, the placeholder with them, so filling twice does not double the folders.
// The names are appended in the order they are listed in, and InsertSorted later counts on that
// order. A result of 0 leaves the item without children.
int QzXDriveView::FillChildren(QStandardItem* item) {
    const QString path = PathOf(item->index());
    item->removeRows(0, item->rowCount());
    const QStringList names = QzListSubFolders(path);
    for (const QString& name : names) item->appendRow(NewFolderItem(name, ChildPath(path, name)));
    return int(names.size());
}

void QzXDriveView::ItemExpanded(const QModelIndex& index) {
    QStandardItem* item = ItemOf(index);
    const int kind = KindOf(index);
    if (!item || kind == kRootKind) return;
    // collapse runs ItemCollapsed at once, which puts the placeholder of a drive back. Its expand
    // button stays, and the user can try again when the medium is in.
    if (!IsDriveReady(index)) {
        collapse(index);
        return;
    }
    const QString path = PathOf(index);
    // A folder that was deleted or replaced by a link since it was listed loses its item. A volume
    // keeps its item even when its root is not a plain folder.
    if (!IsPlainFolder(path) && kind == kFolderKind) {
        RemoveItem(item);
        return;
    }
    // Nothing to show: the expansion is refused, and the collapse takes the
    // expand button away when the folder has no sub-folders left.
    if (FillChildren(item) == 0) {
        collapse(index);
        return;
    }
    // The watch starts once the folder is shown open; ItemCollapsed and RemoveItem end it again.
    watcher_->WatchFolder(path);
}

void QzXDriveView::ItemCollapsed(const QModelIndex& index) {
    QStandardItem* item = ItemOf(index);
    const int kind = KindOf(index);
    if (!item || kind == kRootKind) return;
    const QString path = PathOf(index);
    watcher_->UnwatchFolder(path);
    // The children are dropped, so the next expansion reads the disk and cannot show stale names.
    item->removeRows(0, item->rowCount());
    // A volume keeps its expand button even when it is empty, while a folder is looked at again.
    SetPlaceholder(item, kind != kFolderKind || QzHasSubFolders(path));
}

// The path has to be read before the row goes, because removeRow deletes the item and everything
// below it. The caller's pointer is dead afterwards. The top item has no parent and stays.
void QzXDriveView::RemoveItem(QStandardItem* item) {
    watcher_->UnwatchFolder(PathOf(item->index()));
    if (QStandardItem* parent = item->parent()) parent->removeRow(item->row());
}

// Brings just the expand button up to date. Without rows but with sub-folders on disk the item
// gets a placeholder; with rows but no sub-folders it loses them. When both are present nothing
// changes, even if the names differ: comparing those is left to RescanSubtree.
void QzXDriveView::RefreshChildren(QStandardItem* item, const QString& path) {
    const bool has = QzHasSubFolders(path);
    if (has && item->rowCount() == 0) SetPlaceholder(item, true);
    if (!has && item->rowCount() > 0) item->removeRows(0, item->rowCount());
}

// The longest root holding the path wins. For "/media/disk/a" both "/" (length 1) and
// "/media/disk" (length 11) match, and the second is taken. The slash added to the root keeps
// "/media/disk2" from counting as a folder inside "/media/disk".
QStandardItem* QzXDriveView::VolumeItemOf(const QString& path) const {
    QStandardItem* root = GetRootItem();
    QStandardItem* best = nullptr;
    int bestLength = -1;
    for (int row = 0; root && row < root->rowCount(); ++row) {
        QStandardItem* volume = root->child(row);
        const QString volumeRoot = PathOf(volume->index());
        const QString below =
            volumeRoot.endsWith(QLatin1Char('/')) ? volumeRoot : volumeRoot + QLatin1Char('/');
        if ((path == volumeRoot || path.startsWith(below)) && volumeRoot.size() > bestLength) {
            best = volume;
            bestLength = int(volumeRoot.size());
        }
    }
    return best;
}

// Climbs from a folder to its volume and asks the disk just for removable and CD drives. Other
// kinds are ready without a look, and so is an invalid index, so callers have to test the index
// themselves.
bool QzXDriveView::IsDriveReady(const QModelIndex& index) const {
    QModelIndex volume = index;
    while (volume.isValid() && KindOf(volume) == kFolderKind) volume = volume.parent();
    const int kind = KindOf(volume);
    if (kind != int(QzVolumeKind::Removable) && kind != int(QzVolumeKind::CdRom)) return true;
    const QString root = PathOf(volume);
    const QFileInfo info(root);
    return info.isDir() && info.isReadable() && QStorageInfo(root).isReady();
}

// Checks again after each Retry. Any other answer gives false, and the caller must then leave the
// item unopened. Volumes that are neither removable nor CD drives pass without a question.
bool QzXDriveView::WaitForDrive(const QModelIndex& index) {
    while (!IsDriveReady(index)) {
        QzMessageBoxRequest request;
        request.owner = this;
        request.text =
            QzBrowserText(kIdsIndexFileMissing).replace(QLatin1String("%s"), PathOf(index));
        request.icon = QMessageBox::Critical;
        request.buttons = QMessageBox::Retry | QMessageBox::Cancel;
        if (QzMessageBox(request) != QMessageBox::Retry) return false;
    }
    return true;
}

void QzXDriveView::CurrentChanged(const QModelIndex& current) {
    // The timer has no argument, so the item it is to open is remembered here. As a persistent
    // index it becomes invalid when its row is removed during the pause.
    newSelection_ = current;
    // A click opens when the button comes up; keys open after the pause.
    if (!pressSelecting_) openTimer_.start();
    // The top item has no folder to watch, so the watcher is given an empty path.
    watcher_->WatchSelected(KindOf(current) == kRootKind ? QString() : PathOf(current));
}

void QzXDriveView::OpenTimerFired() {
    // SelectAndOpen and the mouse release call this directly. A pause still running would
    // otherwise open the same folder a second time.
    openTimer_.stop();
    const QModelIndex index = newSelection_;
    QStandardItem* item = ItemOf(index);
    if (!item) return;
    if (KindOf(index) == kRootKind) {
        OpenSelectedFolder(QzBrowserText(kIdsRootLocation), false);
        return;
    }
    const QString path = PathOf(index);
    if (!WaitForDrive(index)) {
        // collapse does nothing on an item that is not expanded, so the rows are reset by hand
        // too. The selection then returns to the folder opened last, without opening it again.
        collapse(index);
        item->removeRows(0, item->rowCount());
        SetPlaceholder(item, QzHasSubFolders(path));
        if (!currentFolder_.isEmpty() && QFileInfo(currentFolder_).isDir())
            SelectPath(currentFolder_, true);
        return;
    }
    if (IsPlainFolder(path)) {
        // Rows on show are kept as they are; a closed or empty item just has its expand button
        // checked.
        if (!isExpanded(index) || item->rowCount() == 0) RefreshChildren(item, path);
        OpenSelectedFolder(path, false);
    } else if (KindOf(index) == kFolderKind) {
        // The folder vanished or became a link while it was waiting to be opened. A volume in that
        // state keeps its item, and nothing is opened.
        RemoveItem(item);
    }
}

void QzXDriveView::SelectAndOpen(const QModelIndex& index) {
    if (!index.isValid()) return;
    setCurrentIndex(index);
    // setCurrentIndex sends no signal when the index is current already, so newSelection_ is set
    // by hand. If it did start the pause, OpenTimerFired stops it and opens at once.
    newSelection_ = index;
    OpenTimerFired();
}

// The point is in viewport coordinates. contextItem_ has to be set before the call, because the
// menu's commands and their enabled states read it.
void QzXDriveView::ShowContextMenu(QPoint point) {
    QzChainedCmdTarget target(this, QzWindowCmdTarget(this));
    std::unique_ptr<QMenu> menu = QzLoadContextMenu(kContextMenu, &target, this,
                                                    QStringLiteral("TreeMenu%1").arg(kContextMenu));
    if (menu) QzRunContextMenu(*menu, viewport()->mapToGlobal(point));
}

void QzXDriveView::OpenSelectedFolder(const QString& folder, bool force) {
    // Set at once and not in the queued call, so that a refresh or a refused drive in the meantime
    // already finds the new folder.
    currentFolder_ = folder;
    // The opening waits for the events in hand, as a posted message would:
    // the tree finishes its own selection change first.
    QMetaObject::invokeMethod(
        this,
        [this, force] {
            // Reads currentFolder_ when the call runs, so a folder chosen in the meantime is the
            // one opened. With this view as the context object, Qt drops the call if the view is
            // destroyed first.
            document_->OpenFolder(currentFolder_, force);
            setFocus();
        },
        Qt::QueuedConnection);
}

// Walks down from the volume one name at a time. For "/home/a" on the volume "/" the rest is
// "home/a", giving "home" and then "a"; for "/media/disk/a" on "/media/disk" it is "/a", whose
// empty first part is skipped. With select false the path is just opened up.
bool QzXDriveView::SelectPath(const QString& path, bool select) {
    QStandardItem* item = VolumeItemOf(path);
    if (!item) return false;
    const QString rest = path.mid(PathOf(item->index()).size());
    for (const QString& name : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Expanding fills the children through ItemExpanded before this call returns, so the loop
        // below can search them.
        expand(item->index());
        if (item->rowCount() == 0) RefreshChildren(item, PathOf(item->index()));
        QStandardItem* found = nullptr;
        for (int row = 0; row < item->rowCount() && !found; ++row)
            if (item->child(row)->text() == name) found = item->child(row);
        // Items opened on the way stay open. SelectFolder answers the false by trying the folder
        // above.
        if (!found) return false;
        item = found;
    }
    expand(item->index());
    if (select) {
        // Selected by the program: no pause, no opening from the selection.
        const bool pressing = pressSelecting_;
        pressSelecting_ = true;
        setCurrentIndex(item->index());
        // Put back and not simply cleared: a left press may be under way whose release still needs
        // the flag.
        pressSelecting_ = pressing;
        scrollTo(item->index(), QAbstractItemView::PositionAtCenter);
    }
    return true;
}

void QzXDriveView::SelectFolder(const QString& folder) {
    QString path =
        folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Goes up until a folder can be shown: when "/data/a/b" is gone, "/data/a" is tried, then
    // "/data", then "/". The parent of "/" is "/" itself, which empties the path and ends the
    // loop; the home folder is then the last attempt.
    while (!path.isEmpty() && !(IsPlainFolder(path) && SelectPath(path, true))) {
        const QString parent = QFileInfo(path).absolutePath();
        path = parent == path ? QString() : parent;
    }
    if (path.isEmpty() && !SelectPath(QDir::homePath(), true)) return;
    // The same folder again still opens it: the index may have shown another.
    openTimer_.start();
}

QString QzXDriveView::GetSelectedFolder() const { return PathOf(currentIndex()); }

// The tree shows its own new or renamed folder already, so the watcher's report of it would bring
// a needless rescan. Call this after the change on disk has succeeded, or the report of someone
// else's change is the one ignored.
void QzXDriveView::ExpectOwnNewFolder() { watcher_->IgnoreNextFolderReport(); }

// The volume is found by the exact text of its root, as BuildDriveList gave it to the watcher. A
// root no longer in the tree is ignored.
void QzXDriveView::DriveChanged(const QString& volumeRoot) {
    QStandardItem* item = nullptr;
    QStandardItem* root = GetRootItem();
    for (int row = 0; root && row < root->rowCount() && !item; ++row)
        if (PathOf(root->child(row)->index()) == volumeRoot) item = root->child(row);
    if (!item) return;
    if (!IsDriveReady(item->index())) {
        collapse(item->index());
        item->removeRows(0, item->rowCount());
        // The button stays on a drive without a medium, so that expanding it can check again.
        SetPlaceholder(item, true);
        return;
    }
    RescanSubtree(item);
}

// Compares the expanded items with the disk and keeps those still valid, so expansion and
// selection survive, unlike in Rebuild. A closed item has no names to compare and just gets its
// expand button checked.
void QzXDriveView::RescanSubtree(QStandardItem* item) {
    const QModelIndex index = item->index();
    const QString path = PathOf(index);
    const int kind = KindOf(index);
    if (!isExpanded(index) || item->rowCount() == 0) {
        // Closed volumes of the other kinds stay as they are, with whatever button they have.
        if (kind != kFolderKind && kind != int(QzVolumeKind::Removable)) return;
        RefreshChildren(item, path);
        collapse(index);
        return;
    }
    std::set<QString> known;
    // Goes from the last row up, because removing a row moves the ones after it: with row 1 of
    // three removed, row 2 becomes row 1, and a loop going down the list would skip it.
    for (int row = item->rowCount() - 1; row >= 0; --row) {
        QStandardItem* child = item->child(row);
        const QString childPath = PathOf(child->index());
        // A placeholder has an empty path and goes here too, as InsertSorted needs it gone.
        if (childPath.isEmpty() || !IsPlainFolder(childPath)) {
            watcher_->UnwatchFolder(childPath);
            item->removeRow(row);
        } else {
            known.insert(child->text());
        }
    }
    // known holds the names kept above, and insert reports true for a name not among them. With
    // "a" and "c" shown and "a", "b" and "c" on disk, just "b" gets a new item.
    for (const QString& name : QzListSubFolders(path))
        if (known.insert(name).second)
            InsertSorted(item, NewFolderItem(name, ChildPath(path, name)));
    for (int row = 0; row < item->rowCount(); ++row) RescanSubtree(item->child(row));
}

void QzXDriveView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The right click names the item the folder commands act on; the
        // selection stays where it was.
        const QPoint at = event->position().toPoint();
        const QModelIndex index = indexAt(at);
        // Set for a click beside the items as well. The index is invalid then, and the commands
        // that need a folder are disabled.
        contextItem_ = index;
        if (index.isValid() && at.x() >= visualRect(index).left()) ShowContextMenu(at);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        const QModelIndex index = indexAt(at);
        // Only the part right of the indentation is the item; left of it
        // lies its expand button.
        const bool onItem = index.isValid() && at.x() >= visualRect(index).left();
        // The top item is not a folder to click on; its button still works.
        if (onItem && KindOf(index) == kRootKind) {
            event->accept();
            return;
        }
        // A refused drive ends the press before QTreeView sees it, so the selection does not move
        // to a drive that cannot be read.
        if (onItem && KindOf(index) != kFolderKind && !WaitForDrive(index)) {
            event->accept();
            return;
        }
        // Has to be set before the base class handles the press, because that changes the current
        // item and CurrentChanged reads the flag. On the expand button it is false.
        pressSelecting_ = onItem;
    }
    QTreeView::mousePressEvent(event);
}

void QzXDriveView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !pressSelecting_) return;
    pressSelecting_ = false;
    const QModelIndex index = currentIndex();
    // When the button comes up away from the selected item nothing opens, although the selection
    // has moved. This leaves a way to back out of a click.
    if (!index.isValid() || index != indexAt(event->position().toPoint())) return;
    openTimer_.stop();
    newSelection_ = index;
    OpenTimerFired();
}

void QzXDriveView::focusOutEvent(QFocusEvent* event) {
    // The release of a press may go to another window. A flag left set would keep selections made
    // with the keys from opening.
    pressSelecting_ = false;
    QTreeView::focusOutEvent(event);
}

bool QzXDriveView::CanMakeFolderIn(const QModelIndex& index) const {
    const int kind = KindOf(index);
    const QString path = PathOf(index);
    if (path.isEmpty() || kind == kRootKind || kind == kPlaceholderKind) return false;
    // This refuses a CD drive itself; the climb below refuses the folders inside one.
    if (kind == int(QzVolumeKind::CdRom) || !IsDriveReady(index)) return false;
    QModelIndex volume = index;
    while (volume.isValid() && KindOf(volume) == kFolderKind) volume = volume.parent();
    if (KindOf(volume) == int(QzVolumeKind::CdRom)) return false;
    // For a volume the write bits and the read-only state of its file system are checked
    // beforehand. For a folder it is enough to be a plain one: if the system refuses, NewFolder
    // shows the message.
    if (kind != kFolderKind) return HasWriteBits(path) && !QStorageInfo(path).isReadOnly();
    return IsPlainFolder(path);
}

// Deleting passes needWritable as true, renaming as false, so a folder without write bits can be
// renamed here but not deleted.
bool QzXDriveView::CanChangeFolder(const QModelIndex& index, bool needWritable) const {
    // Volumes are mount points: they are neither renamed nor deleted here.
    if (KindOf(index) != kFolderKind) return false;
    const QString path = PathOf(index);
    if (path.isEmpty() || !IsDriveReady(index) || !IsPlainFolder(path)) return false;
    QModelIndex volume = index;
    while (volume.isValid() && KindOf(volume) == kFolderKind) volume = volume.parent();
    if (KindOf(volume) == int(QzVolumeKind::CdRom)) return false;
    return !needWritable || HasWriteBits(path);
}

// Returns the new path, or an empty string when nothing was made. The conditions are tested again
// here because the command may run without its menu entry having been updated.
QString QzXDriveView::NewFolder() {
    QStandardItem* parent = ItemOf(contextItem_);
    if (!parent || !CanMakeFolderIn(contextItem_)) return QString();
    const QString folder = PathOf(contextItem_);
    const QString base = QzBrowserText(kIdsNewFolderName);
    // If the base is "New" and both "New" and "New (1)" are taken, the loop ends with "New (2)".
    QString name = base;
    // A dangling link takes its name too.
    for (int n = 1; QFileInfo(ChildPath(folder, name)).exists() ||
                    QFileInfo(ChildPath(folder, name)).isSymLink();
         ++n)
        name = base + QStringLiteral(" (%1)").arg(n);
    const QString path = ChildPath(folder, name);
    // mkdir fails when the name was taken after the loop looked, so a folder made by someone else
    // is not mistaken for the new one.
    if (!QDir(folder).mkdir(name)) {
        ShowTreeMessage(this, WithPath(kIdsFolderNotCreated, path), QMessageBox::Critical,
                        QMessageBox::Ok);
        return QString();
    }
    ExpectOwnNewFolder();
    QStandardItem* child = nullptr;
    // The parent already shows its real children, so the new item goes among them and their
    // expansion is kept.
    if (isExpanded(parent->index()) && parent->rowCount() > 0 &&
        KindOf(parent->child(0)->index()) != kPlaceholderKind) {
        child = NewFolderItem(name, path);
        InsertSorted(parent, child);
    } else {
        // Expanding reads the folder, the new one with it.
        expand(parent->index());
        for (int row = 0; row < parent->rowCount() && !child; ++row)
            if (parent->child(row)->text() == name) child = parent->child(row);
    }
    if (child) {
        // Selected without opening: the new folder is empty, and its name
        // is about to change.
        const bool pressing = pressSelecting_;
        pressSelecting_ = true;
        setCurrentIndex(child->index());
        pressSelecting_ = pressing;
        // The flag keeps this selection from starting the pause, but one from an earlier selection
        // may still run and would now open the new folder.
        openTimer_.stop();
        scrollTo(child->index());
        // BeginRenameFolder edits the context item, so that has to become the new folder before
        // the timer fires.
        contextItem_ = child->index();
        editTimer_.start();
    }
    return path;
}

bool QzXDriveView::DeleteFolder() {
    if (!CanChangeFolder(contextItem_, true)) return false;
    // The question and the file operation may let other events run, and a refresh can remove the
    // item meanwhile. The persistent index tells whether it is still there.
    const QPersistentModelIndex item = contextItem_;
    const QString path = PathOf(item);
    if (ShowTreeMessage(this, WithPath(kIdsDeleteFolderAsk, path), QMessageBox::Question,
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // The watches let go of the folder before it goes.
    watcher_->WatchSelected(QString());
    watcher_->UnwatchFolder(path);
    QzMessageBoxPrompter boxes;
    QzFileOperations operations(prompter_ ? prompter_ : &boxes);
    if (operations.Trash(QFile::encodeName(path).toStdString()) != QzFileOperations::kOk) {
        // The folder stayed, so the watch on the selected folder, given up above, is set again.
        if (item.isValid()) watcher_->WatchSelected(PathOf(currentIndex()));
        return false;
    }
    // A rescan or rebuild has taken the item away already; the folder is in the trash all the
    // same.
    if (!item.isValid()) return true;
    // Taken before RemoveItem, after which the item's own index leads nowhere.
    const QModelIndex parent = item.parent();
    RemoveItem(ItemOf(item));
    contextItem_ = parent;
    if (parent.isValid()) {
        // The parent may have lost its last sub-folder, and then its expand button goes too.
        RefreshChildren(ItemOf(parent), PathOf(parent));
        SelectAndOpen(parent);
    }
    return true;
}

void QzXDriveView::BeginRenameFolder() {
    // The edit may come from the menu while the delayed one is still waiting; the timer would then
    // start it again.
    editTimer_.stop();
    QStandardItem* item = ItemOf(contextItem_);
    if (!item || !CanChangeFolder(contextItem_, false)) return;
    // LabelEditor finds the open editor through this index, and closeEditor learns from it which
    // item was edited.
    editing_ = contextItem_;
    // Items are made without the editable flag, and edit refuses an item that lacks it.
    // closeEditor takes the flag away again.
    item->setEditable(true);
    edit(contextItem_);
}

// An accepted edit is committed before it is closed, so closeEditor finds the name here. Escape
// closes without a commit, which leaves editedName_ empty and the folder as it was.
void QzXDriveView::commitData(QWidget* editor) {
    // The model's text changes only through the rename, which waits until
    // the editor is closed: it moves the item to its new sorted place.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) editedName_ = line->text();
}

void QzXDriveView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // editing_ is cleared below, but the rename still needs the item, hence the persistent copy.
    const QPersistentModelIndex item = editing_;
    if (QStandardItem* edited = ItemOf(item)) edited->setEditable(false);
    editing_ = QPersistentModelIndex();
    QTreeView::closeEditor(editor, hint);
    const std::optional<QString> name = std::move(editedName_);
    // A std::optional that was moved from still holds a value, though an unspecified one. Without
    // the reset the next cancelled edit would look like an accepted one.
    editedName_.reset();
    if (name && item.isValid() && *name != item.data(Qt::DisplayRole).toString())
        RenameFolder(item, *name);
}

bool QzXDriveView::RenameFolder(const QModelIndex& index, const QString& name) {
    QStandardItem* item = ItemOf(index);
    if (!item || KindOf(index) != kFolderKind) return false;
    const QString oldPath = PathOf(index);
    const QString folder = QFileInfo(oldPath).path();
    const QString newPath = ChildPath(folder, name);
    if (newPath == oldPath) return true;
    bool renamed = false;
    // An invalid name does not reach the disk; it ends in the same message as a rename the system
    // refused.
    if (QzIsValidFileName(name)) {
        // Never onto another name's file or folder, not even an empty
        // folder, which a plain rename would quietly replace.
        QzShellNoPrompter nobody;
        QzFileOperations operations(prompter_ ? prompter_ : &nobody);
        renamed = operations.RenameNoReplace(QFile::encodeName(oldPath).toStdString(),
                                             QFile::encodeName(newPath).toStdString()) ==
                  QzFileOperations::kOk;
    }
    if (!renamed) {
        ShowTreeMessage(this, WithPath(kIdsFolderRenameRefused, newPath), QMessageBox::Warning,
                        QMessageBox::Ok);
        return false;
    }
    ExpectOwnNewFolder();
    // Both are read before the item moves: collapse changes the one, and takeRow can move the
    // selection elsewhere.
    const bool selected = currentIndex() == index;
    const bool wasExpanded = isExpanded(index);
    // Selection changes below are the program's own: nothing opens from them.
    const bool pressing = pressSelecting_;
    pressSelecting_ = true;
    // Collapsing lets go of the old folder's watch and children; they are
    // read again under the new path.
    collapse(index);
    item->setText(name);
    // Has to follow the collapse, since ItemCollapsed ends the watch by the path stored in the
    // item, which must still be the old one.
    Repath(item, newPath);
    // The label's new place among its sorted siblings.
    if (QStandardItem* parent = item->parent()) {
        // takeRow hands the items over without deleting them, unlike removeRow. Renaming "a" to
        // "c" among "a", "b" and "d" leaves "b" and "d", and the item goes back in at row 1, not
        // compared with itself.
        const QList<QStandardItem*> row = parent->takeRow(item->row());
        item = row.first();
        InsertSorted(parent, item);
        if (selected) setCurrentIndex(item->index());
    }
    if (wasExpanded) expand(item->index());
    pressSelecting_ = pressing;
    if (selected) {
        watcher_->WatchSelected(newPath);
        // The folder index still shows the old path, so the folder is opened again under its new
        // one.
        OpenSelectedFolder(newPath, false);
    }
    return true;
}

// The paths below are rebuilt from the labels, which for folder items are the folder names: with
// "/a/x" now "/a/y", its child "z" gets "/a/y/z". A placeholder has no path and is passed over.
void QzXDriveView::Repath(QStandardItem* item, const QString& path) {
    item->setData(path, kPathRole);
    for (int row = 0; row < item->rowCount(); ++row) {
        QStandardItem* child = item->child(row);
        if (KindOf(child->index()) == kFolderKind) Repath(child, ChildPath(path, child->text()));
    }
}

// Invalid for empty space, the top item, a placeholder and a drive that is not ready, so callers
// need just the one validity test.
QModelIndex QzXDriveView::DropTargetAt(QPoint point) const {
    const QModelIndex index = indexAt(point);
    const int kind = KindOf(index);
    if (!index.isValid() || kind == kRootKind || kind == kPlaceholderKind) return QModelIndex();
    if (PathOf(index).isEmpty() || !IsDriveReady(index)) return QModelIndex();
    return index;
}

void QzXDriveView::startDrag(Qt::DropActions) {
    const QModelIndex index = currentIndex();
    const int kind = KindOf(index);
    if (!index.isValid() || kind == kRootKind || kind == kPlaceholderKind) return;
    if (!IsDriveReady(index)) return;
    const QString path = PathOf(index);
    if (IsSystemFolder(path) && !(QGuiApplication::keyboardModifiers() & Qt::ControlModifier)) {
        ShowTreeMessage(this, WithPath(kIdsSystemFolderDrag, path), QMessageBox::Warning,
                        QMessageBox::Ok);
        return;
    }
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // exec returns when the drag is over. Its result is not used: nothing is deleted on this side
    // after a move.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    // The press that began the drag never sees its release: the folder it
    // selected opens after the pause, as one chosen with the keys would.
    if (pressSelecting_) {
        pressSelecting_ = false;
        if (currentIndex().isValid()) {
            newSelection_ = currentIndex();
            openTimer_.start();
        }
    }
}

void QzXDriveView::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting here lets the move events come, as Qt sends none after a refused enter. Whether a
    // given spot takes the drop is decided in dragMoveEvent.
    if (QzCameraDrop::NamedPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void QzXDriveView::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = event->position().toPoint();
    const QModelIndex target = DropTargetAt(at);
    const QStringList paths = QzCameraDrop::NamedPaths(event->mimeData());
    // The folder is noted even where the drop is then refused, as over the top item.
    const QModelIndex hit = indexAt(at);
    if (target.isValid())
        notedDropFolder_ = PathOf(target);
    else if (KindOf(hit) == kRootKind)
        notedDropFolder_ = QzBrowserText(kIdsRootLocation);
    else
        notedDropFolder_.clear();
    SetDropHighlight(target);
    // Near the edges the tree scrolls a line, so that hidden folders can be
    // reached.
    if (at.y() < autoScrollMargin())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (at.y() > viewport()->height() - autoScrollMargin())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // dropEvent works the action out in the same way, so the two have to change together. Whether
    // the drop would be pointless is not asked until then.
    const Qt::DropAction action = QzCameraDrop::Adjust(
        event->mimeData(),
        target.isValid() ? QzFolderTransfer::ChooseAction(
                               paths, PathOf(target), event->possibleActions(), event->modifiers())
                         : Qt::IgnoreAction,
        event->possibleActions());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // accept keeps the action just set, whereas acceptProposedAction would put the proposed one
    // back.
    event->setDropAction(action);
    event->accept();
}

void QzXDriveView::dragLeaveEvent(QDragLeaveEvent* event) {
    pressSelecting_ = false;
    SetDropHighlight(QModelIndex());
    event->accept();
}

void QzXDriveView::SetDropHighlight(const QModelIndex& index) {
    // Move events come in quick succession over one row, and this spares repainting it each time.
    if (QModelIndex(dropHighlight_) == index) return;
    const QModelIndex old = dropHighlight_;
    dropHighlight_ = index;
    if (old.isValid()) viewport()->update(visualRect(old));
    if (index.isValid()) viewport()->update(visualRect(index));
}

void QzXDriveView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    if (!dropHighlight_.isValid() || index != QModelIndex(dropHighlight_)) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // The row is drawn as if selected through a copy of the option; the real selection stays
    // untouched.
    QStyleOptionViewItem highlighted = option;
    highlighted.state |= QStyle::State_Selected | QStyle::State_Active;
    QTreeView::drawRow(painter, highlighted, index);
}

void QzXDriveView::dropEvent(QDropEvent* event) {
    // The mark goes first, because a message or a long copy may follow.
    SetDropHighlight(QModelIndex());
    const QPoint at = event->position().toPoint();
    const QModelIndex target = DropTargetAt(at);
    const QModelIndex hit = indexAt(at);
    // The medium went away while the drag was on its way.
    if (!target.isValid() && hit.isValid() && !PathOf(hit).isEmpty() && !IsDriveReady(hit)) {
        ShowTreeMessage(this, QzBrowserText(kIdsCameraFolderNotWritable), QMessageBox::Warning,
                        QMessageBox::Ok);
        event->ignore();
        return;
    }
    if (CVelmoraCameraDataSource* camera = QzCameraDrop::OwnDrag(event->mimeData());
        camera && target.isValid()) {
        std::unique_ptr<QzDropProgressPrompter> progress;
        QzShellPrompter* prompter = prompter_;
        if (!prompter) {
            progress = std::make_unique<QzDropProgressPrompter>(this);
            prompter = progress.get();
        }
        const QString folder = PathOf(target);
        // Copying may let other events run and the tree change, so the target is held by a
        // persistent index and its path is read beforehand.
        const QPersistentModelIndex into = target;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QzCameraDrop::Outcome outcome = QzCameraDrop::Run(camera, folder, prompter, this);
        QApplication::restoreOverrideCursor();
        progress.reset();
        if (outcome.taken) RescanAfterDrop(into, folder);
        // The source hears of the copies: a drop that copied nothing is no
        // drop.
        if (outcome.copied == 0) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    const QStringList paths = QzCameraDrop::NamedPaths(event->mimeData());
    const Qt::DropAction action = QzCameraDrop::Adjust(
        event->mimeData(),
        target.isValid() ? QzFolderTransfer::ChooseAction(
                               paths, PathOf(target), event->possibleActions(), event->modifiers())
                         : Qt::IgnoreAction,
        event->possibleActions());
    // A folder dropped on itself, inside itself or on its own parent has
    // nowhere new to go.
    bool pointless = true;
    // One path with somewhere new to go is enough, as Run passes over the pointless ones itself.
    // Without any paths the flag stays true and the drop is refused.
    for (const QString& path : paths)
        if (!QzFolderTransfer::IsPointless(path, PathOf(target))) pointless = false;
    if (action == Qt::IgnoreAction || pointless) {
        QApplication::beep();
        event->ignore();
        return;
    }
    // All the offered ways are passed on and not the one action, because each path is decided by
    // itself: without a key held, one from the target's file system may be moved and one from
    // another disk copied.
    DropPaths(paths, target, QzCameraDrop::Ways(event->mimeData(), event->possibleActions()),
              event->modifiers());
    // The drag's source is told a copy: the files are where the tree put
    // them, and a source that deletes its own after a move would lose them.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

QzFolderTransfer::Outcome QzXDriveView::DropPaths(const QStringList& paths,
                                                  const QModelIndex& target, Qt::DropActions ways,
                                                  Qt::KeyboardModifiers keys) {
    const QPersistentModelIndex into = target;
    const QString folder = PathOf(target);
    QzFolderTransfer::Outcome outcome;
    {
        // The progress prompter lives in this block, so it is gone before the rescan and the
        // message below.
        std::unique_ptr<QzDropProgressPrompter> progress;
        QzShellPrompter* prompter = prompter_;
        if (!prompter) {
            progress = std::make_unique<QzDropProgressPrompter>(this);
            prompter = progress.get();
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        outcome = QzFolderTransfer(prompter).Run(paths, folder, ways, keys);
        QApplication::restoreOverrideCursor();
    }
    RescanAfterDrop(into, folder);
    // One message names the first path left alone, skipped ones before failed ones. Paths not
    // reached after a cancel are in neither list and bring no message.
    const QStringList leftAlone = outcome.skipped + outcome.failed;
    if (!leftAlone.isEmpty())
        ShowTreeMessage(this, WithPath(kIdsDropLeftAlone, leftAlone.first()), QMessageBox::Warning,
                        QMessageBox::Ok);
    return outcome;
}

void QzXDriveView::RescanAfterDrop(const QModelIndex& target, const QString& folder) {
    // The rescan can remove the target's item; ItemOf then gives null and the last step is
    // skipped.
    const QPersistentModelIndex into = target;
    // The folders as they are now, without waiting for the watches.
    QStandardItem* root = GetRootItem();
    // Every ready volume is rescanned and not just the target's, since a move may have taken
    // folders away from another one.
    for (int row = 0; root && row < root->rowCount(); ++row)
        if (IsDriveReady(root->child(row)->index())) RescanSubtree(root->child(row));
    // RescanSubtree leaves some closed volumes alone. A target of that kind gets its expand button
    // here when the drop brought its first sub-folder.
    if (QStandardItem* item = ItemOf(into)) RefreshChildren(item, folder);
}
