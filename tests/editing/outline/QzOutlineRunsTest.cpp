// The selection outline's runs and bits against a brute-force reading of
// the same rules: masks with holes, soft (feathered) values and plain
// rectangles, at zooms in and out, over the whole selection and over a
// scrolled part of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "editing/outline/QzOutlineRuns.h"

namespace {

struct MaskPicture {
    int w, h;
    std::vector<uint8_t> bytes;
    bool At(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && bytes[size_t(y) * w + x] != 0;
    }
};

// Boundaries of the outline pixels of a zoomed-out row: the 8.8 step
// taken straight from the zoom; the leftover joins the last group.
std::vector<int> Groups(int length, int n, int d) {
    std::vector<int> b;
    if (n >= d) {
        for (int i = 0; i <= length; ++i) b.push_back(i);
        return b;
    }
    const long step = long(d) * 256 / n;
    for (long i = 0; ((i + 1) * step) / 256 <= length; ++i) b.push_back(int(i * step / 256));
    if (b.empty()) b.push_back(0);
    b.push_back(length);
    return b;
}

// The expected bits, pixel by pixel.
std::vector<std::vector<bool>> Expected(const MaskPicture& m, int n, int d, const QzRect& source,
                                        int* fw, int* fh) {
    const std::vector<int> cols = Groups(m.w, n, d), rows = Groups(m.h, n, d);
    const int rw = int(cols.size()) - 1, rh = int(rows.size()) - 1;
    auto reduced = [&](int c, int r) {
        if (c < 0 || r < 0 || c >= rw || r >= rh) return false;
        for (int y = rows[size_t(r)]; y < rows[size_t(r) + 1]; ++y)
            for (int x = cols[size_t(c)]; x < cols[size_t(c) + 1]; ++x)
                if (m.At(x, y)) return true;
        return false;
    };
    auto groupOf = [&](const std::vector<int>& b, int p) {
        int g = 0;
        while (g + 1 < int(b.size()) - 1 && b[size_t(g) + 1] <= p) ++g;
        return g;
    };
    const int zoom = n >= d ? n / d : 1;
    const int c0 = n >= d ? source.left : groupOf(cols, source.left);
    const int r0 = n >= d ? source.top : groupOf(rows, source.top);
    *fw = (source.Width() * n + d - 1) / d;
    *fh = (source.Height() * n + d - 1) / d + 1;
    std::vector<std::vector<bool>> out(size_t(*fh), std::vector<bool>(size_t(*fw), false));
    for (int y = 0; y < *fh; ++y)
        for (int x = 0; x < *fw; ++x) {
            const int c = c0 + x / zoom, r = r0 + y / zoom, sx = x % zoom, sy = y % zoom;
            if (!reduced(c, r)) continue;
            const bool l = !reduced(c - 1, r), rt = !reduced(c + 1, r), t = !reduced(c, r - 1),
                       b = !reduced(c, r + 1);
            out[size_t(y)][size_t(x)] = zoom == 1 ? (l || rt || t || b)
                                                  : ((t && sy == 0) || (b && sy == zoom - 1) ||
                                                     (l && sx == 0) || (rt && sx == zoom - 1));
        }
    return out;
}

MaskPicture Ring() {
    MaskPicture m{37, 29, {}};
    m.bytes.assign(size_t(m.w) * m.h, 0);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            const int dx = x - 18, dy = y - 14, r2 = dx * dx + dy * dy;
            if (r2 <= 13 * 13 && r2 >= 5 * 5) m.bytes[size_t(y) * m.w + x] = 255;
        }
    return m;
}

MaskPicture Feathered() {
    MaskPicture m{41, 23, {}};
    m.bytes.assign(size_t(m.w) * m.h, 0);
    for (int y = 3; y < 20; ++y)
        for (int x = 4; x < 35; ++x)
            m.bytes[size_t(y) * m.w + x] = uint8_t(x < 8 || y > 16 ? 37 : 255);
    m.bytes[size_t(10) * m.w + 20] = 0;  // a pin hole
    m.bytes[size_t(1) * m.w + 38] = 1;   // a faint speck apart
    return m;
}

MaskPicture Blobs() {
    MaskPicture m{64, 48, {}};
    m.bytes.assign(size_t(m.w) * m.h, 0);
    uint32_t seed = 99;
    for (uint8_t& b : m.bytes) {
        seed = seed * 1103515245u + 12345u;
        b = ((seed >> 16) % 100) < 45 ? 200 : 0;
    }
    return m;
}

}  // namespace

TEST(QzOutlineRunsTest, BitsMatchTheBoundaryAtEveryZoom) {
    const MaskPicture masks[] = {Ring(), Feathered(), Blobs()};
    const int zooms[][2] = {{1, 1}, {2, 1}, {4, 1}, {2, 3}, {1, 3}, {1, 4}};
    for (const MaskPicture& m : masks)
        for (const auto& z : zooms) {
            QzOutlineRuns runs;
            ASSERT_EQ(runs.BuildFromMask(m.bytes.data(), m.w, m.h, z[0], z[1]), 0);
            EXPECT_FALSE(runs.IsFull());
            const QzRect sources[] = {QzRect(0, 0, int16_t(m.w), int16_t(m.h)),
                                      QzRect(6, 3, int16_t(m.w - 2), int16_t(m.h - 5))};
            for (const QzRect& source : sources) {
                std::vector<uint8_t> bits;
                int fw = 0, fh = 0, ew = 0, eh = 0;
                const int rowBytes = runs.Render(source, z[0], z[1], &bits, &fw, &fh);
                const auto want = Expected(m, z[0], z[1], source, &ew, &eh);
                ASSERT_EQ(fw, ew);
                ASSERT_EQ(fh, eh);
                ASSERT_GT(rowBytes, 0);
                EXPECT_EQ(rowBytes % 8, 0);
                EXPECT_EQ(bits.size() % (size_t(rowBytes) * 64), 0u);
                for (int y = 0; y < fh; ++y)
                    for (int x = 0; x < fw; ++x) {
                        const bool got =
                            bits[size_t(y) * rowBytes + size_t(x / 8)] & (0x80 >> (x % 8));
                        ASSERT_EQ(got, bool(want[size_t(y)][size_t(x)]))
                            << m.w << " zoom " << z[0] << "/" << z[1] << " source " << source.left
                            << " at " << x << "," << y;
                    }
            }
        }
}

TEST(QzOutlineRunsTest, RunsJoinEqualEdgesAndAFullSelectionIsKnown) {
    // A 6 x 3 full block: the top row is one run (top edge) with corners
    // apart, the middle row only its two ends.
    std::vector<uint8_t> full(18, 255);
    QzOutlineRuns runs;
    ASSERT_EQ(runs.BuildFromMask(full.data(), 6, 3, 1, 1), 0);
    EXPECT_TRUE(runs.IsFull());
    using R = QzOutlineRuns;
    ASSERT_EQ(runs.Row(0).size(), 3u);
    EXPECT_EQ(runs.Row(0)[0].edges, R::kTop | R::kLeft);
    EXPECT_EQ(runs.Row(0)[1].start, 1);
    EXPECT_EQ(runs.Row(0)[1].end, 5);
    EXPECT_EQ(runs.Row(0)[1].edges, R::kTop);
    ASSERT_EQ(runs.Row(1).size(), 2u);
    EXPECT_EQ(runs.Row(1)[0].edges, R::kLeft);
    EXPECT_EQ(runs.Row(1)[1].edges, R::kRight);
    // One zero byte makes it not full.
    full[7] = 0;
    ASSERT_EQ(runs.BuildFromMask(full.data(), 6, 3, 1, 1), 0);
    EXPECT_FALSE(runs.IsFull());
    // Zoomed out, 2/3 alternates groups of one and two (1.5 pixels an
    // outline pixel); a row of 11 folds its last pixel into the last group.
    EXPECT_EQ(QzOutlineRuns::GroupStarts(10, 2, 3), (std::vector<int>{0, 1, 3, 4, 6, 7, 9, 10}));
    EXPECT_EQ(QzOutlineRuns::GroupStarts(11, 2, 3), (std::vector<int>{0, 1, 3, 4, 6, 7, 9, 11}));
    EXPECT_EQ(QzOutlineRuns::GroupStarts(2, 1, 4), (std::vector<int>{0, 2}));
}

TEST(QzOutlineRunsTest, ManyRunsAreKeptWhole) {
    // A fine checker has a run for nearly every selected pixel: far more
    // than any fixed block of runs would hold.
    const int w = 700, h = 300;
    std::vector<uint8_t> mask(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) mask[size_t(y) * w + x] = ((x + y) % 2) ? 255 : 0;
    QzOutlineRuns runs;
    ASSERT_EQ(runs.BuildFromMask(mask.data(), w, h, 1, 1), 0);
    EXPECT_EQ(runs.RunCount(), size_t(w) * h / 2);
}
