// Filters run by the image document: a cancelled dialog leaves no trace, a
// repeat from the recent list runs on its stored block, and the clipboard and
// selection commands copy, cut, paste and select as the user sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/base/QzList.h"
#include "editing/filters/base/QzFilterTable.h"
#include "editing/filters/base/QzXImageFilterBase.h"
#include "editing/masks/QzXMaskSelect.h"
#include "framework/app/QzXClipboard.h"
#include "platform/ui/QzCmdUI.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace {

// Sends command numbers to an image document, then reads back pixels, mask, undo count and
// recent-filter count to see what the run did. The fixture supplies a registry filled with the
// editing filters, a uniform 40 x 30 picture and one attached view; the feathered lasso test
// builds its own larger document. The dialog step is steered through a process-wide factory: none
// installed means cancel, while a lambda that loads a block and returns 0 means confirm. The
// factory therefore has to be in place before a command that shows a dialog is sent.
constexpr unsigned kBrightnessCommand = 680;
constexpr unsigned kCopyCommand = 57634;
constexpr unsigned kCutCommand = 57635;
constexpr unsigned kPasteCommand = 57637;
constexpr unsigned kSelectAllCommand = 32788;

class QzXFiltersInDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Started());
        ASSERT_EQ(QzRegisterEditingFilters(world_.Registry()), 1);
        // One known colour everywhere lets a test work out a pixel's expected value by hand.
        document_ =
            image_doc_test::DocumentOf(image_doc_test::MakeTmmPicture(40, 30, 100, 110, 120));
        view_ = std::make_unique<image_doc_test::FixedView>();
        view_->SetClient(40, 30);
        document_->AddView(view_.get());
    }
    // The factory is set through a free function and outlives the fixture, so a lambda left behind
    // would answer the next test's dialog.
    void TearDown() override { QzSetFilterDialogFactory(nullptr); }
    // A result of 1 says the command was handled, not that the picture changed: a cancelled dialog
    // gives 1 as well.
    int Run(unsigned command) {
        return document_->OnCmdMsg(command, QzCmdCode::kCommand, nullptr) ? 1 : 0;
    }

    // Declared first and so destroyed last, after the view and the document that run inside it.
    image_doc_test::ImageDocWorld world_;
    std::unique_ptr<QzXImageDocument> document_;
    std::unique_ptr<image_doc_test::FixedView> view_;
};

TEST_F(QzXFiltersInDocumentTest, ACancelledDialogLeavesNoTraceAndARepeatUsesTheStoredBlock) {
    // No dialog installed: the dialog step answers cancel.
    EXPECT_EQ(Run(kBrightnessCommand), 1);
    EXPECT_EQ(document_->GetUndoCount(), 0);
    EXPECT_FALSE(document_->IsModified());
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 3, 3),
              (std::vector<int>{100, 110, 120}));

    // A dialog that confirms amount 50: + 30 on every channel.
    QzSetFilterDialogFactory([](int templateId, QzXImageFilterBase* filter) {
        EXPECT_EQ(templateId, 856);
        const uint8_t block[2] = {50, 0};
        // Loading the block stands in for the user's input, and the 0 returned below confirms it.
        filter->LoadParameters(block, 2);
        return 0;
    });
    EXPECT_EQ(Run(kBrightnessCommand), 1);
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 3, 3),
              (std::vector<int>{130, 140, 150}));
    EXPECT_EQ(world_.App().GetRecentFilterCount(), 1);

    // The repeat shows no dialog (one would cancel) and adds no entry.
    QzSetFilterDialogFactory(nullptr);
    // The list holds one entry and 1 picks it, so positions count from one. The stored amount 50
    // lifts 130, 140, 150 by another 30.
    document_->ApplyRecentFilter(1);
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 3, 3),
              (std::vector<int>{160, 170, 180}));
    EXPECT_EQ(world_.App().GetRecentFilterCount(), 1);
    // One step for the confirmed run and one for the repeat; the cancelled run added none.
    EXPECT_EQ(document_->GetUndoCount(), 2);
}

TEST_F(QzXFiltersInDocumentTest, OnAFeatheredLassoOnlySelectedPixelsChangeBlendedByTheMask) {
    // A picture whose every byte differs from its neighbours, so a shifted
    // or mixed-up channel shows.
    const int w = 200, h = 150;
    QzXTmmImage* picture = image_doc_test::MakeTmmPicture(w, h, 0, 0, 0);
    ASSERT_NE(picture, nullptr);
    std::vector<uint8_t> before(size_t(w) * h * 3);
    // The modulus keeps values in 0..225, so old + 30 tops out at 255 and clipping cannot hide a
    // wrong sum.
    for (size_t i = 0; i < before.size(); ++i) before[i] = uint8_t((i * 37 + i / 601) % 226);
    ASSERT_EQ(
        picture->PutPixels(before.data(), size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1, 0),
        kQzOk);
    auto document = image_doc_test::DocumentOf(picture);
    image_doc_test::FixedView view;
    view.SetClient(int16_t(w), int16_t(h));
    document->AddView(&view);

    std::vector<QzPoint> corners = {{20, 15}, {180, 30}, {90, 75}, {170, 135}, {30, 120}};
    QzList lasso;
    for (QzPoint& p : corners) lasso.Add(&p);
    QzXMaskSelect select;
    ASSERT_EQ(select.MakeFromPolygon(picture, &lasso, QzXMaskSelect::kNew, 1, 3), kQzOk);
    std::vector<uint8_t> mask(size_t(w) * h);
    ASSERT_EQ(picture->GetPixels(mask.data(), size_t(w), picture->GetBounds(), kQzChanMask, 1),
              kQzOk);
    // Without partial values the check below would see just the weights 0 and 256 and no blend
    // between them.
    ASSERT_GT(std::count_if(mask.begin(), mask.end(), [](uint8_t m) { return m > 0 && m < 255; }),
              100)
        << "the feather should leave a band of partly selected pixels";

    // Brightness 50 adds 50 x 60 / 100 = 30.
    QzSetFilterDialogFactory([](int, QzXImageFilterBase* filter) {
        const uint8_t block[2] = {50, 0};
        return filter->LoadParameters(block, 2) == 1 ? 0 : 1;
    });
    ASSERT_TRUE(document->OnCmdMsg(kBrightnessCommand, QzCmdCode::kCommand, nullptr));
    QzXImage* after = document->GetBaseImage();
    std::vector<uint8_t> pixels(before.size()), maskAfter(mask.size());
    ASSERT_EQ(after->GetPixels(pixels.data(), size_t(w) * 3, after->GetBounds(), kQzChanThree, 1),
              kQzOk);
    ASSERT_EQ(after->GetPixels(maskAfter.data(), size_t(w), after->GetBounds(), kQzChanMask, 1),
              kQzOk);
    EXPECT_TRUE(maskAfter == mask);
    size_t wrong = 0, changed = 0;
    for (size_t p = 0; p < mask.size(); ++p)
        for (int c = 0; c < 3; ++c) {
            const uint8_t old = before[3 * p + c];
            const uint8_t lifted = uint8_t(std::min(255, old + 30));
            // The mask's weight m, or m + 1 from 128 up so 255 takes the new value whole.
            const unsigned weight = mask[p] < 128 ? mask[p] : mask[p] + 1u;
            // Mask 128 gives weight 129: old 100 and lifted 130 make (127 x 100 + 129 x 130) >> 8
            // = 115. Mask 0 keeps the old byte exactly; 255 gives weight 256 and the lifted byte
            // exactly.
            const uint8_t want = uint8_t(((256 - weight) * old + weight * lifted) >> 8);
            wrong += pixels[3 * p + c] != want;
            changed += pixels[3 * p + c] != old;
        }
    EXPECT_EQ(wrong, 0u);
    // More than 30000 of the 90000 bytes must differ, so a filter that did almost nothing cannot
    // pass.
    EXPECT_GT(changed, size_t(w) * h);
    EXPECT_EQ(document->GetUndoCount(), 1);
}

TEST_F(QzXFiltersInDocumentTest, CopyCutPasteAndSelectAll) {
    QzXImage* base = document_->GetBaseImage();
    QzCmdUI ui(kCopyCommand);
    // Without a selection there is nothing to copy or cut.
    EXPECT_EQ(world_.Registry()->Find(kCopyCommand, nullptr, nullptr)->IsApplicable(base, 0), 0);
    // Right and bottom lie outside the rectangle, so the copy measures 17 - 5 = 12 by 12 - 4 = 8.
    image_doc_test::SelectRect(base, QzRect(5, 4, 17, 12));
    ASSERT_EQ(Run(kCopyCommand), 1);
    auto* clip = dynamic_cast<QzXImageClipboard*>(QzXClipboard::GetCurrent());
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->GetImage(), nullptr);
    EXPECT_EQ(clip->GetImage()->GetWidth(), 12);
    EXPECT_EQ(clip->GetImage()->GetHeight(), 8);
    EXPECT_TRUE(document_->IsModified());
    EXPECT_EQ(document_->GetUndoCount(), 0);  // a copy takes no snapshot

    const uint8_t background[3] = {9, 8, 7};
    // Set before the cut, which fills the hole with it; (6, 5) lies inside the selection and (20,
    // 20) outside.
    world_.App().SetBackgroundColor(background);
    ASSERT_EQ(Run(kCutCommand), 1);
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 6, 5), (std::vector<int>{9, 8, 7}));
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 20, 20),
              (std::vector<int>{100, 110, 120}));
    EXPECT_EQ(document_->GetBaseImage()->HasMask(), 0);

    ASSERT_EQ(Run(kPasteCommand), 1);
    // The paste adds a second picture above the base instead of changing the base.
    ASSERT_EQ(document_->GetDisplayList()->GetCount(), 2);
    QzXImage* pasted = document_->GetTopImage();
    EXPECT_EQ(pasted->GetWidth(), 12);
    EXPECT_EQ(pasted->GetHeight(), 8);
    EXPECT_EQ(pasted->HasMask(), 1);

    // Undo takes the paste and the cut back.
    document_->Undo();
    document_->Undo();
    EXPECT_EQ(document_->GetDisplayList()->GetCount(), 1);
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 6, 5),
              (std::vector<int>{100, 110, 120}));

    ASSERT_EQ(Run(kSelectAllCommand), 1);
    EXPECT_EQ(document_->GetTopImage()->IsMaskFull(), 1);
    // With the mask already full the command is no longer offered.
    EXPECT_EQ(world_.Registry()
                  ->Find(kSelectAllCommand, nullptr, nullptr)
                  ->IsApplicable(document_->GetTopImage(), 0),
              0);
}

}  // namespace
