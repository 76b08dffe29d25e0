// Small helpers the core's tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/QzRect.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXImage.h"
#include "core/threads/QzThreadPool.h"

// A rectangle from plain ints; the tests' coordinates all fit 16 bits.
inline QzRect R(int l, int t, int r, int b) {
    return QzRect(int16_t(l), int16_t(t), int16_t(r), int16_t(b));
}

// Rows of r in channels read with GetPixels into rows of rowBytes; bytes the
// read leaves alone stay 0xEE.
inline std::vector<uint8_t> ReadRows(QzXImage& img, QzRect r, int channels, size_t rowBytes) {
    std::vector<uint8_t> rows(rowBytes * size_t(r.Height()), 0xEE);
    EXPECT_EQ(img.GetPixels(rows.data(), rowBytes, r, channels, 1), kQzOk);
    return rows;
}

// A palette of black, white, red, green, blue and grey 128.
inline std::unique_ptr<QzPalette> SixColours() {
    std::unique_ptr<QzPalette> p(new QzPalette(6));
    const uint8_t c[6][3] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},
                             {0, 255, 0}, {0, 0, 255},     {128, 128, 128}};
    for (int i = 0; i < 6; ++i) p->SetColor(i, c[i][0], c[i][1], c[i][2]);
    return p;
}

// Gives the shared worker pool a thread count for one scope; the machine's
// count again on leaving.
class SharedPoolThreads
{
public:
    explicit SharedPoolThreads(int threads) { QzThreadPool::Shared().SetThreadCount(threads); }
    ~SharedPoolThreads() { QzThreadPool::Shared().SetThreadCount(0); }
    SharedPoolThreads(const SharedPoolThreads&) = delete;
    SharedPoolThreads& operator=(const SharedPoolThreads&) = delete;
};
