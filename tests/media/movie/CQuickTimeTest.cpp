// Movies from pictures, read back by our own atom reader: durations, a
// temporary movie left behind, refusals, and the copy to the user's file.
#include "media/movie/CQuickTime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "framework/controls/QzMessageBox.h"
#include "platform/movies/QzAtomReader.h"
#include "platform/movies/QzAtomWriter.h"
#include "platform/os/QzTempFolder.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// Builds movies from small pictures with CQuickTime and reads the files back from memory through
// the atom reader, so the checks fall on what was written and not on what the maker says of
// itself. The maker goes through a temporary movie, pictures, flattening and a copy to the user's
// file, and the tests call it in that order or leave a step out to see it refused. GetTempPath
// follows the current file and changes when the movie is flattened.
int ReadWrittenMovie(const std::string& path, QzAtomMovie* movie) {
    const std::string bytes = MediaTest::ReadWhole(path);
    QzMovieMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return ReadQzAtomMovie(source, movie);
}

TEST(CQuickTimeTest, OnePictureAtAThirdOfAFrameASecondLastsThreeSeconds) {
    // A movie left behind by an earlier run is replaced.
    const std::string leftOver = QzTempFolder::Path() + "/" + CQuickTime::kTempMovieName;
    // The file sits at the very path the maker will use, so CreateTempMovie has to succeed
    // although the name is taken.
    MediaTest::WriteWhole(leftOver, "left over");
    auto picture = MediaTest::RgbPicture(8, 8, [](int, int) {
        return std::array<uint8_t, 3>{5, 6, 7};
    });
    QzXImage* pictures[] = {picture.get()};
    std::string flattened;
    struct stat st;
    {
        // The inner block ends the maker's life before the last check, which looks for the file
        // its destructor should have removed.
        CQuickTime movie;
        ASSERT_EQ(movie.CreateTempMovie(), 1);
        EXPECT_EQ(movie.GetTempPath(), leftOver);
        ASSERT_EQ(movie.CreateMovieFromImages(32, 24, 1.0f / 3, pictures, 1), 1);
        ASSERT_EQ(movie.FlattenTempMovie(), 1);
        // The flattened movie's name ends in "2.mov" in place of ".mov"; the
        // first file is gone.
        EXPECT_EQ(movie.GetTempPath(), QzTempFolder::Path() + "/QzTempFl2.mov");
        EXPECT_NE(::stat(leftOver.c_str(), &st), 0);

        QzAtomMovie read;
        ASSERT_EQ(ReadWrittenMovie(movie.GetTempPath(), &read), kQzAtomOk);
        EXPECT_EQ(read.timeScale, 600u);
        // One frame at a third of a frame a second lasts 600 x 3 = 1800 units. The float 1.0f / 3
        // lies slightly above a third, so the exact quotient is about 1799.99995, and cutting that
        // to a whole number would give 1799.
        EXPECT_EQ(read.duration, 1800u);
        // This must stop the test on failure, because the lines below index tracks[0].
        ASSERT_EQ(read.tracks.size(), 1u);
        EXPECT_EQ(read.tracks[0].width, 32u);
        EXPECT_EQ(read.tracks[0].height, 24u);
        EXPECT_EQ(read.tracks[0].volume, 0);
        EXPECT_EQ(read.tracks[0].mediaDuration, 1800u);

        // Copied out while the maker still exists, since its path cannot be asked for after the
        // block.
        flattened = movie.GetTempPath();
    }
    EXPECT_NE(::stat(flattened.c_str(), &st), 0) << "the destructor removes the movie";
}

TEST(CQuickTimeTest, NothingToMakeIsRefused) {
    CQuickTime movie;
    auto picture = MediaTest::RgbPicture(8, 8, [](int, int) {
        return std::array<uint8_t, 3>{0, 0, 0};
    });
    QzXImage* pictures[] = {picture.get()};
    // The picture and sizes are good ones, so the missing temporary movie is the only reason left
    // for a refusal.
    EXPECT_EQ(movie.CreateMovieFromImages(32, 24, 1, pictures, 1), 0) << "no temporary movie";
    EXPECT_EQ(movie.AddSoundTrack("/no/such.wav"), 0);
    ASSERT_EQ(movie.CreateTempMovie(), 1);
    // From here a temporary movie exists, and each call spoils one argument: a count of 0, no
    // list, then a list whose one entry is null.
    EXPECT_EQ(movie.CreateMovieFromImages(32, 24, 1, pictures, 0), 0);
    EXPECT_EQ(movie.CreateMovieFromImages(32, 24, 1, nullptr, 1), 0);
    QzXImage* none[] = {nullptr};
    EXPECT_EQ(movie.CreateMovieFromImages(32, 24, 1, none, 1), 0);
    EXPECT_EQ(movie.AddSoundTrack(""), 0);
    // A failed run still flattens, so the movie is released.
    EXPECT_EQ(movie.FlattenTempMovie(), 1);
}

TEST(CQuickTimeTest, ACopyToAReadOnlyTargetShowsTheSystemsMessage) {
    std::vector<std::string> shown;
    // The handler answers in place of a message box, so no window waits for a click. It refers to
    // shown, a local of this test, which is why the previous handler is put back at the end.
    auto previous = QzSetMessageBoxHandler([&shown](const QzMessageBoxRequest& r) {
        shown.push_back(r.text.toStdString());
        return QMessageBox::Ok;
    });
    TestTempDir dir;
    auto picture = MediaTest::RgbPicture(8, 8, [](int, int) {
        return std::array<uint8_t, 3>{0, 9, 0};
    });
    QzXImage* pictures[] = {picture.get()};
    CQuickTime movie;
    ASSERT_EQ(movie.CreateTempMovie(), 1);
    ASSERT_EQ(movie.CreateMovieFromImages(16, 16, 1, pictures, 1), 1);
    ASSERT_EQ(movie.FlattenTempMovie(), 1);
    const std::string target = dir.Path("locked.mov");
    MediaTest::WriteWhole(target, "old movie");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(movie.CopyResultTo(target.c_str()), 0);
    EXPECT_EQ(shown, std::vector<std::string>{std::strerror(EACCES)});
    // The failed copy must leave the old bytes whole, so the target may not be emptied before it
    // is known to be writable.
    EXPECT_EQ(MediaTest::ReadWhole(target), "old movie");
    // A writable one is replaced, and the temporary movie stays for a retry.
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    // The same maker copies again without a new flattening, which works only because the refused
    // copy left its temporary movie in place.
    EXPECT_EQ(movie.CopyResultTo(target.c_str()), 1);
    EXPECT_EQ(MediaTest::ReadWhole(target), MediaTest::ReadWhole(movie.GetTempPath()));
    QzSetMessageBoxHandler(previous);
}

}  // namespace
