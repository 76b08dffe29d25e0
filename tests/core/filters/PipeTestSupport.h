// Runs pipes on blocks held as tight rows, the way the filtered view and the
// pipeline call them: strided buffers with guard bytes past every row, so a
// pipe that strays beyond its rows or changes its source is caught.
#pragma once

#include "core/filters/QzImagePipe.h"
#include "core/image/QzImageTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace pipetest {

using Bytes = std::vector<uint8_t>;

// width x height pixels of bpp bytes, rows without padding.
struct Block {
    int width = 0;
    int height = 0;
    int bpp = 1;
    Bytes px;

    uint8_t& At(int x, int y, int c = 0) { return px[(size_t(y) * width + x) * bpp + c]; }
    uint8_t At(int x, int y, int c = 0) const { return px[(size_t(y) * width + x) * bpp + c]; }
};

inline Block Flat(int width, int height, int bpp, uint8_t value) {
    return Block{width, height, bpp, Bytes(size_t(width) * height * bpp, value)};
}

// Every row the same bytes (a pattern of width x bpp bytes).
inline Block RowsOf(const Bytes& row, int bpp, int height) {
    Block b{int(row.size()) / bpp, height, bpp, {}};
    for (int y = 0; y < height; ++y) b.px.insert(b.px.end(), row.begin(), row.end());
    return b;
}

inline Block Random(int width, int height, int bpp, unsigned seed) {
    std::mt19937 rng(seed);
    Block b = Flat(width, height, bpp, 0);
    for (auto& v : b.px) v = static_cast<uint8_t>(rng());
    return b;
}

struct PipeRun {
    int result = -1;
    Block out;
};

// Calls ProcessRgb (bpp 3) or ProcessGray (bpp 1) for a destination of
// width x height; src must carry the pipe's margin on every side.
inline PipeRun RunPipe(QzImagePipe& pipe, const Block& src, int width, int height) {
    const int bpp = src.bpp;
    const int margin = QzImagePipe::MarginOf(pipe.GetKernelSize());
    EXPECT_EQ(src.width, width + 2 * margin) << "test source lacks the pipe's margin";
    EXPECT_EQ(src.height, height + 2 * margin) << "test source lacks the pipe's margin";

    const size_t srcRow = size_t(src.width) * bpp;
    const size_t srcStride = srcRow + 7;
    Bytes srcBuf(srcStride * src.height, 0xA5);
    for (int y = 0; y < src.height; ++y)
        std::copy_n(src.px.begin() + y * srcRow, srcRow, srcBuf.begin() + y * srcStride);
    const Bytes srcCopy = srcBuf;

    const size_t dstRow = size_t(width) * bpp;
    const size_t dstStride = dstRow + 5;
    Bytes dstBuf(dstStride * height + 1, 0x5A);

    PipeRun run;
    run.result =
        bpp == 3
            ? pipe.ProcessRgb(dstBuf.data(), srcBuf.data(), width, height, dstStride, srcStride)
            : pipe.ProcessGray(dstBuf.data(), srcBuf.data(), width, height, dstStride, srcStride);
    EXPECT_EQ(srcBuf, srcCopy) << "the pipe changed its source";
    for (int y = 0; y < height; ++y)
        for (size_t i = dstRow; i < dstStride; ++i)
            EXPECT_EQ(dstBuf[y * dstStride + i], 0x5A) << "wrote past row " << y;
    EXPECT_EQ(dstBuf.back(), 0x5A) << "wrote past the last row";

    run.out = Flat(width, height, bpp, 0);
    for (int y = 0; y < height; ++y)
        std::copy_n(dstBuf.begin() + y * dstStride, dstRow, run.out.px.begin() + y * dstRow);
    return run;
}

}  // namespace pipetest
