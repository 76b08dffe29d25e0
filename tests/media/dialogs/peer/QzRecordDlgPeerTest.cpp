// The recording dialog over the program's own recorder and ALSA's test
// capture device: a take recorded, stopped, played and kept on OK is a
// WAVE file beside the picture that sox reads.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QThread>

#include "framework/controls/CStateBitmapButton.h"
#include "media/dialogs/QzClipRecorder.h"
#include "media/dialogs/QzRecordDlg.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestTempDir.h"

namespace {

TEST(RecordDlgPeer, RecordStopPlayOkLeavesTheClipBesideThePicture) {
    const MediaTest::AlsaTestFiles& devices = MediaTest::UseAlsaTestDevices();
    media_dialog_test::MessageCatcher catcher;
    ASSERT_TRUE(catcher.Loaded());
    TestConfigHome config;  // the default format: 8000 Hz, 8 bits, mono
    TestTempDir dir;
    // Half a second of a rising ramp.
    std::string ramp(4000, '\0');
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = char(i & 0xFF);
    MediaTest::WriteWhole(devices.captured, ramp);

    QzRecordDlg dialog(dir.Path("photo1.jpg"));
    ASSERT_TRUE(dialog.Start());
    auto* recorder = dynamic_cast<QzClipRecorder*>(dialog.GetRecorder());
    ASSERT_NE(recorder, nullptr);
    QTest::mouseClick(dialog.RecordButton(), Qt::LeftButton);
    ASSERT_EQ(dialog.GetState(), QzRecordDlg::kRecording);
    // The capture thread reads the whole file quickly; wait for it.
    while (recorder->Movie().GetRecordedFrames() < ramp.size()) {
        dialog.OnTimer(QzRecordDlg::kTimerId);
        QThread::msleep(2);
    }
    QTest::mouseClick(dialog.StopButton(), Qt::LeftButton);
    ASSERT_EQ(dialog.GetState(), QzRecordDlg::kIdle);
    EXPECT_TRUE(dialog.PlayButton()->isEnabled());
    QTest::mouseClick(dialog.PlayButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.GetState(), QzRecordDlg::kPlaying);
    QTest::mouseClick(dialog.StopButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.GetState(), QzRecordDlg::kIdle);
    ASSERT_TRUE(dialog.OkButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(catcher.messages.empty());

    const std::string clip = dir.Path("photo1.wav");
    bool ok = false;
    EXPECT_EQ(MediaTest::RunTool("soxi -r " + clip, &ok), "8000\n");
    EXPECT_TRUE(ok);
    const std::string samples = MediaTest::RunTool("soxi -s " + clip, &ok);
    EXPECT_TRUE(ok);
    EXPECT_GE(std::atol(samples.c_str()), long(ramp.size()));
}

}  // namespace
