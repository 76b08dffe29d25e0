// The kinds of frame that cross the line, for the transcript and for choosing
// which frames a fault hits.
#pragma once

#include <cstdint>
#include <string>

namespace camsim {

enum class Direction { ToHost, ToCamera };

// Bit flags; a fault or a transcript query takes any combination.
enum FrameKind : std::uint32_t {
    kFrameProbe = 1u << 0,     // host: 0x00 wake-up probe
    kFrameCommand = 1u << 1,   // host: 0x1B command packet
    kFrameData = 1u << 2,      // host: 0x02/0x03 data packet of an upload
    kFrameAck = 1u << 3,       // 0x06, either way
    kFrameNak = 1u << 4,       // host: NAK; camera: not acknowledged
    kFrameCan = 1u << 5,       // host: 0x18
    kFrameAwake = 1u << 6,     // camera: 0x15 answering a probe
    kFrameBusy = 1u << 7,      // camera: 0x11
    kFrameDone = 1u << 8,      // camera: 0x05, an action finished
    kFrameValue = 1u << 9,     // camera: the data packet answering a get-register
    kFrameBlock = 1u << 10,    // camera: one block of a data read
    kFrameGone = 1u << 11,     // camera: 0xFF
    kFrameGarbage = 1u << 12,  // bytes that make no frame (noise, wrong baud)
    kFrameOther = 1u << 13,    // a single byte sent by a fault in place of a frame
};

// Every answer the camera gives to a host packet.
inline constexpr std::uint32_t kFrameAnswer =
    kFrameAck | kFrameNak | kFrameBusy | kFrameValue | kFrameBlock;
inline constexpr std::uint32_t kFrameAny = 0xFFFFFFFFu;

std::string FrameKindName(std::uint32_t kind);

}  // namespace camsim
