// The editing dialogs with the program's own string table: every button and
// caption has its text. With VP_DIALOG_SHOTS naming a folder (and a real
// display), each dialog is also shown and its window saved there as a PNG,
// for a look at them as a user sees them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "core/image/QzImageTypes.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzXTemplateImage.h"
#include "editing/dialogs/QzXFilterResizeDialog.h"
#include "editing/dialogs/QzXFilterTemplateDialog.h"
#include "editing/dialogs/QzXSliderFilterDialog.h"
#include "editing/filters/geometry/QzXGeometryFilters.h"
#include "editing/filters/neighbourhood/QzXNeighbourhoodFilters.h"
#include "editing/filters/tone/QzXToneFilters.h"
#include "resources/QzResourceModule.h"
#include "tests/editing/dialogs/gui/TemplatePickerTestSupport.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace {

// A photo-like picture: a sky gradient over a darker ground with a sun.
QzXTmmImage* LandscapePicture(int width, int height) {
    // The helper makes the picture and the loop below then overwrites every row, so the zero
    // colour given here does not last.
    QzXTmmImage* picture = image_doc_test::MakeTmmPicture(width, height, 0, 0, 0);
    if (!picture) return nullptr;
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &row[size_t(x) * 3];
            // The sun's centre is two thirds across and a quarter down, its radius a tenth of the
            // height: (1066, 300) and 120 for 1600 x 1200. It is tested before sky and ground, so
            // it lies over both.
            const int dx = x - width * 2 / 3, dy = y - height / 4;
            if (dx * dx + dy * dy < (height / 10) * (height / 10)) {
                p[0] = 250, p[1] = 220, p[2] = 90;
            } else if (y < height * 3 / 5) {
                // The sky ends at three fifths of the height, so red stays below 60 + 60 and green
                // below 120 + 48, well inside a byte.
                p[0] = uint8_t(60 + 100 * y / height), p[1] = uint8_t(120 + 80 * y / height),
                p[2] = 230;
            } else {
                p[0] = uint8_t(50 + (x * 7 + y * 3) % 40), p[1] = uint8_t(110 + (x * 5) % 50),
                p[2] = uint8_t(40 + (y * 11) % 30);
            }
        }
        // One row goes in at a time, so a single row buffer is enough. QzRect is built from 16-bit
        // values, which limits both sides to 32767.
        picture->PutPixels(row.data(), row.size(),
                           QzRect(0, int16_t(y), int16_t(width), int16_t(y + 1)), kQzChanThree, 1,
                           0);
    }
    // The caller owns the picture; the fixture puts it in a unique_ptr.
    return picture;
}

// Each test runs with the program's own string module as the current one, and the module that was
// current before comes back afterwards. photo_ is declared after world_, so the picture is
// destroyed while the world still exists.
class QzFilterDialogsShotsTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Started());
        module_ = QzResourceModule::OpenProgramModule();
        ASSERT_NE(module_, nullptr);
        // This must be read before SetCurrent replaces it, or TearDown would have nothing to go
        // back to.
        previous_ = QzResourceModule::Current();
        QzResourceModule::SetCurrent(module_);
        photo_.reset(LandscapePicture(1600, 1200));
        ASSERT_NE(photo_, nullptr);
        // Without the variable this is an empty string, which turns Shoot into a no-op while the
        // text checks still run.
        shots_ = qEnvironmentVariable("VP_DIALOG_SHOTS");
    }
    void TearDown() override {
        // The old module is made current before ours is deleted, so the current module is not left
        // pointing at a deleted object.
        QzResourceModule::SetCurrent(previous_);
        delete module_;
    }
    // Shows dialog and saves its window as name.png when shots are asked for.
    void Shoot(QWidget* dialog, const char* name) {
        // The dialog is shown only when a folder was named, so an ordinary run opens no window
        // here.
        if (shots_.isEmpty()) return;
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // An exposed window may not have painted its contents yet. The grab below reads pixels
        // from the screen instead of asking the widget to draw itself, so it needs this pause.
        QTest::qWait(200);
        const QPixmap shot = dialog->screen()->grabWindow(dialog->winId());
        EXPECT_TRUE(shot.save(QDir(shots_).filePath(QString::fromLatin1(name) + ".png")));
        dialog->hide();
    }

    image_doc_test::ImageDocWorld world_;
    QzResourceModule* module_ = nullptr;
    QzResourceModule* previous_ = nullptr;
    std::unique_ptr<QzXTmmImage> photo_;
    QString shots_;
};

// Walks the picker from opening to a chosen template: the texts come from the string module, and
// OK must be enabled once an entry has been used.
TEST_F(QzFilterDialogsShotsTest, ThePickersButtonsHaveTheirTexts) {
    QzXFileManagerList kinds;
    template_picker_test::RegisterPictureKinds(kinds);
    // The folder belongs to the class, not to one dialog, so it is set before the dialog is built
    // and emptied again at the end of the test; otherwise it would carry over into whatever opens
    // a picker next.
    QzXFilterTemplateDialog::SetLastFolder(
        QString::fromStdString(QzResourceModule::InstallFolder() + "/templates"));
    QzXTemplateImage templ;
    QzXFilterTemplateDialog dialog(&templ, photo_.get(), &kinds);
    EXPECT_FALSE(dialog.windowTitle().isEmpty());
    EXPECT_EQ(dialog.UseButton()->text().toStdString(), "&Use");
    EXPECT_EQ(dialog.BrowseButton()->text().toStdString(), "&Browse...");
    for (int mode = 0; mode < 3; ++mode) EXPECT_FALSE(dialog.ModeButton(mode)->toolTip().isEmpty());
    // An assertion, since entry 0 is selected next and needs at least one template in the list.
    ASSERT_GT(dialog.Count(), 0);
    dialog.SetSelected(0);
    dialog.UseSelected();
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    Shoot(&dialog, "template-picker");
    QzXFilterTemplateDialog::SetLastFolder(QString());
}

TEST_F(QzFilterDialogsShotsTest, EveryParameterDialogShowsItsValues) {
    // Filter and dialog come from factories so that each case starts with fresh ones. touch casts
    // the dialog down without a check, so its cast must match the class that the same row's dialog
    // factory makes.
    struct Case {
        const char* name;
        std::function<QzXImageFilterBase*()> filter;
        std::function<QzXFilterDialog*()> dialog;
        std::function<void(QzXFilterDialog*)> touch;  // what the user did before the shot
    };
    const Case cases[] = {
        {"blur", [] { return new QzXFilterBlur; }, [] { return new QzXFilterBlurDialog; },
         [](QzXFilterDialog* d) {
             static_cast<QzXSliderFilterDialog*>(d)->Slider(0)->setValue(6);
         }},
        {"sharpen", [] { return new QzXFilterSharpen; }, [] { return new QzXFilterSharpenDialog; },
         [](QzXFilterDialog* d) {
             static_cast<QzXSliderFilterDialog*>(d)->Slider(0)->setValue(9);
         }},
        {"brightness", [] { return new QzXFilterBrightness; },
         [] { return new QzXFilterBrightnessDialog; },
         [](QzXFilterDialog* d) {
             static_cast<QzXSliderFilterDialog*>(d)->Slider(0)->setValue(40);
         }},
        {"contrast", [] { return new QzXFilterContrast; },
         [] { return new QzXFilterContrastDialog; },
         [](QzXFilterDialog* d) {
             static_cast<QzXSliderFilterDialog*>(d)->Slider(0)->setValue(60);
         }},
        {"colour-balance", [] { return new QzXFilterColorBalance; },
         [] { return new QzXFilterColorBalanceDialog; },
         [](QzXFilterDialog* d) {
             static_cast<QzXSliderFilterDialog*>(d)->Slider(0)->setValue(50);
             // Slider 2 is the third colour; moving two of the three shows that the rows are
             // independent in the picture that is saved.
             static_cast<QzXSliderFilterDialog*>(d)->Slider(2)->setValue(-30);
         }},
        {"emboss", [] { return new QzXFilterEmboss; }, [] { return new QzXFilterEmbossDialog; },
         [](QzXFilterDialog* d) {
             static_cast<QzXSliderFilterDialog*>(d)->Slider(0)->setValue(3);
             static_cast<QzXSliderFilterDialog*>(d)->Slider(1)->setValue(30);
         }},
        {"gamma", [] { return new QzXFilterGamma; }, [] { return new QzXFilterGammaDialog; },
         [](QzXFilterDialog* d) {
             static_cast<QzXFilterGammaDialog*>(d)->Slider()->setValue(160);
         }},
        {"outline", [] { return new QzXFilterOutline; }, [] { return new QzXFilterOutlineDialog; },
         [](QzXFilterDialog*) {}},
        {"resize",
         [this] {
             // The size goes into the filter first, because the loop copies the filter's block
             // into the dialog, and that block is where the edits get their first values.
             auto* resize = new QzXFilterResize;
             resize->SetSize(int16_t(photo_->GetWidth()), int16_t(photo_->GetHeight()));
             resize->SetKeepAspect(1);
             return resize;
         },
         [] { return new QzXFilterResizeDialog; },
         [](QzXFilterDialog* d) {
             QLineEdit* width = static_cast<QzXFilterResizeDialog*>(d)->WidthEdit();
             width->selectAll();
             // The keys replace the selected text as a user's typing would. With keep-aspect on,
             // 800 for a 1600 x 1200 photo makes the height 600.
             QTest::keyClicks(width, "800");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QzXImageFilterBase> filter(c.filter());
        // The dialog is declared after its filter, so it is destroyed first and does not outlive
        // the filter it is attached to.
        std::unique_ptr<QzXFilterDialog> dialog(c.dialog());
        // Filter and picture are attached and the block handed over before InitDialog, which fills
        // the controls. touch then acts on a dialog that is ready.
        dialog->Attach(filter.get(), photo_.get());
        std::vector<uint8_t> block(size_t(filter->GetParameterSize()));
        filter->SaveParameters(block.data());
        dialog->SetParameters(block.data(), block.size());
        dialog->InitDialog();
        c.touch(dialog.get());
        EXPECT_FALSE(dialog->windowTitle().isEmpty());
        // Only push buttons can fail here: the cast gives null for check boxes and tool buttons,
        // which makes the whole condition false. An icon counts in place of a text.
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            EXPECT_FALSE(button->text().isEmpty() && button->icon().isNull() &&
                         qobject_cast<QPushButton*>(button))
                << "a push button without a text";
        // A dialog without preview frames returns null here, and then there is no preview status
        // to check.
        if (dialog->BeforeFrame()) {
            EXPECT_EQ(dialog->LastPreviewStatus(), kQzOk);
        }
        Shoot(dialog.get(), c.name);
    }
}

}  // namespace
