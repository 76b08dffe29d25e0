// The movie dialog's Export: the picture it takes of the current frame is
// the frame ffmpeg decodes at the same time.
#include <gtest/gtest.h>

#include "media/dialogs/QzPlayMovieDlg.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

TEST(PlayMovieDlgPeer, ExportedFrameIsFfmpegsDecodeOfThatFrame) {
    media_dialog_test::MessageCatcher catcher;
    TestTempDir dir;
    // Four one-second frames of 64 x 48, each a different gradient.
    std::vector<std::unique_ptr<QzXMemoryImage>> frames;
    std::vector<QzXImage*> pictures;
    for (int i = 0; i < 4; ++i) {
        frames.push_back(MediaTest::RgbPicture(64, 48, [i](int x, int y) {
            return std::array<uint8_t, 3>{uint8_t(x * 4), uint8_t(y * 5), uint8_t(60 * i)};
        }));
        pictures.push_back(frames.back().get());
    }
    const std::string path = dir.Path("gradients.mov");
    {
        CQuickTime maker;
        ASSERT_TRUE(maker.CreateTempMovie());
        ASSERT_TRUE(maker.CreateMovieFromImages(64, 48, 1, pictures.data(), 4));
        ASSERT_TRUE(maker.FlattenTempMovie());
        ASSERT_TRUE(maker.CopyResultTo(path.c_str()));
    }
    QzPlayMovieDlg dialog(path);
    QImage exported;
    dialog.SetExportHandler([&](const QImage& frame) { exported = frame; });
    ASSERT_TRUE(dialog.Start());
    dialog.OnPlayerCommand(QzPlayerControl::kIdPause);
    dialog.OnPlayerSlider(20);  // 2.0 s: the third frame
    dialog.OnPlayerCommand(QzPlayerControl::kIdExport);
    ASSERT_FALSE(exported.isNull());
    const QImage rgb = exported.convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(rgb.size(), QSize(64, 48));
    std::string ours;
    for (int y = 0; y < rgb.height(); ++y)
        ours.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), size_t(rgb.width()) * 3);

    bool ok = false;
    const std::string decoded = MediaTest::RunTool(
        "ffmpeg -v error -ss 2.0 -i " + path + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(decoded.size(), ours.size());
    // The player and the ffmpeg program turn YUV into RGB with different
    // rounding, so the pictures agree closely rather than byte for byte;
    // a neighbouring frame (blue 60 apart) would be far below this.
    EXPECT_GE(MediaTest::Psnr(ours, decoded), 40.0);
    double blue = 0;
    for (size_t i = 2; i < ours.size(); i += 3) blue += uint8_t(ours[i]);
    EXPECT_NEAR(blue / double(ours.size() / 3), 120.0, 4.0);  // frame 2: blue 60 x 2
}

}  // namespace
