#include "app/camera/QzCameraIndexDocument.h"

#include <QLabel>
#include <QVBoxLayout>

#include "camera/QzCameraConstants.h"
#include "camera/QzXVelmoraCamera.h"
#include "framework/app/QzXApplication.h"
#include "resources/QzStringIds.h"

bool QzCameraIndexDocument::OpenLocation(const QString& location, int /*subFolders*/) {
    count_ = -1;
    location_ = location;
    int count = 0;
    int result = camera_ ? 0 : qzcam::kNotConnected;
    if (camera_ && camera_->HasFolders() && !location.isEmpty() && location != QStringLiteral("\\"))
        result = camera_->CountPicturesInFolder(location.toUtf8().constData(), count);
    else if (camera_)
        result = camera_->CountPictures(count);
    SetTitle(location.isEmpty() ? QStringLiteral("\\") : location);
    if (result == 0) count_ = count;
    UpdateAllViews(nullptr);
    return result == 0;
}

void QzCameraIndexDocument::CloseCatalog() {
    count_ = -1;
    UpdateAllViews(nullptr);
}

QzCameraIndexView::QzCameraIndexView(QWidget* parent) : QzView(parent), label_(new QLabel(this)) {
    label_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
}

void QzCameraIndexView::ShowCount() {
    auto* document = dynamic_cast<QzCameraIndexDocument*>(GetDocument());
    const int count = document ? document->GetCount() : -1;
    QString text;
    if (count >= 0) {
        text = QzXApplication::LoadText(kIdsPictureCount);
        text.replace(QStringLiteral("%d"), QString::number(count));
    }
    label_->setText(text);
}
