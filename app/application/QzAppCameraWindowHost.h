#pragma once
// The program's side of the camera windows: the application's camera, its
// connected flag and messages, the main frame's status line and camera tree.

#include "camera/QzCameraHost.h"
#include "camera/windows/QzCameraWindowHost.h"

class QzAppCameraWindowHost : public QzCameraWindowHost
{
public:
    QzXVelmoraCamera* GetCamera() override;
    int IsCameraConnected() override;
    void SetCameraConnected(int connected) override;
    int ReportCameraError(int code) override;
    void ShowMessage(unsigned stringId) override;
    void SetStatusText(const QString& text) override;
    void RefreshCameraTree() override;
    void ShowCameraFolder(const QString& location) override;
    void SleepMs(int milliseconds) override { clock_.SleepMs(milliseconds); }
    int64_t NowUtc() override { return clock_.NowUtc(); }
    int32_t UtcOffset(int64_t utc) override { return clock_.UtcOffset(utc); }
    bool AskYesNo(unsigned stringId) override;
    std::unique_ptr<QzProgress> MakeProgress() override;
    int CheckUploadCompatibility(const QString& path) override;
    bool IsOwnCameraDrag(const QMimeData* data) override;
    void StartCameraDrag(QWidget* view, const QString& location) override;
    void CheckCameraCatalogConnection() override;

private:
    QzCameraSystemHost clock_;
};
