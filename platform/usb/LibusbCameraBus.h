#pragma once
// The USB bus as libusb-1.0 sees it. The context is made on first use; a
// machine without USB (or without permission to list it) simply shows no
// devices.

#include "platform/usb/UsbCameraBus.h"

struct libusb_context;
struct libusb_device;

class LibusbCameraBus final : public UsbCameraBus
{
public:
    LibusbCameraBus() = default;
    ~LibusbCameraBus() override;
    LibusbCameraBus(const LibusbCameraBus&) = delete;
    LibusbCameraBus& operator=(const LibusbCameraBus&) = delete;

    std::vector<UsbDeviceIds> PresentDevices() override;
    std::unique_ptr<UsbCameraPipes> Open(size_t index) override;

private:
    bool EnsureContext();
    void FreeList();

    libusb_context* context_ = nullptr;  // made on first use
    bool contextFailed_ = false;         // libusb_init failed once: no USB here
    libusb_device** list_ = nullptr;     // the devices of the latest PresentDevices()
    size_t listCount_ = 0;
};
