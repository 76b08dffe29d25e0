// Pixel filters over a 24-megapixel RGB picture, read through the filtered
// view block by block and written into a second picture, as the filter
// commands apply them, on one thread (the filters against libvips in one
// process: bench/core_vs_vips.cpp). --write-ppm=PATH writes the picture.
#include "core/filters/QzImagePipe.h"
#include "core/filters/QzMTF3x3.h"
#include "core/filters/QzSharpFilter.h"
#include "core/filters/QzSmoothFilter.h"
#include "core/filters/QzXFilteredImage.h"
#include "core/filters/QzXHSVPipe.h"
#include "core/filters/QzXSobel.h"
#include "core/image/QzXMemoryImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// 6000 x 4000 does not divide evenly by 128: a pass takes 47 x 32 blocks, the last column 112
// pixels wide and the last row 32 high.
constexpr int kBlock = 128;

// Smooth gradients with noise and hard edges, like a photograph's mix.
std::vector<uint8_t> MakePicture() {
    std::vector<uint8_t> px(size_t(kWidth) * kHeight * 3);
    // The fixed seed gives the same noise, and so the same picture, on every run; figures from
    // different runs stay comparable.
    std::mt19937 rng(1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &px[(size_t(y) * kWidth + x) * 3];
            const int noise = int(rng() % 17) - 8;
            // Steps of 0, 40 or 80 that change every 97 columns and 61 rows: at x = 97, y = 61 the
            // sum is 2, so edge is 80.
            const int edge = ((x / 97 + y / 61) % 3) * 40;
            // Clamped before narrowing, since the sum can leave the byte range: at x = 5999 with
            // noise 8 and edge 80 it is 254 + 8 + 40 = 302, which would wrap to 46 instead of
            // stopping at 255.
            p[0] = uint8_t(std::clamp(x * 255 / kWidth + noise + edge / 2, 0, 255));
            p[1] = uint8_t(std::clamp(y * 255 / kHeight - noise + edge, 0, 255));
            p[2] = uint8_t(std::clamp((x + y) % 256 + noise, 0, 255));
        }
    return px;
}

// Built on the first call and then shared by the benchmarks and WritePpm, so callers must only
// read from it. It is never deleted. Callers fetch it ahead of their timing loop, which keeps the
// making of the picture out of the figures.
QzXMemoryImage& Source() {
    static QzXMemoryImage* picture = [] {
        auto* p = new QzXMemoryImage;
        p->Create(kQzPixRGB, kWidth, kHeight, nullptr);
        const std::vector<uint8_t> px = MakePicture();
        p->PutPixels(px.data(), size_t(kWidth) * 3, QzRect(0, 0, kWidth, kHeight), kQzChanThree, 1,
                     0);
        return p;
    }();
    return *picture;
}

// Reads the view in blocks and writes them into target.
bool CopyBlocks(QzXImage& view, QzXImage& target) {
    // The row stride stays at kBlock * 3 bytes for the narrower blocks at the right edge too, so
    // one buffer serves the whole pass.
    std::vector<uint8_t> block(size_t(kBlock) * kBlock * 3);
    for (int top = 0; top < kHeight; top += kBlock)
        for (int left = 0; left < kWidth; left += kBlock) {
            const QzRect r(int16_t(left), int16_t(top), int16_t(std::min(left + kBlock, kWidth)),
                           int16_t(std::min(top + kBlock, kHeight)));
            if (view.GetPixels(block.data(), size_t(kBlock) * 3, r, kQzChanThree, 1) != kQzOk ||
                target.PutPixels(block.data(), size_t(kBlock) * 3, r, kQzChanThree, 1, 0) != kQzOk)
                return false;
        }
    return true;
}

// make runs once per call, outside the timed loop, and its pipe is reused by every iteration. The
// view gets only a raw pointer to the pipe, which is therefore declared first and outlives it.
void RunFilter(benchmark::State& state, const std::function<QzImagePipe*()>& make) {
    QzXMemoryImage& source = Source();
    QzXMemoryImage target;
    if (target.Create(kQzPixRGB, kWidth, kHeight, nullptr) != kQzOk) {
        state.SkipWithError("no memory for the target");
        return;
    }
    std::unique_ptr<QzImagePipe> pipe(make());
    QzXFilteredImage view;
    view.Attach(&source, pipe.get());
    for (auto _ : state) {
        if (!CopyBlocks(view, target)) {
            state.SkipWithError("copy failed");
            return;
        }
        benchmark::ClobberMemory();
    }
    // Items are pixels, 24 million per iteration, so the reported rate reads as pixels per second.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// The baseline: the same block loop with no view or pipe between, so what the other benchmarks
// take beyond it is the cost of filtering.
void BM_Copy(benchmark::State& state) {
    QzXMemoryImage& source = Source();
    QzXMemoryImage target;
    target.Create(kQzPixRGB, kWidth, kHeight, nullptr);
    for (auto _ : state) CopyBlocks(source, target);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_Gaussian7(benchmark::State& state) {
    RunFilter(state, [] { return new QzGaussianBlur2Pass7x7; });
}

void BM_Sharpen5(benchmark::State& state) {
    RunFilter(state, [] { return new QzSharp2Pass5x5; });
}

void BM_Convolve3(benchmark::State& state) {
    RunFilter(state, [] {
        auto* pipe = new QzMTF3x3;
        // The two weights sit in opposite corners and add up to 0, so equal pixels cancel out.
        const double emboss[9] = {-1, 0, 0, 0, 0, 0, 0, 0, 1};
        pipe->SetKernel(emboss);
        pipe->SetBias(128);
        return pipe;
    });
}

void BM_Sobel(benchmark::State& state) {
    RunFilter(state, [] { return new QzXOutline; });
}

void BM_Hsv(benchmark::State& state) {
    RunFilter(state, [] {
        auto* pipe = new QzXHSVPipe;
        pipe->FillSaturationTable(0);
        return pipe;
    });
}

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Gaussian7)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Sharpen5)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Convolve3)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Sobel)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Hsv)->Unit(benchmark::kMillisecond)->MinTime(1.0);

bool WritePpm(const char* path) {
    std::vector<uint8_t> px(size_t(kWidth) * kHeight * 3);
    if (Source().GetPixels(px.data(), size_t(kWidth) * 3, QzRect(0, 0, kWidth, kHeight),
                           kQzChanThree, 1) != kQzOk)
        return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    const bool ok = std::fwrite(px.data(), 1, px.size(), f) == px.size();
    // fclose comes first in the test so that the file is closed even after a short write, and so
    // that an error in flushing the last buffered bytes also counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string flag = "--write-ppm=";
    // Taken only as the sole argument and before the benchmark library sees the command line. The
    // path is whatever follows the 12 characters of the flag; no benchmark runs in this mode.
    if (argc == 2 && std::strncmp(argv[1], flag.c_str(), flag.size()) == 0)
        return WritePpm(argv[1] + flag.size()) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
