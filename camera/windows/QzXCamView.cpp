/*
 * Shows the camera and its folders as a tree and turns clicks, keys and drags into work for the
 * document and the host. Mouse and key releases pass an item's label to SetPendingFolder, which
 * queues OpenPendingFolder; that connects if needed, fills the tree and has the document show the
 * location. The root's text doubles as state: while it equals rootLabel_, no camera has given its
 * ID yet. Drags out are armed on press and started on move, with dragging_ guarding the handlers
 * meanwhile. Drops in are followed through dropItem_ and end in QzCameraUpload.
 */
#include "camera/windows/QzXCamView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QUrl>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "camera/QzXVelmoraCamera.h"
#include "camera/windows/QzCameraUpload.h"
#include "camera/windows/QzCameraWindowHost.h"
#include "camera/windows/QzXCameraTreeDoc.h"
#include "resources/QzStringIds.h"

namespace {

// Depth first, the item itself before its children. An empty path therefore finds the root at
// once, as the root carries the empty path.
QStandardItem* FindInSubtree(QStandardItem* item, const QString& path) {
    if (item->data(QzXCamView::kPathRole).toString() == path) return item;
    for (int row = 0; row < item->rowCount(); ++row)
        if (QStandardItem* found = FindInSubtree(item->child(row), path)) return found;
    return nullptr;
}

}  // namespace

QzXCamView::QzXCamView(QWidget* parent) : QTreeView(parent) {
    model_ = new QStandardItemModel(this);
    setModel(model_);
    header()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    rootLabel_ = QzCameraWindowHost::LoadText(kIdsCameraTreeRoot);
    // The label must not be empty: OpenPendingFolder compares the root's text with it to tell
    // whether a camera has answered.
    if (rootLabel_.isEmpty()) rootLabel_ = QStringLiteral("Camera");
    auto* root = new QStandardItem(style()->standardIcon(QStyle::SP_DriveHDIcon), rootLabel_);
    root->setData(QString(), kPathRole);
    model_->appendRow(root);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
}

QStandardItem* QzXCamView::RootItem() const { return model_->item(0); }

QString QzXCamView::GetItemPath(const QStandardItem* item) {
    return item ? item->data(kPathRole).toString() : QString();
}

QStandardItem* QzXCamView::FindItemByPath(const QString& path) const {
    return FindInSubtree(RootItem(), path);
}

// Removing rows deletes their items, so no QStandardItem pointer into the subtree may be used
// afterwards; persistent indexes into it turn invalid by themselves.
void QzXCamView::DeleteChildren(QStandardItem* item) {
    if (item && item->rowCount() > 0) item->removeRows(0, item->rowCount());
}

void QzXCamView::Select(QStandardItem* item) {
    const QModelIndex index = model_->indexFromItem(item);
    scrollTo(index);
    setCurrentIndex(index);
}

QStandardItem* QzXCamView::SelectedItem() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? model_->itemFromIndex(index) : nullptr;
}

bool QzXCamView::AddFolderItems(QStandardItem* parent, const QString& path) {
    QzXVelmoraCamera* camera = document_ ? document_->Host().GetCamera() : nullptr;
    if (!camera) return false;
    // The camera object walks the folders by their full paths: a folder two
    // levels down is selected through its parents, not by its name alone.
    std::vector<std::string> list;
    if (!path.isEmpty()) list.push_back(path.toLocal8Bit().toStdString());
    // A non-empty path is put in the list as the starting folder. It already has its item, so only
    // entries from this size on become new ones.
    const size_t before = list.size();
    const int rc = camera->ListFolders(list);
    const QIcon folder = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (size_t i = before; i < list.size(); ++i) {
        const QString full = QString::fromLocal8Bit(list[i].c_str());
        // "DCIM\100" is cut at 4: it goes below the item with path "DCIM" and is labelled "100".
        // "DCIM" alone has no separator, so its parent path is empty, which matches an empty path
        // argument and hangs it directly below parent.
        const int cut = full.lastIndexOf(QLatin1Char('\\'));
        const QString parentPath = cut < 0 ? QString() : full.left(cut);
        QStandardItem* under = parentPath == path ? parent : FindInSubtree(parent, parentPath);
        // A parent has to come before its children in the list; an entry whose parent has no item
        // yet is left out.
        if (!under) continue;
        auto* item = new QStandardItem(folder, cut < 0 ? full : full.mid(cut + 1));
        item->setData(full, kPathRole);
        under->appendRow(item);
    }
    // Sorts the deeper levels too, so the first child is the first by name. This runs even when
    // the listing failed, and folders listed before the failure stay in the tree.
    parent->sortChildren(0);
    return rc == 0;
}

// The result tells whether path was selected, not whether the tree was built: with an empty path
// it is false even after the folders were added. The root item itself survives the rebuild, only
// its children are replaced.
bool QzXCamView::BuildTree(const QString& path) {
    QStandardItem* root = RootItem();
    DeleteChildren(root);
    QzXVelmoraCamera* camera = document_ ? document_->Host().GetCamera() : nullptr;
    if (!camera) return false;
    std::string id;
    if (camera->GetCameraId(id) == 0 && !id.empty())
        root->setText(QString::fromLocal8Bit(id.c_str()));
    if (!camera->HasFolders() || !AddFolderItems(root, QString())) return false;
    expandAll();
    if (!path.isEmpty()) {
        QStandardItem* item = FindItemByPath(path);
        if (!item) return false;
        currentFolder_ = path;
        Select(item);
        return true;
    }
    // Without a folder to select, the camera is put back on its top level.
    camera->SelectFolder("\\");
    return false;
}

void QzXCamView::SetPendingFolder(const QString& text) {
    if (skipOnce_) {
        skipOnce_ = false;
        return;
    }
    currentFolder_ = text;
    // Queued, so the opening, which may connect and rebuild the tree, runs after the mouse or key
    // handler has returned. With this as the context, a call still waiting is dropped when the
    // view is destroyed.
    QMetaObject::invokeMethod(this, &QzXCamView::OpenPendingFolder, Qt::QueuedConnection);
}

// Needs a document; OpenPendingFolder checks for one first. A true result also means that the
// host's camera is not null.
bool QzXCamView::EnsureConnected() {
    QzCameraWindowHost& host = document_->Host();
    QzXVelmoraCamera* camera = host.GetCamera();
    if (!camera) return false;
    if (host.IsCameraConnected() && camera->IsConnected()) return true;
    // Read before Connect can change it. A camera object that still held a link gets no error
    // report here, because the caller has let the catalog check speak first.
    const bool wasConnected = camera->IsConnected() != 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    host.SetStatusText(QzCameraWindowHost::LoadText(kIdsConnectingToCamera));
    const int rc = camera->Connect();
    host.SetStatusText(QString());
    QApplication::restoreOverrideCursor();
    if (rc != 0) {
        if (!wasConnected) host.ReportCameraError(rc);
        return false;
    }
    host.SetCameraConnected(1);
    return true;
}

void QzXCamView::OpenPendingFolder() {
    if (!document_) return;
    QzCameraWindowHost& host = document_->Host();
    QStandardItem* root = RootItem();
    // Both tests are needed: the first says that the root's label was chosen, the second that the
    // root has not been renamed to a camera ID.
    if (currentFolder_ == rootLabel_ && root->text() == rootLabel_) {
        // The root was chosen before any camera answered: connect, then
        // show the camera's folders and open the first. A camera object
        // that still holds a link lets the camera catalog find out first
        // whether that link is gone, so a lost camera is told once.
        QzXVelmoraCamera* camera = host.GetCamera();
        if (camera && camera->IsConnected()) host.CheckCameraCatalogConnection();
        if (!EnsureConnected()) return;
        std::string id;
        camera->GetCameraId(id);
        currentFolder_ = QString::fromLocal8Bit(id.c_str());
        // With an empty ID the root keeps its first label, so choosing it again comes back into
        // this branch.
        if (!id.empty()) root->setText(currentFolder_);
        QStandardItem* chosen = root;
        DeleteChildren(root);
        if (camera->HasFolders() && AddFolderItems(root, QString()) && root->rowCount() > 0) {
            expandAll();
            chosen = root->child(0);
            // Goes down one more level when there is one: with "DCIM" holding "100" and "101",
            // "DCIM\100" is opened.
            if (chosen->rowCount() > 0) chosen = chosen->child(0);
            currentFolder_ = GetItemPath(chosen);
        }
        Select(chosen);
    }
    QStandardItem* selected = SelectedItem();
    // For the root, currentFolder_ holds a label or ID, not a path. Clearing it makes the location
    // empty, which stands for the whole camera.
    if (!selected || selected == root) currentFolder_.clear();
    QzXVelmoraCamera* camera = host.GetCamera();
    const bool folders = camera && camera->HasFolders();
    // currentFolder_ may be just a label such as "100", so the full path "DCIM\100" is taken from
    // the selected item.
    const QString location =
        folders && !currentFolder_.isEmpty() && selected ? GetItemPath(selected) : currentFolder_;
    document_->ShowFolder(location);
    setFocus();
}

void QzXCamView::mousePressEvent(QMouseEvent* event) {
    QTreeView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || dragging_ || !document_) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !document_->Host().IsCameraConnected()) return;
    // A persistent index turns invalid if the item is removed before the drag starts, where a
    // plain pointer would dangle.
    dragItem_ = index;
    dragStart_ = event->position().toPoint();
}

void QzXCamView::mouseMoveEvent(QMouseEvent* event) {
    // Once an item is armed, moves no longer reach QTreeView, so its own handling of a pressed
    // move does not run beside the drag.
    if (!(event->buttons() & Qt::LeftButton) || !dragItem_.isValid() || dragging_) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // Horizontal and vertical travel are added: with a drag distance of 10, a move of 6 and 3 is
    // still a click, 6 and 4 starts the drag.
    if ((event->position().toPoint() - dragStart_).manhattanLength() <
        QApplication::startDragDistance())
        return;
    StartDragOut();
}

void QzXCamView::StartDragOut() {
    QStandardItem* item = model_->itemFromIndex(dragItem_);
    QzCameraWindowHost& host = document_->Host();
    QzXVelmoraCamera* camera = host.GetCamera();
    if (!item || !camera) {
        dragItem_ = QPersistentModelIndex();
        return;
    }
    // A camera without folders is dragged as a whole, whichever item was pressed.
    const QString location = camera->HasFolders() ? GetItemPath(item) : QString();
    int count = 0;
    const QByteArray place = location.toLocal8Bit();
    // Counting first keeps an empty drag from starting: an error is reported, and zero pictures
    // give a message.
    const int rc = location.isEmpty() ? camera->CountPictures(count)
                                      : camera->CountPicturesInFolder(place.constData(), count);
    if (rc != 0) {
        host.ReportCameraError(rc);
    } else if (count <= 0) {
        host.ShowMessage(kIdsCameraNoPictures);
    } else {
        // The label is copied now because the item may be gone by the time the drag returns.
        const QString label = item->text();
        // Set while StartCameraDrag runs: the drag handlers then refuse the view's own drag, and a
        // press or move cannot start a second one.
        dragging_ = true;
        host.StartCameraDrag(this, location);
        dragging_ = false;
        // A drag that ends over the tree itself opens what it began on, as
        // a click would.
        if (rect().contains(mapFromGlobal(QCursor::pos()))) SetPendingFolder(label);
    }
    dragItem_ = QPersistentModelIndex();
}

void QzXCamView::wheelEvent(QWheelEvent* event) {
    // One line per turn whatever its size: the tree is short and a step of
    // several lines skips folders.
    const int turn = event->angleDelta().y();
    // Turns without a vertical part go to the base class. Otherwise only the sign counts: 120 and
    // 360 both scroll up by one line.
    if (turn == 0) {
        QTreeView::wheelEvent(event);
        return;
    }
    verticalScrollBar()->triggerAction(turn > 0 ? QAbstractSlider::SliderSingleStepSub
                                                : QAbstractSlider::SliderSingleStepAdd);
    event->accept();
}

QStringList QzXCamView::DroppedPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        // One URL that is not a local file refuses the whole drop, so a mixed drop is not taken in
        // part.
        if (!url.isLocalFile()) return QStringList();
        paths.append(url.toLocalFile());
    }
    return paths;
}

void QzXCamView::SetDropItem(QStandardItem* item) {
    // An invalid index gives a null item, so clearing when nothing is highlighted ends here as
    // well.
    if (item == model_->itemFromIndex(dropItem_)) return;
    // The empty QVariant gives the old item its default background back before the new one is
    // marked.
    if (QStandardItem* old = model_->itemFromIndex(dropItem_))
        old->setData(QVariant(), Qt::BackgroundRole);
    dropItem_ = item ? QPersistentModelIndex(model_->indexFromItem(item)) : QPersistentModelIndex();
    if (item) item->setData(palette().brush(QPalette::Highlight), Qt::BackgroundRole);
}

void QzXCamView::dragEnterEvent(QDragEnterEvent* event) {
    // Refused from the start, so each early return below leaves the drag rejected.
    event->ignore();
    if (!document_ || dragging_) return;
    QzCameraWindowHost& host = document_->Host();
    QzXVelmoraCamera* camera = host.GetCamera();
    if (!camera || !camera->IsConnected() || !camera->CanUpload()) return;
    if (host.IsOwnCameraDrag(event->mimeData()) || DroppedPaths(event->mimeData()).isEmpty())
        return;
    // Always a copy: a source that moves would delete files the camera may
    // still refuse.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void QzXCamView::dragMoveEvent(QDragMoveEvent* event) {
    event->ignore();
    if (!document_ || dragging_ || document_->Host().IsOwnCameraDrag(event->mimeData())) return;
    const QPoint at = event->position().toPoint();
    // Each move event near an edge scrolls one line. In a viewport 200 high, y 191 scrolls down
    // and y 9 scrolls up, while 10 to 190 leave the tree still. The item is looked up afterwards,
    // at the scrolled position.
    if (at.y() > viewport()->height() - kScrollMargin)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (at.y() < kScrollMargin)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    const QModelIndex index = indexAt(at);
    QStandardItem* item = index.isValid() ? model_->itemFromIndex(index) : nullptr;
    SetDropItem(item);
    // Files go into the camera as a whole, so only the root takes them.
    if (item != RootItem()) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void QzXCamView::dragLeaveEvent(QDragLeaveEvent* event) {
    SetDropItem(nullptr);
    event->accept();
}

void QzXCamView::dropEvent(QDropEvent* event) {
    // Taken before SetDropItem clears dropItem_. With no item under the drop it is null and fails
    // the root test below.
    QStandardItem* item = model_->itemFromIndex(dropItem_);
    SetDropItem(nullptr);
    event->ignore();
    if (!document_ || item != RootItem() || document_->Host().IsOwnCameraDrag(event->mimeData()))
        return;
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty()) return;
    QzCameraWindowHost& host = document_->Host();
    QzXVelmoraCamera* camera = host.GetCamera();
    if (!camera) return;
    // The camera may have been lost since the drag entered, so the connection is tested again and
    // made anew if needed.
    if (!host.IsCameraConnected() || !camera->IsConnected()) {
        const bool wasConnected = camera->IsConnected() != 0;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        host.SetStatusText(QzCameraWindowHost::LoadText(kIdsConnectingForUpload));
        const int rc = camera->Connect();
        host.SetStatusText(QString());
        QApplication::restoreOverrideCursor();
        if (rc != 0) {
            if (!wasConnected) host.ReportCameraError(rc);
            return;
        }
        host.SetCameraConnected(1);
        // The tree may still show what was there before the new connection, so the name and
        // folders are read again.
        BuildTree(QString());
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Asked only once the connection stands. The drop is already accepted at this point; a camera
    // that takes no uploads gives a message instead.
    if (!camera->CanUpload()) {
        host.ShowMessage(kIdsCameraTakesNoUploads);
        return;
    }
    QzCameraUpload(host).UploadDroppedFiles(paths);
}

void QzXCamView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    // Ends an armed drag that never went far enough to start.
    dragItem_ = QPersistentModelIndex();
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    setCurrentIndex(index);
    // Opens the item under the pointer at release, which need not be the one that was pressed.
    SetPendingFolder(model_->itemFromIndex(index)->text());
}

void QzXCamView::keyReleaseEvent(QKeyEvent* event) {
    QTreeView::keyReleaseEvent(event);
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) return;
    // The base class has already moved the current item when the key went down; the release only
    // opens it.
    if (QStandardItem* item = SelectedItem()) SetPendingFolder(item->text());
}
