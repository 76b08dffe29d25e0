// Pictures and helpers shared by the panorama engine's tests.
#pragma once

#include "core/base/QzAllocator.h"
#include "panorama/PanoBuffer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A buffer that frees itself.
struct PanoTestPicture {
    PanoBuffer buffer;
    PanoTestPicture() = default;
    PanoTestPicture(int width, int height) { PanoBufferCreate(&buffer, width, height); }
    ~PanoTestPicture() { PanoBufferFree(&buffer); }
    PanoTestPicture(const PanoTestPicture&) = delete;
    PanoTestPicture& operator=(const PanoTestPicture&) = delete;
    uint8_t* At(int x, int y) {
        return buffer.data + (static_cast<std::size_t>(y) * buffer.width + x) * 3;
    }
    const uint8_t* At(int x, int y) const {
        return buffer.data + (static_cast<std::size_t>(y) * buffer.width + x) * 3;
    }
};

inline uint8_t* PanoPixel(const PanoBuffer& b, int x, int y) {
    return b.data + (static_cast<std::size_t>(y) * b.width + x) * 3;
}

// Fills every pixel from f(x, y, channel).
inline void PanoFill(PanoBuffer* b, const std::function<int(int, int, int)>& f) {
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x)
            for (int c = 0; c < 3; ++c) PanoPixel(*b, x, y)[c] = static_cast<uint8_t>(f(x, y, c));
}

// A smooth, non-repeating texture: a few sine waves with incommensurate
// periods, different per channel, in 0..255.
inline int PanoTextureValue(double x, double y, int c) {
    const double v = 128 + 50 * std::sin(x * 0.071 + c + std::sin(y * 0.013) * 3) +
                     40 * std::cos(y * 0.053 - c * 0.7 + std::sin(x * 0.021) * 2) +
                     30 * std::sin((x + 2 * y) * 0.017 + c * 1.3);
    return std::max(0, std::min(255, static_cast<int>(v)));
}

// Fine detail over the smooth texture: value noise on a lattice of 5 pixels
// (smoothly interpolated, so that a sub-pixel shift is well defined). Small
// windows of it have a clear peak of covariance at their own place, which
// the smooth texture alone (nearly a ramp over 17 pixels) does not.
inline double PanoLatticeValue(int i, int j, int c) {
    unsigned v = static_cast<unsigned>(i) * 73856093u ^ static_cast<unsigned>(j) * 19349663u ^
                 static_cast<unsigned>(c) * 83492791u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return static_cast<double>(v % 1000) / 999.0;
}

inline int PanoDetailedTextureValue(double x, double y, int c) {
    const double gx = x / 5, gy = y / 5;
    const int i = static_cast<int>(std::floor(gx)), j = static_cast<int>(std::floor(gy));
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double fx = smooth(gx - i), fy = smooth(gy - j);
    const double top = PanoLatticeValue(i, j, c) +
                       (PanoLatticeValue(i + 1, j, c) - PanoLatticeValue(i, j, c)) * fx;
    const double bottom = PanoLatticeValue(i, j + 1, c) +
                          (PanoLatticeValue(i + 1, j + 1, c) - PanoLatticeValue(i, j + 1, c)) * fx;
    const double v = 0.5 * PanoTextureValue(x, y, c) + 150 * (top + (bottom - top) * fy);
    return std::max(0, std::min(255, static_cast<int>(v)));
}

// Copies the w x h region at (x, y) of source into a new picture.
inline void PanoCrop(const PanoBuffer& source, int x, int y, int w, int h, PanoBuffer* out) {
    PanoBufferCreate(out, w, h);
    for (int r = 0; r < h; ++r)
        std::copy(PanoPixel(source, x, y + r), PanoPixel(source, x, y + r) + 3 * w,
                  PanoPixel(*out, 0, r));
}

// Binary PPM (P6) in and out, for the peer tools.
inline bool PanoWritePpm(const std::string& path, const PanoBuffer& b) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << b.width << " " << b.height << "\n255\n";
    f.write(reinterpret_cast<const char*>(b.data), static_cast<std::streamsize>(b.size));
    return static_cast<bool>(f);
}

inline bool PanoReadPpm(const std::string& path, PanoBuffer* b) {
    std::ifstream f(path, std::ios::binary);
    // Header fields, skipping the comment lines some writers put between them.
    auto field = [&f](std::string* word) {
        while (f >> *word && (*word)[0] == '#') {
            std::string rest;
            std::getline(f, rest);
        }
        return static_cast<bool>(f);
    };
    std::string magic, ws, hs, maxs;
    if (!field(&magic) || !field(&ws) || !field(&hs) || !field(&maxs)) return false;
    const int w = std::atoi(ws.c_str()), h = std::atoi(hs.c_str()), max = std::atoi(maxs.c_str());
    if (!f || magic != "P6" || max != 255) return false;
    f.get();
    if (!PanoBufferCreate(b, w, h)) return false;
    f.read(reinterpret_cast<char*>(b->data), static_cast<std::streamsize>(b->size));
    return static_cast<bool>(f);
}

// PSNR over every byte of two pictures of one size, skipping a border.
inline double PanoPsnr(const PanoBuffer& a, const PanoBuffer& b, int border = 0) {
    double sum = 0;
    long long n = 0;
    for (int y = border; y < a.height - border; ++y)
        for (int x = border; x < a.width - border; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = PanoPixel(a, x, y)[c] - PanoPixel(b, x, y)[c];
                sum += d * d;
                ++n;
            }
    if (sum == 0) return 99.0;
    return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

// Runs a shell command line made by the test itself; true on exit status 0.
inline bool PanoRun(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool PanoHaveTool(const std::string& name) { return PanoRun("command -v " + name); }

// The largest JPEG photograph of the desktop backgrounds, or "" when none is
// installed.
inline std::string PanoFindPhotograph() {
    namespace fs = std::filesystem;
    std::string best;
    std::uintmax_t bestSize = 0;
    std::error_code ec;
    const fs::path root = "/usr/share/backgrounds/mate";
    if (!fs::exists(root, ec)) return {};
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string path = it->path().string();
        if (!it->is_regular_file(ec) || path.find("/nature/") == std::string::npos) continue;
        if (path.size() < 4 || path.substr(path.size() - 4) != ".jpg") continue;
        const auto size = it->file_size(ec);
        if (size > bestSize) {
            bestSize = size;
            best = path;
        }
    }
    return best;
}

// Four crops of 400 x 300 of the photograph scaled to 1000 wide: overlaps of
// 40, 55 and 25 percent, rows within 10 percent of each other.
struct PanoPhotoCrop {
    int x, y;
};
inline constexpr PanoPhotoCrop kPanoPhotoCrops[] = {{20, 100}, {260, 127}, {440, 108}, {740, 96}};
inline constexpr int kPanoPhotoCropWidth = 400;
inline constexpr int kPanoPhotoCropHeight = 300;

// The photograph scaled to the given width as a picture (the height follows
// its aspect ratio); false when there is none or ImageMagick is missing.
inline bool PanoLoadPhotograph(const std::string& folder, int width, PanoBuffer* out) {
    const std::string photo = PanoFindPhotograph();
    if (photo.empty() || !PanoHaveTool("convert")) return false;
    const std::string ppm = folder + "/photo.ppm";
    if (!PanoRun("convert '" + photo + "' -resize " + std::to_string(width) + "x -strip " + ppm))
        return false;
    return PanoReadPpm(ppm, out);
}

// A copy of the picture with every byte passed through f.
inline void PanoMapBytes(PanoBuffer* b, const std::function<int(int)>& f) {
    for (std::size_t i = 0; i < b->size; ++i)
        b->data[i] = static_cast<uint8_t>(std::max(0, std::min(255, f(b->data[i]))));
}
