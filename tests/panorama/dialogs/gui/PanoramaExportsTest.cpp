/*
 * Runs the exported stitch, 360-degree and distortion calls as a caller would, from an array of
 * pictures to a result image and a return code. An export blocks while its modal dialog is open,
 * so each test sets up its driver first; the driver's timer then watches the dialog, records its
 * state and presses the closing button. The input is cut from synthetic textures at known places,
 * which fixes the expected widths, join counts and pixels in advance. The last test follows the
 * current string module through the calls.
 */
#include "panorama/PanoPrepare.h"
#include "panorama/PanoramaLibrary.h"
#include "panorama/PanoramaStringIds.h"
#include "panorama/dialogs/CPanoramaDlg.h"
#include "panorama/dialogs/PanoramaExports.h"
#include "resources/QzResourceModule.h"
#include "tests/panorama/dialogs/PanoDialogTestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

// Three crops of 320 x 200 of the detailed texture: B at 200 and C at 400
// columns, rows 0, 6 and 3 apart; the panorama keeps the rows all share.
constexpr int kExportCropX[] = {0, 200, 400};
// The lowest start is row 16 and the first crop to end stops at 10 + 200 = 210, so 194 rows are
// shared. Across, the last crop ends at 400 + 320 = 720.
constexpr int kExportCropY[] = {10, 16, 13};

// The source measures 760 x 240, enough for the farthest crop edges at column 720 and row 216.
struct PanoExportCrops {
    PanoTestPicture source;
    PanoTestPicture crops[3];
    PanoExportCrops() : source(760, 240) {
        PanoFill(&source.buffer,
                 [](int x, int y, int c) { return PanoDetailedTextureValue(x, y, c); });
        for (int i = 0; i < 3; ++i)
            PanoCrop(source.buffer, kExportCropX[i], kExportCropY[i], 320, 200, &crops[i].buffer);
    }
    // The region every crop covers: columns 0..719, rows 16..209.
    int Wrong(const PanoBuffer& result) const {
        // A wrong size answers -1, which no count can be, and keeps a larger result from being
        // compared beyond the source.
        if (result.width != 720 || result.height != 194) return -1;
        int wrong = 0;
        for (int y = 0; y < result.height; ++y)
            for (int x = 0; x < result.width; ++x)
                for (int c = 0; c < 3; ++c)
                    wrong += PanoPixel(result, x, y)[c] != PanoPixel(source.buffer, x, y + 16)[c];
        // Counts colour values, not pixels: one pixel can add up to 3. Row 0 of the result is
        // compared with source row 16.
        return wrong;
    }
};

// Clicks OK once the automatic stitch is over; records the dialog's state then.
struct PanoFinishedRun {
    // Stays -1 when the driver never saw a finished dialog, so a test expecting a join count
    // fails.
    int joins = -1;
    std::string count;
    bool okEnabled = false, rotateEnabled = false;
    std::unique_ptr<PanoDialogDriver> driver;
    explicit PanoFinishedRun(const char* press = "ok") {
        // The step writes through this, so the object has to stay in place until the export
        // returns.
        driver = std::make_unique<PanoDialogDriver>([this, press](QWidget* modal) {
            auto* dialog = qobject_cast<CPanoramaDlg*>(modal);
            if (dialog == nullptr || dialog->Running() || !PanoButton(dialog, "start")->isEnabled())
                return false;
            // Everything is read before the click, because the click can close the dialog.
            joins = dialog->JoinsDone();
            count = dialog->findChild<QLabel*>("countText")->text().toStdString();
            okEnabled = PanoButton(dialog, "ok")->isEnabled();
            rotateEnabled = PanoButton(dialog, "rotate180")->isEnabled();
            PanoScreenshot(dialog, "panorama-dialog");
            // A disabled button ignores click(), and the driver stops after this step, so pressing
            // a disabled OK would leave the dialog open for good. Cancel is the way out then.
            PanoButton(dialog, okEnabled ? press : "cancel")->click();
            return true;
        });
    }
};

TEST(PanoramaExports, StitchJoinsThePicturesIntoTheSourceRegion) {
    PanoEnsureApplication();
    PanoExportCrops crops;
    struct Case {
        int direction;
        int turn;  // the turn that undoes the direction's own
        bool reversed;
    } cases[] = {{0, 0, false}, {1, 0, false}, {2, 0, true}, {3, 2, false}, {4, 1, false}};
    // Each case orders or turns the pictures so that the direction's own handling brings them back
    // to crops 0, 1, 2 upright. One expected region then serves all directions.
    for (const Case& c : cases) {
        PanoCallerPictures pictures;
        for (int k = 0; k < 3; ++k) {
            const int i = c.reversed ? 2 - k : k;
            // Turning works on a copy, because the crops are used again for the next direction.
            PanoTestPicture turned(320, 200);
            std::memcpy(turned.buffer.data, crops.crops[i].buffer.data, turned.buffer.size);
            if (c.turn != 0) RotateBuffer(&turned.buffer, c.turn);
            pictures.Add(turned.buffer);
        }
        QzXMemoryImage result;
        PanoFinishedRun run;
        EXPECT_EQ(PanoramaStitch(pictures.Array(), pictures.Count(), &result, c.direction, 0, 0, "",
                                 nullptr),
                  0)
            << c.direction;
        // Three pictures need two joins, while the label counts pictures and so ends at 3.
        EXPECT_EQ(run.joins, 2);
        EXPECT_EQ(run.count, "3 / 3");
        PanoBuffer back;
        ASSERT_TRUE(PanoReadBack(&result, &back)) << c.direction;
        EXPECT_EQ(crops.Wrong(back), 0) << "direction " << c.direction;
        PanoBufferFree(&back);
    }
}

TEST(PanoramaExports, CancelLeavesTheResultWithoutStorage) {
    PanoEnsureApplication();
    PanoExportCrops crops;
    PanoCallerPictures pictures;
    for (auto& crop : crops.crops) pictures.Add(crop.buffer);
    QzXMemoryImage result;
    // Cancel is pressed only after the stitch has ended, so it is a finished panorama that is
    // thrown away.
    PanoFinishedRun run("cancel");
    EXPECT_EQ(PanoramaStitch(pictures.Array(), pictures.Count(), &result, 0, 0, 0, "", nullptr), 1);
    EXPECT_EQ(result.GetWidth(), 0);
    // No pictures at all: a failure, the dialog never shows.
    EXPECT_EQ(PanoramaStitch(pictures.Array(), 0, &result, 0, 0, 0, "", nullptr), 11);
}

TEST(PanoramaExports, StopDuringAJoinKeepsThatJoin) {
    PanoEnsureApplication();
    PanoExportCrops crops;
    PanoCallerPictures pictures;
    for (auto& crop : crops.crops) pictures.Add(crop.buffer);
    // Stop is pressed from the pump, inside the first join ("1 / 3").
    bool pressed = false;
    PanoDialogDriver stopper([&pressed](QWidget* modal) {
        auto* dialog = qobject_cast<CPanoramaDlg*>(modal);
        if (dialog == nullptr || !dialog->Running()) return false;
        if (dialog->findChild<QLabel*>("countText")->text() != "1 / 3") return false;
        // Every button but Stop is off while a join runs.
        EXPECT_FALSE(PanoButton(dialog, "ok")->isEnabled());
        EXPECT_FALSE(PanoButton(dialog, "start")->isEnabled());
        EXPECT_FALSE(PanoButton(dialog, "cancel")->isEnabled());
        // The stop takes effect after the join in progress: one join is done and the result is 200
        // + 320 = 520 wide.
        PanoButton(dialog, "stop")->click();
        pressed = true;
        return true;
    });
    QzXMemoryImage result;
    // The two drivers do not compete: the stopper acts only while the dialog is running, this one
    // only when it no longer is.
    PanoFinishedRun run;
    EXPECT_EQ(PanoramaStitch(pictures.Array(), pictures.Count(), &result, 0, 0, 0, "", nullptr), 0);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(run.joins, 1);
    EXPECT_EQ(run.count, "2 / 3");
    EXPECT_EQ(result.GetWidth(), 520);
}

TEST(PanoramaExports, AFailureAtTheSecondPictureLeavesNothingToKeep) {
    PanoEnsureApplication();
    PanoExportCrops crops;
    PanoCallerPictures pictures;
    pictures.Add(crops.crops[0].buffer);
    auto unreadable = std::make_unique<PanoUnreadablePicture>();
    // With a proper size the picture gets as far as having its pixels read, which is the step that
    // fails.
    unreadable->Create(kQzPixRGB, 320, 200, nullptr);
    pictures.Add(std::move(unreadable));
    pictures.Add(crops.crops[2].buffer);
    PanoRecordedBoxes boxes;
    QzXMemoryImage result;
    PanoFinishedRun run;
    EXPECT_EQ(PanoramaStitch(pictures.Array(), pictures.Count(), &result, 0, 0, 0, "", nullptr), 1);
    // With OK disabled the driver presses Cancel, which is where the return value of 1 comes from.
    EXPECT_FALSE(run.okEnabled);
    EXPECT_FALSE(run.rotateEnabled);
    EXPECT_EQ(run.count, "0 / 3");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "Stitch error");
    EXPECT_EQ(boxes.seen[0].text, "Image read error");
}

// A cylinder of circumference 960 seen by five crops of 320 x 200, one every
// 192 columns; the texture repeats every turn.
int PanoCylinderValue(int x, int y, int c) {
    // Brings a column into 0 to 959, negative ones included: 1087 becomes 127 and -1 becomes 959.
    const int u = ((x % 960) + 960) % 960;
    // Value noise on a lattice of 5 columns that wraps with the turn.
    const int i = u / 5;
    const double f = (u % 5) / 5.0;
    // 960 / 5 gives 192 lattice points. Taking the index modulo 192 makes point 191 blend into
    // point 0, so the texture has no seam where the turn closes.
    const double a = PanoLatticeValue(i % 192, y / 5, c),
                 b = PanoLatticeValue((i + 1) % 192, y / 5, c);
    // The sine runs through exactly one period per turn, so it also meets itself at column 960.
    return static_cast<int>(60 + 140 * (a + (b - a) * f) + 40 * std::sin(2 * M_PI * u / 960.0));
}

TEST(PanoramaExports, Panorama360ClosesTheTurnToAWidthOfNinetySixes) {
    PanoEnsureApplication();
    // Direction 2 takes the caller's pictures from the last: the same turn
    // given right to left, whose first-read picture is joined again at the end.
    for (int direction : {0, 2}) {
        PanoCallerPictures pictures;
        for (int n = 0; n < 5; ++n) {
            const int k = direction == 2 ? 4 - n : n;
            PanoTestPicture crop(320, 200);
            // Crop k starts at column 192 * k and overlaps the next by 128. The last covers 768 to
            // 1087, and its final 128 columns repeat columns 0 to 127 of the first, which gives
            // the closing join its overlap.
            PanoFill(&crop.buffer,
                     [k](int x, int y, int c) { return PanoCylinderValue(x + 192 * k, y, c); });
            pictures.Add(crop.buffer);
        }
        PanoRecordedBoxes boxes;
        QzXMemoryImage result;
        PanoFinishedRun run;
        EXPECT_EQ(
            Panorama360(pictures.Array(), pictures.Count(), &result, direction, 0, 0, "", nullptr),
            0)
            << direction;
        // Five joins: the last one joins the first picture again.
        EXPECT_EQ(run.joins, 5) << direction;
        // The label counts the first picture twice, once at each end of the turn, so five pictures
        // show as six.
        EXPECT_EQ(run.count, "6 / 6") << direction;
        // One full turn of the cylinder, which is also 10 * 96.
        EXPECT_EQ(result.GetWidth(), 960) << direction;
        EXPECT_TRUE(boxes.seen.empty()) << direction;
    }
}

TEST(PanoramaExports, AFailedClosureLeavesNothingToWriteAgain) {
    PanoEnsureApplication();
    PanoCallerPictures pictures;
    for (int k = 0; k < 5; ++k) {
        PanoTestPicture crop(320, 200);
        PanoFill(&crop.buffer,
                 [k](int x, int y, int c) { return PanoCylinderValue(x + 192 * k, y, c); });
        pictures.Add(crop.buffer);
    }
    PanoRecordedBoxes boxes;
    // Both start as true, so the checks at the end fail if the driver never reached its step.
    bool okAfter = true, rotateAfter = true;
    int stage = 0;
    PanoDialogDriver driver([&](QWidget* modal) {
        auto* dialog = qobject_cast<CPanoramaDlg*>(modal);
        if (dialog == nullptr || dialog->Running() || !PanoButton(dialog, "ok")->isEnabled())
            return false;
        {
            // The closure's picture cannot be allocated.
            QzAllocationFailure fail(1);
            // The closure is made inside this click. When it fails the message is shown and the
            // dialog stays open, so its buttons can be examined straight away.
            PanoButton(dialog, "ok")->click();
        }
        // Read outside the block, after the allocation failure object has been destroyed.
        okAfter = PanoButton(dialog, "ok")->isEnabled();
        rotateAfter = PanoButton(dialog, "rotate180")->isEnabled();
        stage = 1;
        PanoButton(dialog, "cancel")->click();
        return true;
    });
    QzXMemoryImage result;
    EXPECT_EQ(Panorama360(pictures.Array(), pictures.Count(), &result, 0, 0, 0, "", nullptr), 1);
    EXPECT_EQ(stage, 1);
    EXPECT_FALSE(okAfter);
    EXPECT_FALSE(rotateAfter);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text.toStdString(),
              "Cannot create the panorama 360 image.\nPlease press Start button to try again.");
    EXPECT_EQ(result.GetWidth(), 0);
}

TEST(PanoramaExports, TheCallersStringsLoadAgainAfterwards) {
    PanoEnsureApplication();
    std::string why;
    std::unique_ptr<QzResourceModule> program(QzResourceModule::OpenProgramModule(&why));
    ASSERT_NE(program, nullptr) << why;
    QzResourceModule* before = QzResourceModule::Current();
    // Gives the caller a current module of its own, so there is something definite for the exports
    // to bring back.
    QzResourceModule::SetCurrent(program.get());
    std::string message;
    ASSERT_EQ(PanoramaInitialize(&message), 0) << message;
    PanoExportCrops crops;
    PanoCallerPictures pictures;
    pictures.Add(crops.crops[0].buffer);
    QzResourceModule* during = nullptr;
    PanoDialogDriver peek([&during](QWidget* modal) {
        if (qobject_cast<CPanoramaDlg*>(modal) == nullptr) return false;
        // Taken while the dialog is open, the moment when the library's own module has to be the
        // current one.
        during = QzResourceModule::Current();
        PanoButton(modal, "cancel")->click();
        return true;
    });
    QzXMemoryImage result;
    PanoramaStitch(pictures.Array(), pictures.Count(), &result, 0, 0, 0, "", nullptr);
    EXPECT_EQ(during, PanoramaResources());
    EXPECT_EQ(QzResourceModule::Current(), program.get());
    // An all-zero table puts the distortion dialog in slider mode; it is cancelled anyway, which
    // gives 1.
    float table[6] = {};
    PanoDialogDriver cancel([](QWidget* modal) {
        if (modal->objectName() != "distortionDialog") return false;
        PanoButton(modal, "cancel")->click();
        return true;
    });
    EXPECT_EQ(DistortionFilter(pictures.Array()[0], &result, table, 0, nullptr), 1);
    EXPECT_EQ(QzResourceModule::Current(), program.get());
    // The earlier module is set again before program is destroyed at the end of the test;
    // otherwise the current pointer would refer to a deleted module.
    QzResourceModule::SetCurrent(before);
    PanoramaShutdown();
}

}  // namespace
