/*
 * Sends the selected pictures of a folder index to a connected camera, one after another, under a
 * progress display. Run first makes sure of the connection, then asks the camera whether it takes
 * uploads and whether its memory blocks them, and only then collects the selection. JPEG pictures
 * with a file are uploaded; the others count as failures and share one go-on question with failed
 * uploads. Camera, connection state, status line and index refresh are reached through an upload
 * host that the caller supplies.
 */
#include "browser/commands/QzSendToCamera.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>
#include <vector>

#include "browser/QzBrowserText.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "camera/QzCameraConstants.h"
#include "camera/QzXVelmoraCamera.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/files/QzXFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

// Not owned: nothing here deletes it. Run works with the host given to its constructor, so
// changing this pointer leaves an existing command on its old host.
QzUploadHost* g_uploadHost = nullptr;

QMessageBox::StandardButton ShowUploadMessage(
    unsigned id, QMessageBox::StandardButtons buttons = QMessageBox::Ok) {
    QzMessageBoxRequest request;
    request.owner = QApplication::activeWindow();
    request.text = QzBrowserText(id);
    request.buttons = buttons;
    request.icon = buttons == QMessageBox::Ok ? QMessageBox::Warning : QMessageBox::Question;
    return QzMessageBox(request);
}

bool IsJpegKind(uint32_t kind) {
    return kind == QzDoc::kKindJpeg || kind == QzDoc::kKindExifJpeg ||
           kind == QzDoc::kKindJfifTemplate;
}

}  // namespace

// Hands back the host that was set before, so that a caller can put it back later.
QzUploadHost* QzSetUploadHost(QzUploadHost* host) {
    QzUploadHost* previous = g_uploadHost;
    g_uploadHost = host;
    return previous;
}

QzUploadHost* QzGetUploadHost() { return g_uploadHost; }

QzSendToCamera::QzSendToCamera(QzXContactSheetDocument* document, QzUploadHost* host)
    : document_(document), host_(host) {}

// Both the host and the camera must report a connection for the shortcut; if either does not,
// Connect is called again. The camera's state is read before that call because the error report
// depends on how things stood beforehand.
bool QzSendToCamera::EnsureConnected(QzXVelmoraCamera* camera) {
    const int wasConnected = camera->IsConnected();
    if (host_->IsCameraConnected() && wasConnected) return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    host_->ShowStatus(QzBrowserText(kIdsConnectingForUpload));
    const int result = camera->Connect();
    if (result == 0) host_->SetCameraConnected(1);
    host_->ShowStatus(QString());
    QApplication::restoreOverrideCursor();
    if (result != 0 && !wasConnected) host_->ReportCameraError(result);
    return result == 0;
}

void QzSendToCamera::Run() {
    if (!host_) return;
    QzXVelmoraCamera* camera = host_->GetCamera();
    if (!camera || !EnsureConnected(camera)) return;
    if (!camera->CanUpload()) {
        ShowUploadMessage(kIdsCameraTakesNoUploads);
        return;
    }
    if (camera->IsMemoryStatusBlocking()) {
        ShowUploadMessage(kIdsCameraMemoryBlocked);
        return;
    }

    std::vector<int32_t> keys;
    for (int position = 0; position < document_->GetCount(); ++position) {
        const int32_t key = document_->GetKeyAt(position);
        if (document_->IsSelected(key)) keys.push_back(key);
    }
    // Counts selected keys, not sendable pictures. With one picture there is nothing to go on to,
    // so its failure gets a plain message instead of the question.
    const bool single = keys.size() == 1;
    // One question for the first failure: Yes goes on and keeps quiet about
    // later ones, No stops.
    auto askGoOn = [] {
        return ShowUploadMessage(kIdsCameraUploadGoOn, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    {
        QzXProgress progress(QzXUIContext::GetDefault());
        progress.SetRange(0, int(keys.size()));
        bool skipErrors = false;
        for (size_t index = 0; index < keys.size(); ++index) {
            // Counts the pictures already dealt with: with four selected, the position runs from 0
            // to 3 in a range of 0 to 4.
            progress.SetPos(int(index));
            QzXDocumentFile* document = QzCS_ImageDocFile(keys[index]);
            if (!document) continue;
            if (IsJpegKind(document->GetKind()) && document->GetFile()) {
                QzString path;
                document->GetFileName(&path);
                const QString name = QString::fromUtf8(path.GetText());
                QString text = QzBrowserText(kIdsUploadProgress);
                text.replace(QStringLiteral("%s"), QFileInfo(name).fileName());
                progress.SetText(text.toUtf8().constData());
                int result = 0;
                bool cancelled = false;
                {
                    // The child progress lives only in this block, so it is gone before a message
                    // box can open; its cancel state must be read before the block ends.
                    std::unique_ptr<QzProgress> nested = progress.MakeChild();
                    // A nonzero answer skips the upload and goes through the same failure handling
                    // as an upload error.
                    result = host_->CheckUploadCompatibility(name);
                    if (result == 0) {
                        // A file object of our own: the catalog's may be in
                        // use by its thumbnail reader.
                        std::unique_ptr<QzXFile> file(document->GetFile()->Clone());
                        result =
                            file ? camera->UploadPicture(*file, nested.get()) : qzcam::kOutOfMemory;
                    }
                    cancelled = nested->IsCancelled();
                }
                // Tested before the result, so a cancelled upload ends the loop without an error
                // message.
                if (cancelled) break;
                if (result != 0 && !skipErrors) {
                    if (result == qzcam::kNoRoomForUpload) {
                        ShowUploadMessage(kIdsCameraMemoryTooSmall);
                        break;
                    }
                    if (single) {
                        ShowUploadMessage(kIdsCameraPictureUnsuitable);
                        break;
                    }
                    if (!askGoOn()) break;
                    // From here on failures are silent. If the second of five pictures fails and
                    // the user answers Yes, a failure of the fourth raises no question.
                    skipErrors = true;
                }
            } else if (!skipErrors) {
                if (single) {
                    ShowUploadMessage(kIdsCameraPictureUnsuitable);
                    break;
                }
                if (!askGoOn()) break;
                skipErrors = true;
            }
            if (progress.IsCancelled()) break;
        }
        progress.Finish();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Reached however the loop ended, even after a cancel, since earlier pictures may already be
    // on the camera.
    host_->RereadCameraIndex();
    QApplication::restoreOverrideCursor();
}
