// Filters run by the image document: a cancelled dialog leaves no trace, a
// repeat from the recent list runs on its stored block, and the clipboard and
// selection commands copy, cut, paste and select as the user sees it.
#include <gtest/gtest.h>

#include "editing/filters/base/QzFilterTable.h"
#include "editing/filters/base/QzXImageFilterBase.h"
#include "framework/app/QzXClipboard.h"
#include "platform/ui/QzCmdUI.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace {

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
        document_ =
            image_doc_test::DocumentOf(image_doc_test::MakeTmmPicture(40, 30, 100, 110, 120));
        view_ = std::make_unique<image_doc_test::FixedView>();
        view_->SetClient(40, 30);
        document_->AddView(view_.get());
    }
    void TearDown() override { QzSetFilterDialogFactory(nullptr); }
    int Run(unsigned command) {
        return document_->OnCmdMsg(command, QzCmdCode::kCommand, nullptr) ? 1 : 0;
    }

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
        filter->LoadParameters(block, 2);
        return 0;
    });
    EXPECT_EQ(Run(kBrightnessCommand), 1);
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 3, 3),
              (std::vector<int>{130, 140, 150}));
    EXPECT_EQ(world_.App().GetRecentFilterCount(), 1);

    // The repeat shows no dialog (one would cancel) and adds no entry.
    QzSetFilterDialogFactory(nullptr);
    document_->ApplyRecentFilter(1);
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 3, 3),
              (std::vector<int>{160, 170, 180}));
    EXPECT_EQ(world_.App().GetRecentFilterCount(), 1);
    EXPECT_EQ(document_->GetUndoCount(), 2);
}

TEST_F(QzXFiltersInDocumentTest, CopyCutPasteAndSelectAll) {
    QzXImage* base = document_->GetBaseImage();
    QzCmdUI ui(kCopyCommand);
    // Without a selection there is nothing to copy or cut.
    EXPECT_EQ(world_.Registry()->Find(kCopyCommand, nullptr, nullptr)->IsApplicable(base, 0), 0);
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
    world_.App().SetBackgroundColor(background);
    ASSERT_EQ(Run(kCutCommand), 1);
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 6, 5), (std::vector<int>{9, 8, 7}));
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 20, 20),
              (std::vector<int>{100, 110, 120}));
    EXPECT_EQ(document_->GetBaseImage()->HasMask(), 0);

    ASSERT_EQ(Run(kPasteCommand), 1);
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
    EXPECT_EQ(world_.Registry()
                  ->Find(kSelectAllCommand, nullptr, nullptr)
                  ->IsApplicable(document_->GetTopImage(), 0),
              0);
}

}  // namespace
