/*
 * Links the send-to-camera command to the application's camera, connection flag, messages and
 * camera index. It keeps no state, and looks the application up on each call.
 */
#include "app/application/QzVelmoraUploadHost.h"

#include "app/application/QzXVelmoraApplication.h"
#include "app/camera/QzCameraIndexDocument.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"

QzXVelmoraCamera* QzVelmoraUploadHost::GetCamera() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    return app ? app->GetCamera() : nullptr;
}

int QzVelmoraUploadHost::IsCameraConnected() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    return app ? app->IsCameraConnected() : 0;
}

void QzVelmoraUploadHost::SetCameraConnected(int connected) {
    if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get())
        app->SetCameraConnected(connected);
}

void QzVelmoraUploadHost::ReportCameraError(int code) {
    if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get()) app->ReportCameraError(code);
}

int QzVelmoraUploadHost::CheckUploadCompatibility(const QString& path) {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    // Any value but 0 refuses the file, so nothing passes unchecked when there is no application.
    return app ? app->CheckUploadCompatibility(path) : 250;
}

void QzVelmoraUploadHost::ShowStatus(const QString& text) {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    if (app && app->GetAppFrame()) app->GetAppFrame()->SetPaneText(0, text);
}

void QzVelmoraUploadHost::RereadCameraIndex() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    QzCameraIndexDocument* index = app ? app->GetCameraIndexDocument() : nullptr;
    // Opens the same location on the document itself, since the application's own route skips a
    // location already shown unless forced. An index with a count of -1 is left alone.
    if (index && index->GetCount() != -1) index->OpenLocation(index->GetLocation(), 0);
}
