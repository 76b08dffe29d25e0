/*
 * Builds faults, puts them into words, and decides which of them hit a given frame. The static
 * makers fill in a Fault that fires once, towards the host, on the first matching frame unless the
 * caller chains setters onto it. Take then checks each frame against the waiting entries, whose
 * own skip and times counters it runs down, so the same frame must not be passed twice.
 */
#include "tools/camsim/FaultPlan.h"

#include <sstream>

namespace camsim {

namespace {
Fault Make(FaultAction action, std::uint32_t frames) {
    Fault f;
    f.action = action;
    f.frames = frames;
    return f;
}

// These words match the ones ParseFault accepts, so Replace reads "answer" here too; keep both
// tables in step.
const char* ActionName(FaultAction a) {
    switch (a) {
    case FaultAction::Drop:
        return "drop";
    case FaultAction::DropBytes:
        return "drop-bytes";
    case FaultAction::BreakSum:
        return "break-sum";
    case FaultAction::WrongSequence:
        return "wrong-sequence";
    case FaultAction::Duplicate:
        return "duplicate";
    case FaultAction::Delay:
        return "delay";
    case FaultAction::Replace:
        return "answer";
    case FaultAction::Silence:
        return "silence";
    case FaultAction::HangUp:
        return "hang-up";
    case FaultAction::ResetLink:
        return "reset-link";
    }
    return "?";
}
}  // namespace

Fault Fault::Drop(std::uint32_t frames) { return Make(FaultAction::Drop, frames); }

Fault Fault::DropBytes(std::uint32_t frames, std::size_t count, std::ptrdiff_t offset) {
    Fault f = Make(FaultAction::DropBytes, frames);
    f.count = count;
    f.offset = offset;
    return f;
}

Fault Fault::BreakSum(std::uint32_t frames) { return Make(FaultAction::BreakSum, frames); }
Fault Fault::WrongSequence(std::uint32_t frames) {
    return Make(FaultAction::WrongSequence, frames);
}
Fault Fault::Duplicate(std::uint32_t frames) { return Make(FaultAction::Duplicate, frames); }

Fault Fault::Delay(std::uint32_t frames, Micros delay) {
    Fault f = Make(FaultAction::Delay, frames);
    f.delay = delay;
    return f;
}

Fault Fault::Answer(std::uint32_t frames, std::uint8_t byte) {
    Fault f = Make(FaultAction::Replace, frames);
    f.byte = byte;
    return f;
}

// The duration shares the `delay` field with Delay, so Describe can print both the same way.
Fault Fault::Silence(std::uint32_t frames, Micros duration) {
    Fault f = Make(FaultAction::Silence, frames);
    f.delay = duration;
    return f;
}

Fault Fault::HangUp(std::uint32_t frames) { return Make(FaultAction::HangUp, frames); }
Fault Fault::ResetLink(std::uint32_t frames) { return Make(FaultAction::ResetLink, frames); }

std::string Fault::Describe() const {
    std::ostringstream s;
    s << ActionName(action);
    // Without the int cast the byte would be streamed as a character.
    if (action == FaultAction::Replace) s << " 0x" << std::hex << int(byte) << std::dec;
    if (action == FaultAction::DropBytes) s << ' ' << count;
    if (action == FaultAction::Delay || action == FaultAction::Silence)
        s << ' ' << delay / kMicrosPerMs << "ms";
    return s.str();
}

std::vector<Fault> FaultPlan::Take(const FrameContext& frame) {
    std::vector<Fault> fired;
    for (auto it = m_faults.begin(); it != m_faults.end();) {
        const Fault& f = it->fault;
        // Frame kinds match on any shared bit, and a negative subcommand, register or block in the
        // fault accepts every frame.
        const bool matches = f.direction == frame.direction && (f.frames & frame.kind) != 0 &&
                             (f.subcommand < 0 || f.subcommand == frame.subcommand) &&
                             (f.reg < 0 || f.reg == frame.reg) &&
                             (f.block < 0 || f.block == frame.block);
        if (!matches) {
            ++it;
            continue;
        }
        // Skipping comes before firing: with skip 1 and times 2, the first match passes, the
        // second and third fire, and the entry is then erased.
        if (it->skipLeft > 0) {
            --it->skipLeft;
            ++it;
            continue;
        }
        // The copy must be made before the erase below, which invalidates `f`.
        fired.push_back(f);
        // The kForever test comes first so that an endless fault's counter is never decremented.
        if (it->timesLeft != kForever && --it->timesLeft <= 0) {
            it = m_faults.erase(it);
        } else {
            ++it;
        }
    }
    return fired;
}

}  // namespace camsim
