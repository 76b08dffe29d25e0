// Resizing and free rotation of a 24-megapixel RGB picture, each the way the
// program does it: CopyImage from the picture (through a resized view) into a
// memory picture of the new size, or from a rotated view into one of the
// turned size. Resizes go to 1920 and to 160 pixels wide, nearest and
// bilinear; the rotation is 30 degrees.
//
// The picture is read from the binary PPM named by VP_BENCH_INPUT; without it
// a picture is made here (against libvips: bench/core_vs_vips.cpp). "--write-ppm PATH" writes that
// picture and exits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/image/QzXMemoryImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXRotatedImage.h"

#include "bench/BenchPicture.h"

namespace {

QzXMemoryImage* Source() {
    static QzXMemoryImage* picture = [] {
        std::vector<uint8_t> rgb;
        const char* input = std::getenv("VP_BENCH_INPUT");
        if (!input || !ReadPpm(input, rgb)) rgb = MakePixels();
        auto* p = new QzXMemoryImage;
        if (p->Create(kQzPixRGB, kWidth, kHeight, nullptr) != kQzOk ||
            p->PutPixels(rgb.data(), size_t(kWidth) * 3, QzRect(0, 0, kWidth, kHeight),
                         kQzChanThree, 1, 0) != kQzOk) {
            std::fprintf(stderr, "resize_bench: cannot make the source picture\n");
            std::exit(1);
        }
        return p;
    }();
    return picture;
}

// Megapixels of the source handled a second.
void Report(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void Resize(benchmark::State& state, int width, int quality) {
    QzXMemoryImage* src = Source();
    const int height = int(int64_t(kHeight) * width / kWidth);
    for (auto _ : state) {
        QzXMemoryImage dst;
        if (dst.Create(kQzPixRGB, width, height, nullptr) != kQzOk ||
            CopyImage(&dst, src, kQzChanThree, 0, nullptr, quality) != kQzOk)
            state.SkipWithError("resize failed");
        benchmark::DoNotOptimize(dst.HasStorage());
    }
    Report(state);
}

void BM_ResizeNearest1920(benchmark::State& state) { Resize(state, 1920, 0); }
void BM_ResizeBilinear1920(benchmark::State& state) { Resize(state, 1920, 1); }
void BM_ResizeNearest160(benchmark::State& state) { Resize(state, 160, 0); }
void BM_ResizeBilinear160(benchmark::State& state) { Resize(state, 160, 1); }

void BM_Rotate30(benchmark::State& state) {
    QzXMemoryImage* src = Source();
    for (auto _ : state) {
        QzXRotatedImage view;
        QzXMemoryImage dst;
        if (view.Attach(src, 300) != kQzOk ||
            dst.Create(kQzPixRGB, view.GetWidth(), view.GetHeight(), nullptr) != kQzOk ||
            CopyImage(&dst, &view, kQzChanThree, 0, nullptr, 1) != kQzOk)
            state.SkipWithError("rotation failed");
        benchmark::DoNotOptimize(dst.HasStorage());
    }
    Report(state);
}

BENCHMARK(BM_ResizeNearest1920)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeBilinear1920)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeNearest160)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeBilinear160)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-ppm") == 0)
        return WritePpm(argv[2], MakePixels()) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
