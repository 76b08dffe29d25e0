/*
 * Turns one line of text into a Fault. ParseFault splits the line at commas, looks up the first
 * part as the action and a bare second part as the frame kinds, and then applies the key=value
 * parts in order to a default Fault. The first part it cannot accept ends the parse with a
 * message, so the caller gets either a complete fault or none.
 */
#include "tools/camsim/FaultText.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace camsim {

namespace {

// An empty string gives no parts, and a trailing separator adds no empty part, so "drop," gives
// just "drop". An empty part in the middle is kept.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

// Base 0 lets the prefix choose the base: "0x15" is 21, "21" is 21 and "025" is also 21.
bool Number(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 0);
    // The whole string has to be consumed, so "12ms" is rejected and not read as 12.
    return end && *end == '\0';
}

std::optional<FaultAction> ActionNamed(const std::string& s) {
    static const std::pair<const char*, FaultAction> names[] = {
        {"drop", FaultAction::Drop},           {"drop-bytes", FaultAction::DropBytes},
        {"break-sum", FaultAction::BreakSum},  {"wrong-sequence", FaultAction::WrongSequence},
        {"duplicate", FaultAction::Duplicate}, {"delay", FaultAction::Delay},
        {"answer", FaultAction::Replace},      {"silence", FaultAction::Silence},
        {"hang-up", FaultAction::HangUp},      {"reset-link", FaultAction::ResetLink},
    };
    for (const auto& [name, action] : names)
        if (s == name) return action;
    return std::nullopt;
}

// Combines the bits of all the names given: "ack+nak" is 8 | 16 = 24. One unknown name rejects the
// whole list. Groups such as "answer" may overlap single kinds, since the bits are OR-ed.
std::optional<std::uint32_t> FramesNamed(const std::string& s) {
    static const std::pair<const char*, std::uint32_t> names[] = {
        {"probe", kFrameProbe},   {"command", kFrameCommand}, {"data", kFrameData},
        {"ack", kFrameAck},       {"nak", kFrameNak},         {"can", kFrameCan},
        {"awake", kFrameAwake},   {"busy", kFrameBusy},       {"done", kFrameDone},
        {"value", kFrameValue},   {"block", kFrameBlock},     {"gone", kFrameGone},
        {"answer", kFrameAnswer}, {"any", kFrameAny},
    };
    std::uint32_t mask = 0;
    for (const auto& part : Split(s, '+')) {
        bool found = false;
        for (const auto& [name, bits] : names) {
            if (part == name) {
                mask |= bits;
                found = true;
            }
        }
        if (!found) return std::nullopt;
    }
    return mask;
}

}  // namespace

std::optional<Fault> ParseFault(const std::string& text, std::string* error) {
    // The caller may pass a null `error` to go without the message; on success the string is left
    // untouched.
    auto fail = [&](const std::string& why) -> std::optional<Fault> {
        if (error) *error = "fault \"" + text + "\": " + why;
        return std::nullopt;
    };
    const auto parts = Split(text, ',');
    if (parts.empty()) return fail("empty");
    const auto action = ActionNamed(parts[0]);
    if (!action) return fail("unknown action \"" + parts[0] + "\"");
    Fault f;
    f.action = *action;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        const auto eq = p.find('=');
        if (eq == std::string::npos) {
            // Only the part right after the action may lack an '='. Without such a part, as in
            // "drop,skip=2", the frames stay at kFrameAny.
            if (i != 1) return fail("expected key=value, got \"" + p + "\"");
            const auto frames = FramesNamed(p);
            if (!frames) return fail("unknown frame kind in \"" + p + "\"");
            f.frames = *frames;
            continue;
        }
        const std::string key = p.substr(0, eq);
        const std::string value = p.substr(eq + 1);
        long long n = 0;
        // `to` and "times=forever" take words, so they must be dealt with before the number check
        // below, which would refuse them.
        if (key == "to") {
            if (value == "camera")
                f.direction = Direction::ToCamera;
            else if (value == "host")
                f.direction = Direction::ToHost;
            else
                return fail("to= takes camera or host");
            continue;
        }
        if (key == "times" && value == "forever") {
            f.times = kForever;
            continue;
        }
        // This runs before the key is looked up, so an unknown key with a non-numeric value is
        // reported as a bad number.
        if (!Number(value, n)) return fail("not a number: \"" + value + "\"");
        // Keys are not checked against the action, and a repeated key overwrites the earlier
        // value. In "answer,answer,byte=0xff,times=forever" the byte becomes 255 and times becomes
        // -1.
        if (key == "byte") {
            if (n < 0 || n > 255) return fail("byte out of range");
            f.byte = static_cast<std::uint8_t>(n);
        } else if (key == "count") {
            if (n < 0) return fail("count must not be negative");
            f.count = static_cast<std::size_t>(n);
        } else if (key == "offset") {
            // Negative values are let through because -1 means the last `count` bytes.
            f.offset = static_cast<std::ptrdiff_t>(n);
        } else if (key == "delay") {
            // The text gives milliseconds; the same key sets how long a silence lasts.
            f.delay = Ms(n);
        } else if (key == "skip") {
            f.skip = static_cast<int>(n);
        } else if (key == "times") {
            f.times = static_cast<int>(n);
        } else if (key == "reg") {
            f.reg = static_cast<int>(n);
        } else if (key == "block") {
            f.block = static_cast<int>(n);
        } else if (key == "sub") {
            f.subcommand = static_cast<int>(n);
        } else {
            return fail("unknown key \"" + key + "\"");
        }
    }
    return f;
}

}  // namespace camsim
