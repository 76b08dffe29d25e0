// Pixel-type conversion of a 24-megapixel RGB picture: to grey, to bilevel
// through the ordered pattern, and to 256 colours (optimal palette, then error
// diffusion), each the way the program does it: a mode-changed view copied
// block by block into a new memory picture.
//
// The picture is read from the binary PPM named by VP_BENCH_INPUT; without it
// a picture is made here (grey against libvips: bench/core_vs_vips.cpp). "--write-ppm PATH" writes
// that picture and exits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/convert/QzPaletteBuilders.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXMemoryImage.h"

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
            std::fprintf(stderr, "convert_bench: cannot make the source picture\n");
            std::exit(1);
        }
        return p;
    }();
    return picture;
}

void Convert(benchmark::State& state, int type, int dither, bool optimalPalette) {
    QzXMemoryImage* source = Source();
    for (auto _ : state) {
        std::unique_ptr<QzPalette> palette;
        if (optimalPalette && CreateOptimalPalette(palette, source, 256, 0) != kQzOk) {
            state.SkipWithError("no palette");
            return;
        }
        QzXModeChangedImage view;
        QzXMemoryImage target;
        if (view.Attach(source, type, palette.get(), dither) != kQzOk ||
            target.CopyFrom(&view, nullptr) != kQzOk) {
            state.SkipWithError("conversion failed");
            return;
        }
        benchmark::DoNotOptimize(target.GetRowBytes());
    }
    const double pixels = double(kWidth) * kHeight;
    state.counters["MP/s"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RgbToGray(benchmark::State& s) { Convert(s, kQzPixGray, 0, false); }
void BM_RgbToBilevelPattern(benchmark::State& s) {
    Convert(s, kQzPixBilevel, kQzDitherMethodPattern, false);
}
void BM_RgbTo256ColoursDiffusion(benchmark::State& s) {
    Convert(s, kQzPixIndexed, kQzDitherMethodDiffusion, true);
}

BENCHMARK(BM_RgbToGray)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RgbToBilevelPattern)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RgbTo256ColoursDiffusion)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-ppm") == 0)
        return WritePpm(argv[2], MakePixels()) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
