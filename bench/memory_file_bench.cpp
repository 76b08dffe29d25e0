// Writing a memory file in 4 KB pieces, as the JPEG writer's destination
// manager fills it, beside a std::vector<uint8_t> that grows the same way:
// the vector is what a growable block costs when it grows geometrically.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXMemoryFile.h"

namespace {

constexpr size_t kPiece = 4096;

const std::vector<uint8_t>& Piece() {
    static const std::vector<uint8_t> piece = [] {
        std::vector<uint8_t> p(kPiece);
        for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 31 + 7);
        return p;
    }();
    return piece;
}

size_t TotalBytes(const benchmark::State& state) {
    return static_cast<size_t>(state.range(0)) << 20;
}

void SetCounters(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(TotalBytes(state)));
}

void BM_MemoryFileWrite(benchmark::State& state) {
    const size_t total = TotalBytes(state);
    const std::vector<uint8_t>& piece = Piece();
    for (auto _ : state) {
        QzXMemoryFile file;
        if (!file.Open(QzFile::kModeFillMemory)) {
            state.SkipWithError("cannot open the memory file");
            return;
        }
        for (size_t done = 0; done < total; done += kPiece)
            if (file.Write(piece.data(), kPiece) != static_cast<int64_t>(kPiece)) {
                state.SkipWithError("write failed");
                return;
            }
        benchmark::DoNotOptimize(file.GetSize());
    }
    SetCounters(state);
}

void BM_VectorWrite(benchmark::State& state) {
    const size_t total = TotalBytes(state);
    const std::vector<uint8_t>& piece = Piece();
    for (auto _ : state) {
        std::vector<uint8_t> block;
        block.reserve(QzFile::kMemoryFileGrain);  // the memory file's first block
        for (size_t done = 0; done < total; done += kPiece)
            block.insert(block.end(), piece.begin(), piece.end());
        benchmark::DoNotOptimize(block.data());
    }
    SetCounters(state);
}

// Megabytes written per run.
BENCHMARK(BM_MemoryFileWrite)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorWrite)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
