// Palettes and the inverse colour map: the incremental build against a plain
// nearest-colour search, ties, the fallback when the work area is missing.
#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The nearest colour to each cell centre, lowest index among equals.
std::vector<uint8_t> BruteForce(const std::vector<uint8_t>& rgb, int bits) {
    // At 5 bits there are 32 cells a side, 8 levels wide; at 3 bits, 8 cells of 32 levels.
    const int n = 1 << bits, x = 1 << (8 - bits), count = int(rgb.size() / 3);
    std::vector<uint8_t> map(size_t(n) * n * n, 0);
    size_t cell = 0;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b, ++cell) {
                long best = -1;
                for (int c = 0; c < count; ++c) {
                    // The distance is taken from the middle of the cell: red cell 3 at 5 bits
                    // covers 24 to 31 and is measured from 28.
                    const long dr = x * r + x / 2 - rgb[3 * c], dg = x * g + x / 2 - rgb[3 * c + 1],
                               db = x * b + x / 2 - rgb[3 * c + 2];
                    const long d = dr * dr + dg * dg + db * db;
                    // The strict comparison leaves a tie with the earlier index; with <= the last
                    // of the equals would win.
                    if (best < 0 || d < best) {
                        best = d;
                        map[cell] = uint8_t(c);
                    }
                }
            }
    return map;
}

struct PaletteCase {
    std::string name;
    std::vector<uint8_t> rgb;
};

std::vector<PaletteCase> Palettes() {
    // The fixed seed gives the same palettes on every run. The crowded palette draws from the same
    // generator afterwards, so changing the counts below changes its colours too.
    std::mt19937 rng(12345);
    std::vector<PaletteCase> out;
    for (int count : {1, 2, 3, 16, 100, 256}) {
        PaletteCase c{"random " + std::to_string(count), {}};
        for (int i = 0; i < 3 * count; ++i) c.rgb.push_back(uint8_t(rng()));
        out.push_back(c);
    }
    // Colours crowded into a few cells make thin regions that only a few
    // cell centres fall into.
    PaletteCase crowded{"crowded", {}};
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) crowded.rgb.push_back(uint8_t(100 + rng() % 24));
    out.push_back(crowded);
    // Repeated colours and colours on cell boundaries make exact ties.
    PaletteCase ties{"ties", {}};
    for (int i = 0; i < 64; ++i) {
        // At 3 bits the centre 16 is equally far from the levels 0 and 32 that v takes.
        const uint8_t v = uint8_t((i % 8) * 32), w = uint8_t((i / 8) * 32 + 8);
        for (uint8_t c : {v, w, v}) ties.rgb.push_back(c);
    }
    // Colours 64 to 127 repeat colours 0 to 31, two copies of each, so a map entry of 64 or more
    // means a tie went to the wrong index.
    for (int i = 0; i < 64; ++i)
        for (int k = 0; k < 3; ++k) ties.rgb.push_back(ties.rgb[3 * (i / 2) + k]);
    out.push_back(ties);
    PaletteCase grays{"grays", {}};
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) grays.rgb.push_back(uint8_t(i));
    out.push_back(grays);
    return out;
}

TEST(QzPalette, InverseMapEqualsTheNearestColourSearch) {
    for (const PaletteCase& c : Palettes()) {
        const int count = int(c.rgb.size() / 3);
        for (int bits : {5, 3}) {
            const std::vector<uint8_t> want = BruteForce(c.rgb, bits);
            // The 0xCD fill makes a cell that was never written differ from the wanted map, unless
            // 205 happens to be the right index there.
            std::vector<uint8_t> got(want.size(), 0xCD);
            QzPalette::BuildInverseColorMap(got.data(), bits, c.rgb.data(), count);
            ASSERT_EQ(got, want) << c.name << " at " << bits << " bits";
        }
        // The palette's own map, and the same map built without a work area.
        QzPalette pal(count);
        for (int i = 0; i < count; ++i)
            pal.SetColor(i, c.rgb[3 * i], c.rgb[3 * i + 1], c.rgb[3 * i + 2]);
        ASSERT_EQ(pal.BuildInverseMap(), 1);
        const std::vector<uint8_t> want = BruteForce(c.rgb, 5);
        EXPECT_EQ(std::vector<uint8_t>(pal.GetInverseMap(), pal.GetInverseMap() + 32768), want)
            << c.name;
        std::vector<uint8_t> fallback(32768, 0xCD);
        {
            // The buffers exist before this scope, so the build is what meets the failure. The
            // check that it is no longer pending guards against a pass that never reached the
            // fallback.
            QzAllocationFailure fail(1);  // the work area
            QzPalette::BuildInverseColorMap(fallback.data(), 5, c.rgb.data(), count);
            EXPECT_FALSE(fail.Pending());
        }
        EXPECT_EQ(fallback, want) << c.name << " without a work area";
    }
}

TEST(QzPalette, BlackAndWhiteSplitAtHalfTheSum) {
    QzPalette pal(2);
    pal.SetColor(0, 0, 0, 0);
    pal.SetColor(1, 255, 255, 255);
    ASSERT_EQ(pal.BuildInverseMap(), 1);
    const uint8_t* map = pal.GetInverseMap();
    // Black is nearer while the three centres sum to at most 382. A centre is 8 * cell + 4, so the
    // sum is 8 * (r + g + b) + 12: cells adding up to 46 give 380, black, and 47 gives 388, white.
    for (int r = 0; r < 32; ++r)
        for (int g = 0; g < 32; ++g)
            for (int b = 0; b < 32; ++b)
                ASSERT_EQ(map[r * 1024 + g * 32 + b], r + g + b <= 46 ? 0 : 1)
                    << r << "," << g << "," << b;
    EXPECT_EQ(pal.NearestIndex(10, 10, 10), 0);
    EXPECT_EQ(pal.NearestIndex(200, 100, 90), 1);
}

TEST(QzPalette, EmptyPaletteMapsToZero) {
    std::vector<uint8_t> map(32768, 9);
    // With a count of 0 a null colour pointer is allowed, and the map must still be written: the
    // 9s have to go.
    QzPalette::BuildInverseColorMap(map.data(), 5, nullptr, 0);
    for (uint8_t v : map) ASSERT_EQ(v, 0);
}

TEST(QzPalette, CopiesAndComparisons) {
    QzPalette a(3);
    a.SetColor(0, 1, 2, 3);
    a.SetColor(1, 4, 5, 6);
    a.SetColor(2, 7, 8, 9);
    a.Entry(1).red16 = 1234;
    ASSERT_EQ(a.BuildInverseMap(), 1);
    QzPalette b(a);
    EXPECT_EQ(b.GetInverseMap(), nullptr);  // a copy has no map until it builds one
    b.Entry(1).red16 = 1;                   // 16-bit components do not count
    // At this point a has a map and b has none, and they still compare equal.
    EXPECT_EQ(a.IsEqual(b), 1);
    EXPECT_EQ(a.IsDifferent(b), 0);
    b.SetColor(2, 7, 8, 10);
    EXPECT_EQ(a.IsEqual(b), 0);
    EXPECT_EQ(a.IsDifferent(b), 1);
    QzPalette c(2);
    EXPECT_EQ(a.IsEqual(c), 0);
    // Counts are limited to 0 to 256, as many colours as a one-byte map entry can tell apart.
    EXPECT_EQ(QzPalette(300).GetCount(), 256);
    EXPECT_EQ(QzPalette(-1).GetCount(), 0);
}

TEST(QzPalette, OutOfMemory) {
    QzPalette pal(2);
    {
        QzAllocationFailure fail(1);
        EXPECT_EQ(pal.BuildInverseMap(), 0);
        EXPECT_EQ(pal.GetInverseMap(), nullptr);
    }
    {
        // The failed build above left no map to fall back on.
        QzAllocationFailure fail(1);
        EXPECT_EQ(pal.NearestIndex(255, 255, 255), 0);  // no map: index 0
    }
    {
        QzAllocationFailure fail(1);
        EXPECT_EQ(QzPalette::Duplicate(&pal), nullptr);
    }
}

}  // namespace
