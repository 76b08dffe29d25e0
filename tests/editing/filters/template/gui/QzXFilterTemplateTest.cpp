// The template command run by the image document: OK writes the 640 x 480
// template with the photo in its window, whatever the photo's size; a
// cancel leaves nothing behind; the command is never offered for a repeat.
#include <gtest/gtest.h>

#include <QPushButton>

#include <cstdlib>

#include "core/views/QzXTemplateImage.h"
#include "editing/dialogs/QzXFilterTemplateDialog.h"
#include "editing/filters/base/QzFilterTable.h"
#include "editing/filters/template/QzXFilterTemplate.h"
#include "tests/editing/dialogs/gui/TemplatePickerTestSupport.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace {

// Runs the template command through a real document while a scripted answer stands in for the user
// at the picker. The fixture prepares a folder with one template, and AnswerPicker installs the
// callback that the filter run reaches when it wants its dialog. That callback loads the template
// into the filter and returns OK or cancel, after which the tests inspect the document and the
// registered filter. AnswerPicker must therefore be called before Run.
constexpr unsigned kTemplateCommand = 665;

class QzXFilterTemplateRunTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running. The template file is written before
    // any dialog is built, because the dialog is given no folder and depends on the last one set
    // here.
    void SetUp() override {
        ASSERT_TRUE(world_.Started());
        ASSERT_EQ(QzRegisterEditingFilters(world_.Registry()), 1);
        template_picker_test::RegisterPictureKinds(kinds_);
        folder_ = temp_.Path("templates");
        std::filesystem::create_directories(folder_);
        template_picker_test::WriteBytes(folder_ + "/frame.jpg",
                                         template_picker_test::TemplateJpeg());
        QzXFilterTemplateDialog::SetLastFolder(QString::fromStdString(folder_));
    }
    // The dialog factory and the last folder are set through static calls, not on the fixture, so
    // they are reset here. The factory's lambda also captures this fixture and must not outlive
    // it.
    void TearDown() override {
        QzSetFilterDialogFactory(nullptr);
        QzXFilterTemplateDialog::SetLastFolder(QString());
    }
    // The picker answers as a user would: uses the first template, then OK
    // (0) or Cancel (1).
    void AnswerPicker(int answer) {
        QzSetFilterDialogFactory([this, answer](int templateId, QzXImageFilterBase* filter) {
            // EXPECT rather than ASSERT, since the lambda returns a value and a fatal assertion
            // can only be used in a void function.
            EXPECT_EQ(templateId, 469);
            auto* templ = dynamic_cast<QzXFilterTemplate*>(filter);
            if (!templ) return 1;
            seenTemplate_ = templ->GetTemplateImage();
            // The dialog is never shown: its selection is applied by a direct call. If that leaves
            // OK disabled, the answer becomes a cancel, and a test that expected OK then fails on
            // its result.
            QzXFilterTemplateDialog dialog(templ->GetTemplateImage(), templ->GetSourcePicture(),
                                           &kinds_);
            dialog.UseSelected();
            if (!dialog.OkButton()->isEnabled()) return 1;
            return answer;
        });
    }
    int Run(QzXImageDocument* document) {
        return document->OnCmdMsg(kTemplateCommand, QzCmdCode::kCommand, nullptr) ? 1 : 0;
    }
    // Gives the registered filter that the command runs, so its state can be read after the run.
    QzXFilterTemplate* Filter() {
        return dynamic_cast<QzXFilterTemplate*>(
            world_.Registry()->Find(kTemplateCommand, nullptr, nullptr));
    }

    image_doc_test::ImageDocWorld world_;
    QzXFileManagerList kinds_;
    TestTempDir temp_;
    std::string folder_;
    // Recorded during the run and afterwards only compared with null; the picture it pointed to is
    // gone by then, so it must not be dereferenced.
    QzXTemplateImage* seenTemplate_ = nullptr;
};

TEST_F(QzXFilterTemplateRunTest, OkWritesTheTemplateWithThePhotoAndMarksTheSize) {
    struct Case {
        int width, height;
    };
    // Larger than the template, exactly its size, and narrower but taller than it.
    for (const Case c : {Case{1600, 1200}, Case{640, 480}, Case{300, 500}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto document = image_doc_test::DocumentOf(
            image_doc_test::MakeTmmPicture(c.width, c.height, 30, 140, 220));
        image_doc_test::FixedView view;
        view.SetClient(200, 150);
        document->AddView(&view);
        AnswerPicker(0);
        ASSERT_EQ(Run(document.get()), 1);
        QzXImage* result = document->GetBaseImage();
        EXPECT_EQ(result->GetWidth(), 640);
        EXPECT_EQ(result->GetHeight(), 480);
        EXPECT_EQ(result->GetPixelType(), kQzPixRGB);
        // The bit is expected for 1600 x 1200 and 300 x 500 and must be clear for 640 x 480, which
        // runs right after a case that sets it.
        EXPECT_EQ(Filter()->flags2 & 0x0010, (c.width != 640 || c.height != 480) ? 0x0010 : 0);
        // The frame is the template's (within JPEG's rounding), the window the
        // photo's colour; the photo is flat, so any placement gives it.
        const std::vector<int> frame = image_doc_test::RgbAt(result, 20, 20);
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::abs(frame[size_t(k)] - template_picker_test::kFrame[k]), 3);
        EXPECT_EQ(image_doc_test::RgbAt(result, 320, 240), (std::vector<int>{30, 140, 220}));
        EXPECT_EQ(image_doc_test::RgbAt(result, template_picker_test::kWindowLeft,
                                        template_picker_test::kWindowTop),
                  (std::vector<int>{30, 140, 220}));
        EXPECT_TRUE(document->IsModified());
        EXPECT_EQ(document->GetUndoCount(), 1);
        // Never recorded, and the template picture is gone with the run.
        EXPECT_EQ(world_.App().GetRecentFilterCount(), 0);
        EXPECT_NE(seenTemplate_, nullptr);
        EXPECT_EQ(Filter()->GetTemplateImage(), nullptr);
        // The view is destroyed before the document, being declared after it, so it is detached
        // while both exist.
        document->RemoveView(&view);
    }
}

TEST_F(QzXFilterTemplateRunTest, ACancelledPickerLeavesThePictureAsItWas) {
    auto document =
        image_doc_test::DocumentOf(image_doc_test::MakeTmmPicture(800, 600, 30, 140, 220));
    image_doc_test::FixedView view;
    view.SetClient(200, 150);
    document->AddView(&view);
    AnswerPicker(1);
    // The command counts as handled even when the picker is cancelled, so the 1 here says nothing
    // about a change; the checks below do.
    ASSERT_EQ(Run(document.get()), 1);
    EXPECT_EQ(document->GetBaseImage()->GetWidth(), 800);
    EXPECT_EQ(document->GetUndoCount(), 0);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Filter()->GetTemplateImage(), nullptr);
    document->RemoveView(&view);
}

// The picture is both source and target. IsApplicable still answers 1, so the lack of a template
// shows only in the result of Apply.
TEST_F(QzXFilterTemplateRunTest, ApplyWithoutATemplateDoesNothing) {
    std::unique_ptr<QzXImage> picture(image_doc_test::MakeTmmPicture(40, 30, 1, 2, 3));
    QzXFilterTemplate filter;
    EXPECT_EQ(filter.Apply(picture.get(), QzRect(), picture.get(), QzRect()), kQzNothingDone);
    EXPECT_EQ(picture->GetWidth(), 40);
    EXPECT_EQ(filter.IsApplicable(picture.get(), 1), 1);
}

}  // namespace
