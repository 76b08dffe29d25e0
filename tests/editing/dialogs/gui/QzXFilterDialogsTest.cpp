// The filters' parameter dialogs: what each opens with, how sliders and
// edits follow each other, what OK and Cancel hand back, where the previews
// are drawn and that the after preview is the filter's own result on the
// before picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXMemoryImage.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXResizedImage.h"
#include "editing/dialogs/QzFilterDialogs.h"
#include "editing/dialogs/QzXFilterResizeDialog.h"
#include "editing/dialogs/QzXSliderFilterDialog.h"
#include "editing/filters/base/QzFilterTable.h"
#include "editing/filters/geometry/QzXGeometryFilters.h"
#include "editing/filters/neighbourhood/QzXNeighbourhoodFilters.h"
#include "editing/filters/tone/QzXToneFilters.h"
#include "platform/ui/QzCmdUI.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace {

// A picture whose bytes follow a fixed pseudo-random sequence, so any
// filter visibly changes it.
QzXTmmImage* NoisyDialogPicture(int width, int height) {
    // The picture is made black and then filled in one call from a buffer of tight rows. The
    // caller owns the result.
    QzXTmmImage* picture = image_doc_test::MakeTmmPicture(width, height, 0, 0, 0);
    if (!picture) return nullptr;
    std::vector<uint8_t> bytes(size_t(width) * height * 3);
    // The seed is fixed, so every run filters the same bytes and a failure can be repeated.
    uint32_t state = 977;
    for (uint8_t& b : bytes) {
        state = state * 1103515245u + 12345u;
        // The multiplication wraps at 32 bits, and the low bits of such a generator repeat after
        // short periods, so the byte is taken from bits 16 to 23.
        b = uint8_t(state >> 16);
    }
    picture->PutPixels(bytes.data(), size_t(width) * 3, picture->GetBounds(), kQzChanThree, 1, 0);
    return picture;
}

std::vector<uint8_t> RgbBytes(QzXImage& picture) {
    // Rows are tight, width x 3 bytes without padding, so two pictures of equal size can be
    // compared as whole vectors.
    std::vector<uint8_t> out(size_t(picture.GetWidth()) * picture.GetHeight() * 3);
    EXPECT_EQ(picture.GetPixels(out.data(), size_t(picture.GetWidth()) * 3, picture.GetBounds(),
                                kQzChanThree, 1),
              kQzOk);
    return out;
}

// Builds a parameter block as the filters store it: 16-bit words with the low byte first. -35 is
// 0xFFDD and becomes the bytes DD FF.
std::vector<uint8_t> Words(std::initializer_list<int> words) {
    std::vector<uint8_t> block;
    for (int w : words) {
        block.push_back(uint8_t(uint16_t(w) & 0xFF));
        block.push_back(uint8_t(uint16_t(w) >> 8));
    }
    return block;
}

// The filter names the size of its block, so this works for one word of brightness as well as for
// the longer outline block.
std::vector<uint8_t> FilterBlock(QzXImageFilterBase& filter) {
    std::vector<uint8_t> block(size_t(filter.GetParameterSize()));
    filter.SaveParameters(block.data());
    return block;
}

// The keys arrive one by one, so the dialog sees each stage: "-35" passes through an empty text,
// "-" and "-3". Cases that depend on the last valid value rely on this.
void TypeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

struct DialogCase {
    const char* name;
    std::function<QzXFilterDialog*()> make;
    std::function<QzXImageFilterBase*()> filter;
};

// Holds what the dialog tests share: a started world, a 400 x 300 picture larger than the preview
// box, and the refusals that opened dialogs report. Dialogs keep pointers to the filter, the
// picture and this fixture, so a test declares its filter before its dialog.
class QzXFilterDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Started());
        picture_.reset(NoisyDialogPicture(400, 300));
        ASSERT_NE(picture_, nullptr);
    }
    // dialog on filter over picture_, opened with the filter's block.
    template <class Dialog>
    std::unique_ptr<Dialog> Open(QzXImageFilterBase& filter, QzXImage* picture = nullptr) {
        // Opening follows a fixed order: attach, hand over the block, set the reporter, then
        // InitDialog. The reporter collects the refusal texts in refusals_, where a test can count
        // them.
        auto dialog = std::make_unique<Dialog>();
        dialog->Attach(&filter, picture ? picture : picture_.get());
        const std::vector<uint8_t> block = FilterBlock(filter);
        dialog->SetParameters(block.data(), block.size());
        dialog->SetRefusalReporter([this](const QString& text) { refusals_.push_back(text); });
        dialog->InitDialog();
        return dialog;
    }
    // What the after preview must show with block: the filter run on a copy
    // of the dialog's before picture, or, for a filter that reads
    // neighbours on a picture larger than the preview, on the picture itself
    // and then reduced as the before picture was.
    std::vector<uint8_t> ExpectedPreview(QzXImageFilterBase& filter, QzXFilterDialog& dialog,
                                         const std::vector<uint8_t>& block) {
        // Works out independently what the after preview should hold. It uses the same filter
        // object as the dialog, so everything it changes there is put back before it returns.
        QzXImage& before = dialog.BeforePicture();
        // These four compute a pixel from the pixels around it. Another filter of that kind must
        // be added to this list, or the expected picture would be computed from the reduced
        // pixels.
        const bool readsNeighbours =
            dynamic_cast<QzXFilterBlur*>(&filter) || dynamic_cast<QzXFilterSharpen*>(&filter) ||
            dynamic_cast<QzXFilterEmboss*>(&filter) || dynamic_cast<QzXFilterOutline*>(&filter);
        // Sizes are compared with picture_, not with a picture given to Open, so this helper fits
        // dialogs opened on picture_ without a selection. There the preview is 160 x 120 and the
        // picture 400 x 300, so the four filters take the full path.
        const bool full = readsNeighbours && (picture_->GetWidth() != before.GetWidth() ||
                                              picture_->GetHeight() != before.GetHeight());
        QzXImage& from = full ? *picture_ : before;
        // Source and target are separate pictures, so the filter cannot read pixels it has already
        // changed. Both start with the same contents, so anything the filter leaves alone keeps
        // its old value.
        QzXTmmImage source, target;
        EXPECT_EQ(source.Create(kQzPixRGB, from.GetWidth(), from.GetHeight(), nullptr), kQzOk);
        EXPECT_EQ(target.Create(kQzPixRGB, from.GetWidth(), from.GetHeight(), nullptr), kQzOk);
        const std::vector<uint8_t> pixels = RgbBytes(from);
        source.PutPixels(pixels.data(), size_t(from.GetWidth()) * 3, source.GetBounds(),
                         kQzChanThree, 1, 0);
        target.PutPixels(pixels.data(), size_t(from.GetWidth()) * 3, target.GetBounds(),
                         kQzChanThree, 1, 0);
        // The filter's own parameters are kept aside while the expected block is loaded, and
        // loaded back after the run.
        const std::vector<uint8_t> kept = FilterBlock(filter);
        EXPECT_EQ(filter.LoadParameters(block.data(), block.size()), 1);
        filter.SetSource(&source, nullptr);
        filter.SetTarget(&target, nullptr);
        // Source and target must be set before Prepare, and Finish comes after Apply. Both
        // pointers are then cleared, because the pictures are locals that end with this call.
        EXPECT_EQ(filter.Prepare(), kQzOk);
        EXPECT_EQ(filter.Apply(&source, source.GetBounds(), &target, target.GetBounds()), kQzOk);
        filter.Finish();
        filter.SetSource(nullptr, nullptr);
        filter.SetTarget(nullptr, nullptr);
        filter.LoadParameters(kept.data(), kept.size());
        if (!full) return RgbBytes(target);
        // Reduction comes after filtering here. Neighbours in the small picture lie about 2.5
        // source pixels apart, so filtering it directly would mix pixels that do not touch in the
        // full picture.
        QzXResizedImage view;
        QzXMemoryImage reduced;
        EXPECT_EQ(view.Attach(&target, before.GetWidth(), before.GetHeight(), 1), kQzOk);
        EXPECT_EQ(reduced.Create(kQzPixRGB, before.GetWidth(), before.GetHeight(), nullptr), kQzOk);
        EXPECT_EQ(CopyImage(&reduced, &view, kQzChanThree, 0, nullptr, 1), kQzOk);
        return RgbBytes(reduced);
    }

    // The world is declared first, so the picture is destroyed before it.
    image_doc_test::ImageDocWorld world_;
    std::unique_ptr<QzXTmmImage> picture_;
    std::vector<QString> refusals_;
};

// Each filter gets words that differ from the dialog's opening values, so a dialog that wrongly
// showed the stored block would fail. A blur holding 70 still opens at level 1.
TEST_F(QzXFilterDialogsTest, EachDialogOpensAtItsInitialValuesWithItsSliderSetup) {
    // One row describes a slider and its edit. A tic of 0 stands for a slider that draws no ticks.
    struct Row {
        int minimum, maximum, tic, page, line, position, textLimit;
        const char* text;
    };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QzXSliderFilterDialog>(QzXImageFilterBase&)> open;
        std::function<QzXImageFilterBase*()> filter;
        std::vector<int> storedWords;  // what the filter's block held: never shown
        std::vector<Row> rows;
    };
    const int noLimit = 32767;  // QLineEdit's own limit
    const Case cases[] = {
        {"blur",
         [this](QzXImageFilterBase& f) { return Open<QzXFilterBlurDialog>(f); },
         [] { return new QzXFilterBlur; },
         {70, 3},
         {{1, 9, 1, 2, 1, 1, noLimit, "1"}}},
        {"sharpen",
         [this](QzXImageFilterBase& f) { return Open<QzXFilterSharpenDialog>(f); },
         [] { return new QzXFilterSharpen; },
         {50, 0},
         {{1, 9, 1, 2, 1, 1, noLimit, "1"}}},
        {"brightness",
         [this](QzXImageFilterBase& f) { return Open<QzXFilterBrightnessDialog>(f); },
         [] { return new QzXFilterBrightness; },
         {40},
         {{-100, 100, 20, 10, 1, 0, noLimit, "0"}}},
        {"contrast",
         [this](QzXImageFilterBase& f) { return Open<QzXFilterContrastDialog>(f); },
         [] { return new QzXFilterContrast; },
         {-40},
         {{-100, 100, 20, 10, 1, 0, 8, "0"}}},
        {"colour balance",
         [this](QzXImageFilterBase& f) { return Open<QzXFilterColorBalanceDialog>(f); },
         [] { return new QzXFilterColorBalance; },
         {10, 20, 30},
         {{-100, 100, 0, 10, 1, 0, noLimit, "0"},
          {-100, 100, 0, 10, 1, 0, noLimit, "0"},
          {-100, 100, 0, 10, 1, 0, noLimit, "0"}}},
        {"emboss",
         [this](QzXImageFilterBase& f) { return Open<QzXFilterEmbossDialog>(f); },
         [] { return new QzXFilterEmboss; },
         {135, 50},
         {{0, 7, 1, 1, 1, 0, noLimit, "0"}, {-100, 100, 10, 10, 1, 0, noLimit, "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QzXImageFilterBase> filter(c.filter());
        // Words can be set only through QzXPipeFilter, so each filter in this table has to derive
        // from it.
        auto* pipe = dynamic_cast<QzXPipeFilter*>(filter.get());
        ASSERT_NE(pipe, nullptr);
        for (size_t i = 0; i < c.storedWords.size(); ++i)
            pipe->SetWord(int(i), int16_t(c.storedWords[i]));
        auto dialog = c.open(*filter);
        // An assertion, because the loop below uses the row number as an index into the expected
        // rows.
        ASSERT_EQ(dialog->RowCount(), int(c.rows.size()));
        for (int i = 0; i < dialog->RowCount(); ++i) {
            SCOPED_TRACE(i);
            const Row& want = c.rows[size_t(i)];
            QSlider* slider = dialog->Slider(i);
            EXPECT_EQ(slider->minimum(), want.minimum);
            EXPECT_EQ(slider->maximum(), want.maximum);
            EXPECT_EQ(slider->tickInterval(), want.tic);
            // The interval alone does not show whether ticks are drawn, so the tick position must
            // agree with it.
            EXPECT_EQ(slider->tickPosition() != QSlider::NoTicks, want.tic > 0);
            EXPECT_EQ(slider->pageStep(), want.page);
            EXPECT_EQ(slider->singleStep(), want.line);
            EXPECT_EQ(slider->value(), want.position);
            EXPECT_EQ(dialog->Edit(i)->text().toStdString(), want.text);
            EXPECT_EQ(dialog->Edit(i)->maxLength(), want.textLimit);
        }
    }

    QzXFilterGamma gamma;
    // The word counts tenths, so 18 is a gamma of 1.8, yet the dialog opens at 1. Its slider
    // counts hundredths: 80 to 220 stands for 0.80 to 2.20, and position 100 is the text "1".
    gamma.SetWord(0, 18);
    auto dialog = Open<QzXFilterGammaDialog>(gamma);
    EXPECT_EQ(dialog->Slider()->minimum(), 80);
    EXPECT_EQ(dialog->Slider()->maximum(), 220);
    EXPECT_EQ(dialog->Slider()->tickInterval(), 10);
    EXPECT_EQ(dialog->Slider()->pageStep(), 5);
    EXPECT_EQ(dialog->Slider()->singleStep(), 1);
    EXPECT_EQ(dialog->Slider()->value(), 100);
    EXPECT_EQ(dialog->Edit()->text().toStdString(), "1");
    EXPECT_EQ(dialog->Edit()->maxLength(), 5);
}

// Typing is lenient and OK is strict. While the user types, the slider and the preview take the
// nearest usable value; OK accepts only text that is entirely a number in range.
TEST_F(QzXFilterDialogsTest, TypingMovesTheSliderAndThePreviewAndOkChecksTheRange) {
    // row: which slider/edit pair; typed text; the slider's position and the
    // preview block afterwards; whether OK then takes the text.
    struct Case {
        const char* name;
        std::function<QzXImageFilterBase*()> filter;
        std::function<std::unique_ptr<QzXSliderFilterDialog>(QzXImageFilterBase&)> open;
        int row;
        const char* typed;
        int position;
        std::vector<uint8_t> preview;
        bool okTakes;
    };
    auto brightness = [this](QzXImageFilterBase& f) { return Open<QzXFilterBrightnessDialog>(f); };
    auto contrast = [this](QzXImageFilterBase& f) { return Open<QzXFilterContrastDialog>(f); };
    auto balance = [this](QzXImageFilterBase& f) { return Open<QzXFilterColorBalanceDialog>(f); };
    auto emboss = [this](QzXImageFilterBase& f) { return Open<QzXFilterEmbossDialog>(f); };
    auto blur = [this](QzXImageFilterBase& f) { return Open<QzXFilterBlurDialog>(f); };
    auto newBrightness = [] { return new QzXFilterBrightness; };
    auto newContrast = [] { return new QzXFilterContrast; };
    auto newBalance = [] { return new QzXFilterColorBalance; };
    auto newEmboss = [] { return new QzXFilterEmboss; };
    auto newBlur = [] { return new QzXFilterBlur; };
    // Two rows convert between units. An angle goes to the nearest multiple of 45: 100 / 45 = 2.2
    // gives position 2 and the word 90, while 400 stops at position 7, which is 315. A level is
    // stored times ten, so 4 becomes 40. "12" in the blur passes through "1", a valid level, which
    // is then kept when the 2 arrives.
    const Case cases[] = {
        {"in range", newBrightness, brightness, 0, "-35", -35, Words({-35}), true},
        {"above: previewed at the top", newBrightness, brightness, 0, "150", 100, Words({100}),
         false},
        {"below", newBrightness, brightness, 0, "-250", -100, Words({-100}), false},
        {"atoi stops at the letters", newBrightness, brightness, 0, "12abc", 12, Words({12}),
         false},
        {"no number at all reads 0", newContrast, contrast, 0, "x", 0, Words({0}), false},
        {"contrast", newContrast, contrast, 0, "77", 77, Words({77}), true},
        {"third colour", newBalance, balance, 2, "-60", -60, Words({0, 0, -60}), true},
        {"angle rounds to 45s", newEmboss, emboss, 0, "100", 2, Words({90, 0}), true},
        {"angle 22 rounds down", newEmboss, emboss, 0, "22", 0, Words({0, 0}), true},
        {"angle 23 rounds up", newEmboss, emboss, 0, "23", 1, Words({45, 0}), true},
        {"angle clamped", newEmboss, emboss, 0, "400", 7, Words({315, 0}), false},
        {"depth", newEmboss, emboss, 1, "-130", -100, Words({0, -100}), false},
        {"level typed", newBlur, blur, 0, "4", 4, Words({40, 0}), true},
        {"a level out of range keeps the last", newBlur, blur, 0, "12", 1, Words({10, 0}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QzXImageFilterBase> filter(c.filter());
        auto dialog = c.open(*filter);
        // The list belongs to the fixture and is shared by all cases, so refusals of an earlier
        // case must go first.
        refusals_.clear();
        TypeInto(dialog->Edit(c.row), QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog->Slider(c.row)->value(), c.position);
        // The edit keeps what was typed.
        EXPECT_EQ(dialog->Edit(c.row)->text().toStdString(), c.typed);
        ASSERT_EQ(dialog->LastPreviewStatus(), kQzOk);
        // Compares pixels, not parameters, so the value must have reached the filter and the
        // preview must have been redrawn with it.
        EXPECT_EQ(RgbBytes(dialog->AfterPicture()), ExpectedPreview(*filter, *dialog, c.preview));

        // A refused accept leaves the dialog open with its result unchanged; an accepted one sets
        // Accepted and reports nothing. The two checks below must therefore agree.
        dialog->accept();
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.okTakes);
        EXPECT_EQ(refusals_.empty(), c.okTakes);
        if (c.okTakes) {
            // The vector starts with the filter's own block to get the right size, and the dialog
            // then writes its values over it.
            std::vector<uint8_t> block = FilterBlock(*filter);
            dialog->GetParameters(block.data(), block.size());
            // What OK hands the filter is what the preview showed (a level
            // becomes its amount; the blur's threshold stays as received).
            EXPECT_EQ(block, c.preview);
        } else {
            // The refused text is left selected, so the next key the user presses replaces it.
            EXPECT_TRUE(dialog->Edit(c.row)->hasSelectedText());
        }
    }
}

// The two level dialogs share the step from level to amount but treat the second word differently:
// blur hands back the word it received, sharpen writes 0.
TEST_F(QzXFilterDialogsTest, ALevelDialogKeepsTheBlursThresholdAndSharpenSetsNone) {
    QzXFilterBlur blur;
    blur.SetWord(0, 90);
    blur.SetWord(1, 7);
    auto blurDialog = Open<QzXFilterBlurDialog>(blur);
    // Level 6 becomes 60 in the first word, and the 7 in the second word must come through
    // untouched.
    blurDialog->Slider(0)->setValue(6);
    EXPECT_EQ(blurDialog->Edit(0)->text().toStdString(), "6");
    std::vector<uint8_t> block = FilterBlock(blur);
    blurDialog->GetParameters(block.data(), block.size());
    EXPECT_EQ(block, Words({60, 7}));

    QzXFilterSharpen sharpen;
    // The 7 is also in the block passed to GetParameters below, so the 0 found there shows that
    // the dialog wrote that word and did not just leave it alone.
    sharpen.SetWord(1, 7);
    auto sharpenDialog = Open<QzXFilterSharpenDialog>(sharpen);
    sharpenDialog->Slider(0)->setValue(3);
    block = FilterBlock(sharpen);
    sharpenDialog->GetParameters(block.data(), block.size());
    EXPECT_EQ(block, Words({30, 0}));
}

// Three units meet here: the edit shows the gamma itself, the slider counts hundredths, and the
// filter's word counts tenths. The finer slider position must be rounded for the filter, as with
// 1.24, which gives 124 and then 12.
TEST_F(QzXFilterDialogsTest, GammaTypedAndSlidAndItsTenths) {
    struct Case {
        const char* typed;
        int position;
        int tenths;
        bool okTakes;
    };
    // Values outside 0.8 to 2.2 are previewed at the nearer end, so "3" gives 220. "abc" reads as
    // 0 and so ends at 80. "1.5x" previews 1.5, but OK refuses it for its trailing letter.
    const Case cases[] = {
        {"1.25", 125, 13, true},  // 12.5 rounds half up
        {"1.24", 124, 12, true},  {"2.2", 220, 22, true}, {"0.8", 80, 8, true},
        {"3", 220, 22, false},    {"0.5", 80, 8, false},  {"abc", 80, 8, false},
        {"1.5x", 150, 15, false},
    };
    // One filter serves all cases. GetParameters writes into a local block and ExpectedPreview
    // restores what it loads, so no case leaves a value behind for the next.
    QzXFilterGamma gamma;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto dialog = Open<QzXFilterGammaDialog>(gamma);
        refusals_.clear();
        TypeInto(dialog->Edit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog->Slider()->value(), c.position);
        EXPECT_EQ(dialog->Tenths(), c.tenths);
        EXPECT_EQ(RgbBytes(dialog->AfterPicture()),
                  ExpectedPreview(gamma, *dialog, Words({c.tenths})));
        dialog->accept();
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.okTakes);
        if (c.okTakes) {
            std::vector<uint8_t> block = FilterBlock(gamma);
            dialog->GetParameters(block.data(), block.size());
            EXPECT_EQ(block, Words({c.tenths}));
        }
    }
    // The slider writes the edit in hundredths.
    auto dialog = Open<QzXFilterGammaDialog>(gamma);
    // Position 81 is 8.1 tenths and rounds to 8, while 215 is 21.5 tenths and rounds up to 22.
    dialog->Slider()->setValue(81);
    EXPECT_EQ(dialog->Edit()->text().toStdString(), "0.81");
    EXPECT_EQ(dialog->Tenths(), 8);
    dialog->Slider()->setValue(215);
    EXPECT_EQ(dialog->Tenths(), 22);
}

// Moves one slider for each filter and compares the preview with a run of the filter made outside
// the dialog. The opening preview is kept so that a preview that stood still is noticed.
TEST_F(QzXFilterDialogsTest, EveryPreviewIsTheFiltersOwnResultAndASliderMoveChangesIt) {
    struct Case {
        const char* name;
        std::function<QzXImageFilterBase*()> filter;
        std::function<std::unique_ptr<QzXSliderFilterDialog>(QzXImageFilterBase&)> open;
        // The position is in the slider's units and the block below in the filter's: blur position
        // 5 is the word 50, emboss position 3 the word 135.
        int row, position;
        std::vector<uint8_t> block;
    };
    const Case cases[] = {
        {"blur", [] { return new QzXFilterBlur; },
         [this](QzXImageFilterBase& f) { return Open<QzXFilterBlurDialog>(f); }, 0, 5,
         Words({50, 0})},
        {"sharpen", [] { return new QzXFilterSharpen; },
         [this](QzXImageFilterBase& f) { return Open<QzXFilterSharpenDialog>(f); }, 0, 9,
         Words({90, 0})},
        {"brightness", [] { return new QzXFilterBrightness; },
         [this](QzXImageFilterBase& f) { return Open<QzXFilterBrightnessDialog>(f); }, 0, 40,
         Words({40})},
        {"contrast", [] { return new QzXFilterContrast; },
         [this](QzXImageFilterBase& f) { return Open<QzXFilterContrastDialog>(f); }, 0, -30,
         Words({-30})},
        {"colour balance", [] { return new QzXFilterColorBalance; },
         [this](QzXImageFilterBase& f) { return Open<QzXFilterColorBalanceDialog>(f); }, 1, 70,
         Words({0, 70, 0})},
        {"emboss angle", [] { return new QzXFilterEmboss; },
         [this](QzXImageFilterBase& f) { return Open<QzXFilterEmbossDialog>(f); }, 0, 3,
         Words({135, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QzXImageFilterBase> filter(c.filter());
        auto dialog = c.open(*filter);
        ASSERT_EQ(dialog->LastPreviewStatus(), kQzOk);
        const std::vector<uint8_t> opened = RgbBytes(dialog->AfterPicture());
        dialog->Slider(c.row)->setValue(c.position);
        const std::vector<uint8_t> moved = RgbBytes(dialog->AfterPicture());
        // Without this check, a dialog stuck at its opening picture would be reported only as a
        // wrong result, not as one that did not react.
        EXPECT_NE(moved, opened);
        EXPECT_EQ(moved, ExpectedPreview(*filter, *dialog, c.block));
    }

    // The outline dialog is tested apart from the table because it has no slider to move: it
    // previews the block it was given and hands the same block back.
    QzXFilterOutline outline;
    outline.SetWord(0, 40);
    outline.SetWord(6, 1);  // inverted
    auto dialog = Open<QzXFilterOutlineDialog>(outline);
    ASSERT_EQ(dialog->LastPreviewStatus(), kQzOk);
    const std::vector<uint8_t> received = FilterBlock(outline);
    EXPECT_EQ(RgbBytes(dialog->AfterPicture()), ExpectedPreview(outline, *dialog, received));
    // The filler differs from the received block, so the comparison fails if GetParameters leaves
    // those bytes as they were.
    std::vector<uint8_t> block(received.size(), 0xEE);
    dialog->GetParameters(block.data(), block.size());
    EXPECT_EQ(block, received);
}

// The values are set through both sliders and an edit, so the reset has to bring both kinds of
// control back, whichever was used last.
TEST_F(QzXFilterDialogsTest, ColourBalanceResetPutsAllThreeBackToZero) {
    QzXFilterColorBalance balance;
    auto dialog = Open<QzXFilterColorBalanceDialog>(balance);
    dialog->Slider(0)->setValue(30);
    TypeInto(dialog->Edit(1), "-45");
    dialog->Slider(2)->setValue(80);
    // The preview must have changed before the reset, or the check after it would pass even if the
    // button did nothing.
    ASSERT_NE(RgbBytes(dialog->AfterPicture()), RgbBytes(dialog->BeforePicture()));
    QTest::mouseClick(dialog->ResetButton(), Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dialog->Slider(i)->value(), 0);
        EXPECT_EQ(dialog->Edit(i)->text().toStdString(), "0");
    }
    // The expected picture comes from running the filter with three zeros, so the reset has to
    // redraw the preview as well as the numbers.
    EXPECT_EQ(RgbBytes(dialog->AfterPicture()),
              ExpectedPreview(balance, *dialog, Words({0, 0, 0})));
}

// Checks the size, place and contents of the before picture for pictures and selections of many
// shapes. Brightness serves for all of them, since only the geometry matters here.
TEST_F(QzXFilterDialogsTest, PreviewsFitTheBoxesAndShowOnlyTheSelection) {
    // The box's inside (its frame of 2 taken off) is 160 x 120; a picture is
    // reduced to fit it, never enlarged, and centred in it.
    const int inW = QzXFilterDialog::kPreviewBoxWidth - 4;
    // The frame takes 2 pixels on each side, hence 4 off the height.
    const int inH = QzXFilterDialog::kPreviewBoxHeight - 4;
    struct Case {
        const char* name;
        int width, height;
        QzRect selection;  // empty: none
        int shownW, shownH;
    };
    // One ratio serves both sides, and fractions are dropped: 800 x 200 shrinks by 5 to 160 x 40,
    // and 100 x 400 is held by the height, 100 x 120 / 400 = 30. The thin strip's height of 20 x
    // 160 / 2000 = 1.6 becomes 1. With a selection, its own size is fitted and not the picture's:
    // 320 x 240 gives 160 x 120.
    const Case cases[] = {
        {"a large picture is reduced", 640, 480, {}, 160, 120},
        {"a wide one fits the width", 800, 200, {}, 160, 40},
        {"a tall one fits the height", 100, 400, {}, 30, 120},
        {"a small picture stays at its size", 50, 30, {}, 50, 30},
        {"a tiny one is still drawn", 3, 2, {}, 3, 2},
        {"a selection's bounds only", 400, 300, QzRect(40, 30, 100, 70), 60, 40},
        {"a large selection is reduced", 1000, 800, QzRect(100, 100, 420, 340), 160, 120},
        {"a thin strip keeps a row", 2000, 20, {}, 160, 1},
    };
    QzXFilterBrightness brightness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own picture, declared before the dialog that is attached to it so that
        // it lives longer.
        std::unique_ptr<QzXTmmImage> picture(NoisyDialogPicture(c.width, c.height));
        ASSERT_NE(picture, nullptr);
        // The selection has to exist before the dialog opens, because the before picture is made
        // from its bounds.
        if (!c.selection.IsEmpty()) image_doc_test::SelectRect(picture.get(), c.selection);
        auto dialog = Open<QzXFilterBrightnessDialog>(brightness, picture.get());
        // Assertions, since the byte comparison at the end of the loop needs a before picture of
        // the expected size.
        ASSERT_EQ(dialog->BeforePicture().GetWidth(), c.shownW);
        ASSERT_EQ(dialog->BeforePicture().GetHeight(), c.shownH);
        EXPECT_EQ(dialog->AfterPicture().GetWidth(), c.shownW);
        EXPECT_EQ(dialog->AfterPicture().GetHeight(), c.shownH);
        const QRect frames[2] = {dialog->BeforeFrame()->geometry(),
                                 dialog->AfterFrame()->geometry()};
        // The boxes are the areas where the pictures are drawn, in the dialog's own coordinates
        // like the frames' geometry.
        const QzRect boxes[2] = {dialog->BeforeBox(), dialog->AfterBox()};
        for (int i = 0; i < 2; ++i) {
            // Centring uses whole-number halves. A picture 3 wide leaves 157 and starts 78 pixels
            // in, so the odd pixel goes to the right; the same rule puts it below.
            EXPECT_EQ(boxes[i].left, frames[i].left() + 2 + (inW - c.shownW) / 2);
            EXPECT_EQ(boxes[i].top, frames[i].top() + 2 + (inH - c.shownH) / 2);
            EXPECT_EQ(boxes[i].Width(), c.shownW);
            EXPECT_EQ(boxes[i].Height(), c.shownH);
        }
        // An equal width is enough to tell that nothing was reduced, because both sides shrink by
        // the same ratio.
        if (c.shownW == (c.selection.IsEmpty() ? c.width : c.selection.Width())) {
            // At its own size the before picture is the pixels themselves.
            const QzRect area = c.selection.IsEmpty() ? picture->GetBounds() : c.selection;
            std::vector<uint8_t> want(size_t(area.Width()) * area.Height() * 3);
            ASSERT_EQ(
                picture->GetPixels(want.data(), size_t(area.Width()) * 3, area, kQzChanThree, 1),
                kQzOk);
            EXPECT_EQ(RgbBytes(dialog->BeforePicture()), want);
        }
    }
}

// The other tests read the pictures that the dialog holds; this one reads what it actually paints,
// at the boxes it reports.
TEST_F(QzXFilterDialogsTest, ThePaintedPreviewsAreTheBeforeAndAfterPictures) {
    QzXFilterBrightness brightness;
    std::unique_ptr<QzXTmmImage> picture(NoisyDialogPicture(50, 30));
    auto dialog = Open<QzXFilterBrightnessDialog>(brightness, picture.get());
    // The slider is moved so that the two pictures differ; otherwise painting one of them twice,
    // or swapping them, would go unnoticed.
    dialog->Slider(0)->setValue(-60);
    const QPixmap grabbed = dialog->grab();
    // This format has three bytes a pixel in the order red, green, blue, like RgbBytes, but QImage
    // pads its rows to a multiple of four bytes. Rows are therefore found through constScanLine
    // and not by a fixed width.
    const QImage shot = grabbed.toImage().convertToFormat(QImage::Format_RGB888);
    const double ratio = dialog->devicePixelRatioF();
    // Boxes are in widget units and scan lines in device pixels. The two agree only at a ratio of
    // 1, so at any other scale the comparison would read the wrong pixels.
    ASSERT_EQ(ratio, 1.0);
    const std::pair<QzXMemoryImage*, QzRect> shown[2] = {
        {&dialog->BeforePicture(), dialog->BeforeBox()},
        {&dialog->AfterPicture(), dialog->AfterBox()}};
    for (const auto& [pictureShown, box] : shown) {
        const std::vector<uint8_t> want = RgbBytes(*pictureShown);
        // Wrong bytes are counted and checked once, so a misplaced picture gives one failure and
        // not thousands.
        size_t wrong = 0;
        for (int y = 0; y < box.Height(); ++y)
            for (int x = 0; x < box.Width(); ++x)
                for (int c = 0; c < 3; ++c)
                    wrong += shot.constScanLine(box.top + y)[3 * (box.left + x) + c] !=
                             want[(size_t(y) * box.Width() + x) * 3 + c];
        EXPECT_EQ(wrong, 0u);
    }
}

// Changing one side writes the other, and that write must not come back and change the side the
// user is typing in. The text "12abc" staying as typed beside a height of 9 shows this: a write
// back would have turned it into a plain number.
TEST_F(QzXFilterDialogsTest, ResizeKeepsTheAspectWithoutPingPong) {
    QzXFilterResize resize;
    std::unique_ptr<QzXTmmImage> picture(image_doc_test::MakeTmmPicture(640, 480, 9, 9, 9));
    resize.SetSize(640, 480);
    resize.SetKeepAspect(1);
    auto dialog = Open<QzXFilterResizeDialog>(resize, picture.get());
    EXPECT_EQ(dialog->PictureWidthText()->text().toStdString(), "640");
    EXPECT_EQ(dialog->PictureHeightText()->text().toStdString(), "480");
    EXPECT_EQ(dialog->WidthEdit()->text().toStdString(), "640");
    EXPECT_EQ(dialog->HeightEdit()->text().toStdString(), "480");
    EXPECT_TRUE(dialog->KeepAspectBox()->isChecked());

    // Each step: what the user does, then the two edits; the other side is
    // side x 480 / 640 (or x 640 / 480) rounded half up.
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* width;
        const char* height;
    };
    // The steps run on one dialog and each starts from the texts the last one left. Width 101
    // gives 75.75 and so 76; the height's down button then makes 75, which brings the width back
    // to 100.
    const Step steps[] = {
        {"width 320", [&] { TypeInto(dialog->WidthEdit(), "320"); }, "320", "240"},
        {"width 321: 240.75", [&] { TypeInto(dialog->WidthEdit(), "321"); }, "321", "241"},
        {"height 300", [&] { TypeInto(dialog->HeightEdit(), "300"); }, "400", "300"},
        {"height 1: 1.33", [&] { TypeInto(dialog->HeightEdit(), "1"); }, "1", "1"},
        {"keep off", [&] { dialog->KeepAspectBox()->click(); }, "1", "1"},
        {"width alone", [&] { TypeInto(dialog->WidthEdit(), "100"); }, "100", "1"},
        {"keep on: from the width", [&] { dialog->KeepAspectBox()->click(); }, "100", "75"},
        {"width up", [&] { dialog->SpinButton(0, 1)->click(); }, "101", "76"},
        {"height down", [&] { dialog->SpinButton(1, -1)->click(); }, "100", "75"},
        {"atoi", [&] { TypeInto(dialog->WidthEdit(), "12abc"); }, "12abc", "9"},
    };
    // Both edits are checked after each step, so an unwanted change on the side the user did not
    // touch shows at once.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(dialog->WidthEdit()->text().toStdString(), s.width);
        EXPECT_EQ(dialog->HeightEdit()->text().toStdString(), s.height);
    }
    // OK takes whole numbers from 8 to 8192 only.
    refusals_.clear();
    // The width still reads "12abc" here. The edits accept it as 12 while typing, but OK wants
    // nothing except digits.
    dialog->accept();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // One above the limit is refused and the limit itself taken. The dialog stays usable after a
    // refusal, so the same one is corrected and accepted.
    TypeInto(dialog->WidthEdit(), "8193");
    dialog->accept();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(refusals_.size(), 2u);
    TypeInto(dialog->WidthEdit(), "8192");
    // 8192 x 480 / 640 is exactly 6144, so no rounding is involved.
    EXPECT_EQ(dialog->HeightEdit()->text().toStdString(), "6144");
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The block has four words: the width, the height, the keep-aspect flag and a last word that
    // is 0. The filler shows that all of them are written.
    std::vector<uint8_t> block(8, 0xEE);
    dialog->GetParameters(block.data(), block.size());
    EXPECT_EQ(block, Words({8192, 6144, 1, 0}));

    // Keep-aspect comes from the block; off, typing one side leaves the other.
    resize.SetKeepAspect(0);
    // The filter still holds 640 x 480, because the first dialog's result went into a local block
    // and not into the filter.
    auto loose = Open<QzXFilterResizeDialog>(resize, picture.get());
    EXPECT_FALSE(loose->KeepAspectBox()->isChecked());
    TypeInto(loose->HeightEdit(), "100");
    EXPECT_EQ(loose->WidthEdit()->text().toStdString(), "640");
    // The edited height decides when keep-aspect comes back on.
    loose->KeepAspectBox()->click();
    // 100 x 640 / 480 = 133.3 gives 133. Had the width decided, it would have stayed at 640.
    EXPECT_EQ(loose->WidthEdit()->text().toStdString(), "133");
}

// Adds the way a command takes through a document: the filters are registered, the dialog factory
// is installed, and a command on document_ opens the dialog and applies the result.
class QzXFilterDialogsInDocumentTest : public QzXFilterDialogsTest
{
protected:
    void SetUp() override {
        // The base set-up comes first, because it starts the world whose registry receives the
        // filters.
        QzXFilterDialogsTest::SetUp();
        ASSERT_EQ(QzRegisterEditingFilters(world_.Registry()), 1);
        // The factory is shared beyond this fixture, so TearDown removes it again, and later tests
        // do not open dialogs through it.
        QzInstallFilterDialogs();
        document_ =
            image_doc_test::DocumentOf(image_doc_test::MakeTmmPicture(64, 48, 100, 110, 120));
    }
    void TearDown() override { QzSetFilterDialogFactory(nullptr); }
    // Runs command while answer handles the dialog it opens.
    void RunWithDialog(unsigned command, std::function<void(QzXFilterDialog*)> answer) {
        // The command opens a modal dialog and returns only when that has closed, so the answer
        // must be arranged beforehand. The zero timer fires inside the dialog's own event loop.
        // answer has to accept or reject, or the command would not return.
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QzXFilterDialog*>(QApplication::activeModalWidget());
            // An assertion in a lambda leaves only the lambda. answered then stays false, and the
            // check after the command reports it too.
            ASSERT_NE(dialog, nullptr);
            answered = true;
            answer(dialog);
        });
        // Blocks until answer has closed the dialog, so the caller can look at the document
        // straight afterwards.
        document_->OnCmdMsg(command, QzCmdCode::kCommand, nullptr);
        EXPECT_TRUE(answered);
    }
    std::unique_ptr<QzXImageDocument> document_;
};

TEST_F(QzXFilterDialogsInDocumentTest, CancelLeavesNoTraceAndOkAppliesTheDialogsValue) {
    constexpr unsigned kBrightnessCommand = 680;
    RunWithDialog(kBrightnessCommand, [](QzXFilterDialog* dialog) {
        // The value is moved before cancelling, so the preview has already run with 50. The checks
        // below show that neither the picture nor the undo list was touched by it.
        static_cast<QzXSliderFilterDialog*>(dialog)->Slider(0)->setValue(50);
        dialog->reject();
    });
    EXPECT_EQ(document_->GetUndoCount(), 0);
    EXPECT_FALSE(document_->IsModified());
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 5, 5),
              (std::vector<int>{100, 110, 120}));

    // Brightness 50 adds 50 x 60 / 100 = 30.
    RunWithDialog(kBrightnessCommand, [](QzXFilterDialog* dialog) {
        auto* brightness = static_cast<QzXSliderFilterDialog*>(dialog);
        // The dialog opens at 0 again, so the cancelled 50 was not remembered.
        EXPECT_EQ(brightness->Slider(0)->value(), 0);
        brightness->Slider(0)->setValue(50);
        dialog->accept();
    });
    // The whole change is one undo step, although the preview ran several times.
    EXPECT_EQ(document_->GetUndoCount(), 1);
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 5, 5),
              (std::vector<int>{130, 140, 150}));
}

TEST_F(QzXFilterDialogsInDocumentTest, ResizeOpensAtThePicturesSize) {
    // The test sets no size itself, so the 64 x 48 in the edits must come from the document's
    // picture.
    constexpr unsigned kResizeCommand = 32887;
    RunWithDialog(kResizeCommand, [](QzXFilterDialog* dialog) {
        auto* resize = qobject_cast<QzXFilterResizeDialog*>(dialog);
        ASSERT_NE(resize, nullptr);
        EXPECT_EQ(resize->WidthEdit()->text().toStdString(), "64");
        EXPECT_EQ(resize->HeightEdit()->text().toStdString(), "48");
        TypeInto(resize->WidthEdit(), "32");
        dialog->accept();
    });
    // Only the width was typed. Keep-aspect is on when the dialog opens this way, so the height
    // follows: 32 x 48 / 64 = 24.
    EXPECT_EQ(document_->GetBaseImage()->GetWidth(), 32);
    EXPECT_EQ(document_->GetBaseImage()->GetHeight(), 24);
}

// Checks the link from template id to dialog class for each filter, and what happens to the
// filter's block on Cancel and on OK.
TEST_F(QzXFilterDialogsInDocumentTest, EachTemplateIdOpensItsDialogAndOnlyOkWritesTheBlock) {
    struct Case {
        int templateId;
        std::function<QzXImageFilterBase*()> filter;
        std::function<bool(QzXFilterDialog*)> isRightDialog;
    };
    // Builds a check for one dialog class. The null pointer passed in is not used as a value; only
    // its type matters, naming the class for the dynamic_cast.
    auto is = [](auto* typed) {
        return [](QzXFilterDialog* d) {
            return dynamic_cast<std::remove_pointer_t<decltype(typed)>*>(d) != nullptr;
        };
    };
    const Case cases[] = {
        {kQzDialogBlur, [] { return new QzXFilterBlur; }, is((QzXFilterBlurDialog*)nullptr)},
        {kQzDialogSharpen, [] { return new QzXFilterSharpen; },
         is((QzXFilterSharpenDialog*)nullptr)},
        {kQzDialogBrightness, [] { return new QzXFilterBrightness; },
         is((QzXFilterBrightnessDialog*)nullptr)},
        {kQzDialogContrast, [] { return new QzXFilterContrast; },
         is((QzXFilterContrastDialog*)nullptr)},
        {kQzDialogColorBalance, [] { return new QzXFilterColorBalance; },
         is((QzXFilterColorBalanceDialog*)nullptr)},
        {kQzDialogEmboss, [] { return new QzXFilterEmboss; }, is((QzXFilterEmbossDialog*)nullptr)},
        {kQzDialogGamma, [] { return new QzXFilterGamma; }, is((QzXFilterGammaDialog*)nullptr)},
        {kQzDialogOutline, [] { return new QzXFilterOutline; },
         is((QzXFilterOutlineDialog*)nullptr)},
        {kQzDialogResize,
         [] {
             auto* resize = new QzXFilterResize;
             // There is no document here to supply a size, so the filter is given one by hand
             // before its dialog opens.
             resize->SetSize(64, 48);
             return resize;
         },
         is((QzXFilterResizeDialog*)nullptr)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateId);
        std::unique_ptr<QzXImageFilterBase> filter(c.filter());
        EXPECT_EQ(filter->dialogTemplateId, c.templateId);
        // The dialog takes the picture for its previews from the filter's source. It is cleared at
        // the end of the case, as the filter only borrows the fixture's picture.
        filter->SetSource(picture_.get(), nullptr);
        const std::vector<uint8_t> kept = FilterBlock(*filter);
        // Cancel runs first, so kept is still what the filter holds when the OK round begins.
        for (bool ok : {false, true}) {
            bool right = false;
            // The timer has to be set before the call below, which does not return while the
            // dialog is open; it fires inside the dialog's own loop.
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QzXFilterDialog*>(QApplication::activeModalWidget());
                // The result is only noted here and checked after the dialog has closed, so a
                // wrong class does not stop the dialog from being answered.
                right = dialog && c.isRightDialog(dialog);
                if (!dialog) return;
                // Every dialog but the outline's changes its block when a
                // value moves; the outline's comes back as it went in.
                if (auto* sliders = dynamic_cast<QzXSliderFilterDialog*>(dialog))
                    sliders->Slider(0)->setValue(sliders->Slider(0)->maximum());
                // The gamma dialog has a single slider of its own and is not a
                // QzXSliderFilterDialog, so it needs its own branch. 150 becomes 15 tenths.
                if (auto* gamma = dynamic_cast<QzXFilterGammaDialog*>(dialog))
                    gamma->Slider()->setValue(150);
                if (auto* resize = dynamic_cast<QzXFilterResizeDialog*>(dialog))
                    TypeInto(resize->WidthEdit(), "32");
                if (ok)
                    dialog->accept();
                else
                    dialog->reject();
            });
            // The call returns 0 for OK and 1 for Cancel, so 0 does not mean that nothing
            // happened.
            EXPECT_EQ(QzShowFilterDialog(c.templateId, filter.get()), ok ? 0 : 1);
            EXPECT_TRUE(right);
            if (ok && c.templateId != kQzDialogOutline)
                EXPECT_NE(FilterBlock(*filter), kept);
            else
                EXPECT_EQ(FilterBlock(*filter), kept);
        }
        filter->SetSource(nullptr, nullptr);
    }
}

TEST(QzFilterDialogsTextTest, AtoiAndAtofReadings) {
    // Reading stops at the first character that does not fit, and a text with no number gives 0.
    // "- 3" is 0 because a digit must follow the sign directly. Values too large stop at the ends
    // of int; the lowest is written as a subtraction because 2147483648 is no int literal.
    const std::pair<const char*, int> ints[] = {{"12abc", 12},
                                                {"  -7", -7},
                                                {"+5", 5},
                                                {"", 0},
                                                {"abc", 0},
                                                {"- 3", 0},
                                                {"99999999999", 2147483647},
                                                {"-99999999999", -2147483647 - 1}};
    for (const auto& [text, want] : ints) EXPECT_EQ(QzTextToInt(text), want) << text;
    const std::pair<const char*, double> reals[] = {
        {"1.25", 1.25}, {" 2.5x", 2.5}, {"abc", 0.0}, {"-1e1", -10.0}, {"1,5", 1.0}};
    // The values can be held exactly in binary, so a plain comparison is right. "1,5" gives 1, as
    // the comma ends the number.
    for (const auto& [text, want] : reals) EXPECT_EQ(QzTextToDouble(text), want) << text;
}

}  // namespace
