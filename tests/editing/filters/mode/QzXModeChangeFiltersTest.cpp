// The colour-mode commands: which are offered on which pictures, the
// ditherer each target gets, and what the converted picture is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/convert/QzPaletteBuilders.h"
#include "core/convert/QzXModeChangedImage.h"
#include "editing/filters/mode/QzXModeChangeFilters.h"
#include "tests/editing/filters/FilterTestSupport.h"

namespace {

// Runs the mode-change commands on small pictures made in memory and checks the answers of
// IsApplicable, the ditherer numbers and the converted pixels. The fixture's two helpers make
// indexed pictures, one with a standard palette and one with a palette of its own, and return null
// on failure, so a caller has to test the pointer first. A conversion needs SetSource and
// SetTarget before Execute, and its result is read from the target afterwards.
class QzXModeChangeFiltersTest : public FilterPictureTest
{
protected:
    // In the table of offers, 8 bits gives the picture the cube command refuses and 4 bits the one
    // the VGA command refuses.
    static std::unique_ptr<QzXTmmImage> Indexed(int bits) {
        std::unique_ptr<QzPalette> palette;
        if (CreateStandardPalette(palette, bits) != kQzOk) return nullptr;
        auto picture = std::make_unique<QzXTmmImage>();
        if (picture->Create(kQzPixIndexed, 8, 8, palette.get()) != kQzOk) return nullptr;
        return picture;
    }
    static std::unique_ptr<QzXTmmImage> IndexedCustom() {
        // Three arbitrary colours match neither standard palette, so the cube and VGA commands
        // must stay on offer and the optimal one must not.
        auto palette = std::make_unique<QzPalette>(3);
        palette->SetColor(0, 1, 2, 3), palette->SetColor(1, 200, 10, 10),
            palette->SetColor(2, 9, 99, 199);
        auto picture = std::make_unique<QzXTmmImage>();
        if (picture->Create(kQzPixIndexed, 8, 8, palette.get()) != kQzOk) return nullptr;
        return picture;
    }
};

TEST_F(QzXModeChangeFiltersTest, WhichConversionsAreOffered) {
    QzXFilterModeChangeBilevel bilevel;
    QzXFilterModeChangeGray grey;
    QzXFilterModeChangeRGB rgb;
    QzXFilterModeChangePaletteSystem cube;
    QzXFilterModeChangePaletteCustom optimal;
    QzXFilterModeChangePaletteFixed16 vga;
    // The order here is the column order of Row::offered; both are indexed by the same i, so a
    // filter moved here needs its column moved too.
    QzXImageFilter* filters[] = {&bilevel, &grey, &rgb, &cube, &optimal, &vga};
    auto plain = [](int type) {
        auto p = std::make_unique<QzXTmmImage>();
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and this
        // lambda has to return the picture.
        EXPECT_EQ(p->Create(type, 8, 8, nullptr), kQzOk);
        return p;
    };
    struct Row {
        const char* name;
        std::unique_ptr<QzXTmmImage> picture;
        int offered[6];  // bilevel, grey, RGB, cube, optimal, VGA
    };
    Row rows[] = {
        {"bilevel", plain(kQzPixBilevel), {0, 1, 1, 1, 1, 1}},
        {"grey", plain(kQzPixGray), {1, 0, 1, 1, 1, 1}},
        {"RGB", plain(kQzPixRGB), {1, 1, 0, 1, 1, 1}},
        {"cube palette", Indexed(8), {1, 1, 1, 0, 1, 1}},
        {"VGA palette", Indexed(4), {1, 1, 1, 1, 1, 0}},
        {"own palette", IndexedCustom(), {1, 1, 1, 1, 0, 1}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.picture, nullptr);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            // Asked with 0 and then with 1 as the second argument: the answer must depend on the
            // picture alone.
            EXPECT_EQ(filters[i]->IsApplicable(row.picture.get(), 0), row.offered[i]);
            EXPECT_EQ(filters[i]->IsApplicable(row.picture.get(), 1), row.offered[i]);
        }
    }
}

TEST_F(QzXModeChangeFiltersTest, DitherPerTarget) {
    std::unique_ptr<QzPalette> cube, vga;
    ASSERT_EQ(CreateStandardPalette(cube, 8), kQzOk);
    ASSERT_EQ(CreateStandardPalette(vga, 4), kQzOk);
    EXPECT_EQ(QzXFilterModeChange::DitherFor(kQzPixBilevel, nullptr), 0);
    EXPECT_EQ(QzXFilterModeChange::DitherFor(kQzPixGray, nullptr), 2);
    EXPECT_EQ(QzXFilterModeChange::DitherFor(kQzPixIndexed, vga.get()), 0);
    EXPECT_EQ(QzXFilterModeChange::DitherFor(kQzPixIndexed, cube.get()), 2);
}

TEST_F(QzXModeChangeFiltersTest, TheTargetBecomesTheConvertedPicture) {
    auto picture = NoisyPicture(kQzPixRGB, 97, 61);
    ASSERT_NE(picture, nullptr);
    QzXFilterModeChangeBilevel bilevel;
    QzXFilterModeChangeGray grey;
    QzXFilterModeChangePaletteSystem cube;
    QzXFilterModeChangePaletteFixed16 vga;
    struct Case {
        const char* name;
        QzXFilterModeChange* filter;
        int type;
        // Null for the targets without a palette check; otherwise the test the resulting palette
        // has to pass with 1.
        int (*palette)(const QzPalette*);
    };
    const Case cases[] = {
        {"bilevel", &bilevel, kQzPixBilevel, nullptr},
        {"grey", &grey, kQzPixGray, nullptr},
        {"cube", &cube, kQzPixIndexed, IsColorCubePalette},
        {"VGA", &vga, kQzPixIndexed, IsVgaPalette},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = std::make_unique<QzXTmmImage>();
        // Starts with another size than the 97 x 61 source, and for these cases another pixel
        // type, so a target left as it was cannot pass.
        ASSERT_EQ(target->Create(kQzPixRGB, 5, 5, nullptr), kQzOk);
        c.filter->SetSource(picture.get(), nullptr);
        c.filter->SetTarget(target.get(), nullptr);
        ASSERT_EQ(c.filter->Execute(), kQzOk);  // no dialog to answer
        EXPECT_EQ(target->GetPixelType(), c.type);
        EXPECT_EQ(target->GetWidth(), 97);
        EXPECT_EQ(target->GetHeight(), 61);
        if (c.palette) {
            EXPECT_EQ(c.palette(target->GetPalette()), 1);
        }
        // The same pixels as the core's view with the dither for the target.
        QzXModeChangedImage view;
        // Taken from the target after Execute, so the view maps to the very palette the filter
        // produced and the comparison below is about pixels alone.
        const QzPalette* palette = target->GetPalette();
        ASSERT_EQ(view.Attach(picture.get(), c.type, palette,
                              QzXFilterModeChange::DitherFor(c.type, palette)),
                  kQzOk);
        EXPECT_EQ(Bytes(*target, kQzChanOne, 1), Bytes(view, kQzChanOne, 1));
    }
}

TEST_F(QzXModeChangeFiltersTest, AnOptimalPaletteIsBuiltForEveryRun) {
    // One filter object serves both runs; a palette kept from the first would show up in the
    // second.
    QzXFilterModeChangePaletteCustom optimal;
    auto first = FlatPicture(20, 20, 200, 10, 10);
    auto second = FlatPicture(20, 20, 10, 10, 200);
    // Never given a size or type here, so the first Execute has to set it up.
    auto target = std::make_unique<QzXTmmImage>();
    optimal.SetSource(first.get(), nullptr);
    optimal.SetTarget(target.get(), nullptr);
    ASSERT_EQ(optimal.Execute(), kQzOk);
    // Whether the target's palette holds a colour near the one given.
    auto holds = [&](int r, int g, int b) {
        // Fetched anew on each call, because the second run replaces the palette. Without a
        // palette the answer is false.
        const QzPalette* palette = target->GetPalette();
        for (int i = 0; palette && i < palette->GetCount(); ++i) {
            const QzColorEntry& e = palette->Entry(i);
            // Each channel may be off by at most 15: for 200, the values 185 to 215 pass.
            if (std::abs(e.red - r) < 16 && std::abs(e.green - g) < 16 && std::abs(e.blue - b) < 16)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(holds(200, 10, 10));
    // Only the source changes; the target still holds the first result when the second run starts.
    optimal.SetSource(second.get(), nullptr);
    ASSERT_EQ(optimal.Execute(), kQzOk);
    EXPECT_TRUE(holds(10, 10, 200));
    // The two reds are 190 apart, far beyond the tolerance, so a match here could only be a colour
    // left from the first picture.
    EXPECT_FALSE(holds(200, 10, 10));
}

}  // namespace
