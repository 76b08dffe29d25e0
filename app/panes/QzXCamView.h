// The camera's folder tree under the folder tree: its root names the camera
// by its id, and a camera with folders lists them beneath. Without a
// connected camera it shows the root alone.
#pragma once

#include <QString>
#include <QTreeWidget>

class QzXVelmoraCamera;

class QzXCamView : public QTreeWidget
{
public:
    explicit QzXCamView(QWidget* parent = nullptr);

    // The camera the tree reads (not owned; null: none).
    void SetCamera(QzXVelmoraCamera* camera) { camera_ = camera; }
    // Clears the tree and names its root; true when location was found and
    // selected (only a connected camera with folders has locations).
    bool BuildTree(const QString& location);
    // The root named again and the tree rebuilt with no location.
    void Refresh() { BuildTree(QString()); }
    // The folder the camera is in, "\" at its root.
    const QString& GetCurrentLocation() const { return location_; }

private:
    QzXVelmoraCamera* camera_ = nullptr;
    QString location_;
};
