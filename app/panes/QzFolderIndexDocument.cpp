#include "app/panes/QzFolderIndexDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QVBoxLayout>

#include "platform/ui/QzApp.h"

namespace {

// The files the program opens: pictures of the registered kinds and movies.
const QStringList& IndexNameFilters() {
    static const QStringList filters{"*.jpg", "*.jpeg", "*.tif", "*.tiff", "*.bmp", "*.mov"};
    return filters;
}

}  // namespace

bool QzFolderIndexDocument::OpenLocation(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    location_ = QFileInfo(folder).absoluteFilePath();
    SetTitle(QDir::toNativeSeparators(location_));
    UpdateAllViews(nullptr);
    return true;
}

QzFolderIndexView::QzFolderIndexView(QWidget* parent)
    : QzView(parent), model_(new QFileSystemModel(this)), list_(new QListView(this)) {
    model_->setFilter(QDir::Files);
    model_->setNameFilters(IndexNameFilters());
    model_->setNameFilterDisables(false);
    list_->setModel(model_);
    list_->setViewMode(QListView::IconMode);
    list_->setResizeMode(QListView::Adjust);
    list_->setGridSize(QSize(120, 90));
    list_->setIconSize(QSize(48, 48));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    QObject::connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (QzApp* app = QzApp::Get()) app->OpenDocumentFile(model_->filePath(index));
    });
}

void QzFolderIndexView::OnInitialUpdate() { ShowLocation(); }

void QzFolderIndexView::OnUpdate(QzView*, long, void*) { ShowLocation(); }

void QzFolderIndexView::ShowLocation() {
    auto* document = dynamic_cast<QzFolderIndexDocument*>(GetDocument());
    if (!document || document->GetLocation().isEmpty()) return;
    list_->setRootIndex(model_->setRootPath(document->GetLocation()));
}
