/*
 * Checks arithmetic on rectangles with 16-bit edges, the right and bottom ones exclusive: moving,
 * resizing, hit testing, combining, aligning and fitting to a ratio. The tables hold plain ints,
 * which Make narrows into a QzRect and ExpectRect compares edge by edge after the operation. Where
 * an operation can refuse or find nothing, the tests check both its answer and what it leaves in
 * the rectangle.
 */
#include "core/base/QzRect.h"

#include <gtest/gtest.h>

namespace {

struct R {
    int l, t, r, b;
};

// The casts narrow without a warning, so table values must lie between -32768 and 32767 to arrive
// unchanged.
QzRect Make(R v) {
    return QzRect(static_cast<int16_t>(v.l), static_cast<int16_t>(v.t), static_cast<int16_t>(v.r),
                  static_cast<int16_t>(v.b));
}

void ExpectRect(const QzRect& got, R want) {
    EXPECT_EQ(got.left, want.l);
    EXPECT_EQ(got.top, want.t);
    EXPECT_EQ(got.right, want.r);
    EXPECT_EQ(got.bottom, want.b);
}

TEST(QzRect, OffsetInflateDeflate) {
    QzRect r = Make({10, 20, 30, 40});
    r.Offset(5, -7);
    ExpectRect(r, {15, 13, 35, 33});
    // Each side moves outwards by the amount, so the width grows by twice 2, from 20 to 24, and
    // the height by twice 3, from 20 to 26.
    r.Inflate(2, 3);
    ExpectRect(r, {13, 10, 37, 36});
    r.Deflate(4, 1);
    ExpectRect(r, {17, 11, 33, 35});
    // The stored values are 16-bit and wrap there.
    QzRect edge = Make({32760, 0, 32767, 1});
    // 32760 + 10 = 32770, which wraps to 32770 - 65536 = -32766; the right edge wraps as well, so
    // the width stays 7.
    edge.Offset(10, 0);
    ExpectRect(edge, {-32766, 0, -32759, 1});
}

TEST(QzRect, ContainsAtTheExclusiveEdges) {
    const QzRect r = Make({0, 0, 10, 5});
    struct Case {
        int x, y, inside;
    } cases[] = {
        {0, 0, 1}, {9, 4, 1}, {10, 0, 0}, {0, 5, 0}, {10, 5, 0}, {-1, 0, 0}, {0, -1, 0}, {5, 2, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.Contains(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)), c.inside)
            << c.x << "," << c.y;
        EXPECT_EQ(r.ContainsPoint({static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)}),
                  c.inside);
    }
}

TEST(QzRect, EmptyAndEqual) {
    struct Case {
        // A rectangle with its edges reversed on either axis, such as {5, 5, 2, 8}, counts as
        // empty just like one of zero width.
        R r;
        int empty;
    } cases[] = {
        {{0, 0, 1, 1}, 0}, {{0, 0, 0, 1}, 1},     {{0, 0, 1, 0}, 1},
        {{5, 5, 2, 8}, 1}, {{-3, -3, -1, -1}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Make(c.r).IsEmpty(), c.empty)
            << c.r.l << " " << c.r.t << " " << c.r.r << " " << c.r.b;
    EXPECT_EQ(QzRect::IsEqual(Make({1, 2, 3, 4}), Make({1, 2, 3, 4})), 1);
    EXPECT_EQ(QzRect::IsEqual(Make({1, 2, 3, 4}), Make({1, 2, 3, 5})), 0);
}

TEST(QzRect, Normalize) {
    struct Case {
        // Each axis is put in order by itself: the second row swaps top and bottom only, the third
        // left and right only.
        R in, out;
    } cases[] = {
        {{10, 20, 0, 5}, {0, 5, 10, 20}},
        {{0, 20, 10, 5}, {0, 5, 10, 20}},
        {{10, 0, 0, 5}, {0, 0, 10, 5}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        QzRect r = Make(c.in);
        r.Normalize();
        ExpectRect(r, c.out);
    }
}

TEST(QzRect, Intersect) {
    struct Case {
        R a, b, out;
        int result;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, 1},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, 1},
        // Touching at the exclusive edge shares nothing.
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, 0},
        {{0, 0, 10, 10}, {20, 30, 40, 50}, {20, 30, 10, 10}, 0},
    };
    for (const Case& c : cases) {
        QzRect r;
        EXPECT_EQ(r.SetIntersection(Make(c.a), Make(c.b)), c.result);
        // The edges are written even when nothing is shared: the larger left and top with the
        // smaller right and bottom, here {20, 30, 10, 10}. Without a look at the answer, a caller
        // would go on with a reversed rectangle.
        ExpectRect(r, c.out);
        if (!c.result) {
            EXPECT_TRUE(r.left >= r.right || r.top >= r.bottom);
        }
    }
}

TEST(QzRect, Union) {
    struct Case {
        R a, b, out;
    } cases[] = {
        {{0, 0, 10, 10}, {5, -5, 20, 8}, {0, -5, 20, 10}},
        {{0, 0, 10, 10}, {3, 3, 3, 9}, {0, 0, 10, 10}},  // empty other: nothing
        {{4, 4, 4, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}},      // empty this becomes other
        {{-5, -5, -1, -1}, {1, 1, 2, 2}, {-5, -5, 2, 2}},
    };
    for (const Case& c : cases) {
        QzRect r;
        const QzRect b = Make(c.b);
        EXPECT_EQ(r.SetUnion(Make(c.a), &b), 1);
        ExpectRect(r, c.out);
    }
    QzRect r = Make({1, 2, 3, 4});
    // A null other adds nothing, yet the answer is still 1.
    EXPECT_EQ(r.Union(nullptr), 1);
    ExpectRect(r, {1, 2, 3, 4});
}

TEST(QzRect, AlignToModes) {
    const R target = {0, 100, 20, 110};
    struct Case {
        R in;
        // Per axis, 1 aligns with the target's left or top, 2 centres and 3 aligns with its right
        // or bottom; 0 and 9 leave the axis alone. The size is kept: mode 3 puts the 5-wide
        // rectangle at 20 - 5 = 15.
        int h, v;
        R out;
    } cases[] = {
        {{50, 50, 55, 53}, 1, 0, {0, 50, 5, 53}},
        {{50, 50, 55, 53}, 2, 0, {8, 50, 13, 53}},  // 10 + 5 / -2 truncates to 8
        {{50, 50, 55, 53}, 3, 0, {15, 50, 20, 53}},
        {{50, 50, 55, 53}, 0, 1, {50, 100, 55, 103}},
        {{50, 50, 55, 53}, 0, 2, {50, 104, 55, 107}},  // 105 + 3 / -2 = 104
        {{50, 50, 55, 53}, 9, 3, {50, 107, 55, 110}},
        {{50, 50, 55, 53}, 2, 2, {8, 104, 13, 107}},
        // Wider than the target: centring goes negative, truncating toward zero.
        {{0, 0, 25, 1}, 2, 0, {-2, 0, 23, 1}},
    };
    for (const Case& c : cases) {
        QzRect r = Make(c.in);
        const QzRect t = Make(target);
        EXPECT_EQ(r.AlignTo(&t, c.h, c.v), 1);
        ExpectRect(r, c.out);
    }
    // Nothing to align with, or nothing to align: unchanged, answer 0.
    QzRect r = Make({1, 1, 5, 5});
    const QzRect empty = Make({0, 0, 0, 10});
    EXPECT_EQ(r.AlignTo(nullptr, 1, 1), 0);
    EXPECT_EQ(r.AlignTo(&empty, 1, 1), 0);
    ExpectRect(r, {1, 1, 5, 5});
    // Here the target is good but the rectangle itself has no height, which is refused in the same
    // way.
    QzRect flat = Make({1, 1, 5, 1});
    const QzRect t = Make(target);
    EXPECT_EQ(flat.AlignTo(&t, 1, 1), 0);
    ExpectRect(flat, {1, 1, 5, 1});
}

TEST(QzRect, FitAspect) {
    struct Case {
        R in;
        int a, b;
        R out;
    } cases[] = {
        {{0, 0, 100, 100}, 4, 3, {0, 0, 100, 75}},      {{0, 0, 100, 100}, 3, 4, {0, 0, 75, 100}},
        {{10, 20, 110, 120}, 1, 1, {10, 20, 110, 120}}, {{0, 0, 640, 100}, 4, 3, {0, 0, 133, 100}},
        {{0, 0, 1, 100}, 1, 1000, {0, 0, 1, 100}},   // sides never drop below 1
        {{0, 0, 100, 100}, 0, 3, {0, 0, 100, 100}},  // no ratio: unchanged
        {{0, 0, 100, 100}, 3, 0, {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        QzRect r = Make(c.in);
        // The top left corner stays and one side shrinks, cutting fractions: 640 by 100 at 4:3
        // becomes 100 * 4 / 3 = 133 wide. At 1:1000 the width would come to 0 and is held at 1.
        r.FitAspect(static_cast<int16_t>(c.a), static_cast<int16_t>(c.b));
        ExpectRect(r, c.out);
    }
}

}  // namespace
