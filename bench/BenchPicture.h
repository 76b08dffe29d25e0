// The 24-megapixel test picture that several benchmarks share, and the binary
// PPM files through which the peer tools get the very same pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int kWidth = 6000, kHeight = 4000;

// A photograph-like test picture: smooth colour gradients with a little
// pseudo-random texture, so that quantising it has work to do.
inline std::vector<uint8_t> MakePixels() {
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
            auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            p[0] = clamp(x * 255 / kWidth + noise);
            p[1] = clamp(y * 255 / kHeight + noise);
            p[2] = clamp(((x + y) / 40 % 256 + (x ^ y) % 32) + noise);
        }
    return rgb;
}

inline bool WritePpm(const char* path, const std::vector<uint8_t>& rgb) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok;
}

inline bool ReadPpm(const char* path, std::vector<uint8_t>& rgb) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    int w = 0, h = 0, maxval = 0;
    const bool header = std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) == 3 && std::fgetc(f) != EOF;
    bool ok = header && w == kWidth && h == kHeight && maxval == 255;
    if (ok) {
        rgb.resize(size_t(w) * h * 3);
        ok = std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
    }
    std::fclose(f);
    return ok;
}
