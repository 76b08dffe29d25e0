// The panorama engine on camera-sized pictures: the automatic join of four
// 12-megapixel crops (registration and merge, three joins) and the
// cylindrical projection of one of them. The crops come from the folder
// named by VP_BENCH_DIR (c0.ppm .. c3.ppm and truth.txt with each crop's
// place in the source, "x y" a line), which panorama.sh makes from an
// enlarged photograph so that the peer tools work on the very same pixels.
//
// "--psnr A.ppm B.ppm X Y" prints the PSNR of A against the region of B at
// (X, Y) of A's size and exits; the script scores every panorama with it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "panorama/PanoPrepare.h"
#include "panorama/PanoRegister.h"
#include "panorama/PanoramaLibrary.h"

namespace {

bool ReadPicture(const std::string& path, PanoBuffer* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // The header's four fields, skipping comment lines (vips writes one).
    int fields[4] = {};
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
        int c = std::fgetc(f);
        while (c == '#' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            if (c == '#')
                while (c != '\n' && c != EOF) c = std::fgetc(f);
            c = std::fgetc(f);
        }
        if (i == 0) {
            ok = c == 'P' && std::fgetc(f) == '6';
            continue;
        }
        std::ungetc(c, f);
        ok = std::fscanf(f, "%d", &fields[i]) == 1;
    }
    ok = ok && std::fgetc(f) != EOF && fields[3] == 255 &&
         PanoBufferCreate(out, fields[1], fields[2]);
    ok = ok && std::fread(out->data, 1, out->size, f) == out->size;
    std::fclose(f);
    return ok;
}

bool WritePicture(const std::string& path, const PanoBuffer& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", b.width, b.height);
    const std::size_t bytes = static_cast<std::size_t>(b.width) * b.height * 3;
    const bool ok = std::fwrite(b.data, 1, bytes, f) == bytes;
    return std::fclose(f) == 0 && ok;
}

struct Crops {
    PanoBuffer picture[4];
    int x[4] = {}, y[4] = {};
    bool ok = false;
};

const Crops& Inputs() {
    static Crops crops = [] {
        Crops c;
        const char* dir = std::getenv("VP_BENCH_DIR");
        if (!dir) return c;
        FILE* truth = std::fopen((std::string(dir) + "/truth.txt").c_str(), "r");
        if (!truth) return c;
        c.ok = true;
        for (int i = 0; i < 4; ++i) {
            c.ok = c.ok && std::fscanf(truth, "%d %d", &c.x[i], &c.y[i]) == 2 &&
                   ReadPicture(std::string(dir) + "/c" + std::to_string(i) + ".ppm", &c.picture[i]);
        }
        std::fclose(truth);
        return c;
    }();
    return crops;
}

// The three joins as the panorama dialog makes them; the largest error of a
// found offset against the truth, in pixels. The panorama is written once.
void BM_StitchFourCrops(benchmark::State& state) {
    const Crops& c = Inputs();
    if (!c.ok) {
        state.SkipWithError("set VP_BENCH_DIR to the crops panorama.sh makes");
        return;
    }
    int worst = 0;
    bool written = false;
    for (auto _ : state) {
        PanoBuffer panorama;
        PanoBufferCreate(&panorama, c.picture[0].width, c.picture[0].height);
        std::memcpy(panorama.data, c.picture[0].data, panorama.size);
        int top = c.y[0];
        for (int i = 1; i < 4; ++i) {
            PanoPointPair pairs[2];
            PanoBuffer joined;
            const int result =
                StitchPair(&joined, &panorama, &c.picture[i], pairs, StitchParams{}, 0, 2, 0, 4);
            if (joined.data == nullptr) {
                state.SkipWithError(("join failed: " + std::to_string(result)).c_str());
                break;
            }
            worst = std::max(worst, std::abs(pairs[0].ax - pairs[0].bx - (c.x[i] - c.x[0])));
            worst = std::max(worst, std::abs(pairs[0].ay - pairs[0].by - (c.y[i] - top)));
            PanoBufferFree(&panorama);
            panorama = joined;
            top = std::max(top, c.y[i]);
        }
        if (!written && std::getenv("VP_BENCH_DIR")) {
            WritePicture(std::string(std::getenv("VP_BENCH_DIR")) + "/ours.ppm", panorama);
            written = true;
        }
        PanoBufferFree(&panorama);
    }
    state.counters["offset_error_px"] = worst;
}

// During an automatic join of two 12-megapixel pictures the dialog handles
// its events only when the engine pumps them: the longest stretch without a
// pump (from the start, between pumps, to the end) is how long Stop or a
// repaint can wait.
using PanoBenchClock = std::chrono::steady_clock;
PanoBenchClock::time_point g_lastPump;
double g_longestGapMs = 0;

void RecordPump(bool) {
    const auto now = PanoBenchClock::now();
    g_longestGapMs = std::max(g_longestGapMs,
                              std::chrono::duration<double, std::milli>(now - g_lastPump).count());
    g_lastPump = now;
}

void BM_JoinEventGap(benchmark::State& state) {
    const Crops& c = Inputs();
    if (!c.ok) {
        state.SkipWithError("set VP_BENCH_DIR to the crops panorama.sh makes");
        return;
    }
    PanoSetPumpHook(RecordPump);
    double longest = 0;
    for (auto _ : state) {
        g_longestGapMs = 0;
        g_lastPump = PanoBenchClock::now();
        PanoPointPair pairs[2];
        PanoBuffer joined;
        StitchPair(&joined, &c.picture[0], &c.picture[1], pairs, StitchParams{}, 0, 2, 0, 4);
        RecordPump(false);
        longest = std::max(longest, g_longestGapMs);
        PanoBufferFree(&joined);
    }
    PanoSetPumpHook(nullptr);
    state.counters["longest_gap_ms"] = longest;
}

// The projection of one 4000 x 3000 crop for the 5.55 mm lens on a 6.64 mm
// sensor.
void BM_ProjectCylinder(benchmark::State& state) {
    const Crops& c = Inputs();
    if (!c.ok) {
        state.SkipWithError("set VP_BENCH_DIR to the crops panorama.sh makes");
        return;
    }
    for (auto _ : state) {
        PanoBuffer picture;
        PanoBufferCreate(&picture, c.picture[0].width, c.picture[0].height);
        std::memcpy(picture.data, c.picture[0].data, picture.size);
        if (ProjectForCamera(&picture, 5.55, 6.64, "") != 1)
            state.SkipWithError("projection failed");
        benchmark::DoNotOptimize(picture.data);
        PanoBufferFree(&picture);
    }
}

BENCHMARK(BM_StitchFourCrops)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_JoinEventGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ProjectCylinder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int Psnr(const char* a, const char* b, int x0, int y0) {
    PanoBuffer pa, pb;
    if (!ReadPicture(a, &pa) || !ReadPicture(b, &pb) || x0 < 0 || y0 < 0 ||
        x0 + pa.width > pb.width || y0 + pa.height > pb.height) {
        std::fprintf(stderr, "panorama_bench: cannot compare %s with %s\n", a, b);
        return 1;
    }
    double sum = 0;
    for (int y = 0; y < pa.height; ++y) {
        const uint8_t* ra = pa.data + static_cast<std::size_t>(y) * pa.width * 3;
        const uint8_t* rb = pb.data + (static_cast<std::size_t>(y + y0) * pb.width + x0) * 3;
        for (int i = 0; i < pa.width * 3; ++i) sum += (ra[i] - rb[i]) * double(ra[i] - rb[i]);
    }
    const double mse = sum / (3.0 * pa.width * pa.height);
    std::printf("%.2f\n", mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse));
    PanoBufferFree(&pa);
    PanoBufferFree(&pb);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--psnr") == 0)
        return Psnr(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
