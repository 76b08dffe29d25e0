/*
 * Builds and checks the camera's wire packets, and gives transcripts and tests a readable hex form
 * of them. BuildPacket and ParsePacket mirror each other: both reach the two-byte fields through
 * the PutU16 and GetU16 helpers, and both take the sum from PayloadSum, so a change to the layout
 * has to be made on both sides. The functions keep no state, and bytes being written are appended
 * to or patched into a vector the caller owns.
 */
#include "tools/camsim/Packet.h"

#include "tools/camsim/CameraProtocol.h"

#include <stdexcept>

namespace camsim {

std::uint16_t PayloadSum(const std::uint8_t* data, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += data[i];
    // The result wraps modulo 65536: 300 bytes of 0xFF add up to 76500, which gives 10964.
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

Bytes BuildPacket(std::uint8_t type, std::uint8_t second, const Bytes& payload, bool withSum) {
    Bytes out;
    out.reserve(payload.size() + kPacketOverhead);
    out.push_back(type);
    out.push_back(second);
    PutU16(out, static_cast<std::uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    PutU16(out, withSum ? PayloadSum(payload.data(), payload.size()) : kNoSum);
    return out;
}

ParseStatus ParsePacket(const std::uint8_t* data, std::size_t n, bool checkSum, Packet& out) {
    // This comes first because the reads of the type and the length field below need those bytes
    // to exist.
    if (n < kPacketOverhead) return ParseStatus::BadLength;
    const std::uint8_t type = data[0];
    if (type != kTypeCommand && type != kTypeDataMore && type != kTypeDataLast)
        return ParseStatus::BadType;
    const std::size_t len = GetU16(data + 2);
    // The match is exact, so trailing bytes are refused as well as missing ones. A length field of
    // 3 needs n to be 9.
    if (len + kPacketOverhead != n) return ParseStatus::BadLength;
    out.type = type;
    out.second = data[1];
    out.payload.assign(data + kHeaderSize, data + kHeaderSize + len);
    out.sum = GetU16(data + kHeaderSize + len);
    if (checkSum && out.sum != PayloadSum(out.payload.data(), len)) return ParseStatus::BadSum;
    return ParseStatus::Ok;
}

std::uint16_t GetU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t GetU32(const std::uint8_t* p) {
    // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutU16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void SetU32At(Bytes& out, std::size_t offset, std::uint32_t v) {
    // A field beyond the end grows the buffer with zeros: offset 8 on a 4-byte buffer gives 12
    // bytes, with bytes 4 to 7 zero.
    if (out.size() < offset + 4) out.resize(offset + 4, 0);
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::string Hex(const std::uint8_t* data, std::size_t n, std::size_t limit) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    const std::size_t shown = n < limit ? n : limit;
    s.reserve(shown * 3 + 16);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i) s.push_back(' ');
        s.push_back(digits[data[i] >> 4]);
        s.push_back(digits[data[i] & 0xF]);
    }
    // The suffix gives the full size, so 100 bytes at a limit of 64 end in " ... (100 bytes)".
    if (shown < n) s += " ... (" + std::to_string(n) + " bytes)";
    return s;
}

std::string Hex(const Bytes& b, std::size_t limit) { return Hex(b.data(), b.size(), limit); }

Bytes FromHex(std::string_view text) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Bytes out;
    // Holds the first digit of a pair until the second comes, -1 when none is waiting. Blanks may
    // stand between pairs but not inside one: "1B43" and "1B 43" are equal, "1 B" throws.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == ',') {
            if (high >= 0) throw std::invalid_argument("FromHex: odd digit before a blank");
            continue;
        }
        const int v = nibble(c);
        if (v < 0) throw std::invalid_argument(std::string("FromHex: not a hex digit: ") + c);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("FromHex: odd number of digits");
    return out;
}

}  // namespace camsim
