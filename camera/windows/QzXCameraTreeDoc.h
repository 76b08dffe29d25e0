#pragma once
// The document behind the camera tree pane: it hands the location the user
// chose in the tree on to the program, which opens the camera index there.

#include <QObject>
#include <QString>

class QzCameraWindowHost;

class QzXCameraTreeDoc : public QObject
{
    Q_OBJECT
public:
    explicit QzXCameraTreeDoc(QzCameraWindowHost& host, QObject* parent = nullptr)
        : QObject(parent), host_(host) {}

    QzCameraWindowHost& Host() const { return host_; }
    // Opens the camera index on location ("" the whole camera).
    virtual void ShowFolder(const QString& location);

private:
    QzCameraWindowHost& host_;
};
