#pragma once
// What the camera's windows need from the program around them: the camera
// object, the program's view of whether it is connected, its messages and
// status line, and the places the windows hand work on to. The application
// gives one; tests give their own.

#include <QString>
#include <cstdint>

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

    // The text of a string id from the resource module.
    static QString LoadText(unsigned id);
};
