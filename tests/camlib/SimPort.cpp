/*
 * Puts the simulated camera behind the library's port calls, with waits spent by moving the
 * virtual clock. One port at a time is open, held in open_, so a second open fails until Close.
 * Serial calls split on OnCamera: a camera line goes to the simulator, while an empty one just
 * uses up time. Completed camera reads end in AfterRead, which scans the transcript and resets the
 * link for a gone frame that has been delivered.
 */
#include "tests/camlib/SimPort.h"

#include <algorithm>

#include "camlib/DravlinkConstants.h"
#include "camlib/UsbDeviceRules.h"

using camsim::Ms;
using camsim::Transport;

namespace {
constexpr int kUsbPort = dravlink::kUsbPort;
constexpr int kUsbTimeoutMs = static_cast<int>(dravlink::kDefaultUsbTimeoutMs);
}  // namespace

// With a USB simulator the map starts empty, so serial opens fail until a test attaches a line.
SimPort::SimPort(camsim::Simulator& sim) : sim_(sim) {
  if (sim_.Config().transport == Transport::Serial) lines_[1] = Line::Camera;
}

int SimPort::OpenAttempts(int port) const {
  auto it = openAttempts_.find(port);
  return it == openAttempts_.end() ? 0 : it->second;
}

bool SimPort::OnCamera() const {
  if (open_ == kUsbPort) return true;
  auto it = lines_.find(open_);
  return it != lines_.end() && it->second == Line::Camera;
}

void SimPort::AfterRead() {
  // USB knows no wake-up: a USB camera comes back by itself.
  if (!goneResets_ || sim_.Config().transport == Transport::Usb) return;
  const auto& entries = sim_.Log().Entries();
  if (scanned_ > entries.size()) scanned_ = 0;  // the test cleared the transcript
  for (; scanned_ < entries.size(); ++scanned_) {
    const camsim::TranscriptEntry& e = entries[scanned_];
    // Leaves scanned_ on this entry, so the next read looks at it again once the clock has caught
    // up.
    if (e.at > sim_.Now()) return;  // not on the line yet
    if (e.direction == camsim::Direction::ToHost && e.kind == camsim::kFrameGone && sim_.Available() == 0) {
      sim_.ResetLink();
    }
  }
}

int SimPort::Open(int port, int baud, int /*byteSize*/, int /*inQueue*/, int /*outQueue*/) {
  // Counted before the checks, so refused opens show up in OpenAttempts too.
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

int SimPort::UsbOpen(int port, ComUsbDeviceRecord* device) {
  ++usbOpenAttempts_;
  if (open_ != -1 || port != kUsbPort || device == nullptr) return -1;
  if (sim_.Config().transport != Transport::Usb || sim_.HungUp()) return -1;
  const UsbDeviceIds ids{sim_.Config().usbVendor, sim_.Config().usbProduct};
  if (!IsAllowedUsbCamera(ids, extraUsbIds_)) return -1;
  ApplyUsbDeviceRules(ids, device);
  // Keeps the caller's pointer, not a copy: ReadTimed looks at resetBeforeRead on each USB read,
  // so the record must outlive them.
  record_ = device;
  open_ = kUsbPort;
  return kUsbPort;
}

int SimPort::Close(int port) {
  if (port == -1 || port != open_) return -1;
  open_ = -1;
  return 1;
}

int SimPort::ReadTimed(int port, uint8_t* buffer, int count, int t) {
  if (port == -1 || port != open_ || count < 0) return -1;
  if (port == kUsbPort) {
    if (record_ != nullptr && record_->resetBeforeRead == 1) sim_.ResetReadPipe();
    const long n = sim_.ReadTransfer(buffer, static_cast<size_t>(count), sim_.Now() + Ms(kUsbTimeoutMs));
    AfterRead();
    return n < 0 ? -2 : static_cast<int>(n);
  }
  // t counts in 10 ms units: 5 waits up to 50 ms, while zero or less still waits 2 ms.
  const int ms = t > 0 ? t * 10 : 2;
  if (!OnCamera()) {
    sim_.Advance(Ms(ms));
    return 0;
  }
  const long n = sim_.Read(buffer, static_cast<size_t>(count), sim_.Now() + Ms(ms));
  AfterRead();
  return static_cast<int>(n);
}

// On a serial line this drains input until kQuietMs pass without a byte. It returns the number
// drained but stores just the latest byte, in buffer[0]; count plays no part there.
int SimPort::ReadBufToQuiet(int port, uint8_t* buffer, int count, int t) {
  if (port == kUsbPort) return ReadTimed(port, buffer, count, t);
  if (port == -1 || port != open_ || t <= 0) return -1;
  if (!OnCamera()) {
    sim_.Advance(Ms(dravlink::kQuietMs));
    return 0;
  }
  int total = 0;
  while (sim_.WaitReadable(sim_.Now() + Ms(dravlink::kQuietMs))) {
    uint8_t chunk[256];
    const size_t n = sim_.ReadAvailable(chunk, sizeof chunk);
    if (n == 0) return total > 0 ? total : -1;  // hung up
    total += static_cast<int>(n);
    if (buffer != nullptr) buffer[0] = chunk[n - 1];
  }
  AfterRead();
  return total;
}

int SimPort::Write(int port, const uint8_t* buffer, int count) {
  if (port == -1 || port != open_ || buffer == nullptr || count < 0) return Failed(port);
  if (!OnCamera()) {
    // Ten bit times per byte: 192 bytes at 19200 baud take 100000 microseconds, or 100 ms.
    sim_.Advance(static_cast<camsim::Micros>(count) * 10 * 1000000 / emptyBaud_);
    return 1;
  }
  if (sim_.HungUp()) return Failed(port);
  sim_.AdvanceTo(sim_.Write(buffer, static_cast<size_t>(count)));
  return 1;
}

int SimPort::SetBaud(int port, int baud) {
  if (port == kUsbPort) return 1;
  if (port == -1 || port != open_) return -1;
  if (OnCamera()) {
    sim_.SetHostBaud(baud);
  } else {
    emptyBaud_ = baud;
  }
  return 1;
}

int SimPort::SetFlow(int port, int /*type*/) {
  if (port == kUsbPort) return 1;
  return port != -1 && port == open_ ? 1 : -1;
}

int SimPort::SleepMs(int port, int milliseconds) {
  if (port != kUsbPort && milliseconds > 0) sim_.Advance(Ms(milliseconds));
  return 1;
}

// Port 1 open gives 101; USB or nothing open gives -1.
int SimPort::Handle(int /*port*/) { return open_ != -1 && open_ != kUsbPort ? 100 + open_ : -1; }
