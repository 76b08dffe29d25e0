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

#include <cmath>
#include <memory>
#include <vector>

#include "core/base/QzRect.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXMemoryImage.h"
#include "framework/app/QzXUIContext.h"

namespace MediaTest {

// An RGB picture whose pixels come from a function of (x, y) -> {R, G, B}.
template <typename Pixel>
std::unique_ptr<QzXMemoryImage> RgbPicture(int width, int height, Pixel pixel) {
    auto picture = std::make_unique<QzXMemoryImage>();
    if (picture->Create(kQzPixRGB, width, height, nullptr) != kQzOk) return nullptr;
    std::vector<uint8_t> rows(size_t(width) * 3 * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto rgb = pixel(x, y);
            for (int c = 0; c < 3; ++c)
                rows[(size_t(y) * width + size_t(x)) * 3 + size_t(c)] = rgb[c];
        }
    picture->PutPixels(rows.data(), size_t(width) * 3,
                       QzRect(0, 0, int16_t(width), int16_t(height)), kQzChanThree, 1, 0);
    return picture;
}

// The picture's RGB bytes, rows packed.
inline std::string RgbBytesOf(QzXImage& picture) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    std::string rows(size_t(w) * 3 * size_t(h), '\0');
    picture.GetPixels(reinterpret_cast<uint8_t*>(rows.data()), size_t(w) * 3,
                      QzRect(0, 0, int16_t(w), int16_t(h)), kQzChanThree, 1);
    return rows;
}

// Peak signal-to-noise ratio of two equal-sized byte strings, in dB
// (10 log10(255^2 / mean squared error)); 0 when the sizes differ, 99 when
// they are equal.
inline double Psnr(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
        sum += d * d;
    }
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

// A UI context whose cancel request comes on the given query (1-based) and
// stays; 0 never cancels. It shows nothing.
class CancellingContext : public QzXUIContext
{
public:
    explicit CancellingContext(int cancelAt) : cancelAt_(cancelAt) {}
    void Begin() override {}
    int IsCancelled() override { return cancelAt_ > 0 && ++queries_ >= cancelAt_ ? 1 : 0; }
    int Queries() const { return queries_; }

private:
    int cancelAt_;
    int queries_ = 0;
};

// Lines of a tool's output.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace MediaTest

#include <stdlib.h>

#include <filesystem>

namespace MediaTest {

// Sound devices for tests, without a sound card: ALSA's configuration in a
// private HOME makes the "default" device an asymmetric pair of "file"
// plugins over "null": what is played lands in Played(), what is captured
// comes from Captured(). Set up once a process, before ALSA is first used.
struct AlsaTestFiles {
    std::string folder, played, captured;
    ~AlsaTestFiles() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

inline const AlsaTestFiles& UseAlsaTestDevices() {
    static const AlsaTestFiles files = [] {
        AlsaTestFiles f;
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vp-alsa-XXXXXX";
        f.folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        f.played = f.folder + "/played.raw";
        f.captured = f.folder + "/captured.raw";
        WriteWhole(f.captured, "");
        WriteWhole(f.folder + "/.asoundrc",
                   "pcm.!default {\n"
                   "  type asym\n"
                   "  playback.pcm { type file slave.pcm \"null\" file \"" +
                       f.played +
                       "\" format \"raw\" }\n"
                       "  capture.pcm { type file slave.pcm \"null\" file \"/dev/null\" infile \"" +
                       f.captured +
                       "\" format \"raw\" }\n"
                       "}\n");
        ::setenv("HOME", f.folder.c_str(), 1);
        return f;
    }();
    return files;
}

}  // namespace MediaTest
