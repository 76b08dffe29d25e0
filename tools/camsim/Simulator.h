// The simulated camera as a byte-stream device with its own clock.
//
// The host side writes bytes into it and reads bytes out of it; the camera
// parses the host's frames, answers the way the camera does, and keeps a
// transcript. Time passes only when the host says so (virtual clock), so a
// conversation full of 500 ms time-outs runs in microseconds of real time, and
// the same conversation always gives the same bytes at the same times.
//
// Line model. Every byte takes 10 bit times at the sender's baud rate (serial)
// or 1 / usbBytesPerSecond (USB, where a transfer becomes readable when it is
// complete). Bytes sent while the host's baud rate differs from the camera's
// arrive garbled: each becomes one byte in 0x80..0xFE, so noise never looks like
// a control byte. The camera answers `turnaround` after the frame it answers.
//
// Adapting a host port backend (all times in microseconds on Now()):
//
//   open                  nothing to do; SetHostBaud(19200) for a serial port
//   write(buf, n)         AdvanceTo(Write(buf, n))       // write + drain
//   read(buf, n, t_ms)    Read(buf, n, Now() + Ms(t_ms))  // until n bytes or the deadline
//   poll(POLLIN, t_ms)    WaitReadable(Now() + Ms(t_ms)); then ReadAvailable(...)
//   USB read(buf, n)      ReadTransfer(buf, n, Now() + Ms(timeout))
//   set baud              SetHostBaud(baud)
//   sleep(ms) / clock     Advance(Ms(ms)) / Now()
//   hang-up               HungUp(): reads answer -1 at once
//
// A read with a time-out is deterministic: the read returns at the moment its
// last byte arrives or at the deadline, and the clock is left there. Read()
// takes a whole count in a few steps; a poll-style loop of WaitReadable and
// ReadAvailable wakes once per byte, as a real poll at that rate would.
//
// The camera at a glance: a serial camera starts asleep at 19200 baud and
// answers the probe 0x00 with 0x15 once awake (config.probesToWake). It answers
// set-register with 0x06 or 0x15, get-register with a 10-byte value packet
// (resent on NAK), an action with 0x06 and, config.actionTime later, 0x05 (it
// answers every packet meanwhile with 0x11). Data reads go in blocks of 2048
// (0x04) or 32768 bytes without sums (0x06), each waiting for ACK (next block),
// NAK (the same again) or CAN; uploads are acknowledged packet by packet, a
// repeated packet once more without taking it twice. The speed register (17,
// letter 0x53 only) switches the camera's rate as soon as its 0x06 is out.
// Register 32 takes any 32-bit value: set it to 0x000D1311 and read it back to
// see 0x11, 0x13, 0x0D and 0x00 cross the line both ways. CameraModel.h says
// what the registers hold; FaultPlan.h how to break the conversation.
//
// Not thread-safe; one thread drives it (the pseudo-terminal bridge drives it
// from its own thread).
#pragma once

#include "tools/camsim/CameraModel.h"
#include "tools/camsim/CameraProtocol.h"
#include "tools/camsim/FaultPlan.h"
#include "tools/camsim/Frames.h"
#include "tools/camsim/Packet.h"
#include "tools/camsim/SimTime.h"
#include "tools/camsim/Transcript.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace camsim {

enum class Transport { Serial, Usb };

struct SimConfig {
    Transport transport = Transport::Serial;
    // USB descriptor ids the device reports (placeholders; tests set the pair
    // the host's device rules expect).
    std::uint16_t usbVendor = 0x0474;
    std::uint16_t usbProduct = 0x0001;
    // Whether the camera serves 32768-byte blocks (subcommands 0x05 and 0x06);
    // without it those packets are not acknowledged.
    bool largeBlocks = true;
    long usbBytesPerSecond = 1'000'000;
    Micros turnaround = Ms(1);          // from the end of a host frame to the answer
    Micros interByteTimeout = Ms(100);  // a packet that stalls this long is dropped
    Micros ackTimeout = Ms(10'000);     // a sent packet waits this long for ACK/NAK/CAN
    Micros actionTime = Ms(200);        // how long an action keeps the camera busy
    Micros erasePerPicture = Ms(20);    // plus this per picture for erase-all
    int probesToWake = 1;               // probes a sleeping camera needs before it answers
    bool asleep = true;                 // false: awake from the start (USB always is)
};

class Simulator
{
public:
    explicit Simulator(SimConfig config = {});

    const SimConfig& Config() const { return m_config; }
    CameraModel& Camera() { return m_camera; }
    Transcript& Log() { return m_log; }
    void Inject(const Fault& fault) { m_faults.Add(fault); }
    void ClearFaults() { m_faults.Clear(); }

    // ---- clock ---------------------------------------------------------------
    Micros Now() const { return m_now; }
    // Lets time pass: the camera handles every byte and timer up to t.
    // Earlier times are ignored (the clock never goes back).
    void AdvanceTo(Micros t);
    void Advance(Micros d) { AdvanceTo(m_now + d); }
    // When something next happens on the camera's side (a byte arrives at
    // either end, a timer runs out); kNever when nothing is pending.
    Micros NextEventTime() const;

    // ---- line ----------------------------------------------------------------
    void SetHostBaud(int baud);
    int HostBaud() const { return m_hostBaud; }
    int CameraBaud() const { return m_cameraBaud; }
    bool Awake() const { return !m_asleep; }

    // ---- host to camera -------------------------------------------------------
    // Puts the bytes on the line from Now() (after anything still being sent)
    // and returns when the last one has left the host; the clock does not move.
    // On USB one call is one transfer. Ignored after a hang-up.
    Micros Write(const std::uint8_t* data, std::size_t n);
    Micros Write(const Bytes& b) { return Write(b.data(), b.size()); }

    // ---- camera to host -------------------------------------------------------
    // Bytes readable at Now() (serial), or the size of the first complete
    // transfer (USB).
    std::size_t Available() const;
    // Moves the clock to the first moment a byte is readable (true), or to the
    // deadline (false). True at once after a hang-up.
    bool WaitReadable(Micros deadline);
    // Takes up to max readable bytes; the clock does not move. On USB it takes
    // from the first complete transfer only.
    std::size_t ReadAvailable(std::uint8_t* buf, std::size_t max);
    // Waits until max bytes have been read or the deadline passes; returns the
    // count read, or -1 when the line was hung up and nothing was readable.
    long Read(std::uint8_t* buf, std::size_t max, Micros deadline);
    // USB: one camera transfer. Waits for it until the deadline; returns its
    // size, 0 at the deadline, -1 after a hang-up, kOverflow (and drops the
    // transfer) when it is longer than max.
    static constexpr long kOverflow = -2;
    long ReadTransfer(std::uint8_t* buf, std::size_t max, Micros deadline);

    // USB pipe reset (clear-halt of the read pipe); only counted, data stays.
    void ResetReadPipe() { ++m_pipeResets; }
    int ReadPipeResets() const { return m_pipeResets; }

    // ---- faults that need no frame -------------------------------------------
    // The camera sends these bytes now, unasked: 0xFF when it is switched off,
    // 0x15 when it asks the host for a connection (push mode), a late 0x05,
    // noise. Logged as one frame.
    void Say(const Bytes& bytes);
    void HangUp();
    bool HungUp() const { return m_hungUp; }
    // The camera hears and says nothing for the duration (0: until Speak()).
    void GoSilent(Micros duration = 0);
    void Speak() { m_silentUntil = 0; }
    // The camera drops its session: 19200 baud, asleep, nothing pending.
    void ResetLink();

private:
    // A run of bytes on one direction of the line. Byte i is readable at
    // start + (i + 1) * unit / rate (rate 0: all at start); a transfer (USB)
    // becomes readable as a whole.
    struct Chunk {
        Micros start = 0;
        std::int64_t unit = 0;
        std::int64_t rate = 0;
        int senderBaud = 0;  // serial: baud the bytes were sent at
        bool transfer = false;
        bool decided = false;  // garbling already applied (to-host chunks)
        Bytes bytes;
        std::size_t taken = 0;
        Micros ByteTime(std::size_t i) const;
        Micros End() const { return bytes.empty() ? start : ByteTime(bytes.size() - 1); }
    };

    enum class Rx { Idle, Packet, Discard };
    enum class Tx { Idle, AwaitValueAck, AwaitBlockAck };

    struct UploadState {
        bool open = false;
        bool done = false;       // closed; a repeat of its last packet is acknowledged again
        bool maybeDone = false;  // the command packet filled its room exactly
        bool large = false;
        int reg = 0;
        int packets = 0;  // data packets taken
        std::uint8_t nextSeq = 0;
        Bytes data;
    };

    struct ReadTransferState {
        int reg = 0;
        int subcommand = 0;
        Bytes data;
        std::size_t block = 0;  // block size
        std::size_t index = 0;  // block now sent
        std::size_t blocks = 0;
    };

    // line
    Micros CameraLineTime(Micros at, std::size_t n) const;
    void DecideToHost(Chunk& c);
    std::size_t ReadableNow() const;
    Micros NextReadableTime() const;
    Micros QueuedArrival(std::size_t n) const;  // when n more bytes are readable, as far as queued
    void DropTakenChunks();

    // camera
    Micros NextCameraEvent() const;
    void RunCameraUntil(Micros t);
    void TakeInputByte(std::uint8_t b, Micros at);
    void TakeInputRun(Chunk& c, Micros limit);
    static std::size_t ArrivedBy(const Chunk& c, Micros t);
    void OnProbe(Micros at);
    void OnControl(std::uint8_t b, Micros at);
    void OnPacket(Micros at);
    void OnCommand(const Packet& p, Micros at, const FrameContext& ctx);
    void OnData(const Packet& p, Micros at);
    bool FinishUpload(bool complete);
    void SendBlock(Micros at, bool resend);
    void FlushGarbage();
    void Timeouts(Micros t);
    std::uint8_t CameraGarble(std::uint8_t b) const;

    // camera output
    Micros Send(std::uint32_t kind, Bytes bytes, Micros at, const FrameContext& ctx,
                std::string note = {});
    Micros SendByte(std::uint32_t kind, std::uint8_t b, Micros at, const FrameContext& ctx,
                    std::string note = {});
    Micros Emit(std::uint32_t kind, const Bytes& bytes, Micros at, const std::string& note);
    void LogIn(std::uint32_t kind, const Bytes& bytes, Micros at, std::string note = {});
    // Faults on a frame from the host; true when the camera must not act on it.
    bool IncomingFaults(const FrameContext& ctx, Micros at, std::string& note, bool& damaged,
                        bool& badSequence);
    bool Silent(Micros at) const { return at < m_silentUntil; }
    void AbandonTransfer(Micros at);
    void ResetLinkAt(Micros at);

    SimConfig m_config;
    CameraModel m_camera;
    Transcript m_log;
    FaultPlan m_faults;

    Micros m_now = 0;
    int m_hostBaud = kSessionStartBaud;
    int m_cameraBaud = kSessionStartBaud;
    bool m_hungUp = false;
    int m_pipeResets = 0;

    std::deque<Chunk> m_toCamera;
    std::deque<Chunk> m_toHost;
    Micros m_hostLineFree = 0;
    Micros m_cameraLineFree = 0;

    // camera state
    bool m_asleep = true;
    int m_probes = 0;
    Micros m_silentUntil = 0;  // kNever: silent for good
    Rx m_rx = Rx::Idle;
    Bytes m_rxBuf;
    Bytes m_garbage;
    Micros m_garbageAt = 0;  // when the pending noise began
    Micros m_garbageFlushAt = kNever;
    Micros m_rxDeadline = kNever;  // inter-byte time-out
    Tx m_tx = Tx::Idle;
    Bytes m_lastSent;  // the value packet awaiting its ACK
    FrameContext m_txContext;
    Micros m_ackDeadline = kNever;
    ReadTransferState m_read;
    UploadState m_upload;
    Micros m_actionEnd = kNever;
    int m_action = -1;
    int m_actionParameter = 0;
    Micros m_baudSwitchAt = kNever;
    int m_pendingBaud = 0;
};

}  // namespace camsim
