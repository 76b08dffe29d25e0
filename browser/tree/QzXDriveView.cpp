#include "browser/tree/QzXDriveView.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>

QzXDriveView::QzXDriveView(QWidget* parent)
    : QTreeView(parent), model_(new QFileSystemModel(this)) {
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    setModel(model_);
    // Only the names: sizes, kinds and dates belong to the index windows.
    for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
    header()->hide();
    setUniformRowHeights(true);
    openTimer_.setSingleShot(true);
    openTimer_.setInterval(kOpenDelayMs);
    QObject::connect(&openTimer_, &QTimer::timeout, this, [this] { SelectionRested(); });
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(kRefreshDelayMs);
    QObject::connect(&refreshTimer_, &QTimer::timeout, this, [this] {
        const QString folder = pendingRefresh_;
        pendingRefresh_.clear();
        SelectFolder(folder);
    });
    QObject::connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this] { openTimer_.start(); });
    // The model reads folders in the background: the selected folder's row
    // only has its place once its parents are read, so it is shown again then.
    QObject::connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
        if (currentIndex().isValid()) scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
    });
}

void QzXDriveView::SetOpenFolderHandler(std::function<void(const QString&)> handler) {
    openFolder_ = std::move(handler);
}

void QzXDriveView::SelectFolder(const QString& folder) {
    QString path = QFileInfo(folder).absoluteFilePath();
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        path = parent == path ? QString() : parent;
    }
    if (folder.isEmpty() || path.isEmpty()) path = QDir::homePath();
    const QModelIndex index = model_->index(path);
    if (!index.isValid()) return;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    // The same folder again still opens it: the index may have shown another.
    openTimer_.start();
}

QString QzXDriveView::GetSelectedFolder() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? model_->filePath(index) : QString();
}

void QzXDriveView::RequestRefresh(const QString& folder) {
    if (refreshTimer_.isActive()) return;
    pendingRefresh_ = folder.isEmpty() ? GetSelectedFolder() : folder;
    refreshTimer_.start();
}

void QzXDriveView::SelectionRested() {
    const QString folder = GetSelectedFolder();
    if (!folder.isEmpty() && openFolder_) openFolder_(folder);
}
