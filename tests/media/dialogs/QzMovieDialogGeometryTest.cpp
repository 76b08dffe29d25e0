/*
 * Checks the layout arithmetic behind the movie dialogs without opening one: sizes and rates go
 * in, rectangles, intervals and clock text come out. The tables hold results worked by hand, so a
 * changed margin or rounding shows up as a difference of a pixel or a millisecond. Fractions are
 * dropped, not rounded. A QRect built from two corners includes its bottom right point, so an edge
 * of 339 appears as 338 there.
 */
#include "media/dialogs/QzMovieDialogGeometry.h"

#include <gtest/gtest.h>

namespace {

namespace geo = QzMovieDialogGeometry;

TEST(MovieDialogGeometry, PicturesAreLetterboxedIntoTheFrame) {
    const struct {
        int w, h;
        QRect rect;
    } cases[] = {
        // 2000 x 640 / 3000 = 426.67 -> 426, top (480 - 426) / 2 = 27
        {3000, 2000, QRect(0, 27, 640, 426)},
        // 2000 x 480 / 3000 = 320, left (640 - 320) / 2 = 160
        {2000, 3000, QRect(160, 0, 320, 480)},
        {1600, 1200, QRect(0, 0, 640, 480)},
        {640, 480, QRect(0, 0, 640, 480)},
        // 100 x 480 / 100 = 480 wide, left 80
        {100, 100, QRect(80, 0, 480, 480)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geo::LetterboxRect(c.w, c.h), c.rect) << c.w << "x" << c.h;
}

TEST(MovieDialogGeometry, PreviewFollowsTheOptionsArea) {
    // L = 350: right 339, bottom (1050 - 60) / 4 + 9 = 256, centre 174.
    EXPECT_EQ(geo::PreviewRect(350), QRect(QPoint(9, 9), QPoint(338, 255)));
    EXPECT_EQ(geo::PreviewBarCentre(350), 174);
    // An L of -1 does not go through the formula, where (-3 - 60) / 4 + 9 would put the bottom
    // above the top. It gives a fixed preview of 320 x 240 at top 7, and the centre an L of 340
    // would give: (340 - 2) / 2 = 169.
    EXPECT_EQ(geo::PreviewRect(-1), QRect(QPoint(9, 7), QPoint(328, 246)));
    EXPECT_EQ(geo::PreviewBarCentre(-1), 169);
}

TEST(MovieDialogGeometry, IntervalsAndClockText) {
    const struct {
        float rate;
        int ms;
    } rates[] = {{0.3333333f, 3000}, {0.5f, 2000}, {1, 1000}, {2, 500},
                 {5, 200},           {10, 100},    {15, 66}};
    // 1000 / 15 = 66.67 becomes 66, so the interval errs on the short side.
    for (const auto& r : rates) EXPECT_EQ(geo::FrameIntervalMs(r.rate), r.ms) << r.rate;
    // Ten pictures at 1/3 f/s: 10 / 0.3333333 = 30.000003 -> 30 s.
    EXPECT_EQ(geo::ClockText(int(10 / 0.3333333f)), "00:00:30");
    EXPECT_EQ(geo::ClockText(3725), "01:02:05");
}

TEST(MovieDialogGeometry, SaveVRDialogPlacesMovieAndButtons) {
    const struct {
        int w, h, clientW, clientH;
        geo::SaveVRLayout expected;
    } cases[] = {
        // d = 334: height 27 + 240 + 54 = 321; OK x 167 - 41 x 3 = 44, Cancel 41 + 167
        {320,
         240,
         334,
         300,
         {334, 321, QRect(7, 7, 320, 240), QRect(44, 266, 83, 27), QRect(208, 266, 83, 27)}},
        // d = 654: height 54 + 480 + 54 = 588; OK 327 - 81 x 3 = 84, Cancel 81 + 327
        {640,
         480,
         654,
         560,
         {654, 588, QRect(7, 7, 640, 480), QRect(84, 499, 163, 54), QRect(408, 499, 163, 54)}},
        // d = 214: height 17 + 100 + 54 = 171; OK 107 - 26 x 3 = 29, Cancel 26 + 107
        {200,
         100,
         214,
         150,
         {214, 171, QRect(7, 7, 200, 100), QRect(29, 126, 53, 17), QRect(133, 126, 53, 17)}},
    };
    for (const auto& c : cases) {
        // The button top comes from the client height passed in, not from the window height worked
        // out here: 300 - 27 - 7 = 266 in the first case.
        const geo::SaveVRLayout l = geo::SaveVRLayoutFor(c.w, c.h, c.clientW, c.clientH);
        EXPECT_EQ(l.windowWidth, c.expected.windowWidth) << c.w;
        EXPECT_EQ(l.windowHeight, c.expected.windowHeight) << c.w;
        EXPECT_EQ(l.movie, c.expected.movie) << c.w;
        EXPECT_EQ(l.ok, c.expected.ok) << c.w;
        EXPECT_EQ(l.cancel, c.expected.cancel) << c.w;
    }
}

}  // namespace
