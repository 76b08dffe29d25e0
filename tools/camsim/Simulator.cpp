/*
 * Plays a camera at the far end of a timed line, on a microsecond clock that moves through
 * AdvanceTo and the waiting reads. Host bytes enter through Write as chunks in m_toCamera;
 * RunCameraUntil merges their arrival times with the pending timers, and TakeInputByte turns them
 * into probes, control bytes or packets. Answers pass through Send, which applies injected faults,
 * then Emit, which queues them in m_toHost until the reads collect them. Write, Say, SetHostBaud
 * and the reads first run the camera up to m_now, so that they act on its current state.
 */
#include "tools/camsim/Simulator.h"

#include <algorithm>
#include <cstring>

namespace camsim {

namespace {

constexpr std::int64_t kSerialUnit = 10'000'000;  // 10 bit times per byte, in microseconds x baud
// With the rate in bytes per second, unit / rate is again microseconds per byte, so ByteTime needs
// one formula for both transports.
constexpr std::int64_t kUsbUnit = 1'000'000;

// Bytes outside the listed cases take the caller's fallback, so Say and the Replace fault can send
// an arbitrary value and still have it logged.
std::uint32_t KindForByte(std::uint8_t b, std::uint32_t fallback) {
    switch (b) {
    case kGone:
        return kFrameGone;
    case kNak:
        return kFrameNak;
    case kBusy:
        return kFrameBusy;
    case kAck:
        return kFrameAck;
    case kActionDone:
        return kFrameDone;
    default:
        return fallback;
    }
}

}  // namespace

// Byte i is in once i + 1 byte times have passed. Counting from start, not from the byte before,
// keeps the rounding from adding up: at 9600 baud byte 0 arrives 1041 us after start and byte 1
// after 2083 us.
Micros Simulator::Chunk::ByteTime(std::size_t i) const {
    // Without a positive rate the chunk takes no time, and the division below is not reached.
    if (rate <= 0) return start;
    // A USB transfer becomes readable as a whole, so its bytes share the arrival time of the last
    // one.
    if (transfer) i = bytes.empty() ? 0 : bytes.size() - 1;
    return start + (static_cast<std::int64_t>(i + 1) * unit) / rate;
}

std::size_t Simulator::ArrivedBy(const Chunk& c, Micros t) {
    if (c.bytes.empty() || t < c.start) return 0;
    if (t >= c.End()) return c.bytes.size();
    if (c.transfer) return 0;
    // Byte i has arrived when (i + 1) * unit / rate <= t - start, that is
    // (i + 1) * unit < (t - start + 1) * rate. t is before the end, so this
    // stays far from overflow.
    const std::int64_t d = t - c.start;
    // The + 1 and - 1 undo the rounding down in ByteTime exactly, so both functions agree to the
    // microsecond. At 9600 baud d = 2083 gives 20006399 / 10000000 = 2 bytes, while d = 2082 still
    // gives 1.
    const std::int64_t k = ((d + 1) * c.rate - 1) / c.unit;
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(k, 0, static_cast<std::int64_t>(c.bytes.size())));
}

Simulator::Simulator(SimConfig config) : m_config(config) {
    // Nobody wakes a USB camera with probes: it is awake whenever it is attached.
    m_asleep = config.asleep && config.transport == Transport::Serial;
}

// ---- clock -------------------------------------------------------------------

void Simulator::AdvanceTo(Micros t) {
    // The clock does not run backwards: a time already past still runs what is due, but leaves
    // m_now where it is.
    if (t < m_now) t = m_now;
    // The camera handles its events at their own times, not at m_now, so one long step gives the
    // same timing as many short ones.
    RunCameraUntil(t);
    m_now = t;
}

Micros Simulator::NextEventTime() const {
    const Micros readable = NextReadableTime();
    const Micros camera = NextCameraEvent();
    return std::min(readable, camera);
}

// ---- line --------------------------------------------------------------------

void Simulator::SetHostBaud(int baud) {
    // Bytes already on their way were received at the old rate.
    RunCameraUntil(m_now);
    // A chunk that has begun is settled as a whole at the old rate, even if part of it is still on
    // the way. One that starts later stays open until it is read or the rate changes again.
    for (auto& c : m_toHost)
        if (!c.decided && c.start <= m_now) DecideToHost(c);
    m_hostBaud = baud;
}

std::uint8_t Simulator::CameraGarble(std::uint8_t b) const {
    // Noise from a baud mismatch: never a control byte, never 0xFF.
    std::uint8_t g = static_cast<std::uint8_t>(0x80 | ((b * 37 + 11) & 0x7F));
    // Setting the top bit gives 0x80 to 0xFF, and this removes the last of these. A byte 0x06
    // gives 6 * 37 + 11 = 233, so the other side sees 0xE9.
    return g == 0xFF ? 0xFE : g;
}

// Fixes once whether the host can read a chunk. The decided flag matters because the bytes are
// changed in place: a second pass would garble them again, and a later change of rate would alter
// bytes that have already arrived.
void Simulator::DecideToHost(Chunk& c) {
    if (c.decided) return;
    c.decided = true;
    if (m_config.transport != Transport::Serial || c.senderBaud == m_hostBaud) return;
    for (std::size_t i = c.taken; i < c.bytes.size(); ++i) c.bytes[i] = CameraGarble(c.bytes[i]);
    // Emit has already logged the frame as the camera sent it, so a mismatch leaves a second entry
    // with what the host gets.
    TranscriptEntry e;
    e.at = c.start;
    e.direction = Direction::ToHost;
    e.kind = kFrameGarbage;
    e.bytes.assign(c.bytes.begin() + static_cast<std::ptrdiff_t>(c.taken), c.bytes.end());
    e.note = "garbled: camera at " + std::to_string(c.senderBaud) + " baud, host at " +
             std::to_string(m_hostBaud);
    m_log.Add(std::move(e));
}

std::size_t Simulator::ReadableNow() const {
    std::size_t n = 0;
    for (const auto& c : m_toHost) {
        const std::size_t arrived = ArrivedBy(c, m_now);
        // Emit starts a chunk no earlier than the end of the one before, so when this one has
        // nothing new, those behind it have nothing either.
        if (arrived <= c.taken) break;
        n += arrived - c.taken;
        if (m_config.transport == Transport::Usb) break;  // one transfer at a time
        if (arrived < c.bytes.size()) break;
    }
    return n;
}

// The time may lie in the past when bytes have arrived but were not read yet. Callers that want to
// sleep until then must allow for that.
Micros Simulator::NextReadableTime() const {
    for (const auto& c : m_toHost)
        if (c.taken < c.bytes.size()) return c.ByteTime(c.taken);
    return kNever;
}

// Goes from the front and stops at the first chunk with unread bytes. References to the chunks
// removed are invalid afterwards, so the reads call this last.
void Simulator::DropTakenChunks() {
    while (!m_toHost.empty() && m_toHost.front().taken >= m_toHost.front().bytes.size())
        m_toHost.pop_front();
}

// ---- host side -----------------------------------------------------------------

Micros Simulator::Write(const std::uint8_t* data, std::size_t n) {
    if (m_hungUp || n == 0) return m_now;
    RunCameraUntil(m_now);
    Chunk c;
    // Writes made back to back line up behind each other, so a second write starts when the first
    // has left the line.
    c.start = std::max(m_now, m_hostLineFree);
    if (m_config.transport == Transport::Serial) {
        c.unit = kSerialUnit;
        c.rate = m_hostBaud;
        // The sending rate is kept with the chunk, because the camera's rate may change before the
        // bytes arrive; TakeInputRun compares the two then.
        c.senderBaud = m_hostBaud;
    } else {
        c.unit = kUsbUnit;
        c.rate = m_config.usbBytesPerSecond;
        c.transfer = true;
    }
    c.bytes.assign(data, data + n);
    m_hostLineFree = c.End();
    m_toCamera.push_back(std::move(c));
    return m_hostLineFree;
}

std::size_t Simulator::Available() const { return ReadableNow(); }

// Moves the clock from event to event until something is readable or the deadline passes. True
// also means hung up, so a caller must check for bytes before it takes any.
bool Simulator::WaitReadable(Micros deadline) {
    for (;;) {
        RunCameraUntil(m_now);
        if (m_hungUp || ReadableNow() > 0) return true;
        // Camera events count as well as arrivals, since a timer or a host byte may produce the
        // answer being waited for.
        const Micros next = std::min(NextReadableTime(), NextCameraEvent());
        if (next > deadline) {
            AdvanceTo(deadline);
            return m_hungUp || ReadableNow() > 0;
        }
        AdvanceTo(next);
    }
}

// Takes what has arrived by m_now and does not wait. On a serial line it runs on across chunks; on
// USB it stays within one transfer, and what does not fit in buf is left for the next call.
std::size_t Simulator::ReadAvailable(std::uint8_t* buf, std::size_t max) {
    RunCameraUntil(m_now);
    std::size_t got = 0;
    for (auto& c : m_toHost) {
        if (got >= max) break;
        const std::size_t arrived = ArrivedBy(c, m_now);
        if (arrived <= c.taken) break;
        // The garbling must be settled before the copy, since it rewrites the bytes of the chunk.
        DecideToHost(c);
        const std::size_t n = std::min(arrived - c.taken, max - got);
        std::memcpy(buf + got, c.bytes.data() + c.taken, n);
        c.taken += n;
        got += n;
        if (m_config.transport == Transport::Usb) break;
        if (c.taken < c.bytes.size()) break;
    }
    DropTakenChunks();
    return got;
}

// Returns the bytes gathered, which may be fewer than max at the deadline and 0 on a plain
// timeout. A hang-up gives -1 if nothing was read before it; otherwise the bytes come first and
// the next call reports the -1.
long Simulator::Read(std::uint8_t* buf, std::size_t max, Micros deadline) {
    std::size_t got = 0;
    for (;;) {
        got += ReadAvailable(buf + got, max - got);
        if (got >= max) break;
        if (m_hungUp) return got > 0 ? static_cast<long>(got) : -1;
        if (m_now >= deadline) break;
        // Jump to the moment the last wanted byte arrives (or the last byte on
        // its way does), unless the camera has something to do before then:
        // a block read costs a few steps, not one per byte.
        Micros next = QueuedArrival(max - got);
        // Stopping at camera events matters because one may add bytes to the queue or hang up,
        // which changes what the read should wait for.
        next = std::min(next, NextCameraEvent());
        if (next > deadline) {
            AdvanceTo(deadline);
            got += ReadAvailable(buf + got, max - got);
            break;
        }
        AdvanceTo(next);
    }
    return static_cast<long>(got);
}

// Gives the time at which the n-th unread byte is in. With 3 and 5 bytes left in two chunks, n = 6
// passes the first and asks for the third unread byte of the second. If fewer are queued it gives
// the end of the last chunk, and kNever for an empty queue.
Micros Simulator::QueuedArrival(std::size_t n) const {
    Micros last = kNever;
    for (const auto& c : m_toHost) {
        const std::size_t left = c.bytes.size() - c.taken;
        if (left == 0) continue;
        if (n <= left) return c.ByteTime(c.taken + n - 1);
        n -= left;
        last = c.End();
    }
    return last;
}

// Reads one USB transfer as a unit: 0 on timeout, -1 after a hang-up, kOverflow if buf is too
// small. It takes the front chunk whole, which relies on transfer chunks arriving all at once.
long Simulator::ReadTransfer(std::uint8_t* buf, std::size_t max, Micros deadline) {
    if (!WaitReadable(deadline)) return 0;
    if (ReadableNow() == 0) return m_hungUp ? -1 : 0;
    Chunk& c = m_toHost.front();
    DecideToHost(c);
    const std::size_t n = c.bytes.size() - c.taken;
    if (n > max) {
        // A transfer that does not fit is consumed too, so its bytes are lost and the next call
        // starts at the following transfer.
        c.taken = c.bytes.size();
        DropTakenChunks();
        return kOverflow;
    }
    std::memcpy(buf, c.bytes.data() + c.taken, n);
    c.taken = c.bytes.size();
    DropTakenChunks();
    return static_cast<long>(n);
}

void Simulator::Say(const Bytes& bytes) {
    RunCameraUntil(m_now);
    if (m_hungUp || bytes.empty()) return;
    const std::uint32_t kind = bytes.size() == 1 ? KindForByte(bytes[0], kFrameOther) : kFrameOther;
    // This goes straight to Emit, so neither injected faults nor a silent period hold back what a
    // test makes the camera say.
    Emit(kind, bytes, m_now, "unasked");
}

// Bytes still on their way are lost in both directions, including answers that have arrived but
// were not read. From here on Write and Send queue nothing and NextCameraEvent gives kNever.
void Simulator::HangUp() {
    m_hungUp = true;
    m_toHost.clear();
    m_toCamera.clear();
}

void Simulator::GoSilent(Micros duration) {
    // A duration of zero or less means silence without an end.
    m_silentUntil = duration > 0 ? m_now + duration : kNever;
}

void Simulator::ResetLink() { ResetLinkAt(m_now); }

// Puts the camera back to sleep at the rate outside a session and stops its timers for packets,
// acknowledgements, actions and rate changes. A running action is cancelled without taking effect.
// Chunks already queued for the host keep the rate they were sent at.
void Simulator::ResetLinkAt(Micros at) {
    (void)at;
    m_cameraBaud = kSessionStartBaud;
    m_camera.SetStoredValue(reg::kSpeed, 0);
    m_baudSwitchAt = kNever;
    m_asleep = true;
    m_probes = 0;
    m_rx = Rx::Idle;
    m_rxBuf.clear();
    m_rxDeadline = kNever;
    m_tx = Tx::Idle;
    m_ackDeadline = kNever;
    // The upload is thrown away here, even one that AbandonTransfer would have stored.
    m_upload = {};
    m_actionEnd = kNever;
    m_action = -1;
    m_camera.busy = false;
}

// ---- camera: events ----------------------------------------------------------

Micros Simulator::NextCameraEvent() const {
    if (m_hungUp) return kNever;
    Micros t = kNever;
    for (const auto& c : m_toCamera) {
        if (c.taken < c.bytes.size()) {
            t = c.ByteTime(c.taken);
            break;
        }
    }
    // The same timers are listed in RunCameraUntil and TakeInputRun and handled in Timeouts. A new
    // one has to go into all four, or waits will sleep past it or the camera will not act on it.
    t = std::min({t, m_rxDeadline, m_ackDeadline, m_actionEnd, m_baudSwitchAt, m_garbageFlushAt});
    return t;
}

// Works through host bytes and timers in time order up to t. It goes on until nothing is due,
// because an event may set a new timer that also falls before t.
void Simulator::RunCameraUntil(Micros t) {
    while (!m_hungUp) {
        Micros input = kNever;
        Chunk* chunk = nullptr;
        for (auto& c : m_toCamera) {
            if (c.taken < c.bytes.size()) {
                input = c.ByteTime(c.taken);
                chunk = &c;
                break;
            }
        }
        const Micros timer =
            std::min({m_rxDeadline, m_ackDeadline, m_actionEnd, m_baudSwitchAt, m_garbageFlushAt});
        const Micros next = std::min(input, timer);
        if (next > t || next == kNever) break;
        // When both fall on the same microsecond the timer goes first, so a change of rate is in
        // force for the byte arriving then. Timeouts must clear each timer that is due, or this
        // loop would not end.
        if (timer <= input) {
            Timeouts(timer);
        } else {
            // The run ends at the next timer, so one call can take many bytes without passing an
            // event.
            TakeInputRun(*chunk, std::min(t, timer));
        }
        while (!m_toCamera.empty() && m_toCamera.front().taken >= m_toCamera.front().bytes.size())
            m_toCamera.pop_front();
    }
}

void Simulator::TakeInputRun(Chunk& c, Micros limit) {
    const std::size_t arrived = ArrivedBy(c, limit);
    const bool garbled = m_config.transport == Transport::Serial && c.senderBaud != m_cameraBaud;
    while (c.taken < arrived && !m_hungUp) {
        const Micros at = c.ByteTime(c.taken);
        // A timer set by an earlier byte of this run (an action's end, say)
        // runs out before this byte arrives: let it fire first.
        if (std::min({m_rxDeadline, m_ackDeadline, m_actionEnd, m_baudSwitchAt, m_garbageFlushAt}) <
            at)
            return;
        // A silent camera loses these bytes: they reach neither the parser nor the transcript.
        if (Silent(at)) {
            ++c.taken;
            continue;
        }
        // Packet bodies are taken in one piece: uploads move megabytes.
        if (m_rx == Rx::Packet && m_rxBuf.size() >= kHeaderSize && !garbled) {
            const std::size_t total = GetU16(m_rxBuf.data() + 2) + kPacketOverhead;
            const std::size_t need = total - m_rxBuf.size();
            const std::size_t n = std::min(need, arrived - c.taken);
            // One byte is held back so that TakeInputByte sees the end of the packet and hands it
            // on. A 100-byte payload makes 106 bytes in all; after the 4-byte header 102 are
            // needed, so 101 are copied here and the last goes the usual way.
            if (n > 1) {
                m_rxBuf.insert(m_rxBuf.end(),
                               c.bytes.begin() + static_cast<std::ptrdiff_t>(c.taken),
                               c.bytes.begin() + static_cast<std::ptrdiff_t>(c.taken + n - 1));
                c.taken += n - 1;
                // Set from the last byte copied, as if the bytes had come singly, so a stall later
                // in the packet is timed correctly.
                m_rxDeadline = c.ByteTime(c.taken - 1) + m_config.interByteTimeout;
                continue;
            }
        }
        std::uint8_t b = c.bytes[c.taken++];
        if (garbled) b = CameraGarble(b);
        TakeInputByte(b, c.ByteTime(c.taken - 1));
    }
}

// Moves the receiver on by one byte. Probe and control bytes have a meaning in Idle alone: inside
// a packet the same values are plain data. In each state a pause longer than interByteTimeout is
// left to Timeouts.
void Simulator::TakeInputByte(std::uint8_t b, Micros at) {
    switch (m_rx) {
    case Rx::Idle:
        if (b == kTypeCommand || b == kTypeDataMore || b == kTypeDataLast) {
            // Stray bytes are logged before the frame that follows them, so the transcript keeps
            // the order of arrival.
            FlushGarbage();
            m_rx = Rx::Packet;
            m_rxBuf.assign(1, b);
            m_rxDeadline = at + m_config.interByteTimeout;
        } else if (b == kProbe) {
            FlushGarbage();
            OnProbe(at);
        } else if (b == kAck || b == kNak || b == kCan) {
            FlushGarbage();
            OnControl(b, at);
        } else {
            // Stray bytes gather into one entry stamped with the time of the first; each further
            // byte pushes the flush back.
            if (m_garbage.empty()) m_garbageAt = at;
            m_garbage.push_back(b);
            m_garbageFlushAt = at + m_config.interByteTimeout;
        }
        break;
    case Rx::Packet:
        m_rxBuf.push_back(b);
        m_rxDeadline = at + m_config.interByteTimeout;
        // Such a length cannot be trusted to show where the packet ends, so the receiver waits for
        // a quiet line instead of counting bytes.
        if (m_rxBuf.size() == kHeaderSize && GetU16(m_rxBuf.data() + 2) > kLargeBlock) {
            m_rx = Rx::Discard;
        } else if (m_rxBuf.size() >= kHeaderSize &&
                   m_rxBuf.size() == GetU16(m_rxBuf.data() + 2) + kPacketOverhead) {
            // The receiver is made ready before OnPacket runs, since the handler may reset the
            // link or hang up.
            m_rx = Rx::Idle;
            m_rxDeadline = kNever;
            OnPacket(at);
        }
        break;
    case Rx::Discard:
        // Up to 64 bytes are kept for the transcript; the rest are dropped, but they still extend
        // the wait for a quiet line.
        if (m_rxBuf.size() < 64) m_rxBuf.push_back(b);
        m_rxDeadline = at + m_config.interByteTimeout;
        break;
    }
}

// Fires what is due by t; several timers may go off in one call. The rate changes first, so that
// an answer sent further down already uses the new one.
void Simulator::Timeouts(Micros t) {
    if (m_baudSwitchAt <= t) {
        m_cameraBaud = m_pendingBaud;
        m_baudSwitchAt = kNever;
    }
    if (m_garbageFlushAt <= t) FlushGarbage();
    if (m_rxDeadline <= t) {
        m_rxDeadline = kNever;
        // Read before m_rx is reset, as the state is what tells a refused header from a packet
        // that stalled.
        const bool malformed = m_rx == Rx::Discard;
        m_rx = Rx::Idle;
        LogIn(kFrameGarbage, m_rxBuf, t,
              malformed ? "length beyond any block: dropped" : "incomplete packet: dropped");
        m_rxBuf.clear();
        // A header the camera cannot frame is refused once the line is quiet;
        // a packet that stalls half-way is forgotten.
        if (malformed && !m_asleep && !m_camera.busy)
            SendByte(kFrameNak, kNak, t + m_config.turnaround, {});
    }
    if (m_ackDeadline <= t) {
        m_ackDeadline = kNever;
        // The host did not answer in time, so the camera gives up without a word; a late
        // acknowledgement is then logged as awaited by nothing.
        m_tx = Tx::Idle;
    }
    if (m_actionEnd <= t) {
        m_actionEnd = kNever;
        const int a = m_action;
        m_action = -1;
        // The action takes effect at its end, not when it was accepted, so the stored data is
        // unchanged while the camera is busy.
        m_camera.RunAction(a, m_actionParameter);
        m_camera.busy = false;
        FrameContext ctx{Direction::ToHost, kFrameDone, kSubAction, a, -1};
        const Micros end = SendByte(kFrameDone, kActionDone, t, ctx);
        if (a == action::kPowerOff) {
            // Off until the next wake-up, back at the rate outside a session.
            m_asleep = true;
            m_probes = 0;
            m_camera.SetStoredValue(reg::kSpeed, 0);
            m_pendingBaud = kSessionStartBaud;
            // The change waits for the end of the done byte, which therefore still goes out at the
            // session's rate.
            m_baudSwitchAt = end;
        }
    }
}

void Simulator::FlushGarbage() {
    m_garbageFlushAt = kNever;
    if (m_garbage.empty()) return;
    LogIn(kFrameGarbage, m_garbage, m_garbageAt, "ignored");
    m_garbage.clear();
}

// ---- camera: frames from the host ---------------------------------------------

void Simulator::LogIn(std::uint32_t kind, const Bytes& bytes, Micros at, std::string note) {
    TranscriptEntry e;
    e.at = at;
    e.direction = Direction::ToCamera;
    e.kind = kind;
    e.bytes = bytes;
    e.note = std::move(note);
    m_log.Add(std::move(e));
}

// Applies the faults that match a host frame and adds each to the note. True means the camera must
// act as if the frame had not come. The two flags are set but not cleared, so a sum that was
// already wrong stays wrong.
bool Simulator::IncomingFaults(const FrameContext& ctx, Micros at, std::string& note, bool& damaged,
                               bool& badSequence) {
    bool ignore = false;
    for (const Fault& f : m_faults.Take(ctx)) {
        if (!note.empty()) note += ", ";
        note += "fault: " + f.Describe();
        switch (f.action) {
        case FaultAction::Drop:
            ignore = true;
            break;
        case FaultAction::BreakSum:
            damaged = true;
            break;
        case FaultAction::WrongSequence:
            badSequence = true;
            break;
        case FaultAction::Silence:
            // As in GoSilent, a delay of zero or less silences the camera for good.
            m_silentUntil = f.delay > 0 ? at + f.delay : kNever;
            ignore = true;
            break;
        case FaultAction::HangUp:
            HangUp();
            ignore = true;
            break;
        case FaultAction::ResetLink:
            ResetLinkAt(at);
            ignore = true;
            break;
        default:
            note += " (no effect on a host frame)";
            break;
        }
    }
    return ignore;
}

// A probe or a new command ends whatever was in progress. An open upload is stored if its command
// packet was full and no data packet followed, and dropped if data packets came without a last
// one. Clearing done ends the repeats that OnData would acknowledge.
void Simulator::AbandonTransfer(Micros /*at*/) {
    m_tx = Tx::Idle;
    m_ackDeadline = kNever;
    if (m_upload.open) FinishUpload(m_upload.maybeDone);
    m_upload.done = false;
}

void Simulator::OnProbe(Micros at) {
    FrameContext ctx{Direction::ToCamera, kFrameProbe, -1, -1, -1};
    std::string note;
    bool damaged = false, badSeq = false;
    const bool ignore = IncomingFaults(ctx, at, note, damaged, badSeq);
    LogIn(kFrameProbe, Bytes{kProbe}, at, note);
    if (ignore) return;
    // A busy camera leaves a probe unanswered, whereas a packet gets the busy byte.
    if (m_camera.busy) return;
    AbandonTransfer(at);
    if (m_asleep) {
        // With probesToWake at 3, the first two probes are counted in silence and the third wakes
        // the camera and is answered.
        if (++m_probes < m_config.probesToWake) return;
        m_asleep = false;
        m_probes = 0;
    }
    SendByte(kFrameAwake, kAwake, at + m_config.turnaround,
             FrameContext{Direction::ToHost, kFrameAwake, -1, -1, -1});
}

// Handles the host's answer to a value or a block. The frame context is borrowed from the frame
// last sent, so that a fault can be aimed at the answer to one particular block.
void Simulator::OnControl(std::uint8_t b, Micros at) {
    const std::uint32_t kind = b == kAck ? kFrameAck : b == kNak ? kFrameNak : kFrameCan;
    FrameContext ctx{Direction::ToCamera, kind, m_txContext.subcommand, m_txContext.reg,
                     m_txContext.block};
    std::string note;
    bool damaged = false, badSeq = false;
    const bool ignore = IncomingFaults(ctx, at, note, damaged, badSeq);
    if (!ignore && m_tx == Tx::Idle)
        note += note.empty() ? "nothing awaits it" : ", nothing awaits it";
    LogIn(kind, Bytes{b}, at, note);
    if (ignore || m_asleep) return;
    switch (m_tx) {
    case Tx::Idle:
        break;
    case Tx::AwaitValueAck:
        if (b == kNak) {
            const Micros end =
                Send(kFrameValue, m_lastSent, at + m_config.turnaround, m_txContext, "resent");
            m_ackDeadline = end + m_config.ackTimeout;
        } else {
            m_tx = Tx::Idle;
            m_ackDeadline = kNever;
        }
        break;
    case Tx::AwaitBlockAck:
        if (b == kAck) {
            if (m_read.index + 1 < m_read.blocks) {
                ++m_read.index;
                SendBlock(at, false);
            } else {
                m_tx = Tx::Idle;
                m_ackDeadline = kNever;
                m_read = {};
            }
        } else if (b == kNak) {
            // The index stays put, so the same block is built again from m_read. The code sets no
            // limit on how often the host may ask.
            SendBlock(at, true);
        } else {
            m_tx = Tx::Idle;
            m_ackDeadline = kNever;
            m_read = {};
        }
        break;
    }
}

// Decides what a complete packet meets, in a fixed order: faults, sleep, busy, then the sum. Each
// path writes the frame to the transcript before it answers, so that a request stands ahead of its
// reply.
void Simulator::OnPacket(Micros at) {
    const Bytes frame = std::move(m_rxBuf);
    m_rxBuf.clear();
    Packet p;
    // The sum is not checked here because the test further down depends on whether the transfer is
    // large.
    ParsePacket(frame.data(), frame.size(), false, p);  // the length is right by construction
    const bool command = p.type == kTypeCommand;

    FrameContext ctx{Direction::ToCamera, command ? kFrameCommand : kFrameData, -1, -1, -1};
    if (command) {
        if (!p.payload.empty()) ctx.subcommand = p.payload[0];
        if (p.payload.size() >= 2) ctx.reg = p.payload[1];
    } else {
        ctx.subcommand = m_upload.large ? kSubWriteLarge : kSubWriteSmall;
        ctx.reg = m_upload.reg;
        ctx.block = m_upload.packets + 1;  // the command packet is block 0 of an upload
    }

    // Large uploads travel without sums; the camera takes 0xFFFF or a right sum.
    const bool large = command ? ctx.subcommand == kSubWriteLarge : m_upload.large;
    // The exception covers large transfers alone; in a small one 0xFFFF must be the true sum like
    // other values.
    bool damaged =
        p.sum != PayloadSum(p.payload.data(), p.payload.size()) && !(large && p.sum == kNoSum);
    bool badSeq = false;
    std::string note;
    const bool ignore = IncomingFaults(ctx, at, note, damaged, badSeq);
    auto noted = [&](const char* why) {
        if (!note.empty()) note += ", ";
        note += why;
    };

    if (ignore) {
        LogIn(ctx.kind, frame, at, note);
        return;
    }
    if (m_asleep) {
        noted("ignored: asleep");
        LogIn(ctx.kind, frame, at, note);
        return;
    }
    const FrameContext answer{Direction::ToHost, 0, ctx.subcommand, ctx.reg, ctx.block};
    const Micros when = at + m_config.turnaround;
    if (m_camera.busy) {
        noted("busy");
        LogIn(ctx.kind, frame, at, note);
        SendByte(kFrameBusy, kBusy, when, answer);
        return;
    }
    if (command) {
        AbandonTransfer(at);
        if (damaged) noted("bad sum");
        LogIn(ctx.kind, frame, at, note);
        if (damaged) {
            SendByte(kFrameNak, kNak, when, answer);
            return;
        }
        OnCommand(p, at, answer);
        return;
    }
    // A data packet of an upload.
    if (!m_upload.open && !m_upload.done) {
        noted("no upload open");
        LogIn(ctx.kind, frame, at, note);
        SendByte(kFrameNak, kNak, when, answer);
        return;
    }
    if (damaged) {
        noted("bad sum");
        LogIn(ctx.kind, frame, at, note);
        SendByte(kFrameNak, kNak, when, answer);
        return;
    }
    // The shift touches the parsed copy, so the transcript keeps the number the host really sent.
    // The sum does not cover this byte and cannot reveal the change.
    if (badSeq) p.second = static_cast<std::uint8_t>(p.second + 1);
    LogIn(ctx.kind, frame, at, note);
    OnData(p, at);
}

// Checks a command's letter and exact length, carries it out and starts the answer. A refusal
// leaves through nak() at the usual turnaround.
void Simulator::OnCommand(const Packet& p, Micros at, const FrameContext& answerCtx) {
    const Micros when = at + m_config.turnaround;
    FrameContext ctx = answerCtx;
    auto nak = [&] { SendByte(kFrameNak, kNak, when, ctx); };
    const std::uint8_t letter = p.second;
    if ((letter != kLetterCommand && letter != kLetterSpeed) || p.payload.empty()) return nak();
    const std::uint8_t sub = p.payload[0];
    const std::size_t n = p.payload.size();
    const int r = n >= 2 ? p.payload[1] : -1;
    // The speed letter carries the speed register and nothing else; the speed
    // register moves only with the speed letter.
    const bool speed = sub == kSubSetRegister && r == reg::kSpeed;
    if ((letter == kLetterSpeed) != speed) return nak();

    switch (sub) {
    case kSubSetRegister: {
        // Six bytes are the subcommand, the register and four bytes of value.
        if (n != 6) return nak();
        const std::uint32_t value = GetU32(p.payload.data() + 2);
        if (speed) {
            // The table size is tested first, so a huge value cannot turn negative in the cast and
            // slip under the limit.
            if (value >= kSpeedTable.size() ||
                static_cast<int>(value) > m_camera.settings.maxSpeedIndex)
                return nak();
            m_camera.SetStoredValue(reg::kSpeed, value);
            const Micros end = SendByte(kFrameAck, kAck, when, ctx);
            if (m_config.transport == Transport::Serial) {
                // The new rate holds from the moment the acknowledgement is out.
                m_pendingBaud = kSpeedTable[value];
                // Send returns a time even when a fault drops the byte, so the camera changes its
                // rate although the host heard nothing.
                m_baudSwitchAt = end;
            }
            return;
        }
        if (!m_camera.SetValue(r, value)) return nak();
        SendByte(kFrameAck, kAck, when, ctx);
        return;
    }
    case kSubGetRegister: {
        if (n != 2) return nak();
        const auto value = m_camera.GetValue(r);
        if (!value) return nak();
        Bytes payload;
        PutU32(payload, *value);
        m_lastSent = BuildPacket(kTypeDataLast, 0, payload);
        m_txContext = ctx;
        m_txContext.kind = kFrameValue;
        const Micros end = Send(kFrameValue, m_lastSent, when, m_txContext);
        m_tx = Tx::AwaitValueAck;
        // The wait counts from the last byte on the line, so a slow rate does not eat into the
        // host's time to answer.
        m_ackDeadline = end + m_config.ackTimeout;
        return;
    }
    case kSubAction: {
        if (n != 3) return nak();
        const int parameter = p.payload[2];
        if (!m_camera.CanRun(r, parameter)) return nak();
        const Micros end = SendByte(kFrameAck, kAck, when, ctx);
        Micros duration = m_config.actionTime;
        if (r == action::kEraseAll)
            duration += m_config.erasePerPicture *
                        static_cast<Micros>(m_camera.CurrentFolder().pictures.size());
        // The acknowledgement means accepted, not finished. Until Timeouts runs the action and
        // sends the done byte, further packets are answered as busy.
        m_camera.busy = true;
        m_action = r;
        m_actionParameter = parameter;
        m_actionEnd = end + duration;
        return;
    }
    case kSubWriteSmall:
    case kSubWriteLarge: {
        const bool large = sub == kSubWriteLarge;
        if (n < 2 || (large && !m_config.largeBlocks) || !m_camera.CanWriteData(r)) return nak();
        // The subcommand and the register take two bytes of the first block, so it holds that much
        // less data.
        const std::size_t room = (large ? kLargeBlock : kSmallBlock) - 2;
        if (n - 2 > room) return nak();
        m_upload = {};
        m_upload.large = large;
        m_upload.reg = r;
        m_upload.data.assign(p.payload.begin() + 2, p.payload.end());
        if (n - 2 < room) {
            // Everything came in the command packet.
            if (!FinishUpload(true)) return nak();
            m_upload.done = true;
            SendByte(kFrameAck, kAck, when, ctx);
            return;
        }
        // A full first packet: data packets may follow, or the next command
        // tells the camera there were none.
        m_upload.open = true;
        m_upload.maybeDone = true;
        SendByte(kFrameAck, kAck, when, ctx);
        return;
    }
    case kSubReadSmall:
    case kSubReadLarge: {
        const bool large = sub == kSubReadLarge;
        if (n != 2 || (large && !m_config.largeBlocks)) return nak();
        auto data = m_camera.ReadData(r);
        if (!data) return nak();
        m_read = {};
        m_read.reg = r;
        m_read.subcommand = sub;
        m_read.data = std::move(*data);
        m_read.block = large ? kLargeBlock : kSmallBlock;
        m_read.blocks =
            std::max<std::size_t>(1, (m_read.data.size() + m_read.block - 1) / m_read.block);
        m_read.index = 0;
        m_txContext = ctx;
        SendBlock(at, false);
        return;
    }
    default:
        return nak();
    }
}

// Takes one data packet of an upload. The checks come before the state changes, so a packet
// refused for its number or size leaves the upload as it was and can be sent again.
void Simulator::OnData(const Packet& p, Micros at) {
    const Micros when = at + m_config.turnaround;
    FrameContext ctx{Direction::ToHost, 0, m_upload.large ? kSubWriteLarge : kSubWriteSmall,
                     m_upload.reg, m_upload.packets + 1};
    const std::uint8_t previous = static_cast<std::uint8_t>(m_upload.nextSeq - 1);
    // Tested ahead of the sequence check, which would refuse the packet, and without adding its
    // data twice. Before the first data packet there is nothing to repeat, hence the count. The
    // cast wraps: with nextSeq at 0 the previous number is 255.
    if (m_upload.packets > 0 && p.second == previous && (m_upload.done || m_upload.open)) {
        // The host did not hear our acknowledgement and sent the packet again.
        SendByte(kFrameAck, kAck, when, ctx, "repeat: acknowledged again");
        return;
    }
    if (!m_upload.open || p.second != m_upload.nextSeq) {
        SendByte(kFrameNak, kNak, when, ctx, "out of sequence");
        return;
    }
    const std::size_t block = m_upload.large ? kLargeBlock : kSmallBlock;
    if (p.payload.size() > block ||
        m_upload.data.size() + p.payload.size() > m_camera.settings.maxUpload) {
        SendByte(kFrameNak, kNak, when, ctx, "too long");
        return;
    }
    m_upload.data.insert(m_upload.data.end(), p.payload.begin(), p.payload.end());
    ++m_upload.nextSeq;
    ++m_upload.packets;
    // Once a data packet has come, the upload needs a last one to count as complete.
    m_upload.maybeDone = false;
    if (p.type == kTypeDataLast) {
        const bool accepted = FinishUpload(true);
        m_upload.done = true;
        if (!accepted) {
            SendByte(kFrameNak, kNak, when, ctx, "refused");
            return;
        }
    }
    SendByte(kFrameAck, kAck, when, ctx);
}

// Closes the upload and stores its data if it is complete. True means the camera took the data;
// the buffer ends up empty either way.
bool Simulator::FinishUpload(bool complete) {
    const bool wasOpen = m_upload.open || !m_upload.data.empty();
    m_upload.open = false;
    if (!complete || !wasOpen) {
        m_upload.data.clear();
        return false;
    }
    const bool ok = m_camera.WriteData(m_upload.reg, std::move(m_upload.data));
    // A moved-from vector may hold anything, and wasOpen above relies on this one being empty
    // after an upload.
    m_upload.data.clear();
    return ok;
}

// Sends the block at m_read.index and waits for its answer. The time passed in is that of the
// host's frame; the turnaround is added here, unlike in Send, which expects the time of sending.
void Simulator::SendBlock(Micros at, bool resend) {
    const std::size_t offset = m_read.index * m_read.block;
    // The last block takes what is left: for 1000 bytes in blocks of 256, index 3 starts at 768
    // and carries 232. The inner limit keeps the subtraction from wrapping below zero.
    const std::size_t n =
        std::min(m_read.block, m_read.data.size() - std::min(offset, m_read.data.size()));
    const bool last = m_read.index + 1 >= m_read.blocks;
    Bytes payload(m_read.data.begin() + static_cast<std::ptrdiff_t>(offset),
                  m_read.data.begin() + static_cast<std::ptrdiff_t>(offset + n));
    // Large blocks go without sums, as large uploads do.
    const Bytes packet = BuildPacket(last ? kTypeDataLast : kTypeDataMore,
                                     static_cast<std::uint8_t>(m_read.index & 0xFF), payload,
                                     m_read.subcommand != kSubReadLarge);
    m_txContext.kind = kFrameBlock;
    m_txContext.block = static_cast<int>(m_read.index);
    const Micros end =
        Send(kFrameBlock, packet, at + m_config.turnaround, m_txContext, resend ? "resent" : "");
    m_tx = Tx::AwaitBlockAck;
    m_ackDeadline = end + m_config.ackTimeout;
}

// ---- camera: frames to the host -----------------------------------------------

Micros Simulator::SendByte(std::uint32_t kind, std::uint8_t b, Micros at, const FrameContext& ctx,
                           std::string note) {
    return Send(kind, Bytes{b}, at, ctx, std::move(note));
}

// Applies the matching faults in order to its own copy of the bytes, so their effects combine,
// then puts the frame on the line. It returns when the last byte is out, or the planned time if
// nothing was sent; callers base their deadlines on that.
Micros Simulator::Send(std::uint32_t kind, Bytes bytes, Micros at, const FrameContext& context,
                       std::string note) {
    if (m_hungUp || Silent(at)) return at;
    FrameContext ctx = context;
    ctx.direction = Direction::ToHost;
    ctx.kind = kind;
    bool duplicate = false;
    for (const Fault& f : m_faults.Take(ctx)) {
        if (!note.empty()) note += ", ";
        note += "fault: " + f.Describe();
        switch (f.action) {
        case FaultAction::Drop:
            m_log.Add({at, Direction::ToHost, kind, bytes, note + " (not sent)"});
            return at;
        case FaultAction::DropBytes: {
            // Both limits keep the cut inside the frame. For 10 bytes and a count of 3, a negative
            // offset removes the last three, and an offset of 9 is pulled back to 7.
            const std::size_t count = std::min(f.count, bytes.size());
            const std::size_t off =
                f.offset < 0 ? bytes.size() - count
                             : std::min(static_cast<std::size_t>(f.offset), bytes.size() - count);
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(off),
                        bytes.begin() + static_cast<std::ptrdiff_t>(off + count));
            break;
        }
        case FaultAction::BreakSum:
            // This is the low byte of the sum. XOR with a value other than zero is certain to
            // change it; frames too short to have a sum are left alone.
            if (bytes.size() >= kPacketOverhead) bytes[bytes.size() - 2] ^= 0x5A;
            break;
        case FaultAction::WrongSequence:
            if (bytes.size() >= 2) ++bytes[1];
            break;
        case FaultAction::Duplicate:
            duplicate = true;
            break;
        case FaultAction::Delay:
            // Frames sent later wait behind this one, because Emit does not start before the line
            // is free.
            at += f.delay;
            break;
        case FaultAction::Replace:
            bytes.assign(1, f.byte);
            // The transcript names what goes out, while faults were matched on the frame that was
            // meant.
            kind = KindForByte(f.byte, kFrameOther);
            break;
        case FaultAction::Silence:
            m_silentUntil = f.delay > 0 ? at + f.delay : kNever;
            m_log.Add({at, Direction::ToHost, kind, bytes, note + " (not sent)"});
            return at;
        case FaultAction::HangUp:
            m_log.Add({at, Direction::ToHost, kind, bytes, note + " (not sent)"});
            HangUp();
            return at;
        case FaultAction::ResetLink:
            m_log.Add({at, Direction::ToHost, kind, bytes, note + " (not sent)"});
            ResetLinkAt(at);
            return at;
        }
    }
    Micros end = Emit(kind, bytes, at, note);
    // Sent after the loop, so the second copy carries the other faults' changes too, and it starts
    // where the first one ends.
    if (duplicate) end = Emit(kind, bytes, end, "duplicate");
    return end;
}

// Puts a frame on the line as it stands and returns the time it ends. The camera's rate is stored
// with the chunk, so a later switch does not affect it.
Micros Simulator::Emit(std::uint32_t kind, const Bytes& bytes, Micros at, const std::string& note) {
    Chunk c;
    c.start = std::max(at, m_cameraLineFree);
    if (m_config.transport == Transport::Serial) {
        c.unit = kSerialUnit;
        c.rate = m_cameraBaud;
        c.senderBaud = m_cameraBaud;
    } else {
        c.unit = kUsbUnit;
        c.rate = m_config.usbBytesPerSecond;
        c.transfer = true;
    }
    c.bytes = bytes;
    m_cameraLineFree = c.End();
    // Logged with the real start, which may be later than the time asked for, and before the chunk
    // is moved away.
    m_log.Add({c.start, Direction::ToHost, kind, bytes, note});
    m_toHost.push_back(std::move(c));
    return m_cameraLineFree;
}

}  // namespace camsim
