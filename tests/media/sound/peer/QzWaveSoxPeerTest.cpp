// WAVE files against sox: what sox writes our reader takes, with the same
// sample bytes sox itself decodes; what our writer writes soxi reads with the
// format it was given and sox decodes to the bytes we wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "media/sound/QzAudioFile.h"
#include "media/sound/QzWaveWriter.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using MediaTest::RunTool;

// A missing sox skips each test here instead of failing it, because GTEST_SKIP in SetUp keeps the
// test body from running.
class QzWaveSoxPeerTest : public ::testing::Test
{
protected:
    void SetUp() override {
        bool ok = false;
        RunTool("sox --version", &ok);
        if (!ok) GTEST_SKIP() << "sox is not installed";
    }
    TestTempDir dir_;
};

// Inserts a chunk before the file's 'data' chunk and fixes the RIFF size.
std::string WithChunkBeforeData(std::string wave, const std::string& chunk) {
    // The search takes the first "data" in the bytes, so nothing ahead of that chunk may contain
    // those four letters. A file without them gives an empty string.
    const size_t data = wave.find("data");
    if (data == std::string::npos) return {};
    wave.insert(data, chunk);
    // The RIFF size leaves out the 8 bytes of the id and the size field itself, and must be taken
    // after the insert. It overwrites four bytes with four, so the length stays right.
    const std::string size = MediaTest::Le32Bytes(uint32_t(wave.size() - 8));
    wave.replace(4, 4, size);
    return wave;
}

TEST_F(QzWaveSoxPeerTest, SoxFilesValidateWithTheSamplesSoxDecodes) {
    struct Made {
        const char* name;
        const char* format;  // sox output options
        // Sets the data length: 0.001125 s at 8000 one-byte samples a second is 9 bytes, an odd
        // count that needs a pad byte.
        double seconds;
        bool listBeforeData;
    } made[] = {
        {"8-bit mono", "-r 8000 -b 8 -c 1", 0.25, false},
        {"16-bit stereo", "-r 22050 -b 16 -c 2", 0.1, false},
        {"odd data, padded", "-r 8000 -b 8 -c 1", 0.001125, false},
        {"16-bit mono with an odd LIST before the data", "-r 11025 -b 16 -c 1", 0.05, true},
    };
    for (const auto& m : made) {
        SCOPED_TRACE(m.name);
        const std::string wav = dir_.Path("sox.wav"), raw = dir_.Path("sox.raw");
        bool ok = false;
        RunTool("sox -n " + std::string(m.format) + " " + wav + " synth " +
                    std::to_string(m.seconds) + " sine 440",
                &ok);
        ASSERT_TRUE(ok);
        if (m.listBeforeData) {
            const std::string list = MediaTest::RiffChunk("LIST", "INFOICMT\x05\0\0\0hello");
            MediaTest::WriteWhole(wav, WithChunkBeforeData(MediaTest::ReadWhole(wav), list));
        }
        // Raw output has no header and keeps the input's encoding, so the file holds just the
        // sample bytes.
        RunTool("sox " + wav + " -t raw " + raw, &ok);
        ASSERT_TRUE(ok);
        const std::string expected = MediaTest::ReadWhole(raw);
        // Without this, a sox run that decoded nothing would match a reader that read nothing.
        ASSERT_FALSE(expected.empty());

        QzAudioFile file;
        EXPECT_EQ(file.Validate(wav.c_str()), 1);
        uint32_t dataSize = 0;
        ASSERT_EQ(file.Open(wav.c_str(), nullptr, nullptr, &dataSize), 1);
        // ReadData is given no length, so the buffer must have the size Open reported. For the
        // padded file that is 9, not 10.
        ASSERT_EQ(dataSize, expected.size());
        std::string samples(dataSize, '\0');
        ASSERT_EQ(file.ReadData(samples.data()), 1);
        EXPECT_EQ(samples, expected);
    }
}

TEST_F(QzWaveSoxPeerTest, WrittenFilesReadRightInSoxi) {
    struct Written {
        QzWaveFormat format;
        size_t frames;
        const char* soxiEncoding;
    } written[] = {
        {{2, 22050, 16}, 2205, "Signed Integer PCM"},
        {{1, 8000, 8}, 801, "Unsigned Integer PCM"},  // odd: a pad byte follows
    };
    for (const auto& w : written) {
        SCOPED_TRACE(w.format.bitsPerSample);
        // 16-bit stereo gives 2 x 16 / 8 = 4 bytes a frame, so 2205 frames make 8820 bytes.
        const size_t bytesPerFrame = size_t(w.format.channels) * w.format.bitsPerSample / 8;
        std::string samples(w.frames * bytesPerFrame, '\0');
        // The bytes run 3, 10, 17 and so on, and repeat only after 256, so lost, swapped or
        // shifted bytes show up in the comparison.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = char((i * 7 + 3) & 0xFF);
        const std::string path = dir_.Path("ours.wav");
        QzWaveWriter writer;
        ASSERT_TRUE(writer.Begin(path.c_str(), w.format));
        // In two pieces, as a recording arrives.
        ASSERT_TRUE(writer.Write(samples.data(), samples.size() / 2));
        // Taking the remainder covers odd sizes: 801 bytes go as 400 and 401. The stereo split at
        // byte 4410 falls inside a frame, so pieces need not end on frame boundaries.
        ASSERT_TRUE(
            writer.Write(samples.data() + samples.size() / 2, samples.size() - samples.size() / 2));
        // Finish must come before the tools run, since an unfinished write does not replace what
        // is at the path.
        ASSERT_TRUE(writer.Finish());

        bool ok = false;
        EXPECT_EQ(RunTool("soxi -r " + path, &ok), std::to_string(w.format.sampleRate) + "\n");
        EXPECT_EQ(RunTool("soxi -c " + path, &ok), std::to_string(w.format.channels) + "\n");
        EXPECT_EQ(RunTool("soxi -b " + path, &ok), std::to_string(w.format.bitsPerSample) + "\n");
        // soxi -s counts samples per channel, which is the frame count: 2205 for the stereo file,
        // not 4410.
        EXPECT_EQ(RunTool("soxi -s " + path, &ok), std::to_string(w.frames) + "\n");
        EXPECT_EQ(RunTool("soxi -e " + path, &ok), std::string(w.soxiEncoding) + "\n");
        RunTool("sox " + path + " -t raw " + dir_.Path("back.raw"), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(MediaTest::ReadWhole(dir_.Path("back.raw")), samples);
        QzAudioFile file;
        EXPECT_EQ(file.Validate(path.c_str()), 1);
    }
}

}  // namespace
