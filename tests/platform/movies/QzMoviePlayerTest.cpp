#include "platform/movies/QzMoviePlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/movies/QzSoundSink.h"
#include "tests/platform/movies/MovieTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// A sound device: one that cannot be opened (busy, or none there), or one
// that takes every sample at once and never holds any back.
class FakeSink : public QzSoundSink
{
public:
    explicit FakeSink(bool opens) : opens_(opens) {}
    bool Open(const QzPcmFormat& wanted) override {
        format_ = wanted;
        return opens_;
    }
    QzPcmFormat GetFormat() const override { return format_; }
    long Write(const uint8_t*, size_t count) override { return long(count); }
    long Delay() override { return 0; }
    void Drain() override {}
    void Drop() override {}
    void Close() override {}

private:
    bool opens_;
    QzPcmFormat format_;
};

class MoviePlayerSound : public ::testing::TestWithParam<bool>
{
protected:
    void TearDown() override { QzMoviePlayer::SetSinkFactory({}); }
};

// Whether the device opens or not, a movie with a sound track plays through
// its pictures at the normal rate, to its end.
TEST_P(MoviePlayerSound, AMovieWithSoundKeepsTheClockToItsEnd) {
    const bool opens = GetParam();
    QzMoviePlayer::SetSinkFactory([opens] { return std::make_unique<FakeSink>(opens); });
    TestTempDir dir;
    const std::string path = dir.Path("sound.mov");
    ASSERT_TRUE(MovieTest::RunFfmpeg(
        "-f lavfi -i testsrc=size=32x24:rate=10:duration=1 -f lavfi -i "
        "sine=frequency=440:sample_rate=8000:duration=1 -c:v mjpeg -c:a pcm_s16le -shortest " +
        path));
    QzMoviePlayer player;
    ASSERT_TRUE(player.Load(path.c_str()));
    ASSERT_TRUE(player.HasSound());
    ASSERT_GT(player.GetDuration(), 0);
    const double seconds = double(player.GetDuration()) / player.GetTimeScale();

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.Start(false));
    int lastPicture = player.GetPictureIndex();
    int picturesSeen = 1;
    while (!player.IsDone()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int picture = player.GetPictureIndex();
        picturesSeen += picture != lastPicture;
        lastPicture = picture;
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(player.GetTime(), player.GetDuration());
    EXPECT_GE(took, seconds * 0.9);
    EXPECT_GT(picturesSeen, 3);
}

INSTANTIATE_TEST_SUITE_P(DeviceOpensOrNot, MoviePlayerSound, ::testing::Bool());

}  // namespace
