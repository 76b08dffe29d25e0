// The folder tree of the main window's left column: the home folder and the
// mounted volumes with their folders. Each item keeps its folder's path.
// Selecting a folder, by the user or by the program, opens it in the folder
// index window after a short pause, so that running through the tree with
// the keys does not load every folder on the way; a click opens at once.
//
// Folders are read when their item is expanded and forgotten when it is
// collapsed; an item shows an expand button while its folder has
// sub-folders. The expanded folders and the selected one are watched, and a
// burst of changes rescans the volume concerned once; a mount or unmount
// rebuilds the list of volumes.
#pragma once

#include <QPersistentModelIndex>
#include <QString>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "browser/tree/QzFolderTransfer.h"
#include "platform/shell/QzVolumes.h"
#include "platform/ui/QzCmdTarget.h"
#include "resources/QzCommandIds.h"
#include "resources/QzMenuIds.h"

class QLineEdit;
class QStandardItem;
class QzShellPrompter;
class QStandardItemModel;
class QzFolderWatcher;
class QzMountWatcher;
class QzXDiskTreeDoc;

class QzXDriveView : public QTreeView, public QzCmdTarget
{
public:
    // The tree's own commands: open the folder last right-clicked, select
    // it and open it, open the parent of the selected folder.
    static constexpr unsigned kCmdOpenFolder = QzTreeCmd::kOpenFolder;
    static constexpr unsigned kCmdOpenContextFolder = QzTreeCmd::kOpenContextFolder;
    static constexpr unsigned kCmdParentFolder = QzTreeCmd::kParentFolder;
    // The folder commands, acting on the folder last right-clicked.
    static constexpr unsigned kCmdNewFolder = QzTreeCmd::kNewFolder;
    static constexpr unsigned kCmdDeleteFolder = QzTreeCmd::kDeleteFolder;
    static constexpr unsigned kCmdRenameFolder = QzTreeCmd::kRenameFolder;
    // The label edit's own commands while a folder's label is being edited:
    // select all, copy, paste, cut, undo.
    static constexpr unsigned kCmdEditSelectAll = QzTreeCmd::kEditSelectAll;
    static constexpr unsigned kCmdEditCopy = QzTreeCmd::kEditCopy;
    static constexpr unsigned kCmdEditPaste = QzTreeCmd::kEditPaste;
    static constexpr unsigned kCmdEditCut = QzTreeCmd::kEditCut;
    static constexpr unsigned kCmdEditUndo = QzTreeCmd::kEditUndo;
    // The context menu of a folder.
    static constexpr int kContextMenu = kMenuDriveTreeContext;

    static constexpr int kOpenDelayMs = 500;
    static constexpr int kRefreshDelayMs = 1000;
    // A new folder's label opens for editing after this pause, so that the
    // click that may follow the command does not end the edit at once.
    static constexpr int kNewFolderEditDelayMs = 1500;
    // Item data: the folder's path (empty for the top item and for the
    // placeholders that only make the expand button appear) and its kind.
    static constexpr int kPathRole = Qt::UserRole + 1;
    static constexpr int kKindRole = Qt::UserRole + 2;
    // Kinds besides the volumes' own (QzVolumeKind as a number).
    static constexpr int kRootKind = -1;
    static constexpr int kFolderKind = -2;
    static constexpr int kPlaceholderKind = -3;

    using VolumeSource = std::function<std::vector<QzVolume>()>;

    // The tree opens folders through document; without one it makes its own.
    explicit QzXDriveView(QWidget* parent = nullptr, QzXDiskTreeDoc* document = nullptr);
    ~QzXDriveView() override;

    QzXDiskTreeDoc* GetDocument() const { return document_; }
    // Called with each folder to open (the document's opening).
    void SetOpenFolderHandler(std::function<void(const QString&)> handler);
    // Where the volumes come from (the running system unless a test gives
    // its own); the tree is built again at once.
    void SetVolumeSource(VolumeSource source);
    // Watches another mount table (a test's) in place of the process's.
    void SetMountTable(const QString& table);

    // Selects and shows folder, and opens it after the pause; a folder the
    // tree cannot reach gives its nearest reachable parent, else the home
    // folder.
    void SelectFolder(const QString& folder);
    // The folder selected, empty when none (or the top item).
    QString GetSelectedFolder() const;
    // Remembers folder (empty: the one opened last) and rebuilds the tree
    // after the refresh pause, then selects it again; ignored while a
    // refresh is waiting.
    void RequestRefresh(const QString& folder);
    // Opens folder in the folder index (force: even when it shows it) once
    // the events in hand are handled, then takes the focus.
    virtual void OpenSelectedFolder(const QString& folder, bool force);
    // Expands the items down to path and, with select, selects its item
    // without starting the pause. False when some folder on the way is not
    // in the tree.
    bool SelectPath(const QString& path, bool select);
    // Reads the expanded folders of the volume at volumeRoot again.
    void DriveChanged(const QString& volumeRoot);
    // Gives item an expand button when its folder has sub-folders and takes
    // its children away when it has none.
    void RefreshChildren(QStandardItem* item, const QString& path);
    // The tree is about to make a folder itself: its first change report is
    // not news.
    void ExpectOwnNewFolder();

    // Makes a folder in the context item's folder under the first free name
    // of "New Folder", "New Folder (1)", ...; selects it without opening it
    // and starts editing its label after the pause. The new folder's path,
    // empty when none could be made (the user was told).
    QString NewFolder();
    // Moves the context item's folder to the trash after the user agreed;
    // where the trash cannot take it, the prompter is asked before deleting
    // for good. The parent is then selected and opened.
    bool DeleteFolder();
    // Starts editing the context item's label; the end of the edit renames
    // the folder (RenameFolder).
    void BeginRenameFolder();
    // Renames the folder of item to name in its own folder, never replacing
    // anything there (an empty folder included); a refusal is shown with
    // the new path. True when the folder has the new name.
    bool RenameFolder(const QModelIndex& item, const QString& name);
    // Copies or moves paths into the folder of target, each the way the
    // ways the drag offers and the keys held give it, in one transfer with
    // a progress dialog that can cancel it; the tree then shows the folders
    // as they now are. Items left alone are reported.
    QzFolderTransfer::Outcome DropPaths(const QStringList& paths, const QModelIndex& target,
                                        Qt::DropActions ways, Qt::KeyboardModifiers keys);
    // The folder item a drop at point would go into; invalid for the top
    // item, placeholders and drives without a medium.
    QModelIndex DropTargetAt(QPoint point) const;
    // The item drawn highlighted while a drag is over it; invalid when none.
    QModelIndex GetDropHighlight() const { return dropHighlight_; }
    // The folder under the drag last seen over the tree, whatever keys were
    // held: the top item's text over the top item, empty over nothing or a
    // drive without a medium.
    const QString& GetNotedDropFolder() const { return notedDropFolder_; }

    // Who answers the trash's question (the message boxes unless set); not
    // owned.
    void SetPrompter(QzShellPrompter* prompter) { prompter_ = prompter; }

    QzFolderWatcher* GetFolderWatcher() const { return watcher_; }
    QzMountWatcher* GetMountWatcher() const { return mounts_; }
    // Whether a selection waits out its pause before it opens, the drive list
    // its delay before it is built again, a new folder's label its edit.
    bool IsOpenPending() const { return openTimer_.isActive(); }
    bool IsRefreshPending() const { return refreshTimer_.isActive(); }
    bool IsLabelEditPending() const { return editTimer_.isActive(); }
    QStandardItem* GetRootItem() const;
    // The folder of the item at index, empty for the top item.
    static QString PathOf(const QModelIndex& index);
    // The folder last handed to the folder index.
    const QString& GetCurrentFolder() const { return currentFolder_; }
    // The item last right-clicked, which the folder commands act on.
    QModelIndex GetContextItem() const { return contextItem_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The label edit ends here: the folder is renamed, and the label takes
    // the new name only when the rename succeeded.
    void commitData(QWidget* editor) override;
    // Folders are dragged out as file lists; files and folders dropped on a
    // folder are copied or moved into it.
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // The drop target is drawn as a selected row.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    void BuildDriveList();
    void Rebuild();
    void ItemExpanded(const QModelIndex& index);
    void ItemCollapsed(const QModelIndex& index);
    void CurrentChanged(const QModelIndex& current);
    void OpenTimerFired();
    // Selects index and opens it at once, without the pause.
    void SelectAndOpen(const QModelIndex& index);
    void ShowContextMenu(QPoint point);
    // Reads item's folder into its children; answers how many were read.
    int FillChildren(QStandardItem* item);
    void SetPlaceholder(QStandardItem* item, bool wanted);
    QStandardItem* NewFolderItem(const QString& name, const QString& path);
    void InsertSorted(QStandardItem* parent, QStandardItem* child);
    void RescanSubtree(QStandardItem* item);
    // A removable or CD volume answers only with a medium in it.
    bool IsDriveReady(const QModelIndex& index) const;
    // Asks to insert the medium until it is there (true) or the user gives up.
    bool WaitForDrive(const QModelIndex& index);
    QStandardItem* VolumeItemOf(const QString& path) const;
    QStandardItem* ItemOf(const QModelIndex& index) const;
    void RemoveItem(QStandardItem* item);
    static int KindOf(const QModelIndex& index);
    // What the folder commands may do with the context item.
    bool CanMakeFolderIn(const QModelIndex& index) const;
    bool CanChangeFolder(const QModelIndex& index, bool needWritable) const;
    // Gives item and the items below it the paths under path.
    void Repath(QStandardItem* item, const QString& path);
    // Shows the folders as they are after a drop into target.
    void RescanAfterDrop(const QModelIndex& target, const QString& folder);
    void SetDropHighlight(const QModelIndex& index);
    // The label editor while a label is being edited and shown, else null.
    QLineEdit* LabelEditor() const;

    QzXDiskTreeDoc* document_;
    std::unique_ptr<QzXDiskTreeDoc> ownDocument_;
    QStandardItemModel* model_;
    QzFolderWatcher* watcher_;
    QzMountWatcher* mounts_ = nullptr;
    VolumeSource volumes_;
    QTimer openTimer_;
    QTimer refreshTimer_;
    QString pendingRefresh_;
    QString currentFolder_;
    QPersistentModelIndex newSelection_;
    QPersistentModelIndex contextItem_;
    QPersistentModelIndex editing_;      // the item whose label is being edited
    std::optional<QString> editedName_;  // the edit's text, once committed
    QTimer editTimer_;
    QzShellPrompter* prompter_ = nullptr;
    bool pressSelecting_ = false;
    QPersistentModelIndex dropHighlight_;
    QString notedDropFolder_;
};
