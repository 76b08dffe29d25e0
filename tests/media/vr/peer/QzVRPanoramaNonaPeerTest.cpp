// Our VR viewer's views against Hugin's nona: the cylinder's picture our
// viewer shows (with the limits our writer gives it) is handed to nona as a
// 360-degree cylindrical picture, and nona renders the same rectilinear
// view. The two must agree closely, and the white landmark columns must
// cross the view's middle row at the same places.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "media/vr/QzVRPanorama.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/media/vr/VRTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

constexpr int kLength = 2048, kHeight = 400;
constexpr int kViewW = 640, kViewH = 480;
const std::vector<int> kLandmarks = {70,   220,  370,  520,  670,  820,  970,
                                     1120, 1270, 1420, 1570, 1720, 1870, 2020};

// Column centres of the runs of (near) white pixels in row y.
std::vector<double> WhiteColumns(const QImage& image, int y) {
    std::vector<double> centres;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        const bool white = x < image.width() && qRed(image.pixel(x, y)) > 235 &&
                           qGreen(image.pixel(x, y)) > 235 && qBlue(image.pixel(x, y)) > 235;
        if (white && start < 0) start = x;
        if (!white && start >= 0) {
            centres.push_back((start + x - 1) / 2.0);
            start = -1;
        }
    }
    return centres;
}

std::string RgbBytes(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::string bytes;
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), size_t(rgb.width()) * 3);
    return bytes;
}

class VRPanoramaNonaPeerTest : public ::testing::Test
{
protected:
    void SetUp() override {
        bool ok = false;
        MediaTest::RunTool("nona --help", &ok);
        if (!ok) MediaTest::RunTool("command -v nona", &ok);
        if (!ok) GTEST_SKIP() << "nona is not installed";
    }
    TestTempDir dir_;
};

TEST_F(VRPanoramaNonaPeerTest, ViewsMatchNonasRenderingOfTheSameCylinder) {
    QzVRPanorama panorama;
    ASSERT_TRUE(panorama.SetPanorama(kLength, kHeight,
                                     vr_test::PanoramaPixels(kLength, kHeight, kLandmarks),
                                     vr_test::WriterLimits(kLength, kHeight)));
    int landmarksSeen = 0;

    // Pans at which the view's middle column s_c = L (1 - pan / 360) is a
    // whole pixel boundary, so that nona can be given the very picture we
    // show turned round its axis by whole columns.
    const struct {
        float pan, tilt, fov;
    } views[] = {{0, 0, 48}, {90, 10, 40}, {202.5f, -15, 30}, {303.75f, 3, 55}, {5.625f, 0, 24}};
    for (const auto& asked : views) {
        const QzVRView view = panorama.Clamp(QzVRView{asked.pan, asked.tilt, asked.fov}, kViewH);
        ASSERT_FLOAT_EQ(view.pan, asked.pan);
        ASSERT_FLOAT_EQ(view.tilt, asked.tilt);
        ASSERT_FLOAT_EQ(view.fieldOfView, asked.fov);
        QImage ours(kViewW, kViewH, QImage::Format_RGB32);
        panorama.Render(view, reinterpret_cast<uint32_t*>(ours.bits()), kViewW, kViewH,
                        size_t(ours.bytesPerLine()), true);

        // The cylinder turned so that s_c lies at the picture's middle, where
        // nona looks with no yaw: column c of it is column c + s_c - L / 2
        // of ours. The turn round the axis is exact, so only nona's pitch
        // (minus the tilt: a picture pitched down is seen as by a view turned up) and its
        // projection meet ours.
        const int middle = int(std::lround(kLength * (1 - view.pan / 360.0)));
        ASSERT_NEAR(kLength * (1 - view.pan / 360.0), middle, 1e-6);
        QImage cylinder(kLength, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kLength; ++x)
                reinterpret_cast<uint32_t*>(cylinder.scanLine(y))[x] =
                    panorama.Pixels()[size_t(y) * kLength +
                                      size_t((x + middle - kLength / 2 + kLength) % kLength)];
        const std::string input = dir_.Path("cylinder.png");
        ASSERT_TRUE(cylinder.save(QString::fromStdString(input)));

        // A rectilinear view of horizontal field 2 atan(tan(fov / 2) x 640 /
        // 480), bilinear (i5).
        const double hfov =
            2 * std::atan(std::tan(view.fieldOfView * M_PI / 360) * kViewW / kViewH) * 180 / M_PI;
        std::ostringstream pto;
        pto << "p f0 w" << kViewW << " h" << kViewH << " v" << hfov << " n\"PNG\" E0 R0\n"
            << "m i5\n"
            << "i w" << kLength << " h" << kHeight << " f1 v360 y0 p" << -view.tilt << " r0 n\""
            << input << "\"\n";
        const std::string script = dir_.Path("view.pto"), prefix = dir_.Path("nona");
        MediaTest::WriteWhole(script, pto.str());
        bool ok = false;
        MediaTest::RunTool("nona -m PNG -o " + prefix + " " + script + " 2>&1", &ok);
        ASSERT_TRUE(ok);
        QImage theirs(QString::fromStdString(prefix + ".png"));
        ASSERT_EQ(theirs.size(), QSize(kViewW, kViewH));
        theirs = theirs.convertToFormat(QImage::Format_RGB32);

        const std::string label = "pan " + std::to_string(view.pan) + " tilt " +
                                  std::to_string(view.tilt) + " fov " +
                                  std::to_string(view.fieldOfView);
        const double psnr = MediaTest::Psnr(RgbBytes(ours), RgbBytes(theirs));
        EXPECT_GE(psnr, 30.0) << label;
        std::printf("%s: %.1f dB\n", label.c_str(), psnr);
        const std::vector<double> a = WhiteColumns(ours, kViewH / 2),
                                  b = WhiteColumns(theirs, kViewH / 2);
        EXPECT_EQ(a.size(), b.size()) << label;
        landmarksSeen += int(a.size());
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            EXPECT_NEAR(a[i], b[i], 1.0) << label << " landmark " << i;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            std::printf("  landmark at %.1f, nona %.1f\n", a[i], b[i]);
    }
    EXPECT_GE(landmarksSeen, 8) << "the views should cross some landmarks";
}

}  // namespace
