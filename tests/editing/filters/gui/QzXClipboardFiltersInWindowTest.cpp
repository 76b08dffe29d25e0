// Copy, cut and paste of a lasso in the program's picture window, through
// the window's command routing: what the clipboard holds, what the cut
// leaves, where the pasted picture floats and which tool is active then,
// and undo back to the very bytes the picture had.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/QzList.h"
#include "editing/masks/QzXMaskSelect.h"
#include "editing/tools/transform/QzXToolPan.h"
#include "framework/app/QzXClipboard.h"
#include "tests/app/image/PictureWindowTestSupport.h"

namespace {

constexpr unsigned kClipCopyCommand = 57634;
constexpr unsigned kClipCutCommand = 57635;
constexpr unsigned kClipPasteCommand = 57637;

using picture_window_test::AllPixels;

TEST(QzXClipboardFiltersInWindowTest, CopyCutAndPasteOfALassoInAPictureWindow) {
    picture_window_test::PictureWindow window;
    ASSERT_TRUE(window.Started());
    const int w = 200, h = 150;
    QzXTmmImage* made = picture_window_test::FilledPicture(w, h, 0, 0, 0);
    ASSERT_NE(made, nullptr);
    std::vector<uint8_t> pattern(size_t(w) * h * 3);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 13 + i / 599);
    ASSERT_EQ(made->PutPixels(pattern.data(), size_t(w) * 3, made->GetBounds(), kQzChanThree, 1, 0),
              kQzOk);
    window.Open(made, 320, 240);
    window.Select(QzXToolPan::kKind);
    QzXImageDocument* document = window.Document();
    QzXImage* picture = document->GetBaseImage();

    std::vector<QzPoint> corners = {{40, 30}, {150, 45}, {95, 70}, {160, 120}, {50, 110}};
    QzList lasso;
    for (QzPoint& p : corners) lasso.Add(&p);
    ASSERT_EQ(QzXMaskSelect().MakeFromPolygon(picture, &lasso, QzXMaskSelect::kNew, 0, 0), kQzOk);
    const std::vector<uint8_t> rgbBefore = AllPixels(picture, kQzChanThree, 3);
    const std::vector<uint8_t> maskBefore = AllPixels(picture, kQzChanMask, 1);
    QzRect bounds;
    picture->GetSelectionRect(bounds);
    // The lasso's corners span x 40..160 and y 30..120, edges included.
    ASSERT_TRUE(QzRect::IsEqual(bounds, QzRect(40, 30, 161, 121)));

    // Copy: the clipboard holds the bounding rectangle's pixels.
    ASSERT_TRUE(window.Command(kClipCopyCommand));
    auto* clip = dynamic_cast<QzXImageClipboard*>(QzXClipboard::GetCurrent());
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->GetImage(), nullptr);
    ASSERT_EQ(clip->GetImage()->GetWidth(), bounds.Width());
    ASSERT_EQ(clip->GetImage()->GetHeight(), bounds.Height());
    const std::vector<uint8_t> copied = AllPixels(clip->GetImage(), kQzChanThree, 3);
    size_t wrong = 0;
    for (int y = 0; y < bounds.Height(); ++y)
        wrong += std::memcmp(&copied[size_t(y) * bounds.Width() * 3],
                             &rgbBefore[(size_t(y + bounds.top) * w + bounds.left) * 3],
                             size_t(bounds.Width()) * 3) != 0;
    EXPECT_EQ(wrong, 0u);

    // Cut: the lasso's pixels take the background colour, the rest stays;
    // nothing is selected afterwards.
    const uint8_t background[3] = {7, 77, 177};
    window.App().SetBackgroundColor(background);
    ASSERT_TRUE(window.Command(kClipCutCommand));
    QzXImage* base = document->GetBaseImage();
    EXPECT_EQ(base->HasMask(), 0);
    const std::vector<uint8_t> rgbCut = AllPixels(base, kQzChanThree, 3);
    size_t wrongCut = 0;
    for (size_t p = 0; p < maskBefore.size(); ++p) {
        const uint8_t* want = maskBefore[p] == 255 ? background : &rgbBefore[3 * p];
        wrongCut += std::memcmp(&rgbCut[3 * p], want, 3) != 0;
    }
    EXPECT_EQ(wrongCut, 0u);

    // Paste: a floating picture of the copied size, centred in what the
    // window shows, and the rectangle selection tool takes over.
    ASSERT_TRUE(window.Command(kClipPasteCommand));
    ASSERT_TRUE(document->HasFloatingImage());
    QzXImage* pasted = document->GetTopImage();
    EXPECT_EQ(pasted->GetWidth(), bounds.Width());
    EXPECT_EQ(pasted->GetHeight(), bounds.Height());
    const QzRect at = document->GetImageItemRect(pasted);
    const QzRect& visible = window.View()->GetVisibleRect();
    EXPECT_LE(std::abs((at.left + at.right) - (visible.left + visible.right)), 1);
    EXPECT_LE(std::abs((at.top + at.bottom) - (visible.top + visible.bottom)), 1);
    ASSERT_NE(window.Tools()->GetActiveTool(), nullptr);
    EXPECT_EQ(window.Tools()->GetActiveTool()->GetKind(), 0x20000u);

    // Undo takes back the paste and the cut: the very bytes and the lasso.
    document->Undo();
    document->Undo();
    EXPECT_FALSE(document->HasFloatingImage());
    EXPECT_TRUE(AllPixels(document->GetBaseImage(), kQzChanThree, 3) == rgbBefore);
    EXPECT_TRUE(AllPixels(document->GetBaseImage(), kQzChanMask, 1) == maskBefore);
}

}  // namespace
