#pragma once
// Sending files dropped on the camera tree into the camera: each file goes
// through the program's check that it suits the camera and then the camera
// object's upload, under one progress level with a cancel button. The first
// failure among several files asks whether to go on; a camera without room
// ends the run at once, as the files after it would not fit either.

#include <QString>
#include <QStringList>

class QzCameraWindowHost;
class QzProgress;
class QzXVelmoraCamera;

class QzCameraUpload
{
public:
    explicit QzCameraUpload(QzCameraWindowHost& host) : host_(host) {}

    // Sends paths in their order; one folder alone sends that folder's
    // pictures. False when nothing was taken (the camera's memory takes no
    // changes, or there is no camera).
    bool UploadDroppedFiles(const QStringList& paths);
    // Sends the files of folder (not of its sub-folders) whose names hold
    // ".jpg" in any case, in name order; the first failure is reported and
    // ends the run.
    void UploadFolder(const QString& folder);

    static bool IsFolder(const QString& path);
    // The path as the progress shows it: whole below 41 characters, else
    // its root, "...", and the file name.
    static QString DisplayName(const QString& path);

private:
    // The check, then the upload; 0 or the failing code. cancelled tells
    // whether the file's own progress was cancelled.
    int SendFile(QzXVelmoraCamera& camera, const QString& path, QzProgress& progress,
                 bool* cancelled);
    void SetProgressText(QzProgress& progress, const QString& path) const;

    QzCameraWindowHost& host_;
};
