// A picture window's filters as the user runs them from the Image menu on a
// picture much larger than the dialog's preview: the after preview shows, at
// its scale, what OK then does to the picture, and emboss leaves the borders
// of a flat picture as flat as its middle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXMemoryImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXResizedImage.h"
#include "editing/dialogs/QzXFilterDialog.h"
#include "framework/documents/QzXImageDocument.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzDocTemplate.h"
#include "resources/QzCommandIds.h"
#include "tests/app/panes/FolderIndexAppTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// RGB rows of a picture, top to bottom.
std::vector<uint8_t> RgbOf(QzXImage* picture) {
    const int w = picture->GetWidth(), h = picture->GetHeight();
    std::vector<uint8_t> rgb(size_t(w) * 3 * size_t(h));
    picture->GetPixels(rgb.data(), size_t(w) * 3, QzRect(0, 0, int16_t(w), int16_t(h)),
                       kQzChanThree, 1);
    return rgb;
}

// The largest difference of one byte between two pictures of one size.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// The picture reduced to width x height as the dialog reduces it.
std::vector<uint8_t> Reduced(QzXImage* picture, int width, int height) {
    QzXResizedImage view;
    QzXMemoryImage reduced;
    if (view.Attach(picture, width, height, 1) != kQzOk ||
        reduced.Create(kQzPixRGB, width, height, nullptr) != kQzOk ||
        CopyImage(&reduced, &view, kQzChanThree, 0, nullptr, 1) != kQzOk)
        return {};
    return RgbOf(&reduced);
}

class FilterPreviewInWindow : public folder_index_test::FolderIndexApp
{
protected:
    // Opens the picture from the index in a picture window; its document.
    QzXImageDocument* Open(const TestTempDir& dir, const QString& name) {
        VelmoraDiskContactSheetDocument* index = ShowFolder(dir.path());
        if (!index || !folder_index_test::SelectOnly(index, name)) return nullptr;
        index->OpenSelected();
        QzDocTemplate* pictures = app_->FindDocTemplate(kQzKindPictures);
        if (!pictures || pictures->GetDocuments().empty()) return nullptr;
        return dynamic_cast<QzXImageDocument*>(pictures->GetDocuments().back());
    }

    // Runs the filter command; in its dialog every slider goes to its end,
    // the after preview is kept, then OK.
    static std::vector<uint8_t> RunWithStrongest(QzXImageDocument* document, unsigned command,
                                                 int* previewWidth, int* previewHeight) {
        std::vector<uint8_t> preview;
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
            auto* dialog = qobject_cast<QzXFilterDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            timer->stop();
            timer->deleteLater();
            for (QSlider* slider : dialog->findChildren<QSlider*>())
                slider->setValue(slider->maximum());
            dialog->UpdateAfterPreview();
            *previewWidth = dialog->AfterPicture().GetWidth();
            *previewHeight = dialog->AfterPicture().GetHeight();
            preview = RgbOf(&dialog->AfterPicture());
            dialog->accept();
        });
        timer->start();
        document->OnCmdMsg(command, QzCmdCode::kCommand, nullptr);
        return preview;
    }
};

TEST_F(FilterPreviewInWindow, ThePreviewShowsWhatOkDoesForFiltersThatReadNeighbours) {
    TestTempDir dir;
    // 960 x 720: squares of 6 pixels over a diagonal gradient, detail that
    // a reduction to the preview's size does not keep.
    QImage big(960, 720, QImage::Format_RGB888);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x) {
            const int square = (x / 6 + y / 6) % 2 ? 60 : 0;
            const int ramp = (x + y) * 180 / (big.width() + big.height());
            big.setPixel(x, y, qRgb(ramp + square, ramp + square / 2, 200 - ramp));
        }
    ASSERT_TRUE(big.save(QString::fromStdString(dir.Path("big.bmp")), "BMP"));
    QzXImageDocument* document = Open(dir, QStringLiteral("big.bmp"));
    ASSERT_NE(document, nullptr);

    const struct {
        const char* name;
        unsigned command;
    } filters[] = {
        {"blur", QzFilterCmd::kBlur},
        {"sharpen", QzFilterCmd::kSharpen},
        {"emboss", QzFilterCmd::kEmboss},
        {"outline", QzFilterCmd::kOutline},
    };
    for (const auto& filter : filters) {
        SCOPED_TRACE(filter.name);
        const std::vector<uint8_t> before = RgbOf(document->GetBaseImage());
        int w = 0, h = 0;
        const std::vector<uint8_t> preview = RunWithStrongest(document, filter.command, &w, &h);
        ASSERT_EQ(w, QzXFilterDialog::kPreviewBoxWidth - 2 * QzXFilterDialog::kPreviewInset);
        ASSERT_FALSE(preview.empty());
        // The filter changed the picture, and the preview is the result
        // reduced to the preview's size.
        EXPECT_GT(LargestDifference(RgbOf(document->GetBaseImage()), before), 20);
        EXPECT_LE(LargestDifference(Reduced(document->GetBaseImage(), w, h), preview), 2);
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(FilterPreviewInWindow, EmbossOfAFlatPictureIsTheBiasToItsBorders) {
    TestTempDir dir;
    // Flat grey with one vertical step in the middle: a relief there only.
    QImage flat(40, 30, QImage::Format_RGB888);
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            flat.setPixel(x, y, x < 20 ? qRgb(90, 90, 90) : qRgb(150, 150, 150));
    ASSERT_TRUE(flat.save(QString::fromStdString(dir.Path("flat.bmp")), "BMP"));
    QzXImageDocument* document = Open(dir, QStringLiteral("flat.bmp"));
    ASSERT_NE(document, nullptr);
    int w = 0, h = 0;
    // Every slider at its end: angle 315 (light from the lower right),
    // depth 100, so the bias is 192.
    RunWithStrongest(document, QzFilterCmd::kEmboss, &w, &h);
    const std::vector<uint8_t> result = RgbOf(document->GetBaseImage());
    auto grey = [&](int x, int y) { return int(result[(size_t(y) * 40 + size_t(x)) * 3]); };
    for (int y = 0; y < 30; ++y)
        for (int x : {0, 1, 38, 39}) EXPECT_EQ(grey(x, y), 192) << x << ", " << y;
    for (int x = 0; x < 40; ++x)
        for (int y : {0, 29})
            if (x < 19 || x > 20) {
                EXPECT_EQ(grey(x, y), 192) << x << ", " << y;
            }
    // The step itself stands out.
    EXPECT_NE(grey(19, 15), 192);
    EXPECT_NE(grey(20, 15), 192);
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
