// Movie writing as the program does it: 100 prepared 640 x 480 frames to a
// movie of 'jpeg' frames (CreateMovieFromImages), and an 8000 x 1200
// panorama to a VR movie of Cinepak tiles on 1 and 4 threads
// (CreateVRMovie on the panorama turned a quarter to the left).
//
// "--write-frames PATH" writes the 100 frames as raw RGB, and
// "--write-strips PATH" the VR tiles (1200 x 250 each, padded to 1200 x 252
// as our encoder pads them) for the ffmpeg runs in movies.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/image/QzXMemoryImage.h"
#include "core/views/QzX90LImage.h"
#include "media/movie/CQuickTime.h"
#include "platform/os/QzTempFolder.h"

namespace {

constexpr int kFrameW = 640, kFrameH = 480, kFrames = 100;
constexpr int kPanoW = 8000, kPanoH = 1200;

// Fills the picture one row at a time through a single reused buffer and returns null if it cannot
// be created. The seed shifts red and blue, so successive frames differ.
std::unique_ptr<QzXMemoryImage> MakeRgb(int w, int h, int seed) {
    auto p = std::make_unique<QzXMemoryImage>();
    if (p->Create(kQzPixRGB, w, h, nullptr) != kQzOk) return nullptr;
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The cast keeps the low eight bits, so red wraps instead of saturating: at x = 0, w =
            // 640 and seed 99, 693 * 255 / 640 is 276, stored as 20.
            row[size_t(x) * 3] = uint8_t((x + seed * 7) * 255 / w);
            row[size_t(x) * 3 + 1] = uint8_t((y * 3 + x / 16) & 0xFF);
            row[size_t(x) * 3 + 2] = uint8_t((x ^ y) + seed);
        }
        p->PutPixels(row.data(), row.size(), QzRect(0, int16_t(y), int16_t(w), int16_t(y + 1)),
                     kQzChanThree, 1, 0);
    }
    return p;
}

// Built on the first call and kept until exit. The benchmark calls this ahead of its timed loop,
// so making the frames is not measured.
std::vector<std::unique_ptr<QzXMemoryImage>>& Frames() {
    static auto frames = [] {
        std::vector<std::unique_ptr<QzXMemoryImage>> f;
        for (int i = 0; i < kFrames; ++i) f.push_back(MakeRgb(kFrameW, kFrameH, i));
        return f;
    }();
    return frames;
}

// The static keeps ownership; callers only borrow the pointer and must not delete it.
QzXMemoryImage* Panorama() {
    static auto pano = MakeRgb(kPanoW, kPanoH, 3);
    return pano.get();
}

void BM_MovieFromFrames(benchmark::State& state) {
    std::vector<QzXImage*> list;
    for (auto& f : Frames()) list.push_back(f.get());
    for (auto _ : state) {
        CQuickTime movie;
        // The chain stops at the first step that fails, and flattening counts in the measured
        // time.
        if (!movie.CreateTempMovie() ||
            !movie.CreateMovieFromImages(kFrameW, kFrameH, 15, list.data(), kFrames) ||
            !movie.FlattenTempMovie())
            state.SkipWithError("the movie was not made");
    }
    // The count is per iteration, and the library scales it by the iterations run: 10 iterations
    // in 2 s give 500 frames/s.
    state.counters["frames/s"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MovieFromFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VRMovie(benchmark::State& state) {
    QzX90LImage turned;
    turned.Attach(Panorama());
    const std::string target = QzTempFolder::Path() + "/bench-vr.mov";
    for (auto _ : state) {
        CQuickTime vr;
        vr.SetTileThreads(int(state.range(0)));
        if (!vr.CreateVRMovie(&turned, target.c_str())) state.SkipWithError("no VR movie");
    }
    std::remove(target.c_str());
    // Each iteration handles 8000 * 1200 / 1e6 = 9.6 megapixels.
    state.counters["MP/s"] = benchmark::Counter(double(kPanoW) * kPanoH / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
// Rates must use wall time here: the default CPU time covers only the main thread and would miss
// work done on tile threads.
BENCHMARK(BM_VRMovie)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

bool WriteFrames(const char* path) {
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    std::vector<uint8_t> rgb(size_t(kFrameW) * kFrameH * 3);
    for (auto& f : Frames()) {
        // Rows are packed at 640 * 3 = 1920 bytes, so each frame adds exactly 921600 bytes with no
        // gaps.
        f->GetPixels(rgb.data(), size_t(kFrameW) * 3, QzRect(0, 0, kFrameW, kFrameH), kQzChanThree,
                     1);
        std::fwrite(rgb.data(), 1, rgb.size(), out);
    }
    return std::fclose(out) == 0;
}

bool WriteStrips(const char* path) {
    QzX90LImage turned;
    turned.Attach(Panorama());
    const int w = turned.GetWidth(), n = CQuickTime::TileCountFor(turned.GetHeight());
    // Rounds the tile height up to a multiple of 4: 250 gives 253 / 4 * 4 = 252.
    const int h = turned.GetHeight() / n, h4 = (h + 3) / 4 * 4;
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    std::vector<uint8_t> strip(size_t(w) * 3 * size_t(h));
    for (int i = 0; i < n; ++i) {
        turned.GetPixels(strip.data(), size_t(w) * 3,
                         QzRect(0, int16_t(i * h), int16_t(w), int16_t(i * h + h)), kQzChanThree,
                         1);
        std::fwrite(strip.data(), 1, strip.size(), out);
        // Repeats the tile's last row until the padded height is reached, twice for 250 rows.
        for (int y = h; y < h4; ++y)
            std::fwrite(strip.data() + size_t(h - 1) * w * 3, 1, size_t(w) * 3, out);
    }
    // Raw RGB has no header, so width, padded height and tile count go to standard output.
    std::printf("%d %d %d\n", w, h4, n);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The export modes return before the benchmark library parses the arguments.
    if (argc == 3 && std::strcmp(argv[1], "--write-frames") == 0)
        return WriteFrames(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--write-strips") == 0)
        return WriteStrips(argv[2]) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
