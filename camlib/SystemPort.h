#pragma once
// The port layer on this system: one port per process, a serial line on
// termios (port numbers 1..9 mapped to device paths) or the USB camera (160)
// through a USB bus. The Com* exports run on the process's one SystemPort.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "camlib/PortBackend.h"
#include "camlib/SerialLine.h"
#include "platform/usb/UsbCameraBus.h"

class SystemPort final : public PortBackend
{
public:
    // With no bus given, the libusb bus is made on the first USB open.
    explicit SystemPort(std::unique_ptr<UsbCameraBus> bus = nullptr);
    ~SystemPort() override;
    SystemPort(const SystemPort&) = delete;
    SystemPort& operator=(const SystemPort&) = delete;

    int Open(int port, int baud, int byteSize, int inQueue, int outQueue) override;
    int UsbOpen(int port, ComUsbDeviceRecord* device) override;
    int Close(int port) override;
    int ReadTimed(int port, uint8_t* buffer, int count, int t) override;
    int ReadBufToQuiet(int port, uint8_t* buffer, int count, int t) override;
    int Write(int port, const uint8_t* buffer, int count) override;
    int SetBaud(int port, int baud) override;
    int SetFlow(int port, int type) override;
    int SleepMs(int port, int milliseconds) override;
    int Handle(int port) override;

    // How long a serial read of ReadTimed's t waits: t counts 10 ms, and 0 or
    // less is the shortest wait.
    static int SerialReadMs(int t);

    // 0, or -1 for a port outside 1..9. Null or empty restores the default.
    int SetSerialPath(int port, const char* path);
    const std::string& SerialPath(int port) const;
    void SetExtraUsbIds(std::vector<UsbDeviceIds> ids) { extraUsbIds_ = std::move(ids); }
    void SetUsbTimeoutMs(unsigned ms) { usbTimeoutMs_ = ms; }
    int OpenPort() const { return openPort_; }

private:
    UsbCameraBus& Bus();
    // The pipes of the first allowed camera that opens, and its ids; null when
    // there is none.
    std::unique_ptr<UsbCameraPipes> DiscoverCamera(UsbDeviceIds* ids);

    int openPort_ = -1;  // -1, 1..9 or 160
    SerialLine serial_;
    std::unique_ptr<UsbCameraBus> bus_;
    std::unique_ptr<UsbCameraPipes> pipes_;
    ComUsbDeviceRecord* usbRecord_ = nullptr;  // the caller's, from the last USB open
    std::array<std::string, 9> paths_;
    std::vector<UsbDeviceIds> extraUsbIds_;
    unsigned usbTimeoutMs_;
};

// The process's port: what the Com* exports use.
SystemPort& TheSystemPort();
