/*
 * Keeps a one-column tree without a header, cleared and given a fresh root item on every build.
 */
#include "app/panes/QzXCamView.h"

#include <QHeaderView>

#include "camera/QzXVelmoraCamera.h"

QzXCamView::QzXCamView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    header()->hide();
    BuildTree(QString());
}

bool QzXCamView::BuildTree(const QString& location) {
    clear();
    // The location goes back to the root first, so a build that stops early doesn't keep the
    // previous camera folder.
    location_ = QStringLiteral("\\");
    auto* root = new QTreeWidgetItem(this);
    // The root bears the camera's id; a camera not yet asked has none.
    root->setText(0, QStringLiteral("Camera"));
    root->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
    if (!camera_ || !camera_->IsConnected() || !camera_->HasFolders()) return false;
    if (location.isEmpty()) return false;
    location_ = location;
    return false;
}
