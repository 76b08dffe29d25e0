/*
 * Checks StitchPair on crops cut from one photograph at the places listed in kPanoPhotoCrops, so
 * the right offsets are known beforehand. The offset it found is read from the first point pair as
 * a minus b. One test joins the crops into a growing panorama and compares pixels, one degrades
 * them first, and one compares the offsets with those of an outside matcher. A missing photograph
 * skips a test instead of failing it.
 */
#include "panorama/PanoRegister.h"
#include "panorama/PanoStatus.h"
#include "tests/panorama/PanoTestSupport.h"
#include "tests/support/TestTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace {

// Crops of one real photograph with known offsets are found exactly and the
// joined picture is the photograph's region, byte for byte.
TEST(PanoRealPhoto, CropsWithKnownOffsetsStitchBackToTheSource) {
    TestTempDir dir;
    PanoTestPicture source;
    if (!PanoLoadPhotograph(dir.path(), 1000, &source.buffer))
        GTEST_SKIP() << "no photograph or ImageMagick";
    ASSERT_GE(source.buffer.height, 500);
    constexpr int n = 4;
    PanoTestPicture pictures[n];
    for (int i = 0; i < n; ++i)
        PanoCrop(source.buffer, kPanoPhotoCrops[i].x, kPanoPhotoCrops[i].y, kPanoPhotoCropWidth,
                 kPanoPhotoCropHeight, &pictures[i].buffer);

    PanoBuffer panorama;
    // The first crop is copied whole, so the loop can free and replace the panorama while
    // pictures[0] keeps its own pixels.
    PanoCrop(pictures[0].buffer, 0, 0, kPanoPhotoCropWidth, kPanoPhotoCropHeight, &panorama);
    int top = kPanoPhotoCrops[0].y;  // the source row of the panorama's row 0
    int bottom = kPanoPhotoCrops[0].y + kPanoPhotoCropHeight;
    for (int i = 1; i < n; ++i) {
        PanoPointPair pairs[2];
        PanoBuffer joined;
        const int result =
            StitchPair(&joined, &panorama, &pictures[i].buffer, pairs, StitchParams{}, 0, 2, 0, 4);
        EXPECT_TRUE(result == kPanoOk || result == kPanoBorderMatch) << result;
        // The panorama's column 0 stays at the first crop's left edge, but its row 0 moves down
        // when a join trims rows. So x is measured from crop 0 and y from top as it stood before
        // this join: with top at 10 and a crop at y 25, the expected difference is 15, and top
        // then becomes 25.
        EXPECT_EQ(pairs[0].ax - pairs[0].bx, kPanoPhotoCrops[i].x - kPanoPhotoCrops[0].x)
            << "picture " << i;
        EXPECT_EQ(pairs[0].ay - pairs[0].by, kPanoPhotoCrops[i].y - top) << "picture " << i;
        if (joined.data == nullptr) break;
        // The assignment below hands joined's pixels to panorama, so the old ones are freed first
        // and joined itself is not freed.
        PanoBufferFree(&panorama);
        panorama = joined;
        top = std::max(top, kPanoPhotoCrops[i].y);
        bottom = std::min(bottom, kPanoPhotoCrops[i].y + kPanoPhotoCropHeight);
    }
    // Vertical mode 2 keeps the rows every picture shares.
    ASSERT_EQ(panorama.width,
              kPanoPhotoCrops[n - 1].x + kPanoPhotoCropWidth - kPanoPhotoCrops[0].x);
    ASSERT_EQ(panorama.height, bottom - top);
    int wrong = 0;
    for (int y = 0; y < panorama.height; ++y)
        for (int x = 0; x < panorama.width; ++x)
            for (int c = 0; c < 3; ++c)
                wrong += PanoPixel(panorama, x, y)[c] !=
                         PanoPixel(source.buffer, kPanoPhotoCrops[0].x + x, top + y)[c];
    EXPECT_EQ(wrong, 0);
    PanoBufferFree(&panorama);
}

// The right picture of each pair degraded as a second camera or a second
// exposure would: JPEG at quality 75, another gain and offset, sensor noise.
// The offsets are still found within a pixel.
TEST(PanoRealPhoto, DegradedCropsAreFoundWithinAPixel) {
    TestTempDir dir;
    PanoTestPicture source;
    if (!PanoLoadPhotograph(dir.path(), 1000, &source.buffer))
        GTEST_SKIP() << "no photograph or ImageMagick";
    enum Kind { kJpeg75, kGainOffset, kNoise3 };
    for (Kind kind : {kJpeg75, kGainOffset, kNoise3}) {
        for (int i = 1; i < 4; ++i) {
            PanoTestPicture a, b;
            PanoCrop(source.buffer, kPanoPhotoCrops[i - 1].x, kPanoPhotoCrops[i - 1].y,
                     kPanoPhotoCropWidth, kPanoPhotoCropHeight, &a.buffer);
            PanoCrop(source.buffer, kPanoPhotoCrops[i].x, kPanoPhotoCrops[i].y, kPanoPhotoCropWidth,
                     kPanoPhotoCropHeight, &b.buffer);
            if (kind == kJpeg75) {
                // Both pictures as a camera would store them.
                for (PanoTestPicture* p : {&a, &b}) {
                    const std::string in = dir.Path("crop.ppm"), out = dir.Path("crop75.ppm");
                    ASSERT_TRUE(PanoWritePpm(in, p->buffer));
                    ASSERT_TRUE(PanoRun("convert " + in + " -quality 75 " + dir.Path("c.jpg") +
                                        " && convert " + dir.Path("c.jpg") + " " + out));
                    // The buffer is about to be filled anew from the decoded file, so its old
                    // pixels go first.
                    PanoBufferFree(&p->buffer);
                    ASSERT_TRUE(PanoReadPpm(out, &p->buffer));
                }
            } else if (kind == kGainOffset) {
                // Gain 0.8 and offset 30 map 0 to 30 and 255 to 234, so no value is clipped and
                // the contrast only shrinks.
                PanoMapBytes(&b.buffer, [](int v) { return static_cast<int>(v * 0.8 + 30); });
            } else {
                // A fixed seed per pair, 1235 for the first, repeats the same noise on each run
                // with the same standard library, so a failure can be reproduced.
                std::mt19937 random(1234 + i);
                std::normal_distribution<double> noise(0.0, 3.0);
                PanoMapBytes(&b.buffer, [&](int v) {
                    return static_cast<int>(std::lround(v + noise(random)));
                });
            }
            PanoPointPair pairs[2];
            PanoBuffer out;
            const int result =
                StitchPair(&out, &a.buffer, &b.buffer, pairs, StitchParams{}, 10, 2, 0, 4);
            EXPECT_TRUE(result == kPanoOk || result == kPanoBorderMatch) << result;
            EXPECT_NEAR(pairs[0].ax - pairs[0].bx, kPanoPhotoCrops[i].x - kPanoPhotoCrops[i - 1].x,
                        1)
                << "kind " << kind << ", pair " << i;
            EXPECT_NEAR(pairs[0].ay - pairs[0].by, kPanoPhotoCrops[i].y - kPanoPhotoCrops[i - 1].y,
                        1)
                << "kind " << kind << ", pair " << i;
        }
    }
}

// The median offset of the control points an independent feature matcher
// finds between two pictures; false when it finds fewer than five.
bool PanoCpfindOffset(const TestTempDir& dir, const PanoBuffer& a, const PanoBuffer& b, double* dx,
                      double* dy) {
    // The pictures go out as PPM, become TIFF, and are named in a project file; cpfind then writes
    // a second project with its control points, which is read back as text. A step that fails ends
    // the function with false and leaves dx and dy untouched.
    const std::string pa = dir.Path("a.ppm"), pb = dir.Path("b.ppm");
    if (!PanoWritePpm(pa, a) || !PanoWritePpm(pb, b)) return false;
    const std::string ta = dir.Path("a.tif"), tb = dir.Path("b.tif");
    if (!PanoRun("convert " + pa + " " + ta + " && convert " + pb + " " + tb)) return false;
    const std::string project = dir.Path("p.pto"), points = dir.Path("cp.pto");
    if (!PanoRun("pto_gen -f 50 -o " + project + " " + ta + " " + tb) ||
        !PanoRun("cpfind --linearmatch -o " + points + " " + project))
        return false;
    std::ifstream in(points);
    std::vector<double> xs, ys;
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 matches only at the start of the line, so this keeps just the
        // control point lines.
        if (line.rfind("c ", 0) != 0) continue;
        std::istringstream words(line);
        double x = 0, y = 0, X = 0, Y = 0;
        int n = 0, N = 0;
        for (std::string w; words >> w;) {
            if (w.size() < 2) continue;
            // Each word is a one-letter key followed by its number, lower case for the first
            // picture and upper case for the second. The line "c n0 N1 x350.5 y12 X100.25 Y2 t0"
            // gives the offset 250.25, 10; the lone "c" is too short and t0 falls to the default
            // case.
            const double v = std::atof(w.c_str() + 1);
            switch (w[0]) {
            case 'n':
                n = static_cast<int>(v);
                break;
            case 'N':
                N = static_cast<int>(v);
                break;
            case 'x':
                x = v;
                break;
            case 'y':
                y = v;
                break;
            case 'X':
                X = v;
                break;
            case 'Y':
                Y = v;
                break;
            default:
                break;
            }
        }
        // Only points from picture 0 to picture 1 count, since the reverse order would flip the
        // sign of the offset. A line without an N word leaves N at 0 and is dropped too.
        if (n == 0 && N == 1) {
            xs.push_back(x - X);
            ys.push_back(y - Y);
        }
    }
    if (xs.size() < 5) return false;
    // The median shrugs off a few false matches: x offsets 250, 250, 251, 90, 250 give 250, where
    // the mean would be about 218. The two axes are reordered separately, so dx and dy may come
    // from different points. With an even count the upper of the two middle values is taken.
    std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
    std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
    *dx = xs[xs.size() / 2];
    *dy = ys[ys.size() / 2];
    return true;
}

// The two methods are held against each other, not against the crop table. Missing tools skip the
// test, but a matcher that runs and finds too few points fails it.
TEST(PanoRealPhoto, FeatureMatcherPeerAgreesOnTheOffsets) {
    if (!PanoHaveTool("cpfind") || !PanoHaveTool("pto_gen")) GTEST_SKIP() << "no cpfind";
    TestTempDir dir;
    PanoTestPicture source;
    if (!PanoLoadPhotograph(dir.path(), 1000, &source.buffer))
        GTEST_SKIP() << "no photograph or ImageMagick";
    for (int i = 1; i < 4; ++i) {
        PanoTestPicture a, b;
        PanoCrop(source.buffer, kPanoPhotoCrops[i - 1].x, kPanoPhotoCrops[i - 1].y,
                 kPanoPhotoCropWidth, kPanoPhotoCropHeight, &a.buffer);
        PanoCrop(source.buffer, kPanoPhotoCrops[i].x, kPanoPhotoCrops[i].y, kPanoPhotoCropWidth,
                 kPanoPhotoCropHeight, &b.buffer);
        PanoPointPair pairs[2];
        PanoBuffer out;
        StitchPair(&out, &a.buffer, &b.buffer, pairs, StitchParams{}, 10, 2, 0, 4);
        double peerX = 0, peerY = 0;
        ASSERT_TRUE(PanoCpfindOffset(dir, a.buffer, b.buffer, &peerX, &peerY)) << "pair " << i;
        // Both sides are left picture minus right picture, so they compare without a change of
        // sign.
        EXPECT_NEAR(peerX, pairs[0].ax - pairs[0].bx, 1.0) << "pair " << i;
        EXPECT_NEAR(peerY, pairs[0].ay - pairs[0].by, 1.0) << "pair " << i;
    }
}

}  // namespace
