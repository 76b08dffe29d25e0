#include "app/panes/QzFolderIndexDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QListView>
#include <QPixmap>
#include <QVBoxLayout>

#include "platform/ui/QzApp.h"

namespace {

// The files the program opens: pictures of the registered kinds and movies.
const QStringList& IndexNameFilters() {
    static const QStringList filters{"*.jpg", "*.jpeg", "*.tif", "*.tiff", "*.bmp", "*.mov"};
    return filters;
}

// The folder's files with a thumbnail of each picture as its icon, read at
// the size shown when its row is first drawn and kept while the folder is.
class IndexThumbnailModel : public QFileSystemModel
{
public:
    static constexpr int kThumbnailSize = 96;

    using QFileSystemModel::QFileSystemModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DecorationRole || index.column() != 0)
            return QFileSystemModel::data(index, role);
        const QString path = filePath(index);
        auto found = thumbnails_.constFind(path);
        if (found != thumbnails_.constEnd()) return *found;
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(size.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio));
        const QImage picture = reader.read();
        const QIcon icon = picture.isNull() ? QFileSystemModel::data(index, role).value<QIcon>()
                                            : QIcon(QPixmap::fromImage(picture));
        thumbnails_.insert(path, icon);
        return icon;
    }
    void ForgetThumbnails() { thumbnails_.clear(); }

private:
    mutable QHash<QString, QIcon> thumbnails_;
};

}  // namespace

bool QzFolderIndexDocument::OpenLocation(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    location_ = QFileInfo(folder).absoluteFilePath();
    SetTitle(QDir::toNativeSeparators(location_));
    UpdateAllViews(nullptr);
    return true;
}

QzFolderIndexView::QzFolderIndexView(QWidget* parent)
    : QzView(parent), model_(new IndexThumbnailModel(this)), list_(new QListView(this)) {
    model_->setFilter(QDir::Files);
    model_->setNameFilters(IndexNameFilters());
    model_->setNameFilterDisables(false);
    list_->setModel(model_);
    list_->setViewMode(QListView::IconMode);
    list_->setResizeMode(QListView::Adjust);
    list_->setGridSize(QSize(136, 136));
    list_->setIconSize(
        QSize(IndexThumbnailModel::kThumbnailSize, IndexThumbnailModel::kThumbnailSize));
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
    static_cast<IndexThumbnailModel*>(model_)->ForgetThumbnails();
    list_->setRootIndex(model_->setRootPath(document->GetLocation()));
}
