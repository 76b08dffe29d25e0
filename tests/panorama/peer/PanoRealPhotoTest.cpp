#include "panorama/PanoRegister.h"
#include "panorama/PanoStatus.h"
#include "tests/panorama/PanoTestSupport.h"
#include "tests/support/TestTempDir.h"

#include <gtest/gtest.h>

namespace {

// Crops of one real photograph with known offsets are found exactly and the
// joined picture is the photograph's region, byte for byte.
TEST(PanoRealPhoto, CropsWithKnownOffsetsStitchBackToTheSource) {
    const std::string photo = PanoFindPhotograph();
    if (photo.empty() || !PanoHaveTool("convert")) GTEST_SKIP() << "no photograph or ImageMagick";
    TestTempDir dir;
    const std::string ppm = dir.Path("source.ppm");
    ASSERT_TRUE(PanoRun("convert '" + photo + "' -resize 1000x -strip " + ppm));
    PanoTestPicture source;
    ASSERT_TRUE(PanoReadPpm(ppm, &source.buffer));
    ASSERT_EQ(source.buffer.width, 1000);
    ASSERT_GE(source.buffer.height, 500);

    // Three crops of 400 x 300: overlaps of 40 and 55 percent, rows within 10 percent.
    struct Crop {
        int x, y;
    } crops[] = {{20, 100}, {260, 127}, {440, 108}};
    PanoTestPicture pictures[3];
    for (int i = 0; i < 3; ++i)
        PanoCrop(source.buffer, crops[i].x, crops[i].y, 400, 300, &pictures[i].buffer);

    PanoBuffer panorama;
    PanoCrop(pictures[0].buffer, 0, 0, 400, 300, &panorama);
    int top = crops[0].y;  // the source row of the panorama's row 0
    for (int i = 1; i < 3; ++i) {
        PanoPointPair pairs[2];
        PanoBuffer joined;
        const int result =
            StitchPair(&joined, &panorama, &pictures[i].buffer, pairs, StitchParams{}, 0, 2, 0, 4);
        EXPECT_TRUE(result == kPanoOk || result == kPanoBorderMatch) << result;
        const int dx = pairs[0].ax - pairs[0].bx;
        const int dy = pairs[0].ay - pairs[0].by;
        EXPECT_EQ(dx, crops[i].x - crops[0].x) << "picture " << i;
        EXPECT_EQ(dy, crops[i].y - top) << "picture " << i;
        if (joined.data == nullptr) break;
        PanoBufferFree(&panorama);
        panorama = joined;
        top = std::max(top, crops[i].y);
    }
    // Vertical mode 2 keeps the rows every picture shares.
    const int bottom = std::min({crops[0].y, crops[1].y, crops[2].y}) + 300;
    ASSERT_EQ(panorama.width, 440 + 400 - 20);
    ASSERT_EQ(panorama.height, bottom - top);
    int wrong = 0;
    for (int y = 0; y < panorama.height; ++y)
        for (int x = 0; x < panorama.width; ++x)
            for (int c = 0; c < 3; ++c)
                wrong +=
                    PanoPixel(panorama, x, y)[c] != PanoPixel(source.buffer, 20 + x, top + y)[c];
    EXPECT_EQ(wrong, 0);
    PanoBufferFree(&panorama);
}

}  // namespace
