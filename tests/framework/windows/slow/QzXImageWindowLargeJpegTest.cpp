// A 24-megapixel JPEG opens in the program's picture window as File > Open
// opens it, shows at the zoom where it fits, and Zoom In keeps the
// picture's centre in the view's centre. The program runs on a machine
// whose memory gives the tiled memory a budget smaller than the picture.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QTest>

#include "core/image/QzXMemoryImage.h"
#include "framework/windows/QzXImageView.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/app/image/PictureWindowTestSupport.h"

namespace large_jpeg_test {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// R follows x, G follows y: any shown pixel says roughly where it is.
inline bool WriteGradientJpeg(const std::string& path) {
    QzXMemoryImage picture;
    if (picture.Create(kQzPixRGB, kWidth, kHeight, nullptr) != kQzOk) return false;
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            row[size_t(x) * 3] = uint8_t(x * 255 / (kWidth - 1));
            row[size_t(x) * 3 + 1] = uint8_t(y * 255 / (kHeight - 1));
            row[size_t(x) * 3 + 2] = 128;
        }
        picture.PutPixels(row.data(), row.size(), QzRect(0, int16_t(y), kWidth, int16_t(y + 1)),
                          kQzChanThree, 1, 0);
    }
    std::unique_ptr<QzXDocumentFile> doc(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile());
    auto* jpeg = static_cast<QzXJPEGImageDocFile*>(doc.get());
    QzXDiskFile file(path.c_str());
    jpeg->AttachFile(&file);
    jpeg->TakeImageInfo(&picture);
    return jpeg->WriteImage(&picture, nullptr) == 0;
}

}  // namespace large_jpeg_test

TEST(QzXImageWindowLargeJpeg, OpensInTheProgramsWindowAndZoomsAboutTheCentre) {
    // 64 MB of memory: a budget well under the picture's 72 MB.
    picture_window_test::PictureWindow window(
        [](picture_window_test::ProgramApp& app) { app.physicalBytes = 64ull << 20; });
    ASSERT_TRUE(window.Started());
    const std::string path = window.Folder().Path("large.jpg");
    ASSERT_TRUE(large_jpeg_test::WriteGradientJpeg(path));

    window.OpenFile(path);
    QzXImageDocument* image = window.Document();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetBaseImage()->GetWidth(), large_jpeg_test::kWidth);
    QzXImageView* view = window.View();
    EXPECT_EQ(window.MainFrame()->GetMDIClient()->subWindowList().size(), 1);
    int num = 0, den = 0;
    view->GetZoom(&num, &den);
    EXPECT_EQ(num, 1);
    EXPECT_GE(den, 4);  // 6000 across does not fit under a quarter
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));

    // The middle of the client area, which grows while the zoomed picture
    // is smaller than the window.
    auto middle = [view] {
        const QzRect client = view->GetClientRect();
        return QzPoint{int16_t((client.left + client.right) / 2),
                       int16_t((client.top + client.bottom) / 2)};
    };
    for (int step = 0; step < 3; ++step) {
        const QzPoint before = view->ClientToImagePoint(middle(), false);
        ASSERT_TRUE(window.Command(QzXImageView::kIdZoomIn));
        view->UpdateWindow();
        const QzPoint after = view->ClientToImagePoint(middle(), false);
        int newNum = 0, newDen = 0;
        view->GetZoom(&newNum, &newDen);
        // Within a zoomed pixel of where it was.
        EXPECT_LE(std::abs(after.x - before.x), 1 + newDen / newNum) << step;
        EXPECT_LE(std::abs(after.y - before.y), 1 + newDen / newNum) << step;
        // What the centre shows is the gradient there.
        const QRgb shown = view->GetSurface().GetImage().pixel(middle().x, middle().y);
        EXPECT_NEAR(qRed(shown), after.x * 255 / (large_jpeg_test::kWidth - 1), 4) << step;
        EXPECT_NEAR(qGreen(shown), after.y * 255 / (large_jpeg_test::kHeight - 1), 4) << step;
    }
}
