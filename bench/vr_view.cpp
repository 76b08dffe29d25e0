// Views of a VR panorama as our viewer renders them: a 640 x 480 view of a
// 4096 x 800 cylinder, bilinear (the view at rest) and nearest neighbour
// (while the user drags), at a tilted, zoomed view.
//
// "--write-panorama PATH" writes the cylinder as a binary PPM for the nona
// run in vr_view.sh, which renders the same view.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/vr/QzVRPanorama.h"

namespace {

constexpr int kLength = 4096, kHeight = 800, kViewW = 640, kViewH = 480;
constexpr float kPan = 180, kTilt = 8, kFov = 40;

uint32_t PixelAt(int u, int v) {
    const uint32_t r = uint32_t(u * 255 / kLength), g = uint32_t(v * 255 / kHeight),
                   b = uint32_t(128 + 100 * std::sin(u / 30.0) * std::cos(v / 20.0));
    return 0xff000000u | r << 16 | g << 8 | b;
}

const QzVRPanorama& Panorama() {
    static const QzVRPanorama panorama = [] {
        std::vector<uint32_t> pixels(size_t(kLength) * kHeight);
        for (int v = 0; v < kHeight; ++v)
            for (int u = 0; u < kLength; ++u)
                pixels[size_t(v) * kLength + size_t(u)] = PixelAt(u, v);
        // The limits our writer gives such a cylinder.
        const float t = float(std::atan(3.14159 * kHeight / kLength) * 57.29582790879778);
        QzPanoramaData limits;
        limits.maxPan = 360;
        limits.minTilt = -t;
        limits.maxTilt = t;
        limits.maxFieldOfView = 2 * t;
        limits.defaultFieldOfView = 1.6f * t;
        QzVRPanorama p;
        p.SetPanorama(kLength, kHeight, std::move(pixels), limits);
        return p;
    }();
    return panorama;
}

void BM_VRView(benchmark::State& state) {
    const bool bilinear = state.range(0) != 0;
    const QzVRPanorama& panorama = Panorama();
    const QzVRView view = panorama.Clamp(QzVRView{kPan, kTilt, kFov}, kViewH);
    std::vector<uint32_t> out(size_t(kViewW) * kViewH);
    for (auto _ : state) {
        panorama.Render(view, out.data(), kViewW, kViewH, size_t(kViewW) * 4, bilinear);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(bilinear ? "bilinear (at rest)" : "nearest (dragging)");
}
BENCHMARK(BM_VRView)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

bool WritePanorama(const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", kLength, kHeight);
    std::vector<uint8_t> row(size_t(kLength) * 3);
    for (int v = 0; v < kHeight; ++v) {
        for (int u = 0; u < kLength; ++u) {
            const uint32_t p = PixelAt(u, v);
            row[size_t(u) * 3] = uint8_t(p >> 16);
            row[size_t(u) * 3 + 1] = uint8_t(p >> 8);
            row[size_t(u) * 3 + 2] = uint8_t(p);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-panorama") == 0) {
        if (!WritePanorama(argv[2])) return 1;
        // What vr_view.sh needs for nona: the view's horizontal field and
        // the pan and tilt.
        const double hfov =
            2 * std::atan(std::tan(kFov * M_PI / 360) * kViewW / kViewH) * 180 / M_PI;
        std::printf("%d %d %d %d %.6f %.6f %.6f\n", kLength, kHeight, kViewW, kViewH, hfov,
                    double(kPan), double(kTilt));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
