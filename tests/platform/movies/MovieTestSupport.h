// Helpers the movie tests share: QuickTime atoms built byte by byte, and
// movies made by the ffmpeg program.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace MovieTest {

inline std::string Be32Bytes(uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
inline std::string Be64Bytes(uint64_t v) {
    return Be32Bytes(uint32_t(v >> 32)) + Be32Bytes(uint32_t(v));
}

// An atom with a 32-bit size.
inline std::string Atom(const char* type, const std::string& body) {
    return Be32Bytes(uint32_t(8 + body.size())) + std::string(type, 4) + body;
}
// An atom with the 64-bit size that follows a size field of 1.
inline std::string LargeAtom(const char* type, const std::string& body) {
    return Be32Bytes(1) + std::string(type, 4) + Be64Bytes(16 + body.size()) + body;
}

// A movie header of version 0 (32-bit times) or 1, with the rest of the
// header (rate, volume, matrix, next track id) as QuickTime writes it.
inline std::string Mvhd(int version, uint64_t created, uint64_t modified, uint32_t scale,
                        uint64_t duration) {
    std::string body = std::string(1, char(version)) + std::string(3, '\0');
    if (version == 1)
        body += Be64Bytes(created) + Be64Bytes(modified) + Be32Bytes(scale) + Be64Bytes(duration);
    else
        body += Be32Bytes(uint32_t(created)) + Be32Bytes(uint32_t(modified)) + Be32Bytes(scale) +
                Be32Bytes(uint32_t(duration));
    body += Be32Bytes(0x00010000) + std::string("\x01\x00", 2) + std::string(10, '\0');
    const uint32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (uint32_t m : matrix) body += Be32Bytes(m);
    body += std::string(24, '\0') + Be32Bytes(2);
    return Atom("mvhd", body);
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Runs the ffmpeg program with the arguments (paths must not need quoting);
// true when it succeeded.
inline bool RunFfmpeg(const std::string& arguments) {
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " </dev/null";
    return std::system(command.c_str()) == 0;
}

// Seconds from 1904-01-01 to 1970-01-01: 66 years, 17 of them leap years.
inline constexpr uint64_t kEpoch1904To1970 = (66ull * 365 + 17) * 86400;

}  // namespace MovieTest

namespace MovieTest {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The track's display matrix in a movie ffmpeg wrote (its first 'tkhd'),
// replaced by a quarter turn clockwise for a picture height pixels high.
inline std::string TurnedQuarterClockwise(std::string movie, int height) {
    const size_t tkhd = movie.find("tkhd");
    if (tkhd == std::string::npos) return {};
    // version and flags, two times, track id, reserved, duration, 8 reserved,
    // layer, group, volume, 2 reserved: 40 bytes, then the matrix.
    const size_t at = tkhd + 4 + 40;
    const uint32_t matrix[9] = {0, 0x10000,   0, 0xFFFF0000u, 0, 0, uint32_t(height) << 16,
                                0, 0x40000000};
    std::string bytes;
    for (uint32_t m : matrix) bytes += Be32Bytes(m);
    movie.replace(at, bytes.size(), bytes);
    return movie;
}

}  // namespace MovieTest
