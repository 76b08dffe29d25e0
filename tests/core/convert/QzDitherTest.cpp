// Ditherers: their tables, the ordered patterns' phase rules, and golden rows
// of both error diffusions (worked out by an independent reference) from a
// freshly reset thread state.
#include "core/convert/QzDither.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "core/image/QzPalette.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

Rows DitherGray(QzDither& d, Rows rows, int y = 0) {
    const int w = static_cast<int>(rows[0].size());
    std::vector<uint8_t> block;
    for (const auto& r : rows) block.insert(block.end(), r.begin(), r.end());
    d.End();
    EXPECT_EQ(d.Begin(w, nullptr, nullptr), 1);
    d.DitherGrayRows(block.data(), w, w, y, static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].assign(block.begin() + i * w, block.begin() + (i + 1) * w);
    return rows;
}

// The threshold a pattern ditherer applies at (row, column), found by
// feeding it every grey value.
int ThresholdAt(QzDither& d, int row, int col) {
    for (int v = 0; v < 256; ++v) {
        std::vector<uint8_t> px(col + 1, static_cast<uint8_t>(v));
        d.DitherGrayRows(px.data(), col + 1, col + 1, row, 1);
        if (px[col] == 255) return v;
    }
    return 256;
}

TEST(Dither, GrayPatternsApplyTheirMatrices) {
    struct Case {
        const char* name;
        QzDither* d;
        int matrix[4][4];
    };
    QzDitherGrayPatternBayer bayer;
    QzDitherGrayPatternThreshold flat;
    const Case cases[] = {
        {"bayer",
         &bayer,
         {{15, 136, 45, 166}, {196, 75, 226, 105}, {60, 181, 30, 151}, {240, 120, 211, 90}}},
        {"threshold",
         &flat,
         {{128, 128, 128, 128}, {128, 128, 128, 128}, {128, 128, 128, 128}, {128, 128, 128, 128}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows 4 and 5 repeat rows 0 and 1; columns 4..7 repeat 0..3.
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 8; ++col)
                EXPECT_EQ(ThresholdAt(*c.d, row, col), c.matrix[row % 4][col % 4])
                    << row << "," << col;
    }
    EXPECT_EQ(DitherGray(flat, {{128, 128, 128}})[0], std::vector<uint8_t>({255, 255, 255}));
    EXPECT_EQ(DitherGray(flat, {{127, 127, 127}})[0], std::vector<uint8_t>({0, 0, 0}));
    EXPECT_EQ(DitherGray(bayer, {{128, 128, 128, 128}})[0], std::vector<uint8_t>({255, 0, 255, 0}));
}

TEST(Dither, PatternPhaseFollowsImageRowsButRestartsAtEachBlock) {
    // Two blocks of the same rows at different image columns dither alike: the
    // column phase starts at each block's left edge.
    QzDitherGrayPatternBayer bayer;
    const Rows rows = {{100, 100, 100, 100, 100}, {100, 100, 100, 100, 100}};
    EXPECT_EQ(DitherGray(bayer, rows, 6), DitherGray(bayer, rows, 6));
    EXPECT_EQ(DitherGray(bayer, rows, 6)[0], DitherGray(bayer, rows, 2)[0]);
    EXPECT_NE(DitherGray(bayer, rows, 6)[0], DitherGray(bayer, rows, 5)[0]);
}

TEST(Dither, NoiseTableIsTheOneTheDiffusionWasTunedWith) {
    // FNV-1a and sum of the 257 bytes as published with the algorithm.
    uint64_t h = 0xcbf29ce484222325ull;
    int sum = 0;
    for (uint8_t b : kQzDitherNoise) {
        h = (h ^ b) * 0x100000001b3ull;
        sum += b;
    }
    EXPECT_EQ(h, 0xcaa3c6f254528509ull);
    EXPECT_EQ(sum, 32662);
    EXPECT_EQ(sizeof(kQzDitherNoise), 257u);
}

TEST(Dither, GrayDiffusionGoldenRows) {
    QzDitherResetThreadState();
    Rows input;
    for (int y = 0; y < 3; ++y) {
        input.emplace_back();
        for (int x = 0; x < 12; ++x)
            input.back().push_back(static_cast<uint8_t>((x * 37 + y * 11) % 256));
    }
    QzDitherGrayDiffusion d;
    // The first run starts left to right; three rows leave the toggle set, so
    // the same rows again start right to left and come out differently.
    const Rows first = {{0, 0, 0, 255, 0, 255, 255, 0, 0, 0, 255, 0},
                        {0, 0, 255, 0, 255, 255, 255, 0, 0, 255, 0, 255},
                        {0, 0, 255, 0, 255, 255, 255, 0, 0, 255, 0, 255}};
    const Rows second = {{0, 0, 0, 255, 0, 255, 255, 0, 0, 0, 0, 255},
                         {0, 0, 255, 0, 255, 255, 255, 0, 0, 255, 0, 255},
                         {0, 0, 255, 0, 255, 255, 255, 0, 0, 255, 0, 255}};
    EXPECT_EQ(DitherGray(d, input), first);
    EXPECT_EQ(DitherGray(d, input), second);
    QzDitherResetThreadState();
    EXPECT_EQ(DitherGray(d, input), first);

    QzDitherResetThreadState();
    const Rows flat = {{0, 255, 0, 0, 255, 0, 255, 0, 0, 255},
                       {255, 0, 255, 0, 255, 0, 255, 0, 255, 0},
                       {0, 255, 0, 255, 0, 255, 0, 255, 0, 255}};
    EXPECT_EQ(DitherGray(d, Rows(3, std::vector<uint8_t>(10, 100))), flat);
}

TEST(Dither, DiffusionStateIsPerThread) {
    QzDitherGrayDiffusion d;
    const Rows input(3, std::vector<uint8_t>(10, 100));
    QzDitherResetThreadState();
    const Rows fresh = DitherGray(d, input);
    // Another thread dithering in between does not move this thread's state.
    QzDitherResetThreadState();
    std::thread other([&] {
        QzDitherGrayDiffusion d2;
        for (int i = 0; i < 3; ++i) DitherGray(d2, input);
    });
    other.join();
    EXPECT_EQ(DitherGray(d, input), fresh);
}

TEST(Dither, GrayDiffusionSaturatesInsteadOfWrapping) {
    // A dark row pushes its error down; the white pixels below must stay white.
    QzDitherResetThreadState();
    QzDitherGrayDiffusion d;
    const Rows out = DitherGray(d, {std::vector<uint8_t>(8, 120), std::vector<uint8_t>(8, 255)});
    EXPECT_EQ(out[1], std::vector<uint8_t>(8, 255));
    const Rows black = DitherGray(d, {std::vector<uint8_t>(8, 0), std::vector<uint8_t>(8, 0)});
    EXPECT_EQ(black[1], std::vector<uint8_t>(8, 0));
}

// A small palette with its inverse map, for the colour ditherers.
struct SmallPalette {
    QzPalette palette{6};
    SmallPalette() {
        const uint8_t c[6][3] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},
                                 {0, 128, 0}, {0, 0, 255},     {128, 128, 128}};
        for (int i = 0; i < 6; ++i) palette.SetColor(i, c[i][0], c[i][1], c[i][2]);
        palette.BuildInverseMap();
    }
};

std::vector<uint8_t> TestRgbRows(int w, int h) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rgb.push_back(static_cast<uint8_t>((x * 41 + y * 13) % 256));
            rgb.push_back(static_cast<uint8_t>((x * 23 + y * 71) % 256));
            rgb.push_back(static_cast<uint8_t>((x * 97 + y * 5) % 256));
        }
    return rgb;
}

TEST(Dither, ColorDiffusionGoldenRows) {
    SmallPalette p;
    QzDitherColorDiffusion d;
    std::vector<uint8_t> rgb = TestRgbRows(8, 3);
    ASSERT_EQ(d.Begin(8, p.palette.GetInverseMap(), &p.palette.Entry(0)), 1);
    // Index rows 8 bytes apart over RGB rows 24 bytes apart, in one buffer.
    ASSERT_EQ(d.DitherColorRows(rgb.data(), 8, 8, 24, 0, 3), 1);
    const std::vector<uint8_t> want = {0, 0, 4, 5, 5, 5, 5, 5, 3, 5, 5, 5,
                                       5, 1, 3, 5, 3, 5, 5, 5, 5, 5, 5, 4};
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 24), want);
}

TEST(Dither, ColorThresholdAndPattern) {
    SmallPalette p;
    QzDitherColorThreshold threshold;
    std::vector<uint8_t> rgb = {250, 10, 10, 10, 10, 250, 100, 140, 120, 20, 100, 10};
    threshold.Begin(4, p.palette.GetInverseMap(), &p.palette.Entry(0));
    ASSERT_EQ(threshold.DitherColorRows(rgb.data(), 4, 4, 12, 0, 1), 1);
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 4),
              std::vector<uint8_t>({2, 4, 5, 3}));

    // Without an inverse map nothing is written.
    std::vector<uint8_t> kept = {250, 10, 10};
    threshold.Begin(1, nullptr, nullptr);
    EXPECT_EQ(threshold.DitherColorRows(kept.data(), 1, 1, 3, 0, 1), 0);
    EXPECT_EQ(kept, std::vector<uint8_t>({250, 10, 10}));

    // The cube pattern: level = 256 c / 809 in nibbles, the fraction compared
    // with the 4 x 4 matrix.
    QzDitherColorPattern6 pattern;
    EXPECT_EQ(pattern.Flags(), 0x1001u);
    EXPECT_EQ(pattern.LevelTable()[0], 0);
    EXPECT_EQ(pattern.LevelTable()[252], 79);
    EXPECT_EQ(pattern.LevelTable()[253], 80);
    struct Case {
        uint8_t r, g, b;
        int y, x;
        uint8_t index;
    };
    // 130 -> 41 = level 2, fraction 9: up where the matrix entry is <= 9.
    const Case cases[] = {
        {255, 255, 255, 0, 0, 215}, {0, 0, 0, 0, 0, 0},         {51, 0, 0, 0, 0, 36},
        {130, 130, 130, 0, 0, 129}, {130, 130, 130, 0, 1, 129}, {130, 130, 130, 0, 3, 86},
        {130, 130, 130, 1, 0, 86},  {130, 130, 130, 1, 1, 129}, {130, 130, 130, 3, 0, 86}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px;
        for (int i = 0; i <= c.x; ++i) px.insert(px.end(), {c.r, c.g, c.b});
        pattern.DitherColorRows(px.data(), c.x + 1, c.x + 1, 3 * (c.x + 1), c.y, 1);
        EXPECT_EQ(px[c.x], c.index) << int(c.r) << " at " << c.y << "," << c.x;
    }
}

TEST(Dither, DiffusionWithoutItsBufferWritesNothing) {
    QzDitherGrayDiffusion gray;
    std::vector<uint8_t> row(4, 100);
    gray.DitherGrayRows(row.data(), 4, 4, 0, 1);  // never begun
    EXPECT_EQ(row, std::vector<uint8_t>(4, 100));
    QzDitherColorDiffusion colour;
    std::vector<uint8_t> rgb(6, 100);
    colour.Begin(2, nullptr, nullptr);
    EXPECT_EQ(colour.DitherColorRows(rgb.data(), 2, 2, 6, 0, 1), 0);
    EXPECT_EQ(rgb, std::vector<uint8_t>(6, 100));
}

}  // namespace
