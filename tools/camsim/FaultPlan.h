// Faults to inject into the conversation: which frame they hit and what they do
// to it. A fault waits for its frame, lets `skip` matching frames pass, then
// alters the next `times` matching frames (kForever: all of them).
//
//   sim.Inject(Fault::Answer(kFrameAck, kNak).Times(4));            // NAK four times
//   sim.Inject(Fault::BreakSum(kFrameBlock).OnBlock(1));             // damage block 1
//   sim.Inject(Fault::Drop(kFrameAck).ToCamera());                   // the host's ACK is lost
//   sim.Inject(Fault::Answer(kFrameAnswer, kGone).Times(kForever));  // 0xFF to every command
#pragma once

#include "tools/camsim/Frames.h"
#include "tools/camsim/SimTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace camsim {

enum class FaultAction {
    Drop,           // the frame is not sent (to host) or not seen (to camera)
    DropBytes,      // `count` bytes cut out at `offset` (-1: from the end)
    BreakSum,       // the sum field is wrong (to camera: the packet is taken as damaged)
    WrongSequence,  // the sequence byte is one too high (to camera: taken as out of order)
    Duplicate,      // the frame is sent twice
    Delay,          // the frame leaves `delay` later
    Replace,        // the single byte `byte` is sent in place of the frame
    Silence,    // the camera says and hears nothing for `delay` (0: for good), from this frame on
    HangUp,     // the line is hung up in place of this frame
    ResetLink,  // the camera falls back to 19200 baud and sleeps, in place of this frame
};

inline constexpr int kForever = -1;

struct Fault {
    FaultAction action = FaultAction::Drop;
    Direction direction = Direction::ToHost;
    std::uint32_t frames = kFrameAny;  // FrameKind flags that trigger it
    int subcommand = -1;               // only within a transaction of this subcommand (-1: any)
    int reg = -1;                      // only for this register, or action number (-1: any)
    int block = -1;                    // only this block of a data read or upload (-1: any)
    int skip = 0;                      // matching frames let through first
    int times = 1;                     // frames altered (kForever: all)
    std::size_t count = 1;             // DropBytes: how many
    std::ptrdiff_t offset = -1;        // DropBytes: where (-1: the last `count` bytes)
    Micros delay = 0;                  // Delay: how long; Silence: how long (0: for good)
    std::uint8_t byte = 0;             // Replace: the byte sent instead

    static Fault Drop(std::uint32_t frames);
    static Fault DropBytes(std::uint32_t frames, std::size_t count, std::ptrdiff_t offset = -1);
    static Fault BreakSum(std::uint32_t frames);
    static Fault WrongSequence(std::uint32_t frames);
    static Fault Duplicate(std::uint32_t frames);
    static Fault Delay(std::uint32_t frames, Micros delay);
    static Fault Answer(std::uint32_t frames, std::uint8_t byte);
    static Fault Silence(std::uint32_t frames, Micros duration = 0);
    static Fault HangUp(std::uint32_t frames);
    static Fault ResetLink(std::uint32_t frames);

    Fault& ToCamera() {
        direction = Direction::ToCamera;
        return *this;
    }
    Fault& OnSubcommand(int s) {
        subcommand = s;
        return *this;
    }
    Fault& OnRegister(int r) {
        reg = r;
        return *this;
    }
    Fault& OnBlock(int b) {
        block = b;
        return *this;
    }
    Fault& Skip(int n) {
        skip = n;
        return *this;
    }
    Fault& Times(int n) {
        times = n;
        return *this;
    }

    std::string Describe() const;
};

// What a frame is, for matching.
struct FrameContext {
    Direction direction = Direction::ToHost;
    std::uint32_t kind = 0;
    int subcommand = -1;
    int reg = -1;
    int block = -1;
};

// The faults still waiting or active, in the order injected.
class FaultPlan
{
public:
    void Add(const Fault& fault) { m_faults.push_back({fault, fault.skip, fault.times}); }
    void Clear() { m_faults.clear(); }
    bool Empty() const { return m_faults.empty(); }

    // Every fault that fires on this frame, in order; fired one-shot faults are
    // used up. Faults that are still skipping count the frame.
    std::vector<Fault> Take(const FrameContext& frame);

private:
    struct Entry {
        Fault fault;
        int skipLeft;
        int timesLeft;
    };
    std::vector<Entry> m_faults;
};

}  // namespace camsim
