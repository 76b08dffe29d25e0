/*
 * Tests the manual stitch dialog, which joins a left and a right picture in two pages: page 1 sets
 * up the join, Next performs it, and page 2 shows the result to accept, continue from or go back
 * on. Each test runs the dialog modally while a driver presses buttons and moves indicators from a
 * timer. The end code, the output buffer and the offsets shared with the caller tell what the
 * dialog did.
 */
#include "panorama/dialogs/CStitchDlg.h"
#include "panorama/dialogs/CStitchPreview.h"
#include "tests/panorama/dialogs/PanoDialogTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

namespace {

// The panorama so far (A) and the next picture (B), B 200 columns on.
struct PanoManualPair {
    // The dialog is given the addresses of out and params, so the pair has to outlive the dialog
    // that uses it.
    PanoTestPicture source, left, right;
    PanoBuffer out;
    StitchParams params;
    PanoManualPair() : source(540, 200) {
        PanoFill(&source.buffer,
                 [](int x, int y, int c) { return PanoDetailedTextureValue(x, y, c); });
        // The crops share source columns 200 to 319, an overlap of 120, so a correct join is 200 +
        // 320 = 520 wide.
        PanoCrop(source.buffer, 0, 0, 320, 200, &left.buffer);
        PanoCrop(source.buffer, 200, 0, 320, 200, &right.buffer);
    }
    ~PanoManualPair() { PanoBufferFree(&out); }
};

// Runs the dialog, pressing the named buttons in turn (a name starting with
// '+' checks that box instead); answers the end code.
int PanoRunManual(CStitchDlg* dialog, std::vector<std::string> presses) {
    std::size_t next = 0;
    PanoDialogDriver driver([&](QWidget* modal) {
        // With the list used up the step answers true and the timer stops; while some other window
        // is the modal one it answers false and tries again at the next tick.
        if (modal != dialog || next >= presses.size()) return next >= presses.size();
        // The index moves on before the click, so a tick arriving while the click is still being
        // handled cannot press the same button twice.
        const std::string& name = presses[next++];
        if (name[0] == '+') {
            dialog->findChild<QCheckBox*>(name.substr(1).c_str())->setChecked(true);
        } else {
            QAbstractButton* button = PanoButton(dialog, name.c_str());
            EXPECT_TRUE(button->isEnabled()) << name;
            button->click();
        }
        return false;
    });
    return dialog->exec();
}

// The first Next makes the join and the second accepts it and asks for the following picture, so
// two presses give Continue. OK on the result page ends the series with the join kept, and a
// checked box turns the second Next into automatic continuation.
TEST(CStitchDlg, EndCodesOfTheButtons) {
    PanoEnsureApplication();
    struct Case {
        int step, count;
        std::vector<std::string> presses;
        int end;
    } cases[] = {
        {2, 3, {"next", "next"}, kPanoManualContinue},
        {2, 3, {"next", "ok"}, kPanoManualStop},
        {2, 3, {"next", "+continuously", "next"}, kPanoManualContinueAuto},
        {2, 3, {"cancel"}, kPanoManualCancel},
        {2, 3, {"next", "back", "cancel"}, kPanoManualCancel},
        {3, 3, {"next", "ok"}, kPanoManualStop},
    };
    for (const Case& c : cases) {
        PanoManualPair pair;
        CStitchDlg dialog(&pair.left.buffer, &pair.right.buffer, &pair.out, &pair.params, c.step,
                          c.count, false, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(PanoRunManual(&dialog, c.presses), c.end) << c.presses.size();
        // The output is looked at only when a join was accepted.
        if (c.end != kPanoManualCancel) {
            EXPECT_EQ(pair.out.width, 520);
        }
    }
    // On the last picture the result page offers no Next and focuses OK.
    PanoManualPair pair;
    CStitchDlg last(&pair.left.buffer, &pair.right.buffer, &pair.out, &pair.params, 3, 3, false,
                    nullptr, nullptr, nullptr, nullptr);
    // Shows that the result page was really reached; otherwise the checks inside the driver could
    // be skipped unnoticed.
    bool checked = false;
    PanoDialogDriver driver([&](QWidget* modal) {
        if (modal != &last) return false;
        if (last.Page() == 1) {
            // The step answers false here so that the next tick calls it again and finds the
            // result page.
            PanoButton(&last, "next")->click();
            return false;
        }
        EXPECT_FALSE(PanoButton(&last, "next")->isEnabled());
        EXPECT_FALSE(last.findChild<QCheckBox*>("continuously")->isEnabled());
        EXPECT_TRUE(PanoButton(&last, "ok")->hasFocus());
        checked = true;
        PanoButton(&last, "ok")->click();
        return true;
    });
    EXPECT_EQ(last.exec(), kPanoManualStop);
    EXPECT_TRUE(checked);
}

TEST(CStitchDlg, AnIndicatorAtTheLeftPicturesEdgeIsNamed) {
    PanoEnsureApplication();
    PanoManualPair pair;
    // Answers the box that Next raises, so the click returns and the same step can go on to
    // Cancel.
    PanoRecordedBoxes boxes;
    CStitchDlg dialog(&pair.left.buffer, &pair.right.buffer, &pair.out, &pair.params, 2, 3, false,
                      nullptr, nullptr, nullptr, nullptr);
    int pageAfter = 0;
    PanoDialogDriver driver([&](QWidget* modal) {
        if (modal != &dialog) return false;
        // Simulated mouse input needs the window to be on screen with its layout settled.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QRadioButton*>("manual")->setChecked(true);
        CStitchPreview* left = dialog.LeftPreview();
        left->SetIndicators(QPoint(260, 60), QPoint(280, 140));
        dialog.RightPreview()->SetIndicators(QPoint(60, 60), QPoint(80, 140));
        // The left picture's first column scrolled into view.
        left->HorizontalScrollBar()->setValue(0);
        // repaint() draws at once instead of waiting for the event loop, so the scrolled view is
        // up to date before the drag begins.
        left->repaint();
        // The red indicator dragged onto the left picture's first column.
        const QPoint from = left->ToWindow(QPoint(260, 60));
        const QPoint to = left->ToWindow(QPoint(0, 60));
        QTest::mousePress(left, Qt::LeftButton, {}, from);
        QTest::mouseMove(left, to);
        QTest::mouseRelease(left, Qt::LeftButton, {}, to);
        QPoint red;
        left->GetIndicators(&red, nullptr);
        EXPECT_EQ(red.x(), 0);
        // Next is refused with a message and the dialog stays on page 1, which is noted before
        // Cancel closes it.
        PanoButton(&dialog, "next")->click();
        pageAfter = dialog.Page();
        PanoButton(&dialog, "cancel")->click();
        return true;
    });
    EXPECT_EQ(dialog.exec(), kPanoManualCancel);
    EXPECT_EQ(pageAfter, 1);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "Stitch error");
    EXPECT_TRUE(boxes.seen[0].text.endsWith("(Red indicator in the left side)"))
        << boxes.seen[0].text.toStdString();
}

TEST(CStitchDlg, BackRestoresTheBookkeepingAndKeepsTheIndicators) {
    PanoEnsureApplication();
    PanoManualPair pair;
    // The dialog gets pointers to these, so its writes show here at once. dx and dyPos start with
    // values the join will not produce, so a restore can be told from an update.
    float dx = 700, dyPos = 2, dyNeg = 5;
    CStitchDlg dialog(&pair.left.buffer, &pair.right.buffer, &pair.out, &pair.params, 2, 3, true,
                      &dx, &dyPos, &dyNeg, nullptr);
    QPoint red, blue;
    bool checked = false;
    PanoDialogDriver driver([&](QWidget* modal) {
        if (modal != &dialog) return false;
        dialog.findChild<QRadioButton*>("manual")->setChecked(true);
        dialog.LeftPreview()->SetIndicators(QPoint(260, 60), QPoint(280, 140));
        // The marks are slightly off on purpose of the check: red gives a shift of 260 - 62 = 198
        // and blue 280 - 79 = 201. The 200 expected below therefore comes from matching the
        // pictures, not from the marks alone.
        dialog.RightPreview()->SetIndicators(QPoint(62, 61), QPoint(79, 140));
        PanoScreenshot(&dialog, "manual-dialog-indicators");
        PanoButton(&dialog, "next")->click();
        PanoScreenshot(&dialog, "manual-dialog-result");
        EXPECT_EQ(dialog.Page(), 2);
        // The join's offsets went into the bookkeeping: dx 200, dy 0.
        EXPECT_EQ(dx, 200);
        // A dy of 0 replaces the positive side only; the negative side keeps its 5.
        EXPECT_EQ(dyPos, 0);
        EXPECT_EQ(dyNeg, 5);
        // Back undoes the join's bookkeeping, so that a second Next does not build on offsets of a
        // join that was given up.
        PanoButton(&dialog, "back")->click();
        EXPECT_EQ(dialog.Page(), 1);
        EXPECT_EQ(dx, 700);
        EXPECT_EQ(dyPos, 2);
        EXPECT_EQ(dyNeg, 5);
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("manual")->isChecked());
        EXPECT_EQ(dialog.LeftPreview()->IndicatorMode(), kPanoIndicatorsShown);
        dialog.LeftPreview()->GetIndicators(&red, &blue);
        checked = true;
        PanoButton(&dialog, "cancel")->click();
        return true;
    });
    EXPECT_EQ(dialog.exec(), kPanoManualCancel);
    EXPECT_TRUE(checked);
    EXPECT_EQ(red, QPoint(260, 60));
    EXPECT_EQ(blue, QPoint(280, 140));
}

}  // namespace
