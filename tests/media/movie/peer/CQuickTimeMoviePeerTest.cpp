// Movies made from pictures, checked by ffprobe and ffmpeg: the frames'
// codec, time base and durations, the decoded pictures against the ones we
// gave, and a sound track repeated or cut to the movie's length.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "media/movie/CQuickTime.h"
#include "media/sound/QzWaveWriter.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using MediaTest::Lines;
using MediaTest::RunTool;

// Small RGB pictures are made in memory, turned into a movie by CQuickTime, and the finished file
// is read back by outside tools. Pictures supplies the frames, MakeMovie takes them through every
// step from the temporary movie to the copied file, and Probe asks ffprobe about the result. Where
// the decoded content matters, the tests run ffmpeg to raw bytes and compare those with the input.
// Each test has its own dir_, but loops inside a test reuse one file name, so a later pass
// overwrites the earlier movie.
class CQuickTimeMoviePeerTest : public ::testing::Test
{
protected:
    void SetUp() override {
        bool ok = false;
        RunTool("ffprobe -version", &ok);
        // A skip in SetUp keeps the test body from running, so a machine without ffprobe reports
        // skipped tests, not failed ones.
        if (!ok) GTEST_SKIP() << "ffprobe is not installed";
    }

    // Pictures with a gradient and a frame number in their colour.
    static std::vector<std::unique_ptr<QzXMemoryImage>> Pictures(int count, int w, int h) {
        std::vector<std::unique_ptr<QzXMemoryImage>> pictures;
        for (int i = 0; i < count; ++i)
            pictures.push_back(MediaTest::RgbPicture(w, h, [&](int x, int y) {
                // Blue carries the frame number: 40 for frame 0, 60 for frame 1, 220 for frame 9.
                // From frame 11 on, 260 would wrap to 4.
                return std::array<uint8_t, 3>{uint8_t(x * 255 / w), uint8_t(y * 255 / h),
                                              uint8_t(40 + 20 * i)};
            }));
        return pictures;
    }

    // Makes the movie at target; answers CreateMovieFromImages's answer.
    int MakeMovie(const std::string& target, std::vector<std::unique_ptr<QzXMemoryImage>>& pictures,
                  int w, int h, float rate, const std::string& sound = "") {
        // The list only borrows the pictures; the caller's vector owns them and must outlive the
        // movie calls.
        std::vector<QzXImage*> list;
        for (auto& p : pictures) list.push_back(p.get());
        CQuickTime movie;
        if (!movie.CreateTempMovie()) return -1;
        // The answer is kept, not acted on, so sound, flattening and copying still run, and -1
        // stays reserved for a failure of the steps around it.
        const int made = movie.CreateMovieFromImages(int16_t(w), int16_t(h), rate, list.data(),
                                                     int(list.size()));
        if (!sound.empty()) movie.AddSoundTrack(sound.c_str());
        if (!movie.FlattenTempMovie() || !movie.CopyResultTo(target.c_str())) return -1;
        return made;
    }

    std::string Probe(const std::string& arguments, const std::string& movie) {
        // csv=p=0 drops the section names, leaving bare values that can be compared as whole
        // strings.
        return RunTool("ffprobe -v error " + arguments + " -of csv=p=0 " + movie);
    }

    TestTempDir dir_;
};

TEST_F(CQuickTimeMoviePeerTest, FramesAreJpegAtTimeBase600WithTheRatesDurations) {
    // 600 / rate, truncated: 1/3 frame a second is 1800 units.
    const struct {
        // The first row depends on precision: 1.0f / 3 is slightly above a third, so a double
        // division gives 1799.99995 and truncates to 1799, while a float division rounds to 1800
        // first.
        float rate;
        const char* duration;
    } rates[] = {{1.0f / 3, "1800"}, {0.5f, "1200"}, {1, "600"}, {2, "300"},
                 {5, "120"},         {10, "60"},     {15, "40"}};
    auto pictures = Pictures(2, 32, 24);
    for (const auto& r : rates) {
        SCOPED_TRACE(r.duration);
        const std::string path = dir_.Path("rate.mov");
        ASSERT_EQ(MakeMovie(path, pictures, 32, 24, r.rate), 1);
        EXPECT_EQ(
            Probe("-select_streams v:0 -show_entries stream=codec_tag_string,time_base", path),
            "jpeg,1/600\n");
        // One line per packet, so two frames give the duration twice; the last frame must have its
        // full duration too.
        EXPECT_EQ(Probe("-select_streams v:0 -show_entries packet=duration", path),
                  std::string(r.duration) + "\n" + r.duration + "\n");
    }
}

TEST_F(CQuickTimeMoviePeerTest, FfmpegDecodesThePicturesWeGave) {
    const int w = 64, h = 48;
    auto pictures = Pictures(4, w, h);
    const std::string path = dir_.Path("frames.mov");
    ASSERT_EQ(MakeMovie(path, pictures, w, h, 2), 1);
    const std::string raw = dir_.Path("frames.rgb");
    bool ok = false;
    RunTool("ffmpeg -nostdin -v error -y -i " + path + " -f rawvideo -pix_fmt rgb24 " + raw, &ok);
    ASSERT_TRUE(ok);
    const std::string decoded = MediaTest::ReadWhole(raw);
    const size_t frameBytes = size_t(w) * h * 3;
    // 64 * 48 * 3 is 9216 bytes a frame, 36864 for four. A lost or doubled frame stops the test
    // here, before substr cuts at wrong places.
    ASSERT_EQ(decoded.size(), frameBytes * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        // JPEG is lossy, so closeness is measured. Swapped neighbours would fail: 20 off in blue
        // alone is a mean square error of 400 / 3, about 27 dB.
        EXPECT_GE(MediaTest::Psnr(decoded.substr(i * frameBytes, frameBytes),
                                  MediaTest::RgbBytesOf(*pictures[i])),
                  35.0);
    }
}

TEST_F(CQuickTimeMoviePeerTest, ASoundIsRepeatedToTheMoviesLengthOrCut) {
    // Three frames at one a second: 3 s. The sounds are ramps, so each copy
    // can be told from a shifted one.
    auto pictures = Pictures(3, 16, 16);
    const struct {
        const char* name;
        QzWaveFormat format;
        // Against 3 s, 1.5 fits exactly twice, 1.2 needs two and a half copies, and 5.0 is longer
        // than the movie.
        double seconds;     // the sound's length
        const char* codec;  // ffmpeg's raw output of the sound
    } sounds[] = {
        {"half as long, 8-bit", {1, 8000, 8}, 1.5, "u8"},
        {"0.4 times as long, 8-bit", {1, 8000, 8}, 1.2, "u8"},
        {"half as long, 16-bit stereo", {2, 22050, 16}, 1.5, "s16le"},
        {"longer, cut", {1, 8000, 8}, 5.0, "u8"},
    };
    for (const auto& s : sounds) {
        SCOPED_TRACE(s.name);
        const size_t bpf = size_t(s.format.channels) * s.format.bitsPerSample / 8;
        const size_t frames = size_t(s.seconds * s.format.sampleRate);
        std::string samples(frames * bpf, '\0');
        // i * 13 alone repeats every 256 bytes; adding i / 251 makes a shift by 256 visible as
        // well.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = char((i * 13 + i / 251) & 0xFF);
        const std::string wav = dir_.Path("sound.wav");
        QzWaveWriter writer;
        ASSERT_TRUE(writer.Begin(wav.c_str(), s.format));
        ASSERT_TRUE(writer.Write(samples.data(), samples.size()));
        ASSERT_TRUE(writer.Finish());

        const std::string path = dir_.Path("sound.mov");
        ASSERT_EQ(MakeMovie(path, pictures, 16, 16, 1, wav), 1);
        const std::string raw = dir_.Path("sound.raw");
        bool ok = false;
        RunTool("ffmpeg -nostdin -v error -y -i " + path + " -map 0:a -f " + s.codec + " " + raw,
                &ok);
        ASSERT_TRUE(ok);
        // 3 s of the movie: the sound again and again, the last copy cut.
        const size_t movieBytes = size_t(3 * s.format.sampleRate) * bpf;
        std::string expected;
        while (expected.size() < movieBytes) expected += samples;
        // For 1.2 s at 8000 bytes a second, three copies of 9600 make 28800 bytes, cut here to
        // 24000.
        expected.resize(movieBytes);
        const std::string decoded = MediaTest::ReadWhole(raw);
        EXPECT_EQ(decoded.size(), expected.size());
        // Compared as a truth value, so a mismatch does not print thousands of raw bytes.
        EXPECT_TRUE(decoded == expected) << "the decoded sound differs";
    }
}

TEST_F(CQuickTimeMoviePeerTest, ACancelAfterThreeOfTenFramesKeepsThree) {
    MediaTest::CancellingContext cancelling(3);
    auto pictures = Pictures(10, 16, 16);
    const std::string path = dir_.Path("cancelled.mov");
    ASSERT_EQ(MakeMovie(path, pictures, 16, 16, 5), 1);
    // One query for each frame kept, and none after the cancel. The cut-short movie still counts
    // as made, hence the 1 above.
    EXPECT_EQ(cancelling.Queries(), 3);
    EXPECT_EQ(Lines(Probe("-select_streams v:0 -count_packets -show_entries stream=nb_read_packets",
                          path)),
              std::vector<std::string>{"3"});
}

}  // namespace
