#pragma once
// The camera library's port and clock on the camera simulator, in-process: the
// link and the session run unchanged while every time-out passes on the
// simulator's virtual clock, so a table of 500 ms waits runs in milliseconds.
// Serial port numbers can be given a camera, an empty line, or nothing at all.

#include <map>
#include <vector>

#include "camlib/Clock.h"
#include "camlib/PortBackend.h"
#include "platform/usb/UsbCameraBus.h"
#include "tools/camsim/Simulator.h"

class SimClock final : public Clock {
 public:
  explicit SimClock(camsim::Simulator& sim) : sim_(sim) {}
  // Offset so the tick count looks like a machine that has been up a while.
  static constexpr uint64_t kBaseMs = 1000000;
  uint64_t NowMs() override { return kBaseMs + static_cast<uint64_t>(sim_.Now() / camsim::kMicrosPerMs); }
  void SleepMs(uint32_t milliseconds) override { sim_.Advance(camsim::Ms(milliseconds)); }

 private:
  camsim::Simulator& sim_;
};

class SimPort final : public PortBackend {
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
  int Failed(int port) const { return port == 160 ? -2 : -1; }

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
