// Palette builders and the tests that recognise their palettes.
#include "core/convert/QzPaletteBuilders.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <vector>

#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXMemoryImage.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb ColourOf(const QzPalette& p, int i) {
    const QzColorEntry& e = p.Entry(i);
    return {e.red, e.green, e.blue};
}

// EXPECT_EQ is used because ASSERT_EQ needs a function that returns void; after a failure the
// caller may get a null palette.
std::unique_ptr<QzPalette> Standard(int bits) {
    std::unique_ptr<QzPalette> p;
    EXPECT_EQ(CreateStandardPalette(p, bits), kQzOk);
    return p;
}

TEST(PaletteBuilders, StandardPalettes) {
    auto fixed = Standard(8);
    // The 216 cube colours come first, six levels in steps of 51 per channel, at index 36 r + 6 g
    // + b for levels r, g, b. Ten greys follow.
    ASSERT_EQ(fixed->GetCount(), 226);
    EXPECT_EQ(ColourOf(*fixed, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(ColourOf(*fixed, 1), (Rgb{0, 0, 51}));
    EXPECT_EQ(ColourOf(*fixed, 6), (Rgb{0, 51, 0}));
    EXPECT_EQ(ColourOf(*fixed, 36), (Rgb{51, 0, 0}));
    EXPECT_EQ(ColourOf(*fixed, 215), (Rgb{255, 255, 255}));
    EXPECT_EQ(ColourOf(*fixed, 216), (Rgb{17, 17, 17}));
    EXPECT_EQ(ColourOf(*fixed, 225), (Rgb{238, 238, 238}));

    auto vga = Standard(4);
    ASSERT_EQ(vga->GetCount(), 16);
    EXPECT_EQ(ColourOf(*vga, 7), (Rgb{192, 192, 192}));
    EXPECT_EQ(ColourOf(*vga, 8), (Rgb{128, 128, 128}));
    EXPECT_EQ(ColourOf(*vga, 15), (Rgb{255, 255, 255}));

    for (int bits : {0, 1, 16, 24}) {
        // p starts out holding a palette, so the null check shows that the call clears it even
        // when it reports nothing done.
        std::unique_ptr<QzPalette> p = Standard(4);
        EXPECT_EQ(CreateStandardPalette(p, bits), kQzNothingDone) << bits;
        EXPECT_EQ(p, nullptr);
    }
    std::unique_ptr<QzPalette> p;
    QzAllocationFailure fail(1);
    EXPECT_EQ(CreateStandardPalette(p, 8), kQzOutOfMemory);
    EXPECT_EQ(p, nullptr);
}

TEST(PaletteBuilders, RecognisersOnTheirPalettesAndNearMisses) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QzPalette>()> make;
        int cube, vga, ordered;
    };
    // The returned lambda captures by value because it runs later, after edited has returned. Each
    // case builds a fresh palette, so edits do not leak between cases.
    auto edited = [](int bits, std::function<void(QzPalette&)> edit) {
        return [bits, edit] {
            auto p = Standard(bits);
            edit(*p);
            return p;
        };
    };
    // The cube test goes by which colours are present, the ordered test by their positions in the
    // first 216 entries. A stray colour at entry 220 therefore fails the first and not the second.
    const Case cases[] = {
        {"fixed", [] { return Standard(8); }, 1, 0, 1},
        {"vga", [] { return Standard(4); }, 0, 1, 0},
        {"vga, first colour off", edited(4, [](QzPalette& p) { p.SetColor(0, 0, 50, 50); }), 0, 0,
         0},
        {"vga, two swapped",
         edited(4,
                [](QzPalette& p) {
                    p.SetColor(1, 0, 128, 0);
                    p.SetColor(2, 128, 0, 0);
                }),
         0, 0, 0},
        {"cube with a colour outside it",
         edited(8, [](QzPalette& p) { p.SetColor(220, 10, 20, 30); }), 0, 0, 1},
        {"cube missing a colour", edited(8, [](QzPalette& p) { p.SetColor(100, 40, 40, 40); }), 0,
         0, 0},
        {"cube only, no greys", edited(8, [](QzPalette& p) { p.SetCount(216); }), 1, 0, 1},
        {"cube short of one", edited(8, [](QzPalette& p) { p.SetCount(215); }), 0, 0, 0},
        {"cube with extra greys",
         edited(8,
                [](QzPalette& p) {
                    // The 30 added entries become greys, most of them off the cube's levels; extra
                    // greys must not spoil either cube test.
                    p.SetCount(256);
                    for (int i = 226; i < 256; ++i)
                        p.SetColor(i, uint8_t(i), uint8_t(i), uint8_t(i));
                }),
         1, 0, 1},
        {"cube, blue and red swapped",
         edited(8,
                [](QzPalette& p) {
                    // Exchanging red and blue maps the cube onto itself: entry 1 goes from (0, 0,
                    // 51) to (51, 0, 0), the colour that belongs at 36. The set stays whole, so
                    // cube is 1, but the order is lost, so ordered is 0.
                    for (int i = 0; i < 216; ++i) {
                        const Rgb c = ColourOf(p, i);
                        p.SetColor(i, c[2], c[1], c[0]);
                    }
                }),
         1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = c.make();
        EXPECT_EQ(IsColorCubePalette(p.get()), c.cube);
        EXPECT_EQ(IsVgaPalette(p.get()), c.vga);
        EXPECT_EQ(IsCustomPalette(p.get()), !c.cube && !c.vga ? 1 : 0);
        EXPECT_EQ(IsColorCubeOrderedPalette(*p), c.ordered);
    }
    EXPECT_EQ(IsColorCubePalette(nullptr), 0);
    EXPECT_EQ(IsVgaPalette(nullptr), 0);
}

TEST(PaletteBuilders, ColorCubeColorMaps) {
    auto fixed = Standard(8);
    auto fromPalette = [](const QzPalette& p) {
        QzColorMap map;
        map.count = uint16_t(p.GetCount());
        for (int i = 0; i < p.GetCount(); ++i) {
            const Rgb c = ColourOf(p, i);
            for (int k = 0; k < 3; ++k) map.entries[i][k] = c[k];
        }
        return map;
    };
    QzColorMap inOrder = fromPalette(*fixed);
    QzColorMap fromEnd;
    // Entry 0 lands at 255 and entry 215 at 40: the cube filled downwards from the top of the map.
    for (int i = 0; i < 216; ++i)
        for (int k = 0; k < 3; ++k) fromEnd.entries[255 - i][k] = inOrder.entries[i][k];
    // Entry 1 is (1, 1, 1), and 1 is no multiple of 51, so an early sample already rules the ramp
    // out.
    QzColorMap greys;
    for (int i = 0; i < 256; ++i)
        greys.entries[i][0] = greys.entries[i][1] = greys.entries[i][2] = uint8_t(i);
    QzColorMap levelsOnly;  // only the sample entries hold cube levels
    for (int i : {0, 1, 10, 15, 21, 31, 41, 51, 61, 71, 81})
        for (int k = 0; k < 3; ++k) levelsOnly.entries[i][k] = uint8_t(51 * ((i + k) % 6));
    // The samples all lie below 100, and 7 is no cube level. That the map is still recognised
    // shows that these upper entries are not consulted.
    for (int i = 100; i < 256; ++i) levelsOnly.entries[i][0] = 7;
    QzColorMap oneSampleOff = levelsOnly;
    // Entry 41 held 51 * ((41 + 2) % 6) = 51 in blue; a single step off at one sample is enough to
    // fail.
    oneSampleOff.entries[41][2] = 52;
    QzColorMap vga = fromPalette(*Standard(4));

    struct Case {
        const char* name;
        const QzColorMap& map;
        int want;
    };
    const Case cases[] = {{"cube in order", inOrder, 1},
                          {"cube from the end", fromEnd, 1},
                          {"grey ramp", greys, 0},
                          {"levels at the samples", levelsOnly, 1},
                          {"one sample off", oneSampleOff, 0},
                          {"vga", vga, 0}};
    for (const Case& c : cases) EXPECT_EQ(IsColorCubeColorMap(c.map), c.want) << c.name;
}

TEST(PaletteBuilders, NewPaletteIdsCountUpAndSkipTheReservedIds) {
    uint16_t last = NewPaletteId();
    EXPECT_GE(last, 2);
    // There are 65534 ids from 2 to 65535, so 70000 steps pass the wrap at least once from any
    // start.
    for (int i = 0; i < 70000; ++i) {
        const uint16_t id = NewPaletteId();
        ASSERT_GE(id, 2);
        ASSERT_EQ(id, last == 65535 ? 2 : last + 1);
        last = id;
    }
}

// A memory picture of RGB pixels made by fn(x, y).
std::unique_ptr<QzXMemoryImage> Picture(int w, int h, std::function<Rgb(int, int)> fn) {
    std::unique_ptr<QzXMemoryImage> p(new QzXMemoryImage);
    EXPECT_EQ(p->Create(kQzPixRGB, w, h, nullptr), kQzOk);
    std::vector<uint8_t> rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = fn(x, y);
            rows.insert(rows.end(), c.begin(), c.end());
        }
    // The rows are packed at three bytes per pixel, matching the stride passed. Width and height
    // must fit int16_t, as the rectangle is built from that type.
    EXPECT_EQ(
        p->PutPixels(rows.data(), size_t(w) * 3, QzRect(0, 0, int16_t(w), int16_t(h)), 7, 1, 0),
        kQzOk);
    return p;
}

TEST(PaletteBuilders, OptimalPalette) {
    struct Case {
        const char* name;
        int w, h;
        std::function<Rgb(int, int)> pixel;
        int count;
        std::vector<Rgb> want;  // the first entries; the rest are black
    };
    const Case cases[] = {
        // One cell: its colour is the cell's expansion (c * 8 | c / 4).
        {"one colour",
         70,
         3,
         [](int, int) {
             // A cell keeps the top five bits of a channel. 100 is cell 12, expanded to 96 | 3 =
             // 99; 150 is cell 18, giving 144 | 4 = 148; 200 is cell 25, giving 200 | 6 = 206.
             return Rgb{100, 150, 200};
         },
         256,
         {{99, 148, 206}}},
        // Fewer cells than asked: one entry per cell, in cell order.
        {"three colours",
         5,
         5,
         [](int x, int y) {
             // Blue 9 falls in cell 1 and comes back as 8; red 255 is cell 31 and comes back as
             // 248 | 7 = 255.
             return (x + y) % 3 == 0   ? Rgb{255, 0, 0}
                    : (x + y) % 3 == 1 ? Rgb{0, 0, 9}
                                       : Rgb{0, 0, 0};
         },
         16,
         {{0, 0, 0}, {0, 0, 8}, {255, 0, 0}}},
        // As many cells as asked: the cut splits black from white on red; the
        // wide axes take the mean of their cells' lower corners.
        {"black and white in two",
         4,
         4,
         [](int x, int) {
             // White is cell 31 on all three axes. Red, the axis that was cut, expands to 255,
             // while green and blue give the lower corner, 31 * 8 = 248.
             return x < 2 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
         },
         2,
         {{0, 0, 0}, {255, 248, 248}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = Picture(c.w, c.h, c.pixel);
        std::unique_ptr<QzPalette> p;
        ASSERT_EQ(CreateOptimalPalette(p, picture.get(), c.count, 0), kQzOk);
        ASSERT_EQ(p->GetCount(), c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(ColourOf(*p, i), (i < int(c.want.size()) ? c.want[i] : Rgb{0, 0, 0}))
                << "entry " << i;
    }
}

TEST(PaletteBuilders, OptimalPaletteOfAGradientFillsEveryBox) {
    // 4096 colours, each in a cell of its own: the cut ends with 256 boxes of
    // 256 different colours.
    auto picture = Picture(64, 64, [](int x, int y) {
        // Red takes x % 16, blue y / 4, and green joins x / 16 with y % 4, so each pixel has its
        // own triple of levels 0 to 15. Levels are 16 apart, two cells, which keeps neighbours
        // separate: x = 17, y = 5 gives (24, 88, 24).
        return Rgb{uint8_t((x % 16) * 16 + 8), uint8_t((x / 16 + 4 * (y % 4)) * 16 + 8),
                   uint8_t((y / 4) * 16 + 8)};
    });
    std::unique_ptr<QzPalette> p;
    ASSERT_EQ(CreateOptimalPalette(p, picture.get(), 256, 0), kQzOk);
    std::set<Rgb> colours;
    for (int i = 0; i < 256; ++i) colours.insert(ColourOf(*p, i));
    EXPECT_EQ(colours.size(), 256u);
    // The darkest pixel is (8, 8, 8), so black could only come from an entry that no box filled.
    EXPECT_EQ(colours.count(Rgb{0, 0, 0}), 0u);
}

TEST(PaletteBuilders, WeightedCutStaysWithinThePalette) {
    // 250 cells of its own plus the 15 weighted cells are more than 256: the
    // boxes stop at the palette's count, in cell order.
    auto picture = Picture(250, 1, [](int x, int) {
        // Ten reds by 25 greens make the 250 cells. Both start at cell 1, so none of them
        // coincides with a weighted cell whose red or green is 0.
        return Rgb{uint8_t(8 * (1 + x / 25)), uint8_t(8 * (1 + x % 25)), 64};
    });
    std::unique_ptr<QzPalette> p;
    ASSERT_EQ(CreateOptimalPalette(p, picture.get(), 256, 1), kQzOk);
    ASSERT_EQ(p->GetCount(), 256);
    // Entries go by red, then green, then blue, so weighted cells with red 0 come ahead of the
    // picture's. Cell 16 expands to 128 | 4 = 132.
    EXPECT_EQ(ColourOf(*p, 0), (Rgb{0, 0, 0}));    // the weighted black cell comes first
    EXPECT_EQ(ColourOf(*p, 1), (Rgb{0, 0, 132}));  // then half blue (cell 0, 0, 16)
    EXPECT_EQ(ColourOf(*p, 2), (Rgb{0, 0, 255}));
    EXPECT_EQ(ColourOf(*p, 3), (Rgb{0, 132, 0}));
}

TEST(PaletteBuilders, OptimalPaletteOutOfMemory) {
    // The picture is made before a failure is set up, as building it has to succeed.
    auto picture = Picture(4, 4, [](int x, int y) {
        return Rgb{uint8_t(x * 60), uint8_t(y * 60), 0};
    });
    // A failure at 1 and one at 2 must both end in the same error with p left null, so no
    // half-built palette reaches the caller.
    for (int n = 1; n <= 2; ++n) {
        std::unique_ptr<QzPalette> p;
        QzAllocationFailure fail(n);
        EXPECT_EQ(CreateOptimalPalette(p, picture.get(), 8, 0), kQzOutOfMemory) << n;
        EXPECT_EQ(p, nullptr);
    }
}

}  // namespace
