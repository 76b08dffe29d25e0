#pragma once
// What the camera library needs of USB: the devices present on the bus with their
// descriptor ids, and one opened camera as a pair of bulk pipes. The camera
// library decides which devices are cameras (its allow-list) and how to treat
// them; this layer only lists, opens and moves bytes. Tests put a scripted bus
// in its place.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// idVendor and idProduct of a device's descriptor.
struct UsbDeviceIds {
    uint16_t vendor = 0;
    uint16_t product = 0;
};

// One opened camera: the host-to-camera pipe (first bulk OUT endpoint) and the
// camera-to-host pipe (first bulk IN endpoint). Closed when destroyed.
class UsbCameraPipes
{
public:
    virtual ~UsbCameraPipes() = default;
    // Writes all n bytes; n, or -1 when the transfer fails or stops short.
    virtual int Write(const uint8_t* data, size_t n, unsigned timeoutMs) = 0;
    // One read of up to n bytes: the bytes that came (0 when nothing came within
    // the time-out), or -1 when the transfer fails.
    virtual int Read(uint8_t* data, size_t n, unsigned timeoutMs) = 0;
    // Clears a halt on the camera-to-host pipe; false when that fails.
    virtual bool ResetReadPipe() = 0;
};

class UsbCameraBus
{
public:
    virtual ~UsbCameraBus() = default;
    // The devices present now, in bus order. Open() takes an index into the
    // latest answer.
    virtual std::vector<UsbDeviceIds> PresentDevices() = 0;
    // Opens the device at that index with both pipes; null when it cannot be
    // opened, has no bulk pipe in each direction, or is held by someone else.
    virtual std::unique_ptr<UsbCameraPipes> Open(size_t index) = 0;
};
