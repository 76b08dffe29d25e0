// The WAVE writer's failures: a format it cannot write and a folder it
// cannot write into leave nothing behind, and an abandoned write leaves the
// older file byte for byte.
#include "media/sound/QzWaveWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tests/media/MediaTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

TEST(QzWaveWriterTest, RefusesFormatsItCannotWrite) {
    TestTempDir dir;
    const QzWaveFormat bad[] = {{1, 8000, 12}, {3, 8000, 8}, {0, 8000, 16}, {1, 0, 8}};
    for (const auto& f : bad) {
        QzWaveWriter writer;
        EXPECT_FALSE(writer.Begin(dir.Path("x.wav").c_str(), f));
        EXPECT_EQ(writer.GetError(), EINVAL);
        EXPECT_FALSE(writer.Finish());
    }
    struct stat st;
    EXPECT_NE(::stat(dir.Path("x.wav").c_str(), &st), 0);
}

TEST(QzWaveWriterTest, AnAbandonedOrFailedWriteKeepsTheOldFile) {
    TestTempDir dir;
    const std::string path = dir.Path("old.wav");
    MediaTest::WriteWhole(path, "the old file");
    {
        QzWaveWriter writer;
        ASSERT_TRUE(writer.Begin(path.c_str(), QzWaveFormat{}));
        ASSERT_TRUE(writer.Write("abc", 3));
    }  // destroyed unfinished
    EXPECT_EQ(MediaTest::ReadWhole(path), "the old file");

    QzWaveWriter intoNowhere;
    EXPECT_FALSE(intoNowhere.Begin(dir.Path("no/such/folder.wav").c_str(), QzWaveFormat{}));
    EXPECT_NE(intoNowhere.GetError(), 0);
}

TEST(QzWaveWriterTest, WritesTheHeaderFieldsOfAPcmFile) {
    TestTempDir dir;
    const std::string path = dir.Path("new.wav");
    QzWaveWriter writer;
    ASSERT_TRUE(writer.Begin(path.c_str(), QzWaveFormat{2, 44100, 16}));
    ASSERT_TRUE(writer.Write("\1\2\3\4\5\6\7\x08", 8));
    ASSERT_TRUE(writer.Finish());
    using MediaTest::Le16Bytes;
    using MediaTest::Le32Bytes;
    // Block align 2 x 2, byte rate 44100 x 4, RIFF size 36 + 8.
    const std::string expected = "RIFF" + Le32Bytes(44) + "WAVEfmt " + Le32Bytes(16) +
                                 Le16Bytes(1) + Le16Bytes(2) + Le32Bytes(44100) +
                                 Le32Bytes(176400) + Le16Bytes(4) + Le16Bytes(16) + "data" +
                                 Le32Bytes(8) + "\1\2\3\4\5\6\7\x08";
    EXPECT_EQ(MediaTest::ReadWhole(path), expected);
}

}  // namespace
