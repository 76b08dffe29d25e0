#include "media/vr/QzVRPanorama.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/media/MediaTestSupport.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/media/vr/VRTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

constexpr double kDegree = M_PI / 180;

class VRPanoramaTest : public ::testing::Test
{
protected:
    // A VR movie of a 512 x 96 panorama, made once for the suite.
    static void SetUpTestSuite() {
        dir_ = new TestTempDir;
        path_ = dir_->Path("pano.mov");
        made_ = vr_test::MakeVRMovie(path_, 512, 96, {40, 300});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(made_); }

    // The movie's bytes with bytes written at offset from the first
    // occurrence of what (from every one with all); false when what is not
    // there.
    static bool Patched(const std::string& what, size_t offset, const std::string& bytes, bool all,
                        std::string* out) {
        *out = MediaTest::ReadWhole(path_);
        size_t at = out->find(what);
        if (at == std::string::npos) return false;
        for (; at != std::string::npos; at = all ? out->find(what, at + 1) : std::string::npos)
            out->replace(at + offset, bytes.size(), bytes);
        return true;
    }

    static TestTempDir* dir_;
    static std::string path_;
    static bool made_;
};
TestTempDir* VRPanoramaTest::dir_ = nullptr;
std::string VRPanoramaTest::path_;
bool VRPanoramaTest::made_ = false;

TEST_F(VRPanoramaTest, ReadsOurWritersMovieBackIntoTheCylinder) {
    QzVRPanorama panorama;
    ASSERT_EQ(panorama.LoadFile(path_.c_str()), QzVRPanorama::kOk);
    EXPECT_EQ(panorama.Width(), 512);
    EXPECT_EQ(panorama.Height(), 96);
    EXPECT_EQ(panorama.ViewWidth(), 320);
    EXPECT_EQ(panorama.ViewHeight(), 240);
    EXPECT_TRUE(panorama.PanWraps());
    // T = atan(3.14159 x 96 / 512) = 30.498 degrees.
    const double t = std::atan(3.14159 * 96 / 512) / kDegree;
    EXPECT_NEAR(panorama.Limits().maxTilt, t, 1e-4);
    EXPECT_NEAR(panorama.Limits().defaultFieldOfView, 1.6 * t, 1e-4);

    // The tiles stacked and turned back give the picture we wrote, to
    // within what Cinepak keeps (the wrong turn would fail by far).
    std::string ours, written;
    for (uint32_t p : panorama.Pixels()) ours += {char(p >> 16), char(p >> 8), char(p)};
    for (uint32_t p : vr_test::PanoramaPixels(512, 96, {40, 300}))
        written += {char(p >> 16), char(p >> 8), char(p)};
    EXPECT_GE(MediaTest::Psnr(ours, written), 28.0);
}

TEST_F(VRPanoramaTest, RefusesWhatIsNotAPanoramaWeCanShow) {
    // Offsets into the 'pdat' atom: its data starts 16 bytes after its type
    // (the container atom's 20-byte head); the image sizes at 48 and 52, the
    // frame counts at 56 and 58.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    const struct {
        const char* name;
        const char* find;
        size_t offset;
        std::string replacement;
        int status;
        bool all = false;
    } cases[] = {
        {"tiles in two columns", "pdat", 16 + 56, std::string("\0\2", 2),
         QzVRPanorama::kBadPanorama},
        {"no frames", "pdat", 16 + 58, std::string("\0\0", 2), QzVRPanorama::kBadPanorama},
        {"length not a multiple of the frames", "pdat", 16 + 52, be32(511),
         QzVRPanorama::kBadPanorama},
        {"a billion pixels", "pdat", 16 + 48,
         be32(32000) + be32(32000) + std::string("\0\1\0\1", 4), QzVRPanorama::kTooLarge},
        {"tilt limits past the pole", "pdat", 16 + 12 + 12, be32(0x42c80000),  // max tilt 100
         QzVRPanorama::kBadPanorama},
        {"no pdat atom", "pdat", 0, "pdaX", QzVRPanorama::kBadPanorama},
        {"tiles of a codec we do not read", "cvid", 0, "zzzz", QzVRPanorama::kBadTiles},
        {"no VR track", "qtvr", 0, "qtvX", QzVRPanorama::kNotVR, true},
    };
    for (const auto& c : cases) {
        std::string bytes;
        ASSERT_TRUE(Patched(c.find, c.offset, c.replacement, c.all, &bytes)) << c.name;
        QzMovieMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        QzVRPanorama panorama;
        EXPECT_EQ(panorama.Load(source), c.status) << c.name;
        EXPECT_FALSE(panorama.IsLoaded()) << c.name;
        EXPECT_STRNE(QzVRPanorama::StatusText(c.status), QzVRPanorama::StatusText(0));
    }
    QzVRPanorama panorama;
    const std::string junk = "not a movie at all";
    QzMovieMemorySource source(reinterpret_cast<const uint8_t*>(junk.data()), junk.size());
    EXPECT_EQ(panorama.Load(source), QzVRPanorama::kNotAMovie);
    EXPECT_EQ(panorama.LoadFile(dir_->Path("missing.mov").c_str()), QzVRPanorama::kNotAMovie);
}

TEST(VRPanoramaLimits, ViewsAreHeldToThePanoramasLimits) {
    // 512 x 96: R = 512 / 2 pi = 81.49, T = atan(3.14159 x 96 / 512).
    const double t = std::atan(3.14159 * 96 / 512) / kDegree;  // 30.498
    const double radius = 512 / (2 * M_PI);
    const double smallest = 2 * std::atan(96 / (8 * radius)) / kDegree;  // for 96 rows: 16.75
    QzVRPanorama panorama;
    ASSERT_TRUE(panorama.SetPanorama(512, 96, vr_test::PanoramaPixels(512, 96, {}),
                                     vr_test::WriterLimits(512, 96)));
    const struct {
        QzVRView asked;
        double pan, tilt, fov;
    } cases[] = {
        {{370, 0, 30}, 10, 0, 30},  // pan wraps
        {{-30, 0, 30}, 330, 0, 30},
        {{100, 80, 20}, 100, t - 10, 20},  // top edge held at T
        {{100, -80, 20}, 100, -t + 10, 20},
        {{0, 5, 200}, 0, 0, 2 * t},       // the whole height: no room to tilt
        {{0, 0, 0.01f}, 0, 0, smallest},  // one picture pixel on four of ours
    };
    for (const auto& c : cases) {
        const QzVRView v = panorama.Clamp(c.asked, 96);
        EXPECT_NEAR(v.pan, c.pan, 1e-3) << c.asked.pan;
        EXPECT_NEAR(v.tilt, c.tilt, 1e-3) << c.asked.tilt;
        EXPECT_NEAR(v.fieldOfView, c.fov, 1e-3) << c.asked.fieldOfView;
    }
    // Limits that make no panorama are refused.
    QzPanoramaData bad = vr_test::WriterLimits(512, 96);
    bad.minPan = bad.maxPan;
    EXPECT_FALSE(panorama.SetPanorama(512, 96, vr_test::PanoramaPixels(512, 96, {}), bad));
    bad = vr_test::WriterLimits(512, 96);
    bad.maxTilt = NAN;
    EXPECT_FALSE(panorama.SetPanorama(512, 96, vr_test::PanoramaPixels(512, 96, {}), bad));
}

TEST(VRPanoramaRender, ColumnsFollowTheCylinderAtTiltZero) {
    // Each column of the picture carries its own number; at tilt 0 the view
    // column x (from the middle) shows picture column s_c + R atan(x / f),
    // s_c = L (1 - pan / 360), f = (h / 2) / tan(fov / 2).
    const int L = 2048, H = 400;
    std::vector<uint32_t> pixels(size_t(L) * H);
    for (int v = 0; v < H; ++v)
        for (int u = 0; u < L; ++u) pixels[size_t(v) * L + size_t(u)] = 0xff000000u | uint32_t(u);
    QzVRPanorama panorama;
    ASSERT_TRUE(panorama.SetPanorama(L, H, std::move(pixels), vr_test::WriterLimits(L, H)));
    const int w = 200, h = 150;
    const double radius = L / (2 * M_PI);
    for (const float pan : {0.0f, 45.0f, 181.0f, 359.5f}) {
        const QzVRView view{pan, 0, 40};
        std::vector<uint32_t> out(size_t(w) * h);
        panorama.Render(view, out.data(), w, h, size_t(w) * 4, false);
        const double f = (h / 2.0) / std::tan(20 * kDegree);
        for (const int i : {0, 37, 100, 163, 199}) {
            const double x = i + 0.5 - w / 2.0;
            double s = L * (1 - pan / 360.0) + radius * std::atan(x / f);
            s = std::fmod(s + L, L);
            const int column = int(out[size_t(h / 2) * w + size_t(i)] & 0xffffff);
            double d = std::fabs(column + 0.5 - s);
            d = std::min(d, L - d);
            EXPECT_LE(d, 1.0) << "pan " << pan << " x " << i;
        }
    }
    // Views no clamp gives leave the picture untouched.
    for (const QzVRView bad :
         {QzVRView{NAN, 0, 40}, QzVRView{0, 0, 0}, QzVRView{0, 0, 180}, QzVRView{0, 95, 40}}) {
        std::vector<uint32_t> out(size_t(w) * h, 0x12345678u);
        panorama.Render(bad, out.data(), w, h, size_t(w) * 4, true);
        EXPECT_EQ(out, std::vector<uint32_t>(size_t(w) * h, 0x12345678u)) << bad.fieldOfView;
    }
}

}  // namespace
