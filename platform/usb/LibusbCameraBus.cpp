// libusb-1.0 in the place of the camera's own driver: a device "interface" is a
// device we can open and claim; its pipes are the first bulk endpoints of the
// first interface that has one in each direction; the pipe reset is a clear-halt
// on the IN endpoint.

#include "platform/usb/LibusbCameraBus.h"

#include <libusb.h>

namespace {

class LibusbPipes final : public UsbCameraPipes
{
public:
    LibusbPipes(libusb_device_handle* handle, int interfaceNumber, uint8_t out, uint8_t in)
        : handle_(handle), interface_(interfaceNumber), out_(out), in_(in) {}
    ~LibusbPipes() override {
        libusb_release_interface(handle_, interface_);
        libusb_close(handle_);
    }
    LibusbPipes(const LibusbPipes&) = delete;
    LibusbPipes& operator=(const LibusbPipes&) = delete;

    int Write(const uint8_t* data, size_t n, unsigned timeoutMs) override {
        if (n > static_cast<size_t>(INT32_MAX)) return -1;
        int done = 0;
        // libusb does not write through a const pointer, but an OUT transfer only reads.
        const int rc = libusb_bulk_transfer(handle_, out_, const_cast<uint8_t*>(data),
                                            static_cast<int>(n), &done, timeoutMs);
        return rc == 0 && static_cast<size_t>(done) == n ? static_cast<int>(n) : -1;
    }

    int Read(uint8_t* data, size_t n, unsigned timeoutMs) override {
        if (n > static_cast<size_t>(INT32_MAX)) return -1;
        int done = 0;
        const int rc =
            libusb_bulk_transfer(handle_, in_, data, static_cast<int>(n), &done, timeoutMs);
        if (rc == 0 || rc == LIBUSB_ERROR_TIMEOUT) return done;  // a time-out keeps what came
        return -1;
    }

    bool ResetReadPipe() override { return libusb_clear_halt(handle_, in_) == 0; }

private:
    libusb_device_handle* handle_;
    int interface_;
    uint8_t out_;
    uint8_t in_;
};

// The first interface (alternate setting 0) with a bulk OUT and a bulk IN
// endpoint; false when the configuration has none.
bool FindBulkPipes(libusb_device* device, int* interfaceNumber, uint8_t* out, uint8_t* in) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0 || config == nullptr)
        return false;
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        const libusb_interface& iface = config->interface[i];
        if (iface.num_altsetting < 1) continue;
        const libusb_interface_descriptor& alt = iface.altsetting[0];
        int bulkOut = -1;
        int bulkIn = -1;
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                continue;
            if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
                if (bulkIn < 0) bulkIn = ep.bEndpointAddress;
            } else if (bulkOut < 0) {
                bulkOut = ep.bEndpointAddress;
            }
        }
        if (bulkOut >= 0 && bulkIn >= 0) {
            *interfaceNumber = alt.bInterfaceNumber;
            *out = static_cast<uint8_t>(bulkOut);
            *in = static_cast<uint8_t>(bulkIn);
            found = true;
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

}  // namespace

LibusbCameraBus::~LibusbCameraBus() {
    FreeList();
    if (context_ != nullptr) libusb_exit(context_);
}

bool LibusbCameraBus::EnsureContext() {
    if (context_ != nullptr) return true;
    if (contextFailed_) return false;
    if (libusb_init(&context_) != 0) {
        context_ = nullptr;
        contextFailed_ = true;
        return false;
    }
    return true;
}

void LibusbCameraBus::FreeList() {
    if (list_ != nullptr) libusb_free_device_list(list_, 1);
    list_ = nullptr;
    listCount_ = 0;
}

std::vector<UsbDeviceIds> LibusbCameraBus::PresentDevices() {
    FreeList();
    std::vector<UsbDeviceIds> ids;
    if (!EnsureContext()) return ids;
    const ssize_t n = libusb_get_device_list(context_, &list_);
    if (n < 0) {
        list_ = nullptr;
        return ids;
    }
    listCount_ = static_cast<size_t>(n);
    ids.reserve(listCount_);
    for (size_t i = 0; i < listCount_; ++i) {
        libusb_device_descriptor desc{};
        UsbDeviceIds id;
        if (libusb_get_device_descriptor(list_[i], &desc) == 0) {
            id.vendor = desc.idVendor;
            id.product = desc.idProduct;
        }
        ids.push_back(id);
    }
    return ids;
}

std::unique_ptr<UsbCameraPipes> LibusbCameraBus::Open(size_t index) {
    if (list_ == nullptr || index >= listCount_) return nullptr;
    libusb_device* device = list_[index];
    int interfaceNumber = 0;
    uint8_t out = 0;
    uint8_t in = 0;
    if (!FindBulkPipes(device, &interfaceNumber, &out, &in)) return nullptr;
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != 0 || handle == nullptr) return nullptr;
    // A kernel driver that grabbed the camera is set aside while we hold it.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    if (libusb_claim_interface(handle, interfaceNumber) != 0) {
        libusb_close(handle);
        return nullptr;
    }
    return std::make_unique<LibusbPipes>(handle, interfaceNumber, out, in);
}
