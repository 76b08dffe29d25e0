// What a camera (or anything that claims to be one) sends the host: the
// camera link's receive and parse functions and the session's register and
// block reads run on a fake port that hands over the input's bytes in chunks,
// each only after the host has written something, as a camera answers what it
// was sent. A port that delivered everything at once would let the link's
// "camera gone" check drain the answers before they were awaited. Serial lines
// and USB; every time-out passes on a virtual clock.
//
// Input: kSetupBytes, then chunks, each a flags byte, a 16-bit little-endian
// length and that many bytes (the last one cut short by the input's end). A
// chunk arrives after the next host write, or with the chunk before it when its
// flags' bit 0 is set (the end of an action, say, which the camera reports
// unasked). On USB a chunk is one transfer; on a serial line its bytes join the
// line.
//
// What each answer must be: the link parses a packet as the camera simulator's
// own parser does; a reception never takes more than a block and its overhead;
// a read copies no more than the room it was given (the buffers are exactly
// that size); the progress of a transfer stays within 0..100 and never goes
// back; the session's state and last error stay among the defined ones; and
// every exchange ends within a bounded number of port calls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "camlib/CamLink.h"
#include "camlib/CamSession.h"
#include "camlib/CamState.h"
#include "camlib/Clock.h"
#include "camlib/Dravlink.h"
#include "camlib/DravlinkConstants.h"
#include "camlib/PortBackend.h"
#include "fuzz/FuzzSupport.h"
#include "tools/camsim/Packet.h"

namespace dl = dravlink;

namespace {

constexpr size_t kSetupBytes = 4;
// Far more than the longest exchange the try counts allow (a session start
// that reconnects each of a read's blocks); reaching it means a loop without
// end.
constexpr long kMaxPortCalls = 200000;
constexpr int kMaxBlockCalls = 64;

enum Operation {
    kParse,         // every chunk parsed, then received
    kGetRegister,   // the session's register read
    kSetRegister,   // and its write, whose answers are control bytes
    kSmallRead,     // a data register that fits one packet
    kWholeRead,     // a data register block by block, with progress
    kBlockReads,    // single blocks, each into exactly the room given
    kSessionStart,  // wake-up, speed change and check, then a register read
    kAction,        // an action, then polls of the busy camera
};

struct Setup {
    bool usb;
    uint16_t vendor;
    bool largeBlocks;
    bool startClosed;
    int operation;
    bool restartable;
    int reg;
    int size;
};

Setup TakeSetup(const uint8_t* p) {
    Setup s;
    s.usb = (p[0] & 1) != 0;
    s.vendor = (p[0] & 2) != 0 ? dl::kVendorUncheckedSums : dl::kVendorJpegShift;
    s.largeBlocks = (p[0] & 4) != 0;
    s.startClosed = (p[0] & 8) != 0;
    s.operation = (p[0] >> 4) & 7;
    s.restartable = (p[0] & 0x80) != 0;
    s.reg = p[1];
    s.size = p[2] | p[3] << 8;
    return s;
}

class FuzzClock final : public Clock
{
public:
    uint64_t NowMs() override { return now_; }
    void SleepMs(uint32_t milliseconds) override { now_ += milliseconds; }

private:
    uint64_t now_ = 1000000;
};

struct Chunk {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    bool withPrevious = false;
};

// The chunk at at (moved past it); an empty one at the input's end.
Chunk NextChunk(const uint8_t* data, size_t size, size_t& at) {
    Chunk c;
    if (at + 3 > size) {
        at = size;
        return c;
    }
    c.withPrevious = (data[at] & 1) != 0;
    const size_t length = data[at + 1] | size_t(data[at + 2]) << 8;
    at += 3;
    c.bytes = data + at;
    c.size = std::min(length, size - at);
    at += c.size;
    return c;
}

class FuzzPort final : public PortBackend
{
public:
    FuzzPort(const Setup& setup, FuzzClock& clock, const uint8_t* data, size_t size)
        : setup_(setup), clock_(clock), data_(data), size_(size) {}

    long Calls() const { return calls_; }

    int Open(int port, int /*baud*/, int /*byteSize*/, int /*inQueue*/, int /*outQueue*/) override {
        ++calls_;
        if (setup_.usb || open_ != -1 || port < dl::kFirstSerialPort || port > dl::kLastSerialPort)
            return -1;
        open_ = port;
        return port;
    }
    int UsbOpen(int port, ComUsbDeviceRecord* device) override {
        ++calls_;
        if (!setup_.usb || open_ != -1 || port != dl::kUsbPort || device == nullptr) return -1;
        device->vendor = setup_.vendor;
        device->product = 0x0403;
        device->resetBeforeRead = 0;
        device->largeBlocks = setup_.largeBlocks ? 1 : 0;
        open_ = port;
        return port;
    }
    int Close(int port) override {
        ++calls_;
        if (port == -1 || port != open_) return -1;
        open_ = -1;
        return 1;
    }
    int ReadTimed(int port, uint8_t* buffer, int count, int t) override {
        ++calls_;
        FUZZ_CHECK(calls_ < kMaxPortCalls);
        if (port == -1 || port != open_ || count < 0) return Failed(port);
        if (port == dl::kUsbPort) {
            if (transfers_.empty()) {
                clock_.SleepMs(dl::kDefaultUsbTimeoutMs);
                return 0;
            }
            const std::vector<uint8_t> transfer = std::move(transfers_.front());
            transfers_.pop_front();
            // A transfer longer than the read's buffer fails it, as the USB stack does.
            if (transfer.size() > size_t(count)) return -2;
            if (!transfer.empty()) std::memcpy(buffer, transfer.data(), transfer.size());
            return int(transfer.size());
        }
        int n = 0;
        while (n < count && !line_.empty()) {
            buffer[n++] = line_.front();
            line_.pop_front();
        }
        if (n < count) clock_.SleepMs(t > 0 ? uint32_t(t) * 10 : dl::kZeroReadMs);
        return n;
    }
    int ReadBufToQuiet(int port, uint8_t* buffer, int count, int t) override {
        if (port == dl::kUsbPort) return ReadTimed(port, buffer, count, t);
        ++calls_;
        FUZZ_CHECK(calls_ < kMaxPortCalls);
        if (port == -1 || port != open_ || t <= 0) return -1;
        const int total = int(line_.size());
        if (total > 0 && buffer != nullptr) buffer[0] = line_.back();
        line_.clear();
        clock_.SleepMs(dl::kQuietMs);
        return total;
    }
    int Write(int port, const uint8_t* buffer, int count) override {
        ++calls_;
        FUZZ_CHECK(calls_ < kMaxPortCalls);
        if (port == -1 || port != open_ || buffer == nullptr || count < 0) return Failed(port);
        Release();
        return 1;
    }
    int SetBaud(int port, int /*baud*/) override {
        ++calls_;
        return port == open_ && port != -1 ? 1 : -1;
    }
    int SetFlow(int port, int /*type*/) override {
        ++calls_;
        return port == open_ && port != -1 ? 1 : -1;
    }
    int SleepMs(int port, int milliseconds) override {
        ++calls_;
        if (port != dl::kUsbPort && milliseconds > 0) clock_.SleepMs(uint32_t(milliseconds));
        return 1;
    }
    int Handle(int port) override { return port == open_ && port != -1 ? 100 + port : -1; }

    // What the camera says once the host has written: the next chunk and those
    // that come with it.
    void Release() {
        Chunk c = NextChunk(data_, size_, at_);
        for (;;) {
            if (setup_.usb) {
                if (c.size > 0) transfers_.emplace_back(c.bytes, c.bytes + c.size);
            } else {
                line_.insert(line_.end(), c.bytes, c.bytes + c.size);
            }
            size_t next = at_;
            const Chunk following = NextChunk(data_, size_, next);
            if (!following.withPrevious) return;
            at_ = next;
            c = following;
        }
    }
    bool Exhausted() const { return at_ >= size_; }

private:
    int Failed(int port) const { return port == dl::kUsbPort ? -2 : -1; }

    Setup setup_;
    FuzzClock& clock_;
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    int open_ = -1;
    long calls_ = 0;
    std::deque<uint8_t> line_;
    std::deque<std::vector<uint8_t>> transfers_;
};

bool KnownCode(int code) {
    switch (code) {
    case dl::kOk:
    case dl::kErrTooBig:
    case dl::kErrBadArgument:
    case dl::kErrNoCamera:
    case dl::kErrFileWrite:
    case dl::kErrPortClose:
    case dl::kErrSendFailed:
    case dl::kErrNoValidAnswer:
    case dl::kErrPortSetup:
    case dl::kErrNoAnswer:
    case dl::kErrUnexpected:
    case dl::kErrRefused:
    case dl::kErrRefusedBusy:
    case dl::kErrMalformed:
    case dl::kErrEmpty:
    case dl::kErrCancelled:
    case dl::kErrCameraGone:
    case dl::kErrUsb:
    case dl::kErrLibrary:
        return true;
    default:
        return false;
    }
}

void CheckSession() {
    FUZZ_CHECK(Cam().state >= dl::kStateClosed && Cam().state <= dl::kStateBusyPolled);
    FUZZ_CHECK(KnownCode(Cam().lastError));
}

// The block a read of this device takes.
int BlockOf(bool large) { return large ? dl::kLargeBlock : dl::kSmallBlock; }

// Each chunk parsed by the link and by the simulator's parser, then received.
void ParseAndReceive(const Setup& setup, FuzzPort& port, const uint8_t* data, size_t size) {
    const bool checkSum = (setup.reg & 1) != 0;
    Cam().expectSeq = uint8_t(setup.reg >> 1);
    for (size_t at = 0; at < size;) {
        const Chunk c = NextChunk(data, size, at);
        const uint8_t* packet = c.bytes;
        const size_t n = c.size;
        if (packet == nullptr) break;
        camsim::Packet parsed;
        const camsim::ParseStatus status = camsim::ParsePacket(packet, n, checkSum, parsed);
        int expected = dl::kOk;
        if (status != camsim::ParseStatus::Ok)
            expected = dl::kErrMalformed;
        else if (parsed.type != dl::kTypeCommand && parsed.second != Cam().expectSeq)
            expected = dl::kErrUnexpected;
        FUZZ_CHECK(LinkParsePacket(packet, int(n), checkSum) == expected);
    }

    const int block = BlockOf(setup.largeBlocks);
    std::vector<uint8_t> rx(size_t(block) + dl::kPacketOverhead);
    const uint8_t nothing = 0;
    while (!port.Exhausted()) {
        port.Write(Cam().port, &nothing, 1);  // lets the next chunk through
        const int r = LinkReceivePacket(rx.data(), setup.size, block);
        FUZZ_CHECK(r <= block + dl::kPacketOverhead);
        if (setup.usb) FUZZ_CHECK(r <= std::min(setup.size, block) + dl::kPacketOverhead);
    }
}

struct Progress {
    int last = -1;
};

int OnProgress(void* user, int /*reserved*/, int percent) {
    auto* p = static_cast<Progress*>(user);
    FUZZ_CHECK(percent >= 0 && percent <= 100);
    FUZZ_CHECK(percent >= p->last);
    p->last = percent;
    return 1;
}

void Run(const Setup& setup, FuzzPort& port, const uint8_t* chunks, size_t size) {
    CamLibraryState& cam = Cam();
    cam.port = setup.usb ? dl::kUsbPort : dl::kFirstSerialPort;
    cam.speedIndex = dl::kUsbSpeedIndex;
    cam.speedVerified = setup.operation != kSessionStart;
    cam.usb = ComUsbDeviceRecord{setup.vendor, 0x0403, 0, setup.largeBlocks ? 1 : 0};
    if (!setup.startClosed) {
        // A session already open on the port.
        if (setup.usb ? port.UsbOpen(dl::kUsbPort, &cam.usb) != dl::kUsbPort
                      : port.Open(cam.port, dl::kOpenBaud, 8, 4096, 4096) != cam.port)
            return;
        cam.state = dl::kStateReady;
    }

    switch (setup.operation) {
    case kParse:
        if (setup.startClosed) return;
        ParseAndReceive(setup, port, chunks, size);
        break;
    case kGetRegister:
        LinkGetRegister(setup.reg % dl::kRegisterCount, setup.restartable);
        break;
    case kSetRegister:
        LinkSetRegister(setup.reg % dl::kRegisterCount, uint32_t(setup.size));
        break;
    case kSmallRead: {
        std::vector<uint8_t> buffer(size_t(setup.size));
        LinkReadSmallDataRegister(setup.reg, buffer.data(), setup.size);
        break;
    }
    case kWholeRead: {
        std::vector<uint8_t> buffer(size_t(setup.size));
        Progress progress;
        Cam_setup_callback(OnProgress, &progress);
        const int rc = LinkReadDataRegister(setup.reg, buffer.data(), uint32_t(setup.size), 0);
        if (rc == dl::kOk) FUZZ_CHECK(progress.last == 100);
        break;
    }
    case kBlockReads: {
        // Each block into a buffer of exactly the room given.
        const uint8_t subcommand = setup.largeBlocks ? dl::kSubReadLarge : dl::kSubReadSmall;
        bool first = true;
        bool more = true;
        for (int i = 0; i < kMaxBlockCalls && more; ++i) {
            std::vector<uint8_t> buffer(size_t(setup.size));
            int bytes = -1;
            const int rc = LinkReadDataBlock(first, &bytes, &more, buffer.data(), setup.reg,
                                             setup.size, subcommand, setup.restartable);
            FUZZ_CHECK(bytes >= 0 && bytes <= setup.size);
            FUZZ_CHECK(bytes <= BlockOf(setup.largeBlocks));
            if (rc != dl::kOk) break;
            first = false;
        }
        break;
    }
    case kSessionStart:
        if (Cam_session_enabled(1) == dl::kOk) {
            CheckSession();
            LinkGetRegister(setup.reg % dl::kRegisterCount, false);
        }
        break;
    case kAction:
        if (LinkRunAction(setup.reg, setup.size & 0xFF, uint32_t(setup.size) * 10) == dl::kOk) {
            for (int i = 0; i < 8 && Cam_get_state() == dl::kStateBusy; ++i)
                ActiveClock().SleepMs(2001);
            LinkGetRegister(dl::kRegReady, false);
        }
        break;
    default:
        break;
    }
    CheckSession();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSetupBytes) return 0;
    const Setup setup = TakeSetup(data);
    FuzzClock clock;
    FuzzPort port(setup, clock, data + kSetupBytes, size - kSetupBytes);
    DravlinkUseBackends(&port, &clock);
    Cam_reset_dll();
    Cam().usb = ComUsbDeviceRecord{};
    Run(setup, port, data + kSetupBytes, size - kSetupBytes);
    Cam_reset_dll();
    DravlinkUseBackends(nullptr, nullptr);
    return 0;
}
