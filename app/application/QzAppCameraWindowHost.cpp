/*
 * Passes the camera windows' requests on to the application, its main frame and the message box.
 * The connection flag and the camera live in the application, which is looked up anew by the calls
 * that need it, so no pointer is kept here. While there is no application, those calls answer
 * null, zero or an error code, or do nothing.
 */
#include "app/application/QzAppCameraWindowHost.h"

#include <QApplication>

#include "app/application/QzXVelmoraApplication.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "browser/camera/CVelmoraCameraDataSource.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "camera/QzCameraMessages.h"
#include "camera/windows/QzXCamView.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "resources/QzStringIds.h"

namespace {
QzXVelmoraAppFrameWindow* MainFrame() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    return app ? app->GetAppFrame() : nullptr;
}
}  // namespace

QzXVelmoraCamera* QzAppCameraWindowHost::GetCamera() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    return app ? app->GetCamera() : nullptr;
}

// More than a read of the flag: while it is set, the application asks the camera if it is alive,
// and an answer other than 0 or busy clears the flag and shows the connection-lost message.
int QzAppCameraWindowHost::IsCameraConnected() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    return app ? app->IsCameraConnected() : 0;
}

// Going from connected to 0 shows the connection-lost message; a second 0 in a row shows nothing.
void QzAppCameraWindowHost::SetCameraConnected(int connected) {
    if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get())
        app->SetCameraConnected(connected);
}

// The code comes back unchanged either way, so a caller can report and return it in one step.
int QzAppCameraWindowHost::ReportCameraError(int code) {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    return app ? app->ReportCameraError(code) : code;
}

void QzAppCameraWindowHost::ShowMessage(unsigned stringId) { QzShowMessage(LoadText(stringId)); }

void QzAppCameraWindowHost::SetStatusText(const QString& text) {
    if (QzXVelmoraAppFrameWindow* frame = MainFrame()) frame->SetPaneText(0, text);
}

void QzAppCameraWindowHost::RefreshCameraTree() {
    QzXVelmoraAppFrameWindow* frame = MainFrame();
    if (frame && frame->GetCamView()) frame->GetCamView()->Refresh();
}

void QzAppCameraWindowHost::ShowCameraFolder(const QString& location) {
    // With 0 for force, a location already on show is not read again, but its window still comes
    // forward.
    if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get())
        app->ShowCameraFolderInIndex(location, 0);
}

bool QzAppCameraWindowHost::AskYesNo(unsigned stringId) {
    QzMessageBoxRequest request;
    request.owner = QApplication::activeWindow();
    request.text = LoadText(stringId);
    request.icon = QMessageBox::Question;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    return QzMessageBox(request) == QMessageBox::Yes;
}

std::unique_ptr<QzProgress> QzAppCameraWindowHost::MakeProgress() {
    return std::make_unique<QzXProgress>(QzXUIContext::GetDefault());
}

int QzAppCameraWindowHost::CheckUploadCompatibility(const QString& path) {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    // 0 means the picture suits the camera, so without an application the file is refused.
    return app ? app->CheckUploadCompatibility(path) : kQzUploadIncompatible;
}

bool QzAppCameraWindowHost::IsOwnCameraDrag(const QMimeData* data) {
    return QzDragOutData::IsOwnDrag(data, kIdsCameraDragMarker);
}

void QzAppCameraWindowHost::StartCameraDrag(QWidget* view, const QString& location) {
    RunCameraTreeDrag(view, location);
}

void QzAppCameraWindowHost::CheckCameraCatalogConnection() {
    VelmoraCameraContactSheetDocument::CheckCameraConnection();
}
