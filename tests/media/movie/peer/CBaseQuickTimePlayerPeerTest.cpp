// The movie wrapper playing sound files and movies into ALSA's "file"
// device: what reaches the device is exactly what ffmpeg decodes at the
// device's format; the end is reported once, on the thread that owns the
// wrapper; stops and steps land where they should.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <array>
#include <string>

#include "media/movie/CQuickTime.h"
#include "media/sound/QzWaveWriter.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using MediaTest::RunTool;

class CBaseQuickTimePlayerPeerTest : public ::testing::Test
{
protected:
    void SetUp() override {
        bool ok = false;
        RunTool("ffmpeg -version", &ok);
        if (!ok) GTEST_SKIP() << "ffmpeg is not installed";
        devices_ = &MediaTest::UseAlsaTestDevices();
        // What an earlier case played must not count for this one: the player
        // opens the device on its own thread, after Play has returned.
        MediaTest::WriteWhole(devices_->played, "");
        if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }

    // Plays path to its end, however long that takes; true when it ended.
    static bool PlayToEnd(CBaseQuickTime& movie) {
        if (movie.Play(0) != 1) return false;
        while (!movie.IsDone()) QThread::msleep(2);
        return true;
    }

    std::string Decoded(const std::string& path, const std::string& options) {
        const std::string raw = dir_.Path("peer.raw");
        bool ok = false;
        RunTool("ffmpeg -nostdin -v error -y -i " + path + " -map 0:a " + options + " " + raw, &ok);
        return ok ? MediaTest::ReadWhole(raw) : std::string("<ffmpeg failed>");
    }

    const MediaTest::AlsaTestFiles* devices_ = nullptr;
    TestTempDir dir_;
    int argc_ = 1;
    char name_[16] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

// A MIDI file of one half-second note: program 0, C4 on, off 96 ticks later
// (a quarter note at the default 120 beats a minute), end of track.
std::string OneNoteMidi() {
    const std::string track("\x00\xC0\x00\x00\x90\x3C\x64\x60\x80\x3C\x40\x00\xFF\x2F\x00", 15);
    return std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "MTrk" +
           std::string{0, 0, 0, char(track.size())} + track;
}

TEST_F(CBaseQuickTimePlayerPeerTest, TheDeviceReceivesWhatFfmpegDecodes) {
    const std::string wav = dir_.Path("sine.wav"), mp3 = dir_.Path("sine.mp3");
    bool ok = false;
    RunTool(
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=0.3:sample_rate=22050 "
        "-ac 2 -c:a pcm_s16le " +
            wav,
        &ok);
    ASSERT_TRUE(ok);
    RunTool(
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=300:duration=0.3:sample_rate=44100 "
        "-c:a libmp3lame " +
            mp3,
        &ok);
    ASSERT_TRUE(ok);
    // A movie of ours with an 8-bit sound.
    const std::string wav8 = dir_.Path("ramp8.wav"), movie = dir_.Path("movie.mov");
    {
        QzWaveWriter writer;
        ASSERT_TRUE(writer.Begin(wav8.c_str(), QzWaveFormat{1, 8000, 8}));
        std::string ramp(4000, '\0');
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = char(i * 3);
        ASSERT_TRUE(writer.Write(ramp.data(), ramp.size()));
        ASSERT_TRUE(writer.Finish());
        auto picture = MediaTest::RgbPicture(16, 16, [](int, int) {
            return std::array<uint8_t, 3>{9, 9, 9};
        });
        QzXImage* pictures[] = {picture.get()};
        CQuickTime maker;
        ASSERT_TRUE(maker.CreateTempMovie());
        ASSERT_TRUE(maker.CreateMovieFromImages(16, 16, 1, pictures, 1));
        ASSERT_TRUE(maker.AddSoundTrack(wav8.c_str()));
        ASSERT_TRUE(maker.FlattenTempMovie());
        ASSERT_TRUE(maker.CopyResultTo(movie.c_str()));
    }
    const struct {
        const char* name;
        std::string path;
        const char* format;  // the device's format, as ffmpeg names it
    } cases[] = {
        {"16-bit stereo WAVE", wav, "-f s16le -ar 22050 -ac 2"},
        {"MP3", mp3, "-f s16le -ar 44100 -ac 1"},
        {"our movie's 8-bit sound", movie, "-f u8 -ar 8000 -ac 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBaseQuickTime player;
        ASSERT_EQ(player.LoadMovieFile(c.path.c_str()), 1);
        ASSERT_TRUE(PlayToEnd(player));
        player.Close();
        const std::string played = MediaTest::ReadWhole(devices_->played);
        const std::string expected = Decoded(c.path, c.format);
        EXPECT_EQ(played.size(), expected.size());
        EXPECT_TRUE(played == expected) << "the played samples differ";
    }

    // MIDI: half a second of a note, rendered at 44.1 kHz stereo.
    const std::string midi = dir_.Path("note.mid");
    MediaTest::WriteWhole(midi, OneNoteMidi());
    CBaseQuickTime player;
    ASSERT_EQ(player.LoadMovieFile(midi.c_str()), 1);
    EXPECT_GE(player.GetDurationSeconds(), 0.5);
    EXPECT_LT(player.GetDurationSeconds(), 5.0);  // the note, its release, the player's own tail
    ASSERT_TRUE(PlayToEnd(player));
    const std::string played = MediaTest::ReadWhole(devices_->played);
    EXPECT_GE(played.size(), size_t(0.5 * 44100) * 4);
    EXPECT_NE(played.find_first_not_of('\0'), std::string::npos) << "the note is heard";
}

TEST_F(CBaseQuickTimePlayerPeerTest, OnlyMovieWaveAndMp3FilesAreRead) {
    // FFmpeg could read these, but the program takes sound only from
    // QuickTime movies, WAVE and MP3 files.
    for (const char* kind : {"flac", "ogg", "au"}) {
        SCOPED_TRACE(kind);
        const std::string path = dir_.Path(std::string("sound.") + kind);
        bool ok = false;
        RunTool(
            "ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=0.1:sample_rate=8000 " + path,
            &ok);
        ASSERT_TRUE(ok);
        CBaseQuickTime player;
        EXPECT_EQ(player.LoadMovieFile(path.c_str()), 0);
    }
}

TEST_F(CBaseQuickTimePlayerPeerTest, ALoopingSoundGoesRoundUntilStopped) {
    const std::string wav = dir_.Path("loop.wav");
    std::string ramp(800, '\0');
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = char(i * 5 + 1);
    {
        QzWaveWriter writer;
        ASSERT_TRUE(writer.Begin(wav.c_str(), QzWaveFormat{1, 8000, 8}));
        ASSERT_TRUE(writer.Write(ramp.data(), ramp.size()));
        ASSERT_TRUE(writer.Finish());
    }
    CBaseQuickTime player;
    ASSERT_EQ(player.LoadMovieFile(wav.c_str()), 1);
    // The device empties its file when the player opens it, a moment after
    // Play: what an earlier test played must not count as rounds of this one.
    MediaTest::WriteWhole(devices_->played, "");
    ASSERT_EQ(player.Play(1), 1);
    // The device takes sound as fast as it comes: wait for three rounds.
    while (MediaTest::ReadWhole(devices_->played).size() < 3 * ramp.size()) QThread::msleep(2);
    EXPECT_EQ(player.IsDone(), 0) << "a loop has no end";
    player.Stop();
    EXPECT_EQ(player.IsDone(), 1);
    const std::string played = MediaTest::ReadWhole(devices_->played);
    ASSERT_GE(played.size(), 3 * ramp.size());
    for (size_t i = 0; i < played.size(); ++i)
        if (played[i] != ramp[i % ramp.size()]) {
            ADD_FAILURE() << "round " << i / ramp.size() << " differs at " << i % ramp.size();
            break;
        }
}

int g_endCalls = 0;
Qt::HANDLE g_endThread = nullptr;
void CountEnd(void* reference) {
    ++*static_cast<int*>(reference);
    g_endThread = QThread::currentThreadId();
}

TEST_F(CBaseQuickTimePlayerPeerTest, TheEndIsReportedOnceOnTheOwnersThread) {
    const std::string wav = dir_.Path("short.wav");
    bool ok = false;
    RunTool(
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=0.1:sample_rate=8000 -c:a pcm_u8 " +
            wav,
        &ok);
    ASSERT_TRUE(ok);
    CBaseQuickTime player;
    EXPECT_EQ(player.IsDone(), 1) << "nothing loaded";
    ASSERT_EQ(player.LoadMovieFile(wav.c_str()), 1);
    g_endCalls = 0;
    player.SetEndCallback(CountEnd, &g_endCalls);
    ASSERT_TRUE(PlayToEnd(player));
    EXPECT_EQ(g_endCalls, 0) << "only the owner's event loop runs the callback";
    while (g_endCalls == 0) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(g_endCalls, 1);
    EXPECT_EQ(g_endThread, QThread::currentThreadId());

    // A stop is not an end.
    player.SetCurrentSeconds(0);
    ASSERT_EQ(player.Play(0), 1);
    player.Stop();
    EXPECT_EQ(player.IsDone(), 1);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_LE(g_endCalls, 2);
}

TEST_F(CBaseQuickTimePlayerPeerTest, StepsAndJumpsLandOnExactFrames) {
    // Ten frames at 5 a second (120 units of 1/600 s each), frame k grey
    // 20 k + 10.
    std::vector<std::unique_ptr<QzXMemoryImage>> pictures;
    std::vector<QzXImage*> list;
    for (int k = 0; k < 10; ++k) {
        pictures.push_back(MediaTest::RgbPicture(16, 16, [k](int, int) {
            const auto v = uint8_t(20 * k + 10);
            return std::array<uint8_t, 3>{v, v, v};
        }));
        list.push_back(pictures.back().get());
    }
    const std::string path = dir_.Path("steps.mov");
    {
        CQuickTime maker;
        ASSERT_TRUE(maker.CreateTempMovie());
        ASSERT_TRUE(maker.CreateMovieFromImages(16, 16, 5, list.data(), 10));
        ASSERT_TRUE(maker.FlattenTempMovie());
        ASSERT_TRUE(maker.CopyResultTo(path.c_str()));
    }
    CBaseQuickTime movie;
    // Without a controller, steps do nothing.
    ASSERT_EQ(movie.LoadMovieFile(path.c_str()), 1);
    movie.StepForward();
    EXPECT_EQ(movie.GetCurrentSeconds(), 0.0);
    ASSERT_NE(movie.OpenMovie(path.c_str(), 1), 0);
    EXPECT_DOUBLE_EQ(movie.GetDurationSeconds(), 2.0);
    auto frameShown = [&movie]() {
        QzMovieFrame frame;
        if (!movie.GetCurrentPicture(&frame) || frame.rgb.empty()) return -1;
        return (int(frame.rgb[frame.rgb.size() / 2]) - 10 + 10) / 20;
    };
    EXPECT_EQ(frameShown(), 0);
    for (int k = 1; k <= 9; ++k) {
        movie.StepForward();
        EXPECT_EQ(frameShown(), k);
        EXPECT_DOUBLE_EQ(movie.GetCurrentSeconds(), k * 120 / 600.0);
    }
    movie.StepForward();  // past the last frame: stays
    EXPECT_EQ(frameShown(), 9);
    movie.StepBackward();
    movie.StepBackward();
    EXPECT_EQ(frameShown(), 7);

    // Seconds become units of 1/600 s, truncated: 0.3333 s is 199.98 units,
    // so unit 199, still frame 1 (units 120 to 239).
    const struct {
        float seconds;
        int units, frame;
    } jumps[] = {
        {0.3333f, 199, 1}, {0.2f, 120, 1}, {0.19999f, 119, 0}, {1.999f, 1199, 9}, {0.5f, 300, 2}};
    for (const auto& j : jumps) {
        SCOPED_TRACE(j.seconds);
        movie.SetCurrentSeconds(j.seconds);
        EXPECT_DOUBLE_EQ(movie.GetCurrentSeconds(), j.units / 600.0);
        EXPECT_EQ(frameShown(), j.frame);
    }
    int16_t w = 0, h = 0;
    movie.GetMovieSize(&w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    movie.Close();
    movie.GetMovieSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(movie.GetCurrentSeconds(), 0.0);
}

}  // namespace
