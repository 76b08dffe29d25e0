// Copy, cut and paste of a lasso in a real image window: what the clipboard
// holds, what the cut leaves, where the pasted picture floats and which tool
// is active then, and undo back to the very bytes the picture had.
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/QzList.h"
#include "editing/filters/base/QzFilterTable.h"
#include "editing/masks/QzXMaskSelect.h"
#include "editing/tools/QzXImageToolBase.h"
#include "framework/app/QzXClipboard.h"
#include "framework/windows/QzXImageView.h"
#include "platform/ui/QzCmdUI.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace {

constexpr unsigned kClipCopyCommand = 57634;
constexpr unsigned kClipCutCommand = 57635;
constexpr unsigned kClipPasteCommand = 57637;

// A tool that only knows its command and kind.
class PlainTool : public QzXImageToolBase
{
public:
    using QzXImageToolBase::QzXImageToolBase;
};
template <unsigned Command, uint32_t Kind>
QzXImageTool* MakePlainTool() {
    return new PlainTool(int(Command), Kind);
}

std::vector<uint8_t> PictureBytes(QzXImage* picture, int channels, int bytes) {
    std::vector<uint8_t> out(size_t(picture->GetWidth()) * picture->GetHeight() * bytes);
    EXPECT_EQ(picture->GetPixels(out.data(), size_t(picture->GetWidth()) * bytes,
                                 picture->GetBounds(), channels, 1),
              kQzOk);
    return out;
}

TEST(QzXClipboardFiltersInWindowTest, CopyCutAndPasteOfALassoInAnImageWindow) {
    image_doc_test::ImageDocWorld world;
    ASSERT_TRUE(world.Started());
    ASSERT_EQ(QzRegisterEditingFilters(world.Registry()), 1);
    VelmoraAppToolManager::SetToolMaker(0x20000, MakePlainTool<33421, 0x20000>);
    auto tools = std::make_unique<VelmoraAppToolManager>();
    tools->RegisterTools();
    tools->AddTool(MakePlainTool<33552, 0x10000003>());

    const int w = 200, h = 150;
    QzXTmmImage* picture = image_doc_test::MakeTmmPicture(w, h, 0, 0, 0);
    ASSERT_NE(picture, nullptr);
    std::vector<uint8_t> pattern(size_t(w) * h * 3);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 13 + i / 599);
    ASSERT_EQ(
        picture->PutPixels(pattern.data(), size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1, 0),
        kQzOk);
    auto document = image_doc_test::DocumentOf(picture);
    auto view = std::make_unique<QzXImageView>();
    document->AddView(view.get());
    view->resize(320, 240);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->OnInitialUpdate();
    view->DocumentSizeChanged();
    tools->ViewActivated(view.get());
    tools->SelectTool(tools->FindToolByKind(0x10000003));  // the pan tool

    std::vector<QzPoint> corners = {{40, 30}, {150, 45}, {95, 70}, {160, 120}, {50, 110}};
    QzList lasso;
    for (QzPoint& p : corners) lasso.Add(&p);
    ASSERT_EQ(QzXMaskSelect().MakeFromPolygon(picture, &lasso, QzXMaskSelect::kNew, 0, 0), kQzOk);
    const std::vector<uint8_t> rgbBefore = PictureBytes(picture, kQzChanThree, 3);
    const std::vector<uint8_t> maskBefore = PictureBytes(picture, kQzChanMask, 1);
    QzRect bounds;
    picture->GetSelectionRect(bounds);
    // The lasso's corners span x 40..160 and y 30..120, edges included.
    ASSERT_TRUE(QzRect::IsEqual(bounds, QzRect(40, 30, 161, 121)));

    // Copy: the clipboard holds the bounding rectangle's pixels.
    ASSERT_TRUE(document->OnCmdMsg(kClipCopyCommand, QzCmdCode::kCommand, nullptr));
    auto* clip = dynamic_cast<QzXImageClipboard*>(QzXClipboard::GetCurrent());
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->GetImage(), nullptr);
    ASSERT_EQ(clip->GetImage()->GetWidth(), bounds.Width());
    ASSERT_EQ(clip->GetImage()->GetHeight(), bounds.Height());
    const std::vector<uint8_t> copied = PictureBytes(clip->GetImage(), kQzChanThree, 3);
    size_t wrong = 0;
    for (int y = 0; y < bounds.Height(); ++y)
        wrong += std::memcmp(&copied[size_t(y) * bounds.Width() * 3],
                             &rgbBefore[(size_t(y + bounds.top) * w + bounds.left) * 3],
                             size_t(bounds.Width()) * 3) != 0;
    EXPECT_EQ(wrong, 0u);

    // Cut: the lasso's pixels take the background colour, the rest stays;
    // nothing is selected afterwards.
    const uint8_t background[3] = {7, 77, 177};
    world.App().SetBackgroundColor(background);
    ASSERT_TRUE(document->OnCmdMsg(kClipCutCommand, QzCmdCode::kCommand, nullptr));
    QzXImage* base = document->GetBaseImage();
    EXPECT_EQ(base->HasMask(), 0);
    const std::vector<uint8_t> rgbCut = PictureBytes(base, kQzChanThree, 3);
    size_t wrongCut = 0;
    for (size_t p = 0; p < maskBefore.size(); ++p) {
        const uint8_t* want = maskBefore[p] == 255 ? background : &rgbBefore[3 * p];
        wrongCut += std::memcmp(&rgbCut[3 * p], want, 3) != 0;
    }
    EXPECT_EQ(wrongCut, 0u);

    // Paste: a floating picture of the copied size, centred in what the
    // window shows, and the rectangle selection tool takes over.
    ASSERT_TRUE(document->OnCmdMsg(kClipPasteCommand, QzCmdCode::kCommand, nullptr));
    ASSERT_TRUE(document->HasFloatingImage());
    QzXImage* pasted = document->GetTopImage();
    EXPECT_EQ(pasted->GetWidth(), bounds.Width());
    EXPECT_EQ(pasted->GetHeight(), bounds.Height());
    const QzRect at = document->GetImageItemRect(pasted);
    const QzRect& visible = view->GetVisibleRect();
    EXPECT_LE(std::abs((at.left + at.right) - (visible.left + visible.right)), 1);
    EXPECT_LE(std::abs((at.top + at.bottom) - (visible.top + visible.bottom)), 1);
    ASSERT_NE(tools->GetActiveTool(), nullptr);
    EXPECT_EQ(tools->GetActiveTool()->GetKind(), 0x20000u);

    // Undo takes back the paste and the cut: the very bytes and the lasso.
    document->Undo();
    document->Undo();
    EXPECT_FALSE(document->HasFloatingImage());
    EXPECT_TRUE(PictureBytes(document->GetBaseImage(), kQzChanThree, 3) == rgbBefore);
    EXPECT_TRUE(PictureBytes(document->GetBaseImage(), kQzChanMask, 1) == maskBefore);

    view.reset();
    tools.reset();
    VelmoraAppToolManager::SetToolMaker(0x20000, nullptr);
}

}  // namespace
