#include "panorama/PanoPrepare.h"
#include "panorama/PanoramaLibrary.h"
#include "tests/panorama/PanoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PanoPrepare, FieldOfViewAndCylinderWidthOf1600x1200) {
    // Sensor width 6.15 / sqrt(1 + 0.75^2) = 4.92 mm; fov = 2 atan(4.92 / 10.3).
    const double fov = FieldOfView(1600, 1200, 5.15, 6.15);
    EXPECT_NEAR(fov, 2 * std::atan(4.92 / 10.3) * 180 / M_PI, 1e-6);
    EXPECT_NEAR(fov, 51.06, 0.01);
    // f = 800 / tan(a) about 1674.8 px; c = ceil(800 - f a) = 54.
    const double a = fov / 2 * 0.017453292519944444;
    const double f = 800 / std::tan(a);
    EXPECT_NEAR(f, 1674.8, 0.1);
    EXPECT_EQ(static_cast<int>(std::ceil(800 - f * a)), 54);
    EXPECT_EQ(CylinderWidth(1600, fov), 1492);
}

TEST(PanoPrepare, ProjectForCameraTakesTheModelTableOnlyWhenALengthIsZero) {
    struct Case {
        double focal, diagonal;
        const char* model;
        int wantWidth;  // 0: not projected
    } cases[] = {
        {5.15, 6.15, "", 1492},   // both lengths given: the table is not asked
        {5.15, 0, "KT52", 0},     // 5.55 / 6.64 from the table, width computed below
        {5.15, 0, "kt52", 1600},  // case matters: no projection
        {0, 6.15, "KT99", 1600},  // unknown code: no projection
        {0, 0, "", 1600},
    };
    const int kt52 = CylinderWidth(1600, FieldOfView(1600, 1200, 5.55, 6.64));
    for (const Case& c : cases) {
        PanoTestPicture pic(1600, 1200);
        PanoFill(&pic.buffer, [](int x, int y, int ch) { return (x + y + ch) & 255; });
        EXPECT_EQ(ProjectForCamera(&pic.buffer, c.focal, c.diagonal, c.model), 1) << c.model;
        EXPECT_EQ(pic.buffer.width, c.wantWidth ? c.wantWidth : kt52) << c.model;
        EXPECT_EQ(pic.buffer.height, 1200);
        // size is left as it was.
        EXPECT_EQ(pic.buffer.size, 3u * 1600 * 1200);
    }
    // KT52 with a missing diagonal projects exactly as 5.55 mm / 6.64 mm do.
    PanoTestPicture byTable(1600, 1200), byLengths(1600, 1200);
    PanoFill(&byTable.buffer, [](int x, int y, int ch) { return (x * 3 + y + ch) & 255; });
    PanoFill(&byLengths.buffer, [](int x, int y, int ch) { return (x * 3 + y + ch) & 255; });
    EXPECT_EQ(ProjectForCamera(&byTable.buffer, 5.15, 0, "KT52"), 1);
    EXPECT_EQ(ProjectForCamera(&byLengths.buffer, 5.55, 6.64, ""), 1);
    ASSERT_EQ(byTable.buffer.width, kt52);
    ASSERT_EQ(byLengths.buffer.width, kt52);
    EXPECT_EQ(std::memcmp(byTable.buffer.data, byLengths.buffer.data, 3u * kt52 * 1200), 0);
    PanoTestPicture byOther(1600, 1200);
    PanoFill(&byOther.buffer, [](int x, int y, int ch) { return (x * 3 + y + ch) & 255; });
    EXPECT_EQ(ProjectForCamera(&byOther.buffer, 5.15, 6.15, "KT52"), 1);
    EXPECT_NE(std::memcmp(byTable.buffer.data, byOther.buffer.data, 3u * kt52 * 1200), 0);
    PanoBuffer empty;
    EXPECT_EQ(ProjectForCamera(&empty, 5.15, 6.15, "KT21"), 0);
    EXPECT_EQ(RotateBuffer(&empty, 1), 0u);
}

TEST(PanoPrepare, ProjectionSamplesAlongTheCylinder) {
    // A picture whose value is its column: the output column X holds the
    // source column tan(phi) f + halfW, so the centre stays put and the
    // edges are stretched; rows near the middle stay close to themselves.
    PanoTestPicture pic(400, 300);
    PanoFill(&pic.buffer,
             [](int x, int y, int c) { return c == 1 ? y * 255 / 299 : x * 255 / 399; });
    PanoBuffer out;
    const double fov = 60;
    ASSERT_EQ(ProjectCylinder(&out, pic.buffer, fov), 300);
    const double f = 200 / std::tan(30 * 0.017453292519944444);
    const int c = static_cast<int>(std::ceil(200 - f * std::atan(200 / f)));
    ASSERT_EQ(out.width, 400 - 2 * c);
    for (int X : {0, 50, out.width / 2, out.width - 1}) {
        const double phi = (X + c - 200.0) / f;
        const double sx = std::min(398.0, std::max(1.0, std::tan(phi) * f + 200));
        const double want = sx * 255 / 399;
        EXPECT_NEAR(PanoPixel(out, X, 150)[0], want, 1.5) << X;
    }
    PanoBufferFree(&out);
    EXPECT_EQ(ProjectCylinder(&out, pic.buffer, 0), -1);
}

TEST(PanoPrepare, RotationTurnsTwoByOne) {
    struct Case {
        int turn;
        int width, height;
        uint8_t first, second;  // channel 0 of the first and second pixel of the result
    } cases[] = {{1, 1, 2, 10, 20}, {2, 1, 2, 20, 10}, {3, 2, 1, 20, 10}};
    for (const Case& c : cases) {
        PanoTestPicture pic(2, 1);
        pic.At(0, 0)[0] = 10;
        pic.At(1, 0)[0] = 20;
        EXPECT_EQ(RotateBuffer(&pic.buffer, c.turn), 6u);
        EXPECT_EQ(pic.buffer.width, c.width);
        EXPECT_EQ(pic.buffer.height, c.height);
        EXPECT_EQ(pic.buffer.data[0], c.first) << c.turn;
        EXPECT_EQ(pic.buffer.data[3], c.second) << c.turn;
    }
    PanoTestPicture pic(2, 1);
    EXPECT_EQ(RotateBuffer(&pic.buffer, 4), 0u);
    EXPECT_EQ(pic.buffer.width, 2);
}

TEST(PanoPrepare, RotationOfAWidePictureMapsEveryCorner) {
    PanoTestPicture pic(5, 3);
    PanoFill(&pic.buffer, [](int x, int y, int) { return y * 5 + x; });
    ASSERT_NE(RotateBuffer(&pic.buffer, 1), 0u);  // clockwise: top row becomes the right column
    EXPECT_EQ(pic.buffer.width, 3);
    EXPECT_EQ(PanoPixel(pic.buffer, 2, 0)[0], 0);   // top-left to top-right
    EXPECT_EQ(PanoPixel(pic.buffer, 2, 4)[0], 4);   // top-right to bottom-right
    EXPECT_EQ(PanoPixel(pic.buffer, 0, 0)[0], 10);  // bottom-left to top-left
}

}  // namespace
