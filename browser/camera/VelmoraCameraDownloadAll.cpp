/*
 * Copies the camera's pictures into one disk folder and names the ones that failed. Run sees to
 * the connection, the picture count and the folder choice, then hands over to DownloadAllToFolder,
 * which opens a catalog for each camera folder in turn and passes it to DownloadCatalog for the
 * work picture by picture. One VelmoraCameraDownload lives through the whole run, so its failure
 * list grows across folders, while its stop and overwrite answers start afresh in each. Cancelling
 * the progress is passed back through cancelled_ and ends the whole run.
 */
#include "browser/camera/VelmoraCameraDownloadAll.h"

#include <QDir>
#include <string>
#include <vector>

#include "browser/QzBrowserText.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "browser/camera/VelmoraCameraDownload.h"
#include "camera/QzXVelmoraCamera.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "framework/drawing/QzCursor.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

using Document = VelmoraCameraContactSheetDocument;

// Hands the code to the reporter the application installed; without one the code just comes back
// and nothing is shown.
int Report(int code) {
    const Document::Services& services = Document::GetServices();
    return services.reportCameraError ? services.reportCameraError(code) : code;
}

QzString ServerType() {
    QzString type;
    type.LoadResourceString(kIdsCameraServerType);
    return type;
}

}  // namespace

void VelmoraCameraDownloadAll::Run() {
    const Document::Services& services = Document::GetServices();
    QzXVelmoraCamera* camera = services.camera ? services.camera() : nullptr;
    if (!camera) {
        Report(255);
        return;
    }
    // A camera already connected is used as it is. The busy cursor covers Connect alone, so it is
    // gone before an error is reported.
    if (!camera->IsConnected()) {
        QzSetCursor(1);
        const int answer = camera->Connect();
        QzSetCursor(0);
        if (answer != 0) {
            Report(answer);
            return;
        }
    }
    int count = 0;
    if (const int answer = camera->CountPictures(count); answer != 0) {
        Report(answer);
        return;
    }
    if (count < 1) {
        QzShowMessage(QzBrowserText(kIdsCameraNoPictures));
        return;
    }
    QString folder = services.readText ? services.readText("Download Folder") : QDir::homePath();
    // Without a chooser, or when it answers false, the command ends before the setting is written,
    // so a cancelled choice leaves the remembered folder as it was.
    if (!services.chooseDestinationFolder || !services.chooseDestinationFolder(&folder)) return;
    if (services.writeText) services.writeText("Download Folder", folder);
    VelmoraCameraDownloadAll run;
    run.DownloadAllToFolder(&folder);
    if (!run.GetFailures().isEmpty()) {
        QString text = QzBrowserText(kIdsCameraDownloadFailures);
        text.replace(QStringLiteral("%s"), run.GetFailures().join(QLatin1Char('\n')));
        QzShowMessage(text);
    }
}

bool VelmoraCameraDownloadAll::DownloadAllToFolder(QString* folder) {
    failures_.clear();
    cancelled_ = false;
    if (!folder->endsWith(QLatin1Char('/'))) *folder += QLatin1Char('/');
    const Document::Services& services = Document::GetServices();
    QzXVelmoraCamera* camera = services.camera ? services.camera() : nullptr;
    if (!camera) return false;
    std::vector<std::string> folders;
    const bool hasFolders = camera->HasFolders();
    if (hasFolders) camera->ListFolders(folders);
    // The count only sizes the progress bar; the loops below go by the catalogs' own keys.
    int count = 0;
    camera->CountPictures(count);
    QzXProgress progress(QzXUIContext::GetDefault());
    progress.SetRange(0, count);
    progress.SetStep(1);
    VelmoraCameraDownload run(&progress);
    QzString type = ServerType();
    bool allWent = true;
    // A camera without folders gets one round with an empty name, which stands for its current
    // folder.
    if (!hasFolders) folders.assign(1, std::string());
    for (const std::string& path : folders) {
        QzString location(path.c_str());
        const int catalog = QzCS_CreateSpecificCatalogOnLocation(&location, &type, 0);
        if (catalog == -1) continue;
        run.ResetForFolder();
        if (!DownloadCatalog(catalog, QString::fromStdString(path), *folder, &progress, run))
            allWent = false;
        // The catalog is given back before the cancel is looked at, so a cancelled run releases it
        // too.
        QzCS_DoneWithCatalog(catalog);
        if (cancelled_) break;
    }
    progress.Finish();
    failures_ = run.Failures();
    return allWent && failures_.isEmpty();
}

bool VelmoraCameraDownloadAll::DownloadCatalog(int catalog, const QString& cameraFolder,
                                               const QString& folder, QzProgress* progress,
                                               VelmoraCameraDownload& run) {
    const int count = QzCS_NumberOfImages(catalog);
    const int32_t* catalogKeys = QzCS_ImageKeys(catalog);
    if (count <= 0 || !catalogKeys) return true;
    // Downloading pumps events: hold a copy of the keys.
    const std::vector<int32_t> keys(catalogKeys, catalogKeys + count);
    // Asking for the first name tells the camera object whether the camera
    // names its pictures at all.
    if (QzXVelmoraCamera* camera =
            Document::GetServices().camera ? Document::GetServices().camera() : nullptr) {
        std::string ignored;
        // place holds the UTF-8 bytes for the length of the call; an empty folder name is passed
        // as null.
        const QByteArray place = cameraFolder.toUtf8();
        camera->GetPictureFileNameIn(place.isEmpty() ? nullptr : place.constData(), 0, ignored);
    }
    bool allWent = true;
    for (int32_t key : keys) {
        // Each picture starts from the folder asked for; another folder the
        // user chose holds for that picture only.
        QString target = folder;
        if (!run.DownloadOne(key, cameraFolder, &target)) allWent = false;
        if (progress) {
            progress->Step(1);
            // The cancel is looked at after each picture and answers false even when everything so
            // far went through.
            if (progress->IsCancelled()) {
                cancelled_ = true;
                return false;
            }
        }
        // A stop is no failure in itself: the answer still tells only how the pictures tried so
        // far went.
        if (run.IsStopped()) break;
    }
    return allWent;
}
