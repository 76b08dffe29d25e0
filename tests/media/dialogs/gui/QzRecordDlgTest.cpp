/*
 * Drives the dialog that records a sound clip for a picture, from naming the clip to saving it.
 * The dialog moves between idle, recording and playing; the tests put a scripted recorder and a
 * settable clock in place of the real ones, move the clock or set the recorder's answers, and then
 * call OnTimer() by hand, since that is where the dialog notices time, failures and the end of
 * playing. Start() must come first, because it makes the recorder that recorder_ points to.
 */
#include "media/dialogs/QzRecordDlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "framework/controls/CStateBitmapButton.h"
#include "platform/movies/QzSoundCapture.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using media_dialog_test::MessageCatcher;
using media_dialog_test::ScriptedRecorder;

// A recording dialog over a scripted recorder and a clock the test moves.
class RecordDlgTest : public ::testing::Test
{
protected:
    void SetUp() override {
        MediaTest::UseAlsaTestDevices();
        ASSERT_TRUE(catcher_.Loaded());
    }
    // The device name is static and outlives the test, so it is put back here for the tests that
    // follow.
    void TearDown() override { QzSoundCapture::SetDeviceName("default"); }

    // Clock and factory are set before Start(), which uses the factory. The dialog owns the
    // recorder; recorder_ only watches it, is null until the factory has run and must not be used
    // once the dialog is gone.
    std::unique_ptr<QzRecordDlg> Make(const std::string& picture) {
        auto dialog = std::make_unique<QzRecordDlg>(picture);
        dialog->SetClock([this] { return now_; });
        dialog->SetRecorderFactory([this] {
            auto r = std::make_unique<ScriptedRecorder>();
            recorder_ = r.get();
            return r;
        });
        return dialog;
    }

    MessageCatcher catcher_;
    ScriptedRecorder* recorder_ = nullptr;
    // In milliseconds. Only differences count, so the starting value has no meaning.
    int64_t now_ = 1000000;
    TestTempDir dir_;
};

// Only what follows the last dot of the file name is replaced, so a.b.c.tif keeps a.b.c. Without a
// dot to cut at, .wav is simply added.
TEST(RecordDlgNaming, TheClipTakesTheExtensionOfTheFileNameOnly) {
    const struct {
        const char* picture;
        const char* clip;
    } cases[] = {
        {"/p/photo1.jpg", "/p/photo1.wav"},
        {"/p/IMG", "/p/IMG.wav"},
        // A dot in a folder name is not the picture's extension.
        {"/p/my.photos/IMG", "/p/my.photos/IMG.wav"},
        {"/p/a.b.c.tif", "/p/a.b.c.wav"},
        // A leading dot starts a hidden name, not an extension.
        {"/p/.hidden", "/p/.hidden.wav"},
        {"photo", "photo.wav"},
        {"x.JPG", "x.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(QzRecordDlg::WavePathFor(c.picture), c.clip) << c.picture;
}

TEST_F(RecordDlgTest, ControlsFollowTheStateIdleRecordingIdleAgainPlaying) {
    auto dialog = Make(dir_.Path("photo1.jpg"));
    ASSERT_TRUE(dialog->Start());
    dialog->show();
    struct Expected {
        const char* step;
        int state;
        bool play, record, ok, cancel, stopChecked;
    };
    // Compares all the buttons with one expected state. Stop is enabled in every state, so it has
    // no column; its check mark is what tells idle from busy.
    auto check = [&](const Expected& e) {
        SCOPED_TRACE(e.step);
        EXPECT_EQ(dialog->GetState(), e.state);
        EXPECT_EQ(dialog->PlayButton()->isEnabled(), e.play);
        EXPECT_EQ(dialog->RecordButton()->isEnabled(), e.record);
        EXPECT_TRUE(dialog->StopButton()->isEnabled());
        EXPECT_EQ(dialog->OkButton()->isEnabled(), e.ok);
        EXPECT_EQ(dialog->CancelButton()->isEnabled(), e.cancel);
        EXPECT_EQ(dialog->StopButton()->GetCheck() != 0, e.stopChecked);
    };
    // With no take yet there is nothing to play or to keep, so Play and OK are off while Cancel is
    // on.
    check({"fresh", QzRecordDlg::kIdle, false, true, false, true, true});
    QTest::mouseClick(dialog->RecordButton(), Qt::LeftButton);
    check({"recording", QzRecordDlg::kRecording, false, true, false, false, false});
    EXPECT_EQ(dialog->RecordButton()->GetCheck(), 1);
    now_ += 2500;
    // The handler reads the moved clock: 2500 ms shows as 2 whole seconds, in the text and in the
    // bar alike.
    dialog->OnTimer(QzRecordDlg::kTimerId);
    EXPECT_EQ(dialog->TimeText()->text(), "00:02");
    EXPECT_EQ(dialog->Progress()->value(), 2);
    QTest::mouseClick(dialog->StopButton(), Qt::LeftButton);
    check({"recorded", QzRecordDlg::kIdle, true, true, true, true, true});
    EXPECT_FALSE(dialog->IsTimerSet(QzRecordDlg::kTimerId));
    QTest::mouseClick(dialog->PlayButton(), Qt::LeftButton);
    check({"playing", QzRecordDlg::kPlaying, true, false, false, false, false});
    EXPECT_EQ(dialog->Progress()->maximum(), 3);  // 3.4 s in whole seconds
    EXPECT_TRUE(dialog->IsTimerSet(QzRecordDlg::kTimerId));
    // While playing, the position comes from the recorder and not from the clock, so now_ stays as
    // it is.
    recorder_->current = 3.4;
    // The recorder reports the end, and the next timer call must return the dialog to idle and end
    // the timer.
    recorder_->done = true;
    dialog->OnTimer(QzRecordDlg::kTimerId);
    check({"played", QzRecordDlg::kIdle, true, true, true, true, true});
    EXPECT_EQ(dialog->Progress()->value(), 3);
    EXPECT_EQ(dialog->TimeText()->text(), "00:03");
    EXPECT_FALSE(dialog->IsTimerSet(QzRecordDlg::kTimerId));
}

TEST_F(RecordDlgTest, ATakeStopsByItselfAtSixtySecondsOnTheTimer) {
    auto dialog = Make(dir_.Path("photo1.jpg"));
    ASSERT_TRUE(dialog->Start());
    dialog->OnRecord();
    // One millisecond short of the limit the take must go on; at exactly 60000 ms it is stopped,
    // once.
    now_ += 59999;
    dialog->OnTimer(QzRecordDlg::kTimerId);
    EXPECT_EQ(dialog->GetState(), QzRecordDlg::kRecording);
    EXPECT_EQ(recorder_->stops, 0);
    now_ += 1;
    dialog->OnTimer(QzRecordDlg::kTimerId);
    EXPECT_EQ(dialog->GetState(), QzRecordDlg::kIdle);
    EXPECT_EQ(recorder_->stops, 1);
    EXPECT_EQ(dialog->TimeText()->text(), "01:00");
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // Reaching the limit is a normal end, and the take can be kept without any message.
    EXPECT_TRUE(catcher_.messages.empty());
}

TEST_F(RecordDlgTest, ACaptureFailureEndsTheTakeOnTheNextTimer) {
    auto dialog = Make(dir_.Path("photo1.jpg"));
    ASSERT_TRUE(dialog->Start());
    dialog->OnRecord();
    // The timer handler asks the recorder to go on with its work, and a 0 from it means the
    // capture failed. At 500 ms the time limit cannot be what ends the take.
    recorder_->idleResult = 0;
    now_ += 500;
    dialog->OnTimer(QzRecordDlg::kTimerId);
    EXPECT_EQ(dialog->GetState(), QzRecordDlg::kIdle);
    EXPECT_EQ(recorder_->stops, 1);
}

TEST_F(RecordDlgTest, ARecorderThatWillNotStopIsTriedFiveTimesThenMessage53) {
    auto dialog = Make(dir_.Path("photo1.jpg"));
    ASSERT_TRUE(dialog->Start());
    dialog->OnRecord();
    // Idle calls may have happened before the stop, so only the difference is counted: one for
    // each of the five tries.
    const int idlesBefore = recorder_->idles;
    recorder_->stopResult = 0;
    dialog->OnStop();
    EXPECT_EQ(recorder_->stops, 5);
    EXPECT_EQ(recorder_->idles - idlesBefore, 5);
    EXPECT_EQ(catcher_.Count("The recording could not be stopped."), 1);
    EXPECT_EQ(catcher_.messages.size(), 1u);
    // The dialog returns to idle even though the recorder never confirmed the stop, so the user is
    // not held in the recording state.
    EXPECT_EQ(dialog->GetState(), QzRecordDlg::kIdle);
}

TEST_F(RecordDlgTest, ARecordingThatCannotStartShowsMessage91AndChecksStop) {
    auto dialog = Make(dir_.Path("photo1.jpg"));
    ASSERT_TRUE(dialog->Start());
    // Must be set after Start(), which makes the recorder, and before the click that uses it.
    recorder_->startResult = 0;
    // A real click goes through the button itself, so this also shows that Record does not stay
    // checked after the failure.
    QTest::mouseClick(dialog->RecordButton(), Qt::LeftButton);
    EXPECT_EQ(catcher_.Count("The recording could not be started."), 1);
    EXPECT_EQ(dialog->StopButton()->GetCheck(), 1);
    EXPECT_EQ(dialog->RecordButton()->GetCheck(), 0);
    EXPECT_EQ(dialog->GetState(), QzRecordDlg::kIdle);
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
}

TEST_F(RecordDlgTest, OkWithoutATakeWritesNothingAndAnswersCancel) {
    auto dialog = Make(dir_.Path("photo1.jpg"));
    ASSERT_TRUE(dialog->Start());
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    // Calling accept() directly gets past the disabled button, so the dialog has to check for a
    // take itself.
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(recorder_->saves, 0);
}

TEST_F(RecordDlgTest, OkAndCancelAreIgnoredWhileRecording) {
    auto dialog = Make(dir_.Path("photo1.jpg"));
    ASSERT_TRUE(dialog->Start());
    // -1 is neither Accepted (1) nor Rejected (0), so finding it unchanged proves that neither
    // call ended the dialog.
    dialog->setResult(-1);
    dialog->OnRecord();
    dialog->accept();
    dialog->reject();
    EXPECT_EQ(dialog->result(), -1);
    EXPECT_EQ(dialog->GetState(), QzRecordDlg::kRecording);
    EXPECT_EQ(recorder_->saves, 0);
}

TEST_F(RecordDlgTest, AnExistingClipIsReplacedOnOkOrKeptOnCancel) {
    const struct {
        QMessageBox::StandardButton answer;
        int saves;
        int result;
    } cases[] = {
        {QMessageBox::Cancel, 0, QDialog::Rejected},
        {QMessageBox::Ok, 1, QDialog::Accepted},
    };
    // Written once before both cases, as neither of them may change the file.
    MediaTest::WriteWhole(dir_.Path("photo1.wav"), "old clip");
    for (const auto& c : cases) {
        auto dialog = Make(dir_.Path("photo1.jpg"));
        // Each case gets a new dialog and with it a new recorder, so saves counts from 0 again.
        ASSERT_TRUE(dialog->Start());
        dialog->OnRecord();
        dialog->OnStop();
        catcher_.messages.clear();
        // The answer must be in place before accept(), which asks the question and acts on the
        // reply at once.
        catcher_.answer = c.answer;
        dialog->accept();
        EXPECT_EQ(catcher_.Count(
                      "A sound clip for this picture exists already. Do you want to replace it?"),
                  1);
        EXPECT_EQ(recorder_->saves, c.saves);
        EXPECT_EQ(dialog->result(), c.result);
        if (c.saves) {
            EXPECT_EQ(recorder_->savedPath, dir_.Path("photo1.wav"));
        }
    }
    // The scripted recorder only notes the save and its path. The old text still being there after
    // OK shows that the dialog leaves the file to the recorder and does not delete it first.
    EXPECT_EQ(MediaTest::ReadWhole(dir_.Path("photo1.wav")), "old clip");
}

TEST_F(RecordDlgTest, WithoutASoundInputTheDialogShowsMessage49AndEndsCancelled) {
    // Replaces the test device chosen in SetUp() and has to come before exec(), which looks for
    // the input.
    QzSoundCapture::SetDeviceName("vp_no_such_capture_device");
    auto dialog = Make(dir_.Path("photo1.jpg"));
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(catcher_.Count("No sound input device was found."), 1);
    // The factory was never called: the missing input is found before a recorder is made.
    EXPECT_EQ(recorder_, nullptr);
}

}  // namespace
