// What the VR viewer's tests share: a synthetic cylinder picture with
// landmark columns, its VR movie made by our writer, and the limits our
// writer gives a picture of that size.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/views/QzX90LImage.h"
#include "media/movie/CQuickTime.h"
#include "media/vr/QzVRPanorama.h"
#include "tests/media/MediaTestSupport.h"

namespace vr_test {

// A smooth panorama (red across, green down, a gentle blue ripple) with
// white landmark columns, three pixels wide.
inline std::array<uint8_t, 3> PanoramaPixel(int u, int v, int width, int height,
                                            const std::vector<int>& landmarks) {
    for (int c : landmarks)
        if (u >= c - 1 && u <= c + 1) return {255, 255, 255};
    return {uint8_t(u * 255 / width), uint8_t(v * 255 / height),
            uint8_t(128 + 60 * std::sin(u / 40.0) * std::cos(v / 15.0))};
}

inline std::vector<uint32_t> PanoramaPixels(int width, int height,
                                            const std::vector<int>& landmarks) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int v = 0; v < height; ++v)
        for (int u = 0; u < width; ++u) {
            const auto p = PanoramaPixel(u, v, width, height, landmarks);
            pixels[size_t(v) * size_t(width) + size_t(u)] =
                0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    return pixels;
}

// The limits our writer puts in 'pdat' for a panorama width around and
// height high, written out: T = atan(3.14159 height / width) in degrees.
inline QzPanoramaData WriterLimits(int width, int height) {
    const double t = std::atan(3.14159 * height / width) * 57.29582790879778;
    QzPanoramaData p;
    p.minPan = 0;
    p.maxPan = 360;
    p.minTilt = float(-t);
    p.maxTilt = float(t);
    p.minFieldOfView = 0;
    p.maxFieldOfView = float(2 * t);
    p.defaultFieldOfView = float(0.8 * 2 * t);
    return p;
}

// A VR movie of the panorama at path, made by our writer.
inline bool MakeVRMovie(const std::string& path, int width, int height,
                        const std::vector<int>& landmarks) {
    auto panorama = MediaTest::RgbPicture(
        width, height, [&](int u, int v) { return PanoramaPixel(u, v, width, height, landmarks); });
    QzX90LImage turned;
    if (!panorama || turned.Attach(panorama.get()) != kQzOk) return false;
    CQuickTime writer;
    return writer.CreateVRMovie(&turned, path.c_str());
}

}  // namespace vr_test
