#include "camera/windows/QzXCamView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <string>
#include <vector>

#include "camera/QzXVelmoraCamera.h"
#include "camera/windows/QzCameraWindowHost.h"
#include "camera/windows/QzXCameraTreeDoc.h"
#include "resources/QzStringIds.h"

namespace {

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
    if (rootLabel_.isEmpty()) rootLabel_ = QStringLiteral("Camera");
    auto* root = new QStandardItem(style()->standardIcon(QStyle::SP_DriveHDIcon), rootLabel_);
    root->setData(QString(), kPathRole);
    model_->appendRow(root);
}

QStandardItem* QzXCamView::RootItem() const { return model_->item(0); }

QString QzXCamView::GetItemPath(const QStandardItem* item) {
    return item ? item->data(kPathRole).toString() : QString();
}

QStandardItem* QzXCamView::FindItemByPath(const QString& path) const {
    return FindInSubtree(RootItem(), path);
}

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
    const size_t before = list.size();
    const int rc = camera->ListFolders(list);
    const QIcon folder = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (size_t i = before; i < list.size(); ++i) {
        const QString full = QString::fromLocal8Bit(list[i].c_str());
        const int cut = full.lastIndexOf(QLatin1Char('\\'));
        const QString parentPath = cut < 0 ? QString() : full.left(cut);
        QStandardItem* under = parentPath == path ? parent : FindInSubtree(parent, parentPath);
        if (!under) continue;
        auto* item = new QStandardItem(folder, cut < 0 ? full : full.mid(cut + 1));
        item->setData(full, kPathRole);
        under->appendRow(item);
    }
    parent->sortChildren(0);
    return rc == 0;
}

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
    camera->SelectFolder("\\");
    return false;
}

void QzXCamView::SetPendingFolder(const QString& text) {
    if (skipOnce_) {
        skipOnce_ = false;
        return;
    }
    currentFolder_ = text;
    QMetaObject::invokeMethod(this, &QzXCamView::OpenPendingFolder, Qt::QueuedConnection);
}

bool QzXCamView::EnsureConnected() {
    QzCameraWindowHost& host = document_->Host();
    QzXVelmoraCamera* camera = host.GetCamera();
    if (!camera) return false;
    if (host.IsCameraConnected() && camera->IsConnected()) return true;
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
    if (currentFolder_ == rootLabel_ && root->text() == rootLabel_) {
        // The root was chosen before any camera answered: connect, then
        // show the camera's folders and open the first.
        if (!EnsureConnected()) return;
        QzXVelmoraCamera* camera = host.GetCamera();
        std::string id;
        camera->GetCameraId(id);
        currentFolder_ = QString::fromLocal8Bit(id.c_str());
        if (!id.empty()) root->setText(currentFolder_);
        QStandardItem* chosen = root;
        DeleteChildren(root);
        if (camera->HasFolders() && AddFolderItems(root, QString()) && root->rowCount() > 0) {
            expandAll();
            chosen = root->child(0);
            if (chosen->rowCount() > 0) chosen = chosen->child(0);
            currentFolder_ = GetItemPath(chosen);
        }
        Select(chosen);
    }
    QStandardItem* selected = SelectedItem();
    if (!selected || selected == root) currentFolder_.clear();
    QzXVelmoraCamera* camera = host.GetCamera();
    const bool folders = camera && camera->HasFolders();
    const QString location =
        folders && !currentFolder_.isEmpty() && selected ? GetItemPath(selected) : currentFolder_;
    document_->ShowFolder(location);
    setFocus();
}

void QzXCamView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    setCurrentIndex(index);
    SetPendingFolder(model_->itemFromIndex(index)->text());
}

void QzXCamView::keyReleaseEvent(QKeyEvent* event) {
    QTreeView::keyReleaseEvent(event);
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) return;
    if (QStandardItem* item = SelectedItem()) SetPendingFolder(item->text());
}
