// Sound recording from ALSA's capture device (a "file" plugin reading what
// the test wrote) into the recording movie and on into a WAVE file: the
// samples arrive byte for byte, the format follows the configuration, and
// the failures are reported as the recording dialog expects.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <QThread>
#include <cmath>
#include <string>

#include "framework/controls/QzMessageBox.h"
#include "media/movie/CQuickTime.h"
#include "media/sound/QzAudioFile.h"
#include "platform/movies/QzSoundCapture.h"
#include "platform/os/QzTempFolder.h"
#include "platform/settings/QzSettingsKey.h"
#include "resources/QzResourceModule.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestTempDir.h"

namespace {

using MediaTest::RunTool;

class CQuickTimeRecordPeerTest : public ::testing::Test
{
protected:
    void SetUp() override {
        devices_ = &MediaTest::UseAlsaTestDevices();
        // The program's texts, so that the messages can be told apart.
        resources_.reset(QzResourceModule::Open("VelmoraResources.so"));
        ASSERT_NE(resources_, nullptr);
        QzResourceModule::SetCurrent(resources_.get());
        previous_ = QzSetMessageBoxHandler([this](const QzMessageBoxRequest& r) {
            messages_.push_back(r.text.toStdString());
            return answer_;
        });
    }
    void TearDown() override {
        QzResourceModule::SetCurrent(nullptr);
        QzSetMessageBoxHandler(previous_);
        QzSoundCapture::SetDeviceName("default");
    }

    // Records until at least frames frames arrived, however long that takes.
    static bool Record(CQuickTime& recorder, uint64_t frames) {
        if (!recorder.PrepareRecording() || !recorder.StartRecording()) return false;
        while (recorder.GetRecordedFrames() < frames) {
            if (!recorder.RecordIdle()) return false;
            QThread::msleep(1);
        }
        return recorder.StopRecording() == 1;
    }

    // The sample bytes of a WAVE file, through our reader.
    static std::string WaveSamples(const std::string& path) {
        QzAudioFile file;
        uint32_t size = 0;
        if (!file.Open(path.c_str(), nullptr, nullptr, &size)) return "<not a WAVE file>";
        std::string data(size, '\0');
        return file.ReadData(data.data()) ? data : "<unreadable>";
    }

    static constexpr const char* kWaveWriteFailed =
        "The sound file could not be written. The disk may be full.";

    const MediaTest::AlsaTestFiles* devices_ = nullptr;
    std::unique_ptr<QzResourceModule> resources_;
    TestConfigHome config_;
    TestTempDir dir_;
    QzMessageBoxHandler previous_;
    std::vector<std::string> messages_;
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
};

TEST_F(CQuickTimeRecordPeerTest, AnEightKilohertzSineIsSavedByteForByte) {
    // One second of a 440 Hz sine as unsigned bytes: 128 + 100 sin(2 pi 440 t).
    std::string sine(8000, '\0');
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] =
            char(uint8_t(std::lround(128 + 100 * std::sin(2 * M_PI * 440 * double(i) / 8000))));
    MediaTest::WriteWhole(devices_->captured, sine);

    CQuickTime recorder;  // the configuration is empty: 8000 Hz, 8 bits, mono
    ASSERT_TRUE(Record(recorder, sine.size()));
    EXPECT_EQ(recorder.IsRecording(), 0);
    const std::string wav = dir_.Path("clip.wav");
    ASSERT_EQ(recorder.SaveAsWave(wav.c_str(), 0), 1);
    EXPECT_TRUE(messages_.empty());
    const std::string saved = WaveSamples(wav);
    ASSERT_GE(saved.size(), sine.size());
    EXPECT_TRUE(saved.substr(0, sine.size()) == sine) << "the recorded samples differ";
    bool ok = false;
    EXPECT_EQ(RunTool("soxi -r " + wav, &ok), "8000\n");
    EXPECT_EQ(RunTool("soxi -b " + wav, &ok), "8\n");

    // With the refuse flag an existing file is left alone.
    EXPECT_EQ(recorder.SaveAsWave(wav.c_str(), 1), 0);
}

TEST_F(CQuickTimeRecordPeerTest, SixteenBitStereoFollowsTheConfiguration) {
    const QzSettingsKey config(QzSettingsKey::kOrganisation, "Velmora Pixenta");
    ASSERT_TRUE(config.WriteInt(CQuickTime::kRecordRateValue, 22050));
    ASSERT_TRUE(config.WriteInt(CQuickTime::kRecordSizeValue, 16));
    ASSERT_TRUE(config.WriteInt(CQuickTime::kRecordChannelsValue, 2));
    // Little-endian 16-bit frames of a pattern both channels tell apart.
    std::string frames;
    for (int i = 0; i < 4410; ++i) {
        const int16_t left = int16_t(i * 7 - 15000), right = int16_t(-i * 5);
        frames +=
            std::string{char(left & 0xFF), char(left >> 8), char(right & 0xFF), char(right >> 8)};
    }
    MediaTest::WriteWhole(devices_->captured, frames);
    CQuickTime recorder;
    ASSERT_TRUE(Record(recorder, 4410));
    const std::string wav = dir_.Path("stereo.wav");
    ASSERT_EQ(recorder.SaveAsWave(wav.c_str(), 0), 1);
    bool ok = false;
    EXPECT_EQ(RunTool("soxi -r " + wav, &ok), "22050\n");
    EXPECT_EQ(RunTool("soxi -c " + wav, &ok), "2\n");
    EXPECT_EQ(RunTool("soxi -b " + wav, &ok), "16\n");
    const std::string saved = WaveSamples(wav);
    ASSERT_GE(saved.size(), frames.size());
    EXPECT_TRUE(saved.substr(0, frames.size()) == frames) << "the recorded samples differ";
}

TEST_F(CQuickTimeRecordPeerTest, WithoutACaptureDeviceMessage49AndNothingMade) {
    const std::string movie = QzTempFolder::Path() + "/" + CQuickTime::kRecordMovieName;
    ::unlink(movie.c_str());
    QzSoundCapture::SetDeviceName("vp_no_such_capture_device");
    CQuickTime recorder;
    EXPECT_EQ(recorder.PrepareRecording(), 0);
    EXPECT_EQ(recorder.StartRecording(), 0);
    EXPECT_EQ(messages_, std::vector<std::string>{"No sound input device was found."});
    struct stat st;
    EXPECT_NE(::stat(movie.c_str(), &st), 0) << "no recording movie was made";
}

TEST_F(CQuickTimeRecordPeerTest, AReadOnlyWaveIsReplacedOnlyAfterAskingYes) {
    MediaTest::WriteWhole(devices_->captured, std::string(800, '\x90'));
    CQuickTime recorder;
    ASSERT_TRUE(Record(recorder, 800));
    const std::string wav = dir_.Path("locked.wav");
    MediaTest::WriteWhole(wav, "old clip");
    ASSERT_EQ(::chmod(wav.c_str(), 0444), 0);

    answer_ = QMessageBox::No;
    EXPECT_EQ(recorder.SaveAsWave(wav.c_str(), 0), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(wav), std::string::npos) << "the question names the file";
    EXPECT_EQ(MediaTest::ReadWhole(wav), "old clip");

    answer_ = QMessageBox::Yes;
    EXPECT_EQ(recorder.SaveAsWave(wav.c_str(), 0), 1);
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_EQ(WaveSamples(wav).substr(0, 800), std::string(800, '\x90'));

    // A writable file is replaced without a question.
    ASSERT_EQ(::chmod(wav.c_str(), 0644), 0);
    EXPECT_EQ(recorder.SaveAsWave(wav.c_str(), 0), 1);
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(CQuickTimeRecordPeerTest, AFailedWaveWriteShowsMessage47) {
    MediaTest::WriteWhole(devices_->captured, std::string(800, '\x70'));
    CQuickTime recorder;
    ASSERT_TRUE(Record(recorder, 800));
    EXPECT_EQ(recorder.SaveAsWave(dir_.Path("no/such/folder/clip.wav").c_str(), 0), 0);
    EXPECT_EQ(messages_, std::vector<std::string>{kWaveWriteFailed});

    // A disk that fills up half-way: the process may write no file past 100
    // bytes. The clip is not saved, and the old file stays.
    const std::string wav = dir_.Path("full.wav");
    MediaTest::WriteWhole(wav, "old clip");
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int answer = recorder.SaveAsWave(wav.c_str(), 0);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_.back(), kWaveWriteFailed);
    EXPECT_EQ(MediaTest::ReadWhole(wav), "old clip");
}

}  // namespace
