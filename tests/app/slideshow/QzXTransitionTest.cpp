// Slide transitions: every kind on every size ends and paints the whole area
// (each pixel once, but for the boxes: the shrinking box starts with a single
// pixel it paints again, and rings meeting the area's edge or each other
// overlap); the sequences of the wipes, blinds, checkerboards and dissolve
// worked out by hand; the dissolve's register; the random choice.
#include "app/slideshow/QzXTransition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "app/slideshow/QzCellTransitions.h"
#include "app/slideshow/QzTransitionRandom.h"

namespace {

struct Cell {
    int left, top, right, bottom;
    bool operator==(const Cell&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& c) {
    return out << "(" << c.left << "," << c.top << "," << c.right << "," << c.bottom << ")";
}

// The rectangles a transition hands out for an area of width x height, the
// first included; stops at limit rectangles (a transition that never ends).
std::vector<Cell> TransitionRects(int kind, int width, int height, size_t limit = 100000) {
    std::unique_ptr<QzXTransition> t(QzXTransition::CreateQzXTransition(kind));
    std::vector<Cell> cells;
    QzRect r(0, 0, int16_t(width), int16_t(height));
    t->First(r);
    do {
        cells.push_back({r.left, r.top, r.right, r.bottom});
    } while (cells.size() < limit && t->Next(r));
    return cells;
}

struct Coverage {
    bool ended = false;
    int least = INT_MAX;  // of the times a pixel of the area was painted
    int most = 0;
};

// Paints the transition's rectangles, clipped to the area as the slide clips
// them, into a count per pixel.
Coverage PaintTransition(int kind, int width, int height) {
    std::unique_ptr<QzXTransition> t(QzXTransition::CreateQzXTransition(kind));
    std::vector<uint8_t> counts(size_t(width) * size_t(height), 0);
    QzRect r(0, 0, int16_t(width), int16_t(height));
    t->First(r);
    // No kind needs more rectangles than pixels, and a few thousand for the
    // steps that paint nothing.
    const int64_t limit = int64_t(width) * height + 10000;
    Coverage result;
    for (int64_t steps = 0; steps < limit; ++steps) {
        const int left = std::max<int>(r.left, 0), right = std::min<int>(r.right, width);
        const int top = std::max<int>(r.top, 0), bottom = std::min<int>(r.bottom, height);
        for (int y = top; y < bottom; ++y) {
            uint8_t* row = counts.data() + size_t(y) * width;
            for (int x = left; x < right; ++x)
                if (row[x] < 255) ++row[x];
        }
        if (!t->Next(r)) {
            result.ended = true;
            break;
        }
    }
    for (uint8_t c : counts) {
        result.least = std::min<int>(result.least, c);
        result.most = std::max<int>(result.most, c);
    }
    return result;
}

bool IsBox(int kind) { return kind == BoxInTrans || kind == BoxOutTrans; }

TEST(QzXTransition, EveryKindEndsAndPaintsTheWholeArea) {
    std::vector<std::pair<int, int>> sizes = {
        {0, 0},   {0, 40},  {40, 0},  {1, 1},    {2, 2},    {3, 1},     {1, 3},     {4, 4},
        {7, 5},   {8, 6},   {9, 7},   {16, 16},  {17, 17},  {31, 33},   {32, 32},   {100, 70},
        {99, 99}, {5, 300}, {300, 5}, {2, 1000}, {1000, 2}, {32767, 2}, {2, 32767}, {4000, 3000},
    };
    std::mt19937 random(20261217);
    for (int i = 0; i < 24; ++i) sizes.emplace_back(int(random() % 700), int(random() % 700));
    for (const auto& [width, height] : sizes) {
        for (int kind = 1; kind <= 13; ++kind) {
            const Coverage c = PaintTransition(kind, width, height);
            const std::string what = "kind " + std::to_string(kind) + " on " +
                                     std::to_string(width) + "x" + std::to_string(height);
            ASSERT_TRUE(c.ended) << what;
            if (width == 0 || height == 0) continue;
            EXPECT_GE(c.least, 1) << what << ": a pixel was never painted";
            if (!IsBox(kind)) {
                EXPECT_EQ(c.most, 1) << what << ": a pixel was painted twice";
            }
        }
    }
}

TEST(QzXTransition, WipesMoveABandOf8PixelsAndEndAtTheFarEdge) {
    const struct Case {
        int kind;
        int width, height;
        std::vector<Cell> want;
    } cases[] = {
        // The band may reach past a short area; the slide clips it.
        {WipeDownTrans, 40, 5, {{0, 0, 40, 8}, {0, 8, 40, 5}}},
        {WipeDownTrans, 40, 20, {{0, 0, 40, 8}, {0, 8, 40, 16}, {0, 16, 40, 20}}},
        {WipeUpTrans, 40, 20, {{0, 12, 40, 20}, {0, 4, 40, 12}, {0, 0, 40, 4}}},
        {WipeUpTrans, 40, 16, {{0, 8, 40, 16}, {0, 0, 40, 8}}},
        {WipeRightTrans, 20, 3, {{0, 0, 8, 3}, {8, 0, 16, 3}, {16, 0, 20, 3}}},
        {WipeLeftTrans, 20, 3, {{12, 0, 20, 3}, {4, 0, 12, 3}, {0, 0, 4, 3}}},
        {WipeLeftTrans, 5, 3, {{-3, 0, 5, 3}, {0, 0, -3, 3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransitionRects(c.kind, c.width, c.height), c.want)
            << "kind " << c.kind << " " << c.width << "x" << c.height;
}

TEST(QzXTransition, BlindsPaintEvery32ndStripeIn16Passes) {
    // Pass p paints the 2-pixel stripes that start at 2p, 2p + 32, ...; the
    // last one of a pass is cut at the area's edge.
    std::vector<Cell> rows, columns;
    for (int pass = 0; pass < 16; ++pass)
        for (int at = 2 * pass; at < 99; at += 32) {
            rows.push_back({0, at, 50, std::min(at + 2, 99)});
            columns.push_back({at, 0, std::min(at + 2, 99), 50});
        }
    const std::vector<Cell> horizontal = TransitionRects(HorzBlindsTrans, 50, 99);
    EXPECT_EQ(horizontal, rows);
    EXPECT_EQ(TransitionRects(VertBlindsTrans, 99, 50), columns);
    ASSERT_GE(horizontal.size(), 8u);
    // Pass 1 ends with the single row 98; pass 15 with the stripe at 94.
    EXPECT_EQ(horizontal[7], (Cell{0, 98, 50, 99}));
    EXPECT_EQ(horizontal.back(), (Cell{0, 94, 50, 96}));
}

TEST(QzXTransition, CheckerboardsPaintTheEvenCellsFirst) {
    // 100 x 70 has 4 columns and 3 rows of 32-pixel cells; the cells past
    // 100 and 70 reach beyond the area.
    auto cell = [](int column, int row) {
        return Cell{column * 32, row * 32, column * 32 + 32, row * 32 + 32};
    };
    const std::vector<Cell> down = {
        cell(0, 0), cell(2, 0), cell(1, 1), cell(3, 1), cell(0, 2), cell(2, 2),
        cell(1, 0), cell(3, 0), cell(0, 1), cell(2, 1), cell(1, 2), cell(3, 2),
    };
    const std::vector<Cell> across = {
        cell(0, 0), cell(0, 2), cell(1, 1), cell(2, 0), cell(2, 2), cell(3, 1),
        cell(0, 1), cell(1, 0), cell(1, 2), cell(2, 1), cell(3, 0), cell(3, 2),
    };
    EXPECT_EQ(TransitionRects(CheckerBoardDownTrans, 100, 70), down);
    EXPECT_EQ(TransitionRects(CheckerBoardAcrossTrans, 100, 70), across);
}

TEST(QzXTransition, TheDissolveVisitsCellsInTheRegistersOrder) {
    // 10 x 10 in cells of 2: 5 x 5 cells, 3 bits for the row and 3 for the
    // column, so a 6-bit register with the feedback 0x30 (taps 6 and 5).
    std::vector<Cell> want = {{0, 0, 2, 2}};
    uint32_t value = 1;
    do {
        const uint32_t row = value >> 3, column = value & 7;
        if (row < 5 && column < 5)
            want.push_back({int(column) * 2, int(row) * 2, int(column) * 2 + 2, int(row) * 2 + 2});
        value = (value & 1) ? (value >> 1) ^ 0x30 : value >> 1;
    } while (value != 1);
    ASSERT_EQ(want.size(), 25u);
    EXPECT_EQ(TransitionRects(DissolveTrans, 10, 10), want);
}

TEST(QzXTransition, TheDissolveRegisterHasTheFullPeriod) {
    for (int bits = 2; bits <= 24; ++bits) {
        const uint32_t mask = QzDissolveRegister::FeedbackMask(bits);
        const uint32_t limit = uint32_t(1) << bits;
        uint32_t value = 1;
        uint32_t period = 0;
        do {
            value = QzDissolveRegister::Step(value, mask);
            ++period;
            ASSERT_TRUE(value != 0 && value < limit) << bits << " bits";
        } while (value != 1 && period < limit);
        EXPECT_EQ(period, limit - 1) << bits << " bits";
    }
}

TEST(QzXTransition, RandomChoicesScaleTheTablesBytesAndGoRoundAfter257) {
    // The byte ranges of the seven kinds the slide show offers.
    const struct Range {
        int first, last, kind;
    } ranges[] = {{0, 36, WipeDownTrans},       {37, 73, WipeUpTrans},
                  {74, 109, WipeLeftTrans},     {110, 146, WipeRightTrans},
                  {147, 182, HorzBlindsTrans},  {183, 219, VertBlindsTrans},
                  {220, 255, RandomBlocksTrans}};
    auto kindOf = [&](int byte) {
        for (const Range& r : ranges)
            if (byte >= r.first && byte <= r.last) return r.kind;
        return 0;
    };
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(QzTransitionRandom::KindForByte(uint8_t(byte)), kindOf(byte)) << byte;

    QzTransitionRandom random;
    const int opening[] = {0, 143, 49, 206, 149, 122, 89, 228};
    std::vector<int> round;
    for (int i = 0; i < 257; ++i) round.push_back(random.NextKind());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(round[i], kindOf(opening[i])) << i;
    EXPECT_EQ(random.Cursor(), 0);
    for (int i = 0; i < 257; ++i) ASSERT_EQ(random.NextKind(), round[i]) << "choice " << 258 + i;
    // The table is not one kind over and over.
    EXPECT_GE(std::count(round.begin(), round.end(), round[0]), 1);
    EXPECT_LT(std::count(round.begin(), round.end(), round[0]), 100);
}

TEST(QzXTransition, TheFactoryMakesEveryKindAndAWipeForOtherNumbers) {
    EXPECT_TRUE(std::has_virtual_destructor_v<QzXTransition>);
    const std::vector<Cell> wipeDown = TransitionRects(WipeDownTrans, 40, 20);
    for (int type : {int(ShowOwnTrans), 0, 14, 1000, INT_MIN, INT_MAX})
        EXPECT_EQ(TransitionRects(type, 40, 20), wipeDown) << type;
    // A random transition is the kind at the process's cursor.
    const int cursor = QzTransitionRandom::Process().Cursor();
    const int expected = QzTransitionRandom::KindForByte(QzTransitionRandom::TableByte(cursor));
    EXPECT_EQ(TransitionRects(RandomTrans, 100, 70), TransitionRects(expected, 100, 70));
    EXPECT_EQ(QzTransitionRandom::Process().Cursor(), (cursor + 1) % 257);
}

}  // namespace
