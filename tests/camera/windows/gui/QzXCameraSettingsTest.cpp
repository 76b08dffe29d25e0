/*
 * Drives the camera settings dialog against a simulated camera and checks what it shows and what
 * it writes back. A test prepares the camera's registers and clock first, because MakeDialog()
 * runs Initialize(), which reads them. It then moves widgets or calls the dialog's handlers
 * directly, and accept() sends the changes. Results are read from three places: the simulator's
 * stored registers, its log of the line, and the window host, which records messages, errors and
 * tree refreshes. Time comes from host_ and moves only when a test changes it, so clock texts can
 * be compared exactly.
 */
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "camera/windows/QzSystemClockWatch.h"
#include "camera/windows/QzXCameraSettings.h"
#include "resources/QzStringIds.h"
#include "tests/camera/windows/CameraWindowTestSupport.h"

using camera_windows_test::RecordingWindowHost;
using camera_windows_test::WrittenRegisters;

class CameraSettingsTest : public CameraOnSim
{
protected:
    void SetUp() override {
        camera_windows_test::EnsureApplication();
        // Dates and times are checked as a British user sees them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    // The dialog goes first because it was handed windowHost_ and clockNews_ and works on the
    // camera that the base TearDown() ends. The default locale is process-wide, so it is put back
    // for tests that run later.
    void TearDown() override {
        dialog_.reset();
        QLocale::setDefault(QLocale::c());
        CameraOnSim::TearDown();
    }
    // A connected camera of the class, known to the program as connected.
    void OpenOn(int modelClass) {
        StartCamera();
        sim_->Camera().SetText(22, "TRIP CAMERA");
        ConnectAs(modelClass);
        // With the flag set the dialog takes the camera as already connected. Tests that need
        // Initialize() to do the connecting leave OpenOn() out.
        windowHost_.connectedFlag = 1;
    }
    // Returns what Initialize() returns, which is false when the camera cannot be connected. In a
    // loop the new dialog is built before the assignment destroys the old one, so for a moment
    // both exist.
    bool MakeDialog() {
        dialog_ = std::make_unique<QzXCameraSettings>(windowHost_, nullptr, &clockNews_);
        return dialog_->Initialize();
    }

    RecordingWindowHost windowHost_{host_, camera_};
    QzClockChangeSource clockNews_;
    // Declared after windowHost_ and clockNews_, which it is given by reference and pointer, so
    // that it is also destroyed before them.
    std::unique_ptr<QzXCameraSettings> dialog_;
};

TEST_F(CameraSettingsTest, ClassFiveKeepsItsIdAndOffersNoMoreSettings) {
    OpenOn(5);
    ASSERT_TRUE(MakeDialog());
    EXPECT_TRUE(dialog_->IdEdit()->isReadOnly());
    EXPECT_FALSE(dialog_->MoreButton()->isEnabled());
    EXPECT_FALSE(dialog_->DefaultsButton()->isEnabled());
    EXPECT_FALSE(dialog_->IsExpanded());
}

TEST_F(CameraSettingsTest, IdTakesThirtyOneCharactersFromClassThree) {
    for (int modelClass : {3, 9}) {
        SCOPED_TRACE(modelClass);
        OpenOn(modelClass);
        ASSERT_TRUE(MakeDialog());
        EXPECT_FALSE(dialog_->IdEdit()->isReadOnly());
        // Cam_set_id has the same limit: it takes 31 characters and refuses 32.
        EXPECT_EQ(dialog_->IdEdit()->maxLength(), 31);
        EXPECT_TRUE(dialog_->MoreButton()->isEnabled());
    }
}

TEST_F(CameraSettingsTest, PowerDownTimesBeyondTheSlidersShowAtTheirEnds) {
    struct Case {
        // Register 23 belongs to the second power-down slider and register 24 to the first. A
        // stored 900 s would be step 30, so it shows as the end step 20 and "600"; 120 s is 120 /
        // 30 = step 4.
        uint32_t register23, register24;
        int secondPos, firstPos;
        const char *secondText, *firstText;
    };
    // Steps of 30 s: 600 s is step 20, 180 s step 6.
    const Case cases[] = {
        {900, 300, 20, 6, "600", "180"},
        {120, 60, 4, 2, "120", "60"},
    };
    for (const Case& c : cases) {
        OpenOn(3);
        sim_->Camera().SetStoredValue(23, c.register23);
        sim_->Camera().SetStoredValue(24, c.register24);
        ASSERT_TRUE(MakeDialog());
        EXPECT_EQ(dialog_->SecondPowerDownSlider()->value(), c.secondPos);
        EXPECT_EQ(dialog_->SecondPowerDownText()->text(), c.secondText);
        EXPECT_EQ(dialog_->FirstPowerDownSlider()->value(), c.firstPos);
        EXPECT_EQ(dialog_->FirstPowerDownText()->text(), c.firstText);
        // Reading is not a change.
        EXPECT_FALSE(dialog_->IsChanged());
    }
}

TEST_F(CameraSettingsTest, OkWithoutChangeWritesNothing) {
    OpenOn(4);
    ASSERT_TRUE(MakeDialog());
    dialog_->OnMore();
    // Cleared after the dialog has opened and expanded, so that only what accept() sends is
    // counted.
    sim_->Log().Clear();
    dialog_->accept();
    EXPECT_TRUE(WrittenRegisters(sim_->Log()).empty());
    EXPECT_EQ(windowHost_.treeRefreshes, 0);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
}

TEST_F(CameraSettingsTest, DefaultsThenOkWritesTheDefaultsAndFineCompression) {
    OpenOn(4);
    auto& cam = sim_->Camera();
    cam.SetStoredValue(0, 2);  // normal compression
    cam.SetStoredValue(23, 600);
    cam.SetStoredValue(24, 60);
    ASSERT_TRUE(MakeDialog());
    // The combo index is not the register value: a stored 2 sits at index 1.
    EXPECT_EQ(dialog_->CompressionCombo()->currentIndex(), 1);
    dialog_->OnMore();
    dialog_->OnDefaults();
    // Taken just before accept(), so waits made while connecting and opening do not count towards
    // the six seconds.
    const long long sleptBefore = host_.sleptMs;
    dialog_->accept();
    EXPECT_EQ(cam.StoredValue(0), 3u);
    EXPECT_EQ(cam.StoredValue(23), 180u);  // 6 steps of 30 s
    EXPECT_EQ(cam.StoredValue(24), 180u);
    // The six writes each wait a second on this class.
    EXPECT_GE(host_.sleptMs - sleptBefore, 6000);
    // One refresh covers the whole OK, however many registers were written.
    EXPECT_EQ(windowHost_.treeRefreshes, 1);
    EXPECT_TRUE(windowHost_.messages.empty());
}

TEST_F(CameraSettingsTest, SliderMoveShowsSecondsAndMarksChanged) {
    OpenOn(3);
    ASSERT_TRUE(MakeDialog());
    dialog_->OnMore();
    // Step 7 is 7 * 30 = 210 s. The same number must appear in the text and, after accept(), in
    // register 23.
    dialog_->SecondPowerDownSlider()->setValue(7);
    EXPECT_EQ(dialog_->SecondPowerDownText()->text(), "210");
    EXPECT_TRUE(dialog_->IsChanged());
    dialog_->accept();
    EXPECT_EQ(sim_->Camera().StoredValue(23), 210u);
}

TEST_F(CameraSettingsTest, ChangedIdIsWrittenAndEmptyIdRefused) {
    OpenOn(3);
    ASSERT_TRUE(MakeDialog());
    dialog_->IdEdit()->setText(QString());
    sim_->Log().Clear();
    dialog_->accept();
    EXPECT_EQ(windowHost_.messages, std::vector<unsigned>{kIdsCameraIdEmpty});
    EXPECT_TRUE(WrittenRegisters(sim_->Log()).empty());
    // A refused OK leaves the dialog usable, and the rest of the test corrects the ID in the same
    // dialog.
    EXPECT_NE(dialog_->result(), QDialog::Accepted);

    dialog_->IdEdit()->setText("HOLIDAY");
    dialog_->accept();
    const camsim::Bytes& stored = sim_->Camera().StoredData(22);
    // Only the first seven characters are compared, so whatever is stored after the name does not
    // matter here.
    EXPECT_EQ(std::string(stored.begin(), stored.end()).substr(0, 7), "HOLIDAY");
    EXPECT_EQ(windowHost_.treeRefreshes, 1);
}

TEST_F(CameraSettingsTest, CameraThatCannotConnectEndsTheDialogWithItsError) {
    StartCamera();
    // Register 48 holds the maker's name. It has to be changed before MakeDialog(), since
    // connecting is what checks it.
    sim_->Camera().SetText(48, "OTHERCO");
    SetCameraClockOffBy(0);
    EXPECT_FALSE(MakeDialog());
    EXPECT_EQ(windowHost_.reportedErrors, std::vector<int>{qzcam::kNotMakersCamera});
    EXPECT_EQ(windowHost_.connectedSets, 0);
}

TEST_F(CameraSettingsTest, UnconnectedCameraIsConnectedFirst) {
    StartCamera();
    sim_->Camera().SetText(22, "TRIP CAMERA");
    SetModelClass(3);
    SetCameraClockOffBy(0);
    ASSERT_TRUE(MakeDialog());
    EXPECT_TRUE(camera_->IsConnected());
    EXPECT_EQ(windowHost_.connectedFlag, 1);
}

// host_: 1700000000 s UTC is 2023-11-14 22:13:20; the PC is 9 hours ahead of
// UTC, so its local clock reads 2023-11-15 07:13:20.
TEST_F(CameraSettingsTest, ClockShowsThePcTimeUnlessTheCameraIsFarOff) {
    // Offsets of 3 and -5 s count as no difference and the PC's time is shown, while 10 and -10 s
    // are shown as they are. For -7300 s, which is 2 h 1 min 40 s, 07:13:20 becomes 05:11:40.
    struct Case {
        int64_t off;
        const char* time;   // at the PC's 07:13:20
        const char* later;  // five seconds later
        bool shown;
    };
    const Case cases[] = {
        {0, "07:13:20", "07:13:25", false},  {3, "07:13:20", "07:13:25", false},
        {-5, "07:13:20", "07:13:25", false}, {10, "07:13:30", "07:13:35", true},
        {-10, "07:13:10", "07:13:15", true}, {-7300, "05:11:40", "05:11:45", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        OpenOn(3);
        SetCameraClockOffBy(c.off);
        ASSERT_TRUE(MakeDialog());
        EXPECT_EQ(dialog_->ClockOffsetShown(), c.shown);
        EXPECT_EQ(dialog_->ClockDateText()->text(), "15/11/2023");
        EXPECT_EQ(dialog_->ClockTimeText()->text(), c.time);
        EXPECT_TRUE(dialog_->ClockTimer()->isActive());
        host_.nowUtc += 5;
        // Called directly instead of waiting for the timer, so the test takes no real time.
        dialog_->UpdateClock();
        EXPECT_EQ(dialog_->ClockTimeText()->text(), c.later);
        // host_ lives through the whole loop, so the clock is set back for the next case to start
        // at 07:13:20 again.
        host_.nowUtc -= 5;
    }
}

TEST_F(CameraSettingsTest, SystemClockChangeReadsAFarOffCameraAgain) {
    struct Case {
        int64_t offAtOpen;
        const char* timeAfterChange;
    };
    // The camera's clock moves to 100 s ahead before the news comes; only
    // a camera already known to be off is read again.
    const Case cases[] = {{10, "07:15:00"}, {3, "07:13:20"}};
    // 100 s is 1 min 40 s, so a camera read again shows 07:15:00. The one opened at 3 s keeps the
    // PC's 07:13:20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offAtOpen);
        OpenOn(3);
        SetCameraClockOffBy(c.offAtOpen);
        ASSERT_TRUE(MakeDialog());
        SetCameraClockOffBy(100);
        clockNews_.NotifyChanged();
        dialog_->UpdateClock();
        EXPECT_EQ(dialog_->ClockTimeText()->text(), c.timeAfterChange);
    }
}

TEST_F(CameraSettingsTest, SetClockWritesThePcsLocalTime) {
    OpenOn(3);
    SetCameraClockOffBy(-600);
    ASSERT_TRUE(MakeDialog());
    dialog_->OnSetClock();
    // The camera's clock holds local time counted as seconds, so the 9 hours are added to the UTC
    // value: 1700032400.
    EXPECT_EQ(CameraClock(), static_cast<uint32_t>(1700000000 + 9 * 3600));
    EXPECT_FALSE(dialog_->ClockOffsetShown());
    EXPECT_EQ(dialog_->ClockTimeText()->text(), "07:13:20");
}

TEST_F(CameraSettingsTest, EditingTheIdPausesTheClock) {
    OpenOn(3);
    ASSERT_TRUE(MakeDialog());
    QFocusEvent in(QEvent::FocusIn);
    // sendEvent() delivers the event before it returns, so the timer can be checked at once and no
    // window needs the real focus.
    QCoreApplication::sendEvent(dialog_->IdEdit(), &in);
    EXPECT_FALSE(dialog_->ClockTimer()->isActive());
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(dialog_->IdEdit(), &out);
    EXPECT_TRUE(dialog_->ClockTimer()->isActive());
}

TEST_F(CameraSettingsTest, MoreAndLessFollowTheModelClass) {
    struct Case {
        int modelClass;
        bool dateFormat, brightness, powerDown, compression;
    };
    const Case cases[] = {
        {3, true, true, true, true},
        {9, true, true, true, false},
        {12, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelClass);
        OpenOn(c.modelClass);
        ASSERT_TRUE(MakeDialog());
        dialog_->OnMore();
        EXPECT_TRUE(dialog_->IsExpanded());
        EXPECT_FALSE(dialog_->MoreButton()->isEnabled());
        EXPECT_TRUE(dialog_->LessButton()->isEnabled());
        EXPECT_EQ(dialog_->DateFormatCombo()->isEnabled(), c.dateFormat);
        EXPECT_EQ(dialog_->BrightnessSlider()->isEnabled(), c.brightness);
        EXPECT_EQ(dialog_->SecondPowerDownSlider()->isEnabled(), c.powerDown);
        EXPECT_EQ(dialog_->CompressionCombo()->isEnabled(), c.compression);
        dialog_->OnLess();
        EXPECT_FALSE(dialog_->IsExpanded());
        // Collapsing disables the extra settings even for classes that support them.
        EXPECT_FALSE(dialog_->SecondPowerDownSlider()->isEnabled());
        EXPECT_FALSE(dialog_->BrightnessSlider()->isEnabled());
    }
}

// A plain TEST has no fixture SetUp(), so the application object is ensured here before the watch
// is made.
TEST(SystemClockWatchTest, WatchesTheRealClock) {
    camera_windows_test::EnsureApplication();
    QzSystemClockWatch watch;
    EXPECT_TRUE(watch.IsWatching());
}
