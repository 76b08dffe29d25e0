// The WAVE reader on files built chunk by chunk: which layouts open, which
// are refused, and that a refusal allocates nothing for a size the file
// does not hold.
#include "media/sound/QzAudioFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/media/MediaTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using MediaTest::Le32Bytes;
using MediaTest::PcmFormat;
using MediaTest::RiffChunk;
using MediaTest::RiffFile;

// WAVE files are put together in memory, written to a temporary folder and given to QzAudioFile. A
// table of cases pairs each layout with the expected answers of Open, GetState and Validate, and
// one loop runs them all; for files that open, the format and the samples are read back too. Two
// further tests cover paths that cannot be opened and a data chunk shorter than its header says.
// The states tell these failures apart: a path that cannot be opened gives kNotOpened, a file with
// unacceptable contents kNotWave.
struct AudioFileCase {
    const char* name;
    std::string bytes;
    int opens;      // Open's answer
    int state;      // the state after Open
    int validates;  // Validate's answer
};

TEST(QzAudioFileTest, OpensWaveLayoutsAndRefusesTheRest) {
    const std::string fmt8 = RiffChunk("fmt ", PcmFormat(1, 8000, 8));
    // Five bytes, an odd length, so the data chunk itself is one that RIFF pads to an even size.
    const std::string samples = "\x80\x90\xa0\xb0\xc0";
    const AudioFileCase cases[] = {
        {"plain", RiffFile("WAVE", fmt8 + RiffChunk("data", samples)), 1, 0, 1},
        {"list and fact between format and data",
         RiffFile("WAVE", fmt8 + RiffChunk("LIST", "INFOISFT\x03\0\0\0abc") +
                              RiffChunk("fact", Le32Bytes(5)) + RiffChunk("data", samples)),
         1, 0, 1},
        {"odd chunk before the format is padded",
         RiffFile("WAVE", RiffChunk("junk", "odd") + fmt8 + RiffChunk("data", samples)), 1, 0, 1},
        {"a longer format (extensible size)",
         RiffFile("WAVE", RiffChunk("fmt ", PcmFormat(1, 8000, 8) + std::string("\0\0", 2)) +
                              RiffChunk("data", samples)),
         1, 0, 1},
        {"another RIFF form", RiffFile("AVI ", fmt8 + RiffChunk("data", samples)), 0, 3, 0},
        {"not RIFF at all", "RIFX\0\0\0\0WAVEfmt ", 0, 3, 0},
        {"no format chunk", RiffFile("WAVE", RiffChunk("data", samples)), 0, 3, 0},
        {"data before the format", RiffFile("WAVE", RiffChunk("data", samples) + fmt8), 0, 3, 0},
        {"empty data", RiffFile("WAVE", fmt8 + RiffChunk("data", "")), 0, 3, 0},
        {"no data", RiffFile("WAVE", fmt8), 0, 3, 0},
        // Sizes no file of this length can hold: refused, never allocated.
        {"data size past the end",
         RiffFile("WAVE", fmt8 + "data" + Le32Bytes(0xFFFFFFF0u) + samples), 0, 3, 0},
        {"format size past the end", RiffFile("WAVE", "fmt " + Le32Bytes(0x7FFFFFFFu) + "x"), 0, 3,
         0},
        {"a chunk size that wraps the walk",
         RiffFile("WAVE", fmt8 + "LIST" + Le32Bytes(0xFFFFFFFFu) + RiffChunk("data", samples)), 0,
         3, 0},
        {"empty file", "", 0, 3, 0},
    };
    TestTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("case.wav");
        MediaTest::WriteWhole(path, c.bytes);
        QzAudioFile file;
        uint32_t formatSize = 0, dataSize = 0;
        const void* format = nullptr;
        EXPECT_EQ(file.Open(path.c_str(), &formatSize, &format, &dataSize), c.opens);
        EXPECT_EQ(file.GetState(), c.state);
        if (c.opens) {
            // At least 16, not exactly: the longer format case has two more bytes, and only the
            // common first 16 are compared.
            EXPECT_GE(formatSize, 16u);
            ASSERT_NE(format, nullptr);
            EXPECT_EQ(std::string(static_cast<const char*>(format), 16), PcmFormat(1, 8000, 8));
            ASSERT_EQ(dataSize, samples.size());
            // The caller provides the buffer, sized from what Open reported; ReadData is given no
            // length of its own.
            std::string read(dataSize, '\0');
            EXPECT_EQ(file.ReadData(read.data()), 1);
            EXPECT_EQ(read, samples);
        }
        // Close is also called after a refused Open. Validate then runs on a fresh reader, so it
        // cannot lean on anything Open left behind.
        file.Close();
        QzAudioFile again;
        EXPECT_EQ(again.Validate(path.c_str()), c.validates);
    }
}

TEST(QzAudioFileTest, AFileThatDoesNotOpenIsState2) {
    TestTempDir dir;
    QzAudioFile file;
    // The three outputs are optional; null is passed for those the caller does not want.
    EXPECT_EQ(file.Open(dir.Path("missing.wav").c_str(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(file.GetState(), QzAudioFile::kNotOpened);
    // A folder is not a file either.
    EXPECT_EQ(file.Open(dir.path().c_str(), nullptr, nullptr, nullptr), 0);
    // The same object is opened a second time after a failure, without a Close between.
    EXPECT_EQ(file.GetState(), QzAudioFile::kNotOpened);
    // With nothing opened, ReadData answers 0 and the null buffer does no harm.
    EXPECT_EQ(file.ReadData(nullptr), 0);
}

TEST(QzAudioFileTest, ATruncatedDataChunkIsRefusedByOpen) {
    // The header promises 100 bytes; 10 are there. Nothing of that size is
    // allocated and the reader never reads short into the caller's buffer.
    TestTempDir dir;
    const std::string path = dir.Path("short.wav");
    // The file is 12 + 24 + 8 + 10 = 54 bytes long, while the data header claims an end at 44 +
    // 100 = 144.
    MediaTest::WriteWhole(path, RiffFile("WAVE", RiffChunk("fmt ", PcmFormat(1, 8000, 8)) + "data" +
                                                     Le32Bytes(100) + std::string(10, 'x')));
    QzAudioFile file;
    EXPECT_EQ(file.Open(path.c_str(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(file.GetState(), QzAudioFile::kNotWave);
    // The promised 100 must not show up as the size, or a caller could allocate and read by it.
    EXPECT_EQ(file.GetDataSize(), 0u);
}

}  // namespace
