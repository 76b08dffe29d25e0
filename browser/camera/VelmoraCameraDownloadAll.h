// The download of every picture in the camera into one folder (the
// application's download-all command): folder by folder on a camera with
// folders, else the camera's one catalog. Every failure is counted and named
// at the end; the user's cancel-all ends the folder being downloaded only.
#pragma once

#include <QString>
#include <QStringList>

class QzProgress;
class VelmoraCameraDownload;

class VelmoraCameraDownloadAll
{
public:
    // The command: connects when needed, refuses an empty camera (61487)
    // before asking for a folder, then downloads into the chosen folder.
    static void Run();

    // Downloads every picture into folder (made to end with '/'). True when
    // every picture went through or was skipped by the user.
    bool DownloadAllToFolder(QString* folder);
    // One catalog's pictures; false when any failed or the progress was
    // cancelled.
    bool DownloadCatalog(int catalog, const QString& cameraFolder, const QString& folder,
                         QzProgress* progress, VelmoraCameraDownload& run);

    const QStringList& GetFailures() const { return failures_; }
    bool WasCancelled() const { return cancelled_; }

private:
    QStringList failures_;
    bool cancelled_ = false;
};
