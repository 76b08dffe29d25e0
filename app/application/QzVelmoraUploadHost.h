// What the folder index's send-to-camera command needs of the application:
// its camera, its record of the connection, its camera messages, the
// compatibility check and the camera index to read again.
#pragma once

#include "browser/commands/QzSendToCamera.h"

class QzVelmoraUploadHost : public QzUploadHost
{
public:
    QzXVelmoraCamera* GetCamera() override;
    int IsCameraConnected() override;
    void SetCameraConnected(int connected) override;
    void ReportCameraError(int code) override;
    int CheckUploadCompatibility(const QString& path) override;
    void ShowStatus(const QString& text) override;
    void RereadCameraIndex() override;
};
