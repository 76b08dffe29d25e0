#include "app/application/QzAppCameraWindowHost.h"

#include "app/application/QzXVelmoraApplication.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "camera/windows/QzXCamView.h"
#include "framework/controls/QzMessageBox.h"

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

int QzAppCameraWindowHost::IsCameraConnected() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    return app ? app->IsCameraConnected() : 0;
}

void QzAppCameraWindowHost::SetCameraConnected(int connected) {
    if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get())
        app->SetCameraConnected(connected);
}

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
    if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get())
        app->ShowCameraFolderInIndex(location, 0);
}
