// Helpers the movie and sound tests share: RIFF chunks built byte by byte,
// files read whole, and the sox, soxi, ffmpeg and ffprobe programs run with
// their output captured.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace MediaTest {

inline std::string Le32Bytes(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
inline std::string Le16Bytes(uint16_t v) { return std::string{char(v), char(v >> 8)}; }

// A RIFF chunk with its pad byte when the body is odd.
inline std::string RiffChunk(const char* id, const std::string& body) {
    std::string chunk = std::string(id, 4) + Le32Bytes(uint32_t(body.size())) + body;
    if (body.size() & 1) chunk += '\0';
    return chunk;
}
// The 16 bytes of a PCM format chunk's body.
inline std::string PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    const uint16_t align = uint16_t(channels * bits / 8);
    return Le16Bytes(1) + Le16Bytes(channels) + Le32Bytes(rate) + Le32Bytes(rate * align) +
           Le16Bytes(align) + Le16Bytes(bits);
}
inline std::string RiffFile(const char* form, const std::string& chunks) {
    return "RIFF" + Le32Bytes(uint32_t(4 + chunks.size())) + std::string(form, 4) + chunks;
}

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Runs a shell command (arguments that need no quoting) and answers its
// standard output; ok is false when it failed.
inline std::string RunTool(const std::string& command, bool* ok = nullptr) {
    std::string out;
    FILE* pipe = ::popen((command + " </dev/null").c_str(), "r");
    if (!pipe) {
        if (ok) *ok = false;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = ::pclose(pipe);
    if (ok) *ok = status == 0;
    return out;
}

}  // namespace MediaTest
