#pragma once
// The camera library's port and clock on the camera simulator, in-process: the
// link and the session run unchanged while every time-out passes on the
// simulator's virtual clock, so a table of 500 ms waits runs in milliseconds.
// Serial port numbers can be given a camera, an empty line, or nothing at all.
// Header-only, so the benchmarks use the very same adapter as the tests.

#include <map>
#include <vector>

#include "camlib/Clock.h"
#include "camlib/DravlinkConstants.h"
#include "camlib/PortBackend.h"
#include "camlib/UsbDeviceRules.h"
#include "platform/usb/UsbCameraBus.h"
#include "tools/camsim/Simulator.h"

class SimClock final : public Clock
{
public:
    explicit SimClock(camsim::Simulator& sim) : sim_(sim) {}
    // Offset so the tick count looks like a machine that has been up a while.
    static constexpr uint64_t kBaseMs = 1000000;
    uint64_t NowMs() override {
        return kBaseMs + static_cast<uint64_t>(sim_.Now() / camsim::kMicrosPerMs);
    }
    void SleepMs(uint32_t milliseconds) override { sim_.Advance(camsim::Ms(milliseconds)); }

private:
    camsim::Simulator& sim_;
};

class SimPort final : public PortBackend
{
public:
    enum class Line { Missing, Empty, Camera };

    // A serial simulator sits on port 1, a USB one on the bus.
    explicit SimPort(camsim::Simulator& sim);

    void Attach(int port, Line line) { lines_[port] = line; }
    // The next count opens of this port fail before it opens.
    void FailOpens(int port, int count) { failOpens_[port] = count; }
    void SetExtraUsbIds(std::vector<UsbDeviceIds> ids) { extraUsbIds_ = std::move(ids); }
    // A camera that said 0xFF on a serial line has gone away; by default it
    // comes back as a camera does after that: at 19200 baud, asleep. Off, it stays in its
    // session as if nothing had happened.
    void SetGoneResetsCamera(bool on) { goneResets_ = on; }
    int OpenAttempts(int port) const;
    int UsbOpenAttempts() const { return usbOpenAttempts_; }
    int OpenPort() const { return open_; }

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

private:
    bool OnCamera() const;
    void AfterRead();
    int Failed(int port) const { return port == dravlink::kUsbPort ? -2 : -1; }

    camsim::Simulator& sim_;
    std::map<int, Line> lines_;
    std::map<int, int> failOpens_;
    std::map<int, int> openAttempts_;
    std::vector<UsbDeviceIds> extraUsbIds_;
    int usbOpenAttempts_ = 0;
    int open_ = -1;
    int emptyBaud_ = 19200;
    bool goneResets_ = true;
    size_t scanned_ = 0;  // transcript entries looked at for a 0xFF
    ComUsbDeviceRecord* record_ = nullptr;
};

inline SimPort::SimPort(camsim::Simulator& sim) : sim_(sim) {
    if (sim_.Config().transport == camsim::Transport::Serial) lines_[1] = Line::Camera;
}

inline int SimPort::OpenAttempts(int port) const {
    auto it = openAttempts_.find(port);
    return it == openAttempts_.end() ? 0 : it->second;
}

inline bool SimPort::OnCamera() const {
    if (open_ == dravlink::kUsbPort) return true;
    auto it = lines_.find(open_);
    return it != lines_.end() && it->second == Line::Camera;
}

inline void SimPort::AfterRead() {
    // USB knows no wake-up: a USB camera comes back by itself.
    if (!goneResets_ || sim_.Config().transport == camsim::Transport::Usb) return;
    const auto& entries = sim_.Log().Entries();
    if (scanned_ > entries.size()) scanned_ = 0;  // the test cleared the transcript
    for (; scanned_ < entries.size(); ++scanned_) {
        const camsim::TranscriptEntry& e = entries[scanned_];
        if (e.at > sim_.Now()) return;  // not on the line yet
        if (e.direction == camsim::Direction::ToHost && e.kind == camsim::kFrameGone &&
            sim_.Available() == 0) {
            sim_.ResetLink();
        }
    }
}

inline int SimPort::Open(int port, int baud, int /*byteSize*/, int /*inQueue*/, int /*outQueue*/) {
    ++openAttempts_[port];
    if (open_ != -1) return -1;
    auto line = lines_.find(port);
    if (line == lines_.end() || line->second == Line::Missing) return -1;
    if (failOpens_[port] > 0) {
        --failOpens_[port];
        return -1;
    }
    open_ = port;
    if (line->second == Line::Camera) {
        sim_.SetHostBaud(baud);
    } else {
        emptyBaud_ = baud;
    }
    return port;
}

inline int SimPort::UsbOpen(int port, ComUsbDeviceRecord* device) {
    ++usbOpenAttempts_;
    if (open_ != -1 || port != dravlink::kUsbPort || device == nullptr) return -1;
    if (sim_.Config().transport != camsim::Transport::Usb || sim_.HungUp()) return -1;
    const UsbDeviceIds ids{sim_.Config().usbVendor, sim_.Config().usbProduct};
    if (!IsAllowedUsbCamera(ids, extraUsbIds_)) return -1;
    ApplyUsbDeviceRules(ids, device);
    record_ = device;
    open_ = dravlink::kUsbPort;
    return dravlink::kUsbPort;
}

inline int SimPort::Close(int port) {
    if (port == -1 || port != open_) return -1;
    open_ = -1;
    return 1;
}

inline int SimPort::ReadTimed(int port, uint8_t* buffer, int count, int t) {
    if (port == -1 || port != open_ || count < 0) return -1;
    if (port == dravlink::kUsbPort) {
        if (record_ != nullptr && record_->resetBeforeRead == 1) sim_.ResetReadPipe();
        const long n = sim_.ReadTransfer(
            buffer, static_cast<size_t>(count),
            sim_.Now() + camsim::Ms(static_cast<int>(dravlink::kDefaultUsbTimeoutMs)));
        AfterRead();
        return n < 0 ? -2 : static_cast<int>(n);
    }
    const int ms = t > 0 ? t * 10 : 2;
    if (!OnCamera()) {
        sim_.Advance(camsim::Ms(ms));
        return 0;
    }
    const long n = sim_.Read(buffer, static_cast<size_t>(count), sim_.Now() + camsim::Ms(ms));
    AfterRead();
    return static_cast<int>(n);
}

inline int SimPort::ReadBufToQuiet(int port, uint8_t* buffer, int count, int t) {
    if (port == dravlink::kUsbPort) return ReadTimed(port, buffer, count, t);
    if (port == -1 || port != open_ || t <= 0) return -1;
    if (!OnCamera()) {
        sim_.Advance(camsim::Ms(dravlink::kQuietMs));
        return 0;
    }
    int total = 0;
    while (sim_.WaitReadable(sim_.Now() + camsim::Ms(dravlink::kQuietMs))) {
        uint8_t chunk[256];
        const size_t n = sim_.ReadAvailable(chunk, sizeof chunk);
        if (n == 0) return total > 0 ? total : -1;  // hung up
        total += static_cast<int>(n);
        if (buffer != nullptr) buffer[0] = chunk[n - 1];
    }
    AfterRead();
    return total;
}

inline int SimPort::Write(int port, const uint8_t* buffer, int count) {
    if (port == -1 || port != open_ || buffer == nullptr || count < 0) return Failed(port);
    if (!OnCamera()) {
        sim_.Advance(static_cast<camsim::Micros>(count) * 10 * 1000000 / emptyBaud_);
        return 1;
    }
    if (sim_.HungUp()) return Failed(port);
    sim_.AdvanceTo(sim_.Write(buffer, static_cast<size_t>(count)));
    return 1;
}

inline int SimPort::SetBaud(int port, int baud) {
    if (port == dravlink::kUsbPort) return 1;
    if (port == -1 || port != open_) return -1;
    if (OnCamera()) {
        sim_.SetHostBaud(baud);
    } else {
        emptyBaud_ = baud;
    }
    return 1;
}

inline int SimPort::SetFlow(int port, int /*type*/) {
    if (port == dravlink::kUsbPort) return 1;
    return port != -1 && port == open_ ? 1 : -1;
}

inline int SimPort::SleepMs(int port, int milliseconds) {
    if (port != dravlink::kUsbPort && milliseconds > 0) sim_.Advance(camsim::Ms(milliseconds));
    return 1;
}

inline int SimPort::Handle(int /*port*/) {
    return open_ != -1 && open_ != dravlink::kUsbPort ? 100 + open_ : -1;
}
