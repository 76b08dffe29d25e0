#pragma once
// What the camera object needs of the program around it: the configuration's
// port and speed codes (written back after a search), the PC's clock and time
// zone, waits, the wait cursor and the one message the object shows. The
// program's configuration derives from QzCameraSystemHost; tests put the
// waits and the clock on the simulator's virtual time.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QzCameraHost
{
public:
    virtual ~QzCameraHost() = default;

    // "Com Port" and "Baud Rate"; setting either marks the configuration changed.
    virtual int GetComPort() = 0;
    // The device serial port 1..9 stands for, as the configuration maps it
    // (empty: the port's built-in device); none leaves the camera library's
    // map as it is. Asked at every connect.
    virtual std::optional<std::string> GetSerialPortPath(int port) {
        (void)port;
        return std::nullopt;
    }
    virtual int GetBaudRate() = 0;
    virtual void SetComPort(int code) = 0;
    virtual void SetBaudRate(int code) = 0;

    // Seconds since 1970, universal time.
    virtual int64_t NowUtc() = 0;
    // Local time minus universal time at that moment, in seconds, daylight
    // saving included (a time zone east of Greenwich is positive).
    virtual int32_t UtcOffset(int64_t utc) = 0;
    virtual void SleepMs(int milliseconds) = 0;

    virtual void ShowWaitCursor() {}
    // Shows the message of that resource string with an OK button.
    virtual void ShowMessage(unsigned stringId) = 0;
};

// The system's clock, time zone (localtime_r) and sleep; port and speed kept
// in the object; messages go to the handler when one is set.
class QzCameraSystemHost : public QzCameraHost
{
public:
    int GetComPort() override { return m_port; }
    int GetBaudRate() override { return m_speed; }
    void SetComPort(int code) override { m_port = code; }
    void SetBaudRate(int code) override { m_speed = code; }
    int64_t NowUtc() override;
    int32_t UtcOffset(int64_t utc) override;
    void SleepMs(int milliseconds) override;
    void ShowMessage(unsigned stringId) override {
        if (m_messageHandler) m_messageHandler(stringId);
    }
    void SetMessageHandler(std::function<void(unsigned)> handler) {
        m_messageHandler = std::move(handler);
    }

private:
    int m_port = 0;
    int m_speed = 0;
    std::function<void(unsigned)> m_messageHandler;
};
