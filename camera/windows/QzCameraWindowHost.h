#pragma once
// What the camera's windows need from the program around them: the camera
// object, the program's view of whether it is connected, its messages and
// status line, and the places the windows hand work on to. The application
// gives one; tests give their own.

#include <QString>
#include <cstdint>
#include <memory>

class QMimeData;
class QWidget;
class QzProgress;
class QzXVelmoraCamera;

class QzCameraWindowHost
{
public:
    virtual ~QzCameraWindowHost() = default;

    virtual QzXVelmoraCamera* GetCamera() = 0;
    // The program's connected flag after a keep-alive check of the camera.
    virtual int IsCameraConnected() = 0;
    virtual void SetCameraConnected(int connected) = 0;
    // Shows the message for a camera answer; returns the code.
    virtual int ReportCameraError(int code) = 0;
    // A message box with the text of a string id.
    virtual void ShowMessage(unsigned stringId) = 0;
    virtual void SetStatusText(const QString& text) = 0;
    // The camera tree reads the camera again (after its ID changed).
    virtual void RefreshCameraTree() = 0;
    // Opens the camera index on a location ("" the whole camera).
    virtual void ShowCameraFolder(const QString& location) = 0;
    // The program's pause between camera writes that some cameras need.
    virtual void SleepMs(int milliseconds) = 0;
    // The PC's clock: seconds since 1970 (UTC), and local time minus UTC at
    // that moment, daylight time included.
    virtual int64_t NowUtc() = 0;
    virtual int32_t UtcOffset(int64_t utc) = 0;

    // A Yes/No question with the text of a string id; true for Yes.
    virtual bool AskYesNo(unsigned stringId) = 0;
    // A progress level with a cancel button on the program's progress
    // display; never null.
    virtual std::unique_ptr<QzProgress> MakeProgress() = 0;
    // 0 when the picture file suits the connected camera, else its code.
    virtual int CheckUploadCompatibility(const QString& path) = 0;
    // Whether data is a drag of camera pictures that this process started
    // (a foreign drag carrying the same marker is not).
    virtual bool IsOwnCameraDrag(const QMimeData* data) = 0;
    // Drags the pictures of a camera location out of view ("" the whole
    // camera) and returns when the drag ended.
    virtual void StartCameraDrag(QWidget* view, const QString& location) = 0;
    // The camera catalog's own check of its connection (it reports a lost
    // camera once).
    virtual void CheckCameraCatalogConnection() = 0;

    // The text of a string id from the resource module.
    static QString LoadText(unsigned id);
};
