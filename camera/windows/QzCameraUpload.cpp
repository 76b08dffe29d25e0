/*
 * Sends picture files into the camera one after another and shows how far the run has come on a
 * progress level made by the host. UploadDroppedFiles hands a single folder to UploadFolder and
 * walks a list of paths itself; both loops end in SendFile, which runs the host's check and the
 * camera's upload for one file. SendFile gives back the result code and the cancel state
 * separately, and the loops test the cancel state first. The object keeps nothing but the host
 * reference, so it can be made for a single call.
 */
#include "camera/windows/QzCameraUpload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "camera/QzCameraConstants.h"
#include "camera/QzXVelmoraCamera.h"
#include "camera/windows/QzCameraWindowHost.h"
#include "core/image/QzProgress.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "resources/QzStringIds.h"

bool QzCameraUpload::IsFolder(const QString& path) { return QFileInfo(path).isDir(); }

QString QzCameraUpload::DisplayName(const QString& path) {
    if (path.size() < 41) return path;
    const QFileInfo info(path);
    // A leading slash leaves the root empty: "C:/pictures/2001/summer/holiday/beach_0001.jpg" (46
    // characters) becomes "C:/.../beach_0001.jpg", a long path from "/" starts with "/.../". The
    // file name is not cut.
    const QString root =
        path.startsWith(QLatin1Char('/')) ? QString() : info.path().section(QLatin1Char('/'), 0, 0);
    return root + QStringLiteral("/.../") + info.fileName();
}

void QzCameraUpload::SetProgressText(QzProgress& progress, const QString& path) const {
    QString text = QzCameraWindowHost::LoadText(kIdsUploadProgress);
    text.replace(QStringLiteral("%s"), DisplayName(path));
    progress.SetText(text.toUtf8().constData());
}

int QzCameraUpload::SendFile(QzXVelmoraCamera& camera, const QString& path, QzProgress& progress,
                             bool* cancelled) {
    std::unique_ptr<QzProgress> own = progress.MakeChild();
    // The child counts 0 to 100 within one file, while the parent's range counts files.
    own->SetRange(0, 100);
    int result = host_.CheckUploadCompatibility(path);
    if (result == 0) {
        QzXDiskFile file(QFile::encodeName(path).constData());
        result = camera.UploadPicture(file, own.get());
    }
    *cancelled = own->IsCancelled() != 0;
    return result;
}

bool QzCameraUpload::UploadDroppedFiles(const QStringList& paths) {
    QzXVelmoraCamera* camera = host_.GetCamera();
    if (!camera || paths.isEmpty()) return false;
    if (camera->IsMemoryStatusBlocking()) {
        host_.ShowMessage(kIdsCameraMemoryBlocked);
        return false;
    }
    // Only a folder dropped alone is opened up; in a longer list it goes through SendFile like the
    // other paths.
    if (paths.size() == 1 && IsFolder(paths.front())) {
        UploadFolder(paths.front());
        return true;
    }
    std::unique_ptr<QzProgress> progress = host_.MakeProgress();
    progress->SetRange(0, static_cast<int>(paths.size()));
    // After a Yes to going on, later failures pass without a question.
    bool goOnQuietly = false;
    for (int index = 0; index < paths.size(); ++index) {
        progress->SetPos(index);
        SetProgressText(*progress, paths[index]);
        bool cancelled = false;
        const int result = SendFile(*camera, paths[index], *progress, &cancelled);
        // Tested before the result, so a file the user stopped is not treated as a failure.
        if (cancelled) break;
        if (result != 0 && !goOnQuietly) {
            if (result == qzcam::kNoRoomForUpload) {
                host_.ShowMessage(kIdsCameraMemoryTooSmall);
                break;
            }
            if (paths.size() == 1) {
                host_.ShowMessage(kIdsCameraPictureUnsuitable);
                break;
            }
            if (!host_.AskYesNo(kIdsCameraUploadGoOn)) break;
            goOnQuietly = true;
        }
        if (progress->IsCancelled()) break;
    }
    // The breaks above land here too: true means the drop was taken, not that the files arrived.
    progress->Finish();
    return true;
}

void QzCameraUpload::UploadFolder(const QString& folder) {
    QzXVelmoraCamera* camera = host_.GetCamera();
    if (!camera) return;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    std::unique_ptr<QzProgress> progress = host_.MakeProgress();
    progress->SetRange(0, static_cast<int>(names.size()));
    for (int index = 0; index < names.size(); ++index) {
        progress->SetPos(index);
        // Skipped names still move the position, since the range counts all files of the folder.
        if (!names[index].contains(QLatin1String(".jpg"), Qt::CaseInsensitive)) continue;
        const QString path = QDir(folder).filePath(names[index]);
        SetProgressText(*progress, path);
        bool cancelled = false;
        const int result = SendFile(*camera, path, *progress, &cancelled);
        if (cancelled) break;
        if (result != 0) {
            host_.ReportCameraError(result);
            break;
        }
        if (progress->IsCancelled()) break;
    }
    progress->Finish();
}
