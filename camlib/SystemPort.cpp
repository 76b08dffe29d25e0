/*
 * Routes port calls either to a serial line or to the pipes of a USB camera, and translates their
 * results into the port layer's codes. The open port's number is the shared state: both opens
 * refuse while one is set, and the transfer calls compare their port argument with it. A USB open
 * searches the bus for an allowed camera and fills the caller's device record, which later reads
 * consult. Closing clears the number and so makes room for the next open.
 */
#include "camlib/SystemPort.h"

#include <algorithm>
#include <climits>

#include "camlib/Clock.h"
#include "camlib/DravlinkConstants.h"
#include "camlib/UsbDeviceRules.h"
#include "platform/usb/LibusbCameraBus.h"

using namespace dravlink;

namespace {

// Serial port numbers 1..9 on a fresh installation: two USB serial adapters,
// two built-in ports, then modem-class USB devices.
const std::array<const char*, 9> kDefaultPaths = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0",
                                                  "/dev/ttyS1",   "/dev/ttyACM0", "/dev/ttyACM1",
                                                  "/dev/ttyACM2", "/dev/ttyACM3", "/dev/ttyACM4"};

bool IsSerialNumber(int port) { return port >= kFirstSerialPort && port <= kLastSerialPort; }

}  // namespace

SystemPort::SystemPort(std::unique_ptr<UsbCameraBus> bus)
    : bus_(std::move(bus)), usbTimeoutMs_(kDefaultUsbTimeoutMs) {
    for (size_t i = 0; i < paths_.size(); ++i) paths_[i] = kDefaultPaths[i];
}

// Members are destroyed in reverse order of declaration, so open pipes go before the bus they came
// from.
SystemPort::~SystemPort() = default;

// A new path counts from the next Open; a line that is already open stays on its device.
int SystemPort::SetSerialPath(int port, const char* path) {
    if (!IsSerialNumber(port)) return -1;
    paths_[port - 1] = (path != nullptr && *path != '\0') ? std::string(path)
                                                          : std::string(kDefaultPaths[port - 1]);
    return 0;
}

// The at() call throws std::out_of_range for a port outside the table, unlike the setter, which
// answers -1.
const std::string& SystemPort::SerialPath(int port) const { return paths_.at(port - 1); }

UsbCameraBus& SystemPort::Bus() {
    // Made on demand, so a process that uses serial ports alone never constructs the libusb bus.
    if (!bus_) bus_ = std::make_unique<LibusbCameraBus>();
    return *bus_;
}

int SystemPort::Open(int port, int baud, int byteSize, int /*inQueue*/, int /*outQueue*/) {
    // Linux sizes its tty queues itself; the queue sizes have nothing to set.
    if (openPort_ != kNoPort || !IsSerialNumber(port)) return kPortFailed;
    // The number is recorded only after the line has opened, so a failed attempt leaves the port
    // free for another try.
    if (serial_.Open(paths_[port - 1], baud, byteSize) != 0) return kPortFailed;
    openPort_ = port;
    return port;
}

std::unique_ptr<UsbCameraPipes> SystemPort::DiscoverCamera(UsbDeviceIds* ids) {
    // Bus().Open takes a position in this list, so the index must be used unfiltered: if entry 0
    // is not allowed and entry 1 is, the call is Open(1).
    const std::vector<UsbDeviceIds> present = Bus().PresentDevices();
    for (size_t i = 0; i < present.size(); ++i) {
        if (!IsAllowedUsbCamera(present[i], extraUsbIds_)) continue;
        // A camera that cannot be opened (held elsewhere, no permission) is
        // skipped; the next one may do.
        std::unique_ptr<UsbCameraPipes> pipes = Bus().Open(i);
        if (pipes) {
            *ids = present[i];
            return pipes;
        }
    }
    return nullptr;
}

int SystemPort::UsbOpen(int port, ComUsbDeviceRecord* device) {
    if (openPort_ != kNoPort || port != kUsbPort || device == nullptr) return kPortFailed;
    UsbDeviceIds ids;
    std::unique_ptr<UsbCameraPipes> pipes = DiscoverCamera(&ids);
    if (!pipes) return kPortFailed;
    // Reached only with a camera in hand; every failure above leaves the caller's record
    // untouched.
    ApplyUsbDeviceRules(ids, device);
    // The pointer is kept, not a copy. The record must outlive the open USB port, and a change the
    // caller makes to resetBeforeRead affects the next read.
    usbRecord_ = device;
    pipes_ = std::move(pipes);
    openPort_ = port;
    return port;
}

int SystemPort::Close(int port) {
    if (port == kNoPort || port != openPort_) return kPortFailed;
    if (port == kUsbPort) {
        pipes_.reset();
    } else if (serial_.Close() != 0) {
        // The number stays set when the serial close fails, matching the line, which still counts
        // as open; the caller can call Close again.
        return kPortFailed;
    }
    openPort_ = kNoPort;
    return kPortDone;
}

int SystemPort::ReadTimed(int port, uint8_t* buffer, int count, int t) {
    if (port == kNoPort || port != openPort_ || buffer == nullptr || count < 0) return kPortFailed;
    if (port == kUsbPort) {
        // A failed reset ends the call before anything is read.
        if (usbRecord_ != nullptr && usbRecord_->resetBeforeRead == 1 && !pipes_->ResetReadPipe())
            return kUsbFailed;
        // USB reads use the configured timeout; t matters to serial reads alone.
        const int n = pipes_->Read(buffer, static_cast<size_t>(count), usbTimeoutMs_);
        return n < 0 ? kUsbFailed : n;
    }
    return serial_.Read(buffer, count, SerialReadMs(t));
}

int SystemPort::SerialReadMs(int t) {
    // 50 gives 500 ms. Above INT_MAX / 10 the product would overflow an int, so the wait is capped
    // at INT_MAX.
    return t > 0 ? (t > INT_MAX / 10 ? INT_MAX : t * 10) : kZeroReadMs;
}

int SystemPort::ReadBufToQuiet(int port, uint8_t* buffer, int count, int t) {
    if (port == kUsbPort) return ReadTimed(port, buffer, count, t);
    if (port == kNoPort || port != openPort_ || t <= 0) return kPortFailed;
    // On a serial line t only has to be positive: the silence that ends the drain is kQuietMs.
    // Count sets no limit either, as just the last byte is stored, in buffer[0].
    return serial_.ReadToQuiet(buffer, kQuietMs);
}

int SystemPort::Write(int port, const uint8_t* buffer, int count) {
    if (port == kNoPort || port != openPort_ || buffer == nullptr || count < 0) {
        // The failure code follows the requested port, even if that port is not open.
        return port == kUsbPort ? kUsbFailed : kPortFailed;
    }
    if (port == kUsbPort) {
        // A short USB write counts as a failure, not as partial success.
        return pipes_->Write(buffer, static_cast<size_t>(count), usbTimeoutMs_) == count
                   ? kPortDone
                   : kUsbFailed;
    }
    // The allowance grows with the length because the serial write also waits for the bytes to
    // leave the port. The 64-bit product cannot overflow before it is capped.
    const int64_t limit = static_cast<int64_t>(kSerialWriteMsPerByte) * count + kSerialWriteMsBase;
    const int ms = static_cast<int>(std::min<int64_t>(limit, INT_MAX));
    return serial_.Write(buffer, count, ms) == 0 ? kPortDone : kPortFailed;
}

int SystemPort::SetBaud(int port, int baud) {
    // Line settings mean nothing to USB, so this reports success even with no camera open.
    if (port == kUsbPort) return kPortDone;
    if (port == kNoPort || port != openPort_) return kPortFailed;
    return serial_.SetBaud(baud) == 0 ? kPortDone : kPortFailed;
}

int SystemPort::SetFlow(int port, int type) {
    if (port == kUsbPort) return kPortDone;
    if (port == kNoPort || port != openPort_) return kPortFailed;
    return serial_.SetFlow(type) == 0 ? kPortDone : kPortFailed;
}

int SystemPort::SleepMs(int port, int milliseconds) {
    // Pauses asked for on the USB port are skipped and still reported as done.
    if (port != kUsbPort && milliseconds > 0)
        SleepNs(static_cast<uint64_t>(milliseconds) * 1000000u);
    return kPortDone;
}

// Gives -1 while no serial line is open, which includes the time a USB camera is.
int SystemPort::Handle(int /*port*/) { return serial_.Handle(); }

SystemPort& TheSystemPort() {
    static SystemPort port;
    return port;
}
