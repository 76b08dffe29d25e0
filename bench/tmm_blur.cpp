// A 7 x 7 blur over a 45-megapixel RGB picture, block by block as the
// filtered view runs it, on three storages: a memory picture, the tiled
// memory with a budget large enough for everything, and the tiled memory
// held to 64 MB so that tiles go to the spill file and back.
#include "core/base/QzAllocator.h"
#include "core/filters/QzSmoothFilter.h"
#include "core/image/QzXMemoryImage.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 8208;
constexpr int kHeight = 5472;  // 44.9 million pixels
constexpr int kBlock = 128;

void Fill(QzXImage& img) {
    std::vector<uint8_t> rows(size_t(kWidth) * 3 * kBlock);
    for (int top = 0; top < kHeight; top += kBlock) {
        const int bottom = std::min(top + kBlock, kHeight);
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < kWidth * 3; ++x)
                rows[size_t(y - top) * kWidth * 3 + x] = uint8_t(x * 7 + y * 3 + (x ^ y));
        img.PutPixels(rows.data(), size_t(kWidth) * 3,
                      QzRect(0, int16_t(top), kWidth, int16_t(bottom)), kQzChanThree, 1, 0);
    }
}

// The blur from source into target, one 128 x 128 block at a time with the
// kernel's margin read around it.
int Blur(QzXImage& source, QzXImage& target, QzImagePipe& pipe) {
    const int m = QzImagePipe::MarginOf(pipe.GetKernelSize());
    const size_t srcStride = size_t(kBlock + 2 * m) * 3, dstStride = size_t(kBlock) * 3;
    std::vector<uint8_t> src(srcStride * (kBlock + 2 * m)), dst(dstStride * kBlock);
    for (int top = 0; top < kHeight; top += kBlock) {
        const int bottom = std::min(top + kBlock, kHeight);
        for (int left = 0; left < kWidth; left += kBlock) {
            const int right = std::min(left + kBlock, kWidth);
            const QzRect around(int16_t(left - m), int16_t(top - m), int16_t(right + m),
                                int16_t(bottom + m));
            int rc = source.GetPixels(src.data(), srcStride, around, kQzChanThree, 1);
            if (rc == kQzOk)
                rc = pipe.ProcessRgb(dst.data(), src.data(), right - left, bottom - top, dstStride,
                                     srcStride);
            if (rc == kQzOk)
                rc = target.PutPixels(
                    dst.data(), dstStride,
                    QzRect(int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)),
                    kQzChanThree, 1, 0);
            if (rc != kQzOk) return rc;
        }
    }
    return kQzOk;
}

void BlurMemory(benchmark::State& state) {
    QzXMemoryImage source, target;
    source.Create(kQzPixRGB, kWidth, kHeight, nullptr);
    target.Create(kQzPixRGB, kWidth, kHeight, nullptr);
    Fill(source);
    Fill(target);
    QzBlur2Pass7x7 pipe;
    for (auto _ : state)
        if (Blur(source, target, pipe) != kQzOk) state.SkipWithError("blur failed");
    state.counters["Mpixel/s"] = benchmark::Counter(
        double(kWidth) * kHeight / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

void BlurTiled(benchmark::State& state) {
    const uint64_t budget = uint64_t(state.range(0)) << 20;
    QzTmmSpillFileSpec spill;
    if (TmmInitialize(0, budget, 1, &spill, nullptr) != kQzOk) {
        state.SkipWithError("the tiled memory did not start");
        return;
    }
    {
        QzXTmmImage source, target;
        source.Create(kQzPixRGB, kWidth, kHeight, nullptr);
        target.Create(kQzPixRGB, kWidth, kHeight, nullptr);
        Fill(source);
        // The target's tiles exist before the clock starts, as the memory
        // picture's rows do.
        Fill(target);
        QzBlur2Pass7x7 pipe;
        const QzTmmStatistics before = TmmGetStatistics();
        double seconds = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            if (Blur(source, target, pipe) != kQzOk) state.SkipWithError("blur failed");
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        const QzTmmStatistics after = TmmGetStatistics();
        const double spilled =
            double(after.tileWrites - before.tileWrites + after.tileReads - before.tileReads) *
            kTmmTileBytes / (1 << 20);
        state.counters["Mpixel/s"] = benchmark::Counter(
            double(kWidth) * kHeight / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
        state.counters["evictions"] =
            double(after.evictions - before.evictions) / state.iterations();
        state.counters["spill_MB"] = spilled / state.iterations();
        state.counters["spill_MB/s"] = seconds > 0 ? spilled / seconds : 0;
    }
    TmmTerminate();
}

}  // namespace

BENCHMARK(BlurMemory)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Budget in MB: enough for both pictures, and the 64 MB that makes tiles spill.
BENCHMARK(BlurTiled)
    ->Arg(1024)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
