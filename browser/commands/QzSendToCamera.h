// The folder index's send-to-camera command: uploads the selected JPEG
// pictures into the connected camera, one question when a picture fails,
// and re-reads the camera index afterwards so it shows what arrived.
//
// The camera and the application's camera bookkeeping are the application's;
// it lends them through QzUploadHost, installed once at start-up.
#pragma once

#include <QString>

class QzXContactSheetDocument;
class QzXVelmoraCamera;

class QzUploadHost
{
public:
    virtual ~QzUploadHost() = default;
    // The program's camera object; null when there is none.
    virtual QzXVelmoraCamera* GetCamera() = 0;
    // Whether the application holds the camera for connected (it asks the camera).
    virtual int IsCameraConnected() = 0;
    virtual void SetCameraConnected(int connected) = 0;
    // Shows the message for a camera result code.
    virtual void ReportCameraError(int code) = 0;
    // 0 when the file suits the connected camera, else its code (250).
    virtual int CheckUploadCompatibility(const QString& path) = 0;
    // The main window's first status pane.
    virtual void ShowStatus(const QString& text) = 0;
    // Reads the camera index again when one is open with a catalog.
    virtual void RereadCameraIndex() = 0;
};

// Installs the application's host (null: none); answers the previous one.
QzUploadHost* QzSetUploadHost(QzUploadHost* host);
QzUploadHost* QzGetUploadHost();

class QzSendToCamera
{
public:
    QzSendToCamera(QzXContactSheetDocument* document, QzUploadHost* host);
    void Run();

private:
    // Connects when needed; false when the command cannot go on.
    bool EnsureConnected(QzXVelmoraCamera* camera);

    QzXContactSheetDocument* document_;  // not owned
    QzUploadHost* host_;                 // not owned
};
