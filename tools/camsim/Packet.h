// Framing of the camera's packets: type, letter or sequence number, 16-bit
// length, payload, 16-bit sum of the payload bytes, all little-endian. Shared by
// the simulated camera and by tests that want to write or read raw frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace camsim {

using Bytes = std::vector<std::uint8_t>;

// A parsed packet. `second` is the command letter of a command packet or the
// sequence number of a data packet.
struct Packet {
    std::uint8_t type = 0;
    std::uint8_t second = 0;
    Bytes payload;
    std::uint16_t sum = 0;
};

enum class ParseStatus { Ok, BadType, BadLength, BadSum };

// The 16-bit sum of the bytes, each taken unsigned.
std::uint16_t PayloadSum(const std::uint8_t* data, std::size_t n);

// type, second, length, payload, sum (or 0xFFFF when withSum is false).
Bytes BuildPacket(std::uint8_t type, std::uint8_t second, const Bytes& payload,
                  bool withSum = true);

// Checks type (0x02, 0x03, 0x1B), that the length field matches n exactly and,
// when asked, the sum. `out` is filled whenever the length is right.
ParseStatus ParsePacket(const std::uint8_t* data, std::size_t n, bool checkSum, Packet& out);

// Little-endian field access.
std::uint16_t GetU16(const std::uint8_t* p);
std::uint32_t GetU32(const std::uint8_t* p);
void PutU16(Bytes& out, std::uint16_t v);
void PutU32(Bytes& out, std::uint32_t v);
void SetU32At(Bytes& out, std::size_t offset, std::uint32_t v);

// "1B 43 02 00" <-> bytes, for transcripts and tests. FromHex ignores blanks
// and throws std::invalid_argument on anything that is not a hex digit pair.
std::string Hex(const std::uint8_t* data, std::size_t n, std::size_t limit = 64);
std::string Hex(const Bytes& b, std::size_t limit = 64);
Bytes FromHex(std::string_view text);

}  // namespace camsim
