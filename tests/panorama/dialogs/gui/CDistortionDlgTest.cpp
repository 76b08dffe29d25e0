/*
 * Tests the lens distortion dialog, once as an object and otherwise through DistortionFilter,
 * which runs it modally and writes the corrected picture to the target. The table of six floats
 * decides the mode: either the slider alone sets the correction, or an automatic correction is
 * there from the start. Drivers press the buttons from inside the modal loop, and the tests then
 * compare return codes, target pixels and recorded message boxes.
 */
#include "panorama/dialogs/CDistortionDlg.h"
#include "panorama/dialogs/PanoramaExports.h"
#include "tests/panorama/dialogs/PanoDialogTestSupport.h"

#include <gtest/gtest.h>

#include <QSlider>

namespace {

// Holds the same pixels twice: the image is what the dialog reads, the buffer is kept for
// comparing with the result.
struct PanoDistortionSource {
    PanoTestPicture picture;
    QzXMemoryImage image;
    PanoDistortionSource() : picture(160, 120) {
        PanoFill(&picture.buffer,
                 [](int x, int y, int c) { return PanoDetailedTextureValue(x, y, c); });
        PanoBufferToImage(picture.buffer, &image);
    }
};

// One zero is enough to leave table mode, although the other five values are set.
constexpr float kPanoNoTable[6] = {0, 2, 3, 4, 5, 6};  // a zero among the first three
constexpr float kPanoTable[6] = {-1, -2, -3, -2, -4, -6};

TEST(CDistortionDlg, WithoutATableTheSliderSetsK1AndSnapsToEvenSteps) {
    PanoEnsureApplication();
    PanoDistortionSource source;
    CDistortionDlg dialog(&source.image, nullptr, kPanoNoTable, 0);
    ASSERT_EQ(dialog.Prepare(), 0);
    EXPECT_FALSE(dialog.TableMode());
    EXPECT_EQ(dialog.Slider()->minimum(), -40);
    EXPECT_EQ(dialog.Slider()->maximum(), 40);
    EXPECT_EQ(dialog.Slider()->value(), 0);
    // Odd values move toward zero: 7 becomes 6, -7 becomes -6 and -1 becomes 0. Rounding down
    // would give -8 and -2 for the negative ones.
    for (auto [set, want] : {std::pair{7, 6}, {-7, -6}, {40, 40}, {-1, 0}}) {
        dialog.Slider()->setValue(set);
        EXPECT_EQ(dialog.Slider()->value(), want) << set;
    }
    // OK at 0 has nothing to correct: it answers as Cancel.
    PanoDistortionSource again;
    QzXMemoryImage target;
    // The driver must exist before the call, because DistortionFilter does not return until the
    // dialog is closed.
    PanoDialogDriver ok([](QWidget* modal) {
        if (modal->objectName() != "distortionDialog") return false;
        PanoButton(modal, "ok")->click();
        return true;
    });
    EXPECT_EQ(DistortionFilter(&again.image, &target, kPanoNoTable, 0, nullptr), 1);
    EXPECT_EQ(target.GetWidth(), 0);
}

TEST(CDistortionDlg, WithATableTheAutomaticResultIsKeptWhenTheSliderComesBack) {
    PanoEnsureApplication();
    PanoDistortionSource source;
    QzXMemoryImage target;
    PanoTestPicture automatic(160, 120);
    int start = 0;
    PanoDialogDriver driver([&](QWidget* modal) {
        auto* dialog = qobject_cast<CDistortionDlg*>(modal);
        if (dialog == nullptr) return false;
        EXPECT_TRUE(dialog->TableMode());
        start = dialog->Slider()->value();
        // The automatic result is copied now, because the slider moves below work on the dialog's
        // pixels and the dialog is gone by the time of the comparison.
        std::memcpy(automatic.buffer.data, dialog->ResultPixels().data, automatic.buffer.size);
        PanoButton(dialog, "fineTuning")->click();
        // The slider starts at 40, so it has to leave that value first; setting 40 at once would
        // change nothing and signal nothing.
        dialog->Slider()->setValue(20);
        dialog->Slider()->setValue(40);
        PanoScreenshot(dialog, "distortion-dialog");
        PanoButton(dialog, "ok")->click();
        return true;
    });
    EXPECT_EQ(DistortionFilter(&source.image, &target, kPanoTable, 0, nullptr), 0);
    EXPECT_EQ(start, 40);
    PanoBuffer back;
    ASSERT_TRUE(PanoReadBack(&target, &back));
    EXPECT_EQ(std::memcmp(back.data, automatic.buffer.data, automatic.buffer.size), 0);
    // The automatic correction changed the picture.
    EXPECT_NE(std::memcmp(back.data, source.picture.buffer.data, back.size), 0);
    PanoBufferFree(&back);
}

TEST(CDistortionDlg, FailuresAreMappedWithTheirMessages) {
    PanoEnsureApplication();
    struct Case {
        const char* what;
        int result;
        const char* text;
    } cases[] = {
        {"no memory", 2, "Memory alloc error"},
        {"unwritable target", 13, "Image write error"},
        {"target not made", 11, "Image create error"},
        {"unreadable source", 12, "Image read error"},
    };
    for (const Case& c : cases) {
        PanoDistortionSource source;
        PanoUnreadablePicture unreadable;
        // Create gives the picture its size, so that reading its pixels is what fails.
        unreadable.Create(kQzPixRGB, 160, 120, nullptr);
        // Only the case for 11 fails in Create; for 13 Create works and PutPixels fails.
        PanoUnwritablePicture unwritable(c.result == 11);
        QzXMemoryImage plain;
        QzXImage* from = c.result == 12 ? static_cast<QzXImage*>(&unreadable) : &source.image;
        QzXImage* to =
            c.result == 11 || c.result == 13 ? static_cast<QzXImage*>(&unwritable) : &plain;
        PanoRecordedBoxes boxes;
        PanoDialogDriver ok([](QWidget* modal) {
            if (modal->objectName() != "distortionDialog") return false;
            PanoButton(modal, "ok")->click();
            return true;
        });
        int result = 0;
        if (c.result == 2) {
            QzAllocationFailure fail(1);
            result = DistortionFilter(from, to, kPanoTable, 0, nullptr);
        } else {
            result = DistortionFilter(from, to, kPanoTable, 0, nullptr);
        }
        EXPECT_EQ(result, c.result) << c.what;
        // An assertion that ends the test, since seen[0] is read next and must exist.
        ASSERT_EQ(boxes.seen.size(), 1u) << c.what;
        EXPECT_EQ(boxes.seen[0].title, "Distortion error");
        EXPECT_EQ(boxes.seen[0].text, c.text) << c.what;
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    }
}

}  // namespace
