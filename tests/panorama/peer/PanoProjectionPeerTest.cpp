#include "panorama/PanoLens.h"
#include "panorama/PanoPrepare.h"
#include "tests/panorama/PanoTestSupport.h"
#include "tests/support/TestTempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// PSNR of two pictures of one size over the rectangle x0..x1, y0..y1
// (exclusive ends).
double PanoPsnrIn(const PanoBuffer& a, const PanoBuffer& b, int x0, int y0, int x1, int y1) {
    double sum = 0;
    long long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = PanoPixel(a, x, y)[c] - PanoPixel(b, x, y)[c];
                sum += d * d;
                ++n;
            }
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

// The cylindrical projection of a photograph taken with a 5.55 mm lens on a
// 6.64 mm sensor against an independent panorama remapper given the same
// field of view: a rectilinear source onto a cylinder of the same focal
// length in pixels.
TEST(PanoProjectionPeer, CylinderAgreesWithThePanoramaRemapper) {
    if (!PanoHaveTool("nona")) GTEST_SKIP() << "no nona";
    TestTempDir dir;
    PanoTestPicture photo;
    if (!PanoLoadPhotograph(dir.path(), 1000, &photo.buffer)) GTEST_SKIP() << "no photograph";
    const int w = photo.buffer.width, h = photo.buffer.height;
    // Written out: the sensor width from the diagonal and the aspect ratio,
    // the field of view and the focal length in pixels.
    const double sensorWidth = 6.64 / std::sqrt(1 + (static_cast<double>(h) / w) * (h / 1.0 / w));
    const double fov = 2 * std::atan(sensorWidth / (2 * 5.55)) * 180 / M_PI;
    const double f = (w / 2.0) / std::tan(fov / 2 * M_PI / 180);

    PanoTestPicture ours;
    PanoBufferCreate(&ours.buffer, w, h);
    std::memcpy(ours.buffer.data, photo.buffer.data, photo.buffer.size);
    ASSERT_EQ(ProjectForCamera(&ours.buffer, 5.55, 6.64, ""), 1);
    const int cw = ours.buffer.width;
    // The cylinder's width is its arc: 2 f atan(w / 2f), rounded inwards.
    EXPECT_NEAR(cw, 2 * f * std::atan(w / (2 * f)), 2.0);

    ASSERT_TRUE(PanoRun("convert " + dir.Path("photo.ppm") + " " + dir.Path("in.tif")));
    FILE* project = std::fopen(dir.Path("p.pto").c_str(), "w");
    ASSERT_NE(project, nullptr);
    std::fprintf(project, "p f1 w%d h%d v%.9f n\"TIFF\"\nm i0\n", cw, h, cw / f * 180 / M_PI);
    std::fprintf(project, "i w%d h%d f0 v%.9f r0 p0 y0 n\"%s\"\n", w, h, fov,
                 dir.Path("in.tif").c_str());
    std::fclose(project);
    ASSERT_TRUE(PanoRun("nona -m TIFF -o " + dir.Path("peer") + " " + dir.Path("p.pto")));
    ASSERT_TRUE(PanoRun("convert " + dir.Path("peer.tif") + " -alpha off " + dir.Path("peer.ppm")));
    PanoTestPicture peer;
    ASSERT_TRUE(PanoReadPpm(dir.Path("peer.ppm"), &peer.buffer));
    ASSERT_EQ(peer.buffer.width, cw);
    ASSERT_EQ(peer.buffer.height, h);
    // The corners of the cylinder lie outside the photograph: the remapper
    // leaves them empty, ours repeats the border. Compare where both are
    // inside: rows whose source row at the widest angle is still in the picture.
    const int margin = static_cast<int>(std::ceil(h / 2.0 * (1 - std::cos(w / (2 * f))))) + 2;
    const double psnr = PanoPsnrIn(ours.buffer, peer.buffer, 2, margin, cw - 2, h - margin);
    EXPECT_GE(psnr, 35.0);
    RecordProperty("psnr", std::to_string(psnr));
}

// The lens correction with k2 = 0 against an independent barrel distortion:
// the source radius is r (scale + scale k1 rho^2) with rho the radius over
// half the diagonal, which the peer writes as r (B r^2 + D) over radii
// normalised to half the shorter side.
TEST(PanoProjectionPeer, LensCorrectionAgreesWithABarrelDistortion) {
    TestTempDir dir;
    PanoTestPicture photo;
    if (!PanoLoadPhotograph(dir.path(), 1000, &photo.buffer)) GTEST_SKIP() << "no photograph";
    const int w = photo.buffer.width, h = photo.buffer.height;
    for (double k1 : {-0.06, 0.05}) {
        const double R2 = (w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0);
        // The scale that keeps every border point a pixel inside, by brute
        // force over the border.
        auto ratio = [&](double r) { return (r - 1) / (r * (1 + k1 * r * r / R2)); };
        double scale = ratio(std::sqrt(R2));
        for (double x = w / 2.0; x >= 0; x -= 1)
            scale = std::min(scale, ratio(std::hypot(x, h / 2.0)));
        for (double y = h / 2.0; y >= 0; y -= 1)
            scale = std::min(scale, ratio(std::hypot(y, w / 2.0)));
        const double rn = std::min(w, h) / 2.0;
        char args[256];
        std::snprintf(args, sizeof(args), "0 %.12f 0 %.12f", scale * k1 * rn * rn / R2, scale);
        ASSERT_TRUE(PanoRun("convert " + dir.Path("photo.ppm") +
                            " -virtual-pixel black -interpolate bilinear -filter point -distort "
                            "Barrel '" +
                            args + "' " + dir.Path("barrel.ppm")));
        PanoTestPicture peer, ours(w, h);
        ASSERT_TRUE(PanoReadPpm(dir.Path("barrel.ppm"), &peer.buffer));
        float k[2] = {static_cast<float>(k1), 0.0f};
        CorrectLensDistortion(photo.buffer.data, ours.buffer.data, w, h, k, 1);
        const double psnr = PanoPsnrIn(ours.buffer, peer.buffer, 1, 1, w - 1, h - 1);
        EXPECT_GE(psnr, 40.0) << "k1 " << k1;
        RecordProperty("psnr" + std::to_string(k1), std::to_string(psnr));
    }
}

}  // namespace
