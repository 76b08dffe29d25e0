// The movie wrapper without playing: what it answers without a movie, the
// host window's title, and a second file closing the first.
#include "media/movie/CBaseQuickTime.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "media/movie/CQuickTime.h"
#include "media/movie/QzMovieHost.h"
#include "media/movie/QzMovieSoundPlayer.h"
#include "platform/movies/QzAtomWriter.h"
#include "platform/movies/QzFrameCompressor.h"
#include "platform/movies/QzMovieFile.h"
#include "platform/movies/QzMovieWriter.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// Checks the movie wrapper's answers without a movie, what it tells an attached window as movies
// are opened and closed, and how it deals with a time scale of zero. This host stores what it is
// told, so a test compares the newest title and size, or the number of titles, after each call.
// The movies come from CQuickTime, or straight from the atom writer where CQuickTime's own time
// scale would not do.
class RecordingMovieHost : public QzMovieHost
{
public:
    void SetMovieTitle(const QString& title) override { titles.push_back(title.toStdString()); }
    void SizeToMovie(int w, int h) override { sizes.push_back({w, h}); }
    void ShowController(bool visible) override { controller = visible; }
    void ShowPicture(const QzMovieFrame&) override { ++pictures; }
    std::vector<std::string> titles;
    std::vector<std::array<int, 2>> sizes;
    bool controller = false;
    int pictures = 0;
};

// A one-frame movie of ours, size 24 x 16, at path.
void MakeBaseTestMovie(const std::string& path) {
    auto picture = MediaTest::RgbPicture(8, 8, [](int, int) {
        return std::array<uint8_t, 3>{1, 2, 3};
    });
    QzXImage* pictures[] = {picture.get()};
    CQuickTime maker;
    // The maker's calls build on each other: a temporary movie, its pictures, the flattening, then
    // the copy. A failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(maker.CreateTempMovie());
    // The 8 x 8 picture goes into a 24 x 16 movie, so a size taken from the picture, or width and
    // height swapped, would show in the host's sizes.
    ASSERT_TRUE(maker.CreateMovieFromImages(24, 16, 1, pictures, 1));
    ASSERT_TRUE(maker.FlattenTempMovie());
    // The maker removes its temporary movie when it is destroyed, so only this copy outlives the
    // function.
    ASSERT_TRUE(maker.CopyResultTo(path.c_str()));
}

TEST(CBaseQuickTimeTest, WithoutAMovieNothingHappens) {
    CBaseQuickTime movie;
    // Without a movie the wrapper counts as done, so a loop that waits for IsDone ends at once.
    EXPECT_EQ(movie.IsDone(), 1);
    EXPECT_EQ(movie.Play(0), 0);
    movie.Stop();
    movie.StepForward();
    movie.StepBackward();
    movie.SetCurrentSeconds(1.5f);
    movie.Preroll();
    EXPECT_EQ(movie.GetCurrentSeconds(), 0.0);
    EXPECT_EQ(movie.GetDurationSeconds(), 0.0);
    // Starting from 5 proves that GetMovieSize writes zeros, and does not just leave the caller's
    // variables alone.
    int16_t w = 5, h = 5;
    movie.GetMovieSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    QzMovieFrame frame;
    EXPECT_FALSE(movie.GetCurrentPicture(&frame));
    EXPECT_EQ(movie.GetMovie(), nullptr);
    EXPECT_EQ(movie.HandleWindowMessage(nullptr, 0, 0, 0), 0);
    EXPECT_EQ(movie.LoadMovieFile(""), 0);
    EXPECT_EQ(movie.LoadMovieFile(nullptr), 0);
    EXPECT_EQ(movie.OpenMovie("", 1), 0);
}

TEST(CBaseQuickTimeTest, TheTitleIsTheFileNameOfTheMovieLoaded) {
    TestTempDir dir;
    const std::string first = dir.Path("first.mov"), second = dir.Path("second.mov");
    MakeBaseTestMovie(first);
    MakeBaseTestMovie(second);
    RecordingMovieHost host;
    CBaseQuickTime movie;
    movie.AttachWindow(&host);
    // Reading back() needs at least one title in the list, so AttachWindow itself must already
    // have sent the empty one.
    EXPECT_EQ(host.titles.back(), "") << "no movie, no title";
    ASSERT_EQ(movie.LoadMovieFile(first.c_str()), 1);
    EXPECT_EQ(movie.HandleWindowMessage(nullptr, 0, 0, 0), 1) << "loaded, not at its end";
    ASSERT_NE(movie.OpenMovie(first.c_str(), 1), 0);
    EXPECT_EQ(movie.HandleWindowMessage(nullptr, 0, 0, 0), 0) << "with a controller";
    EXPECT_EQ(host.titles.back(), "first.mov");
    EXPECT_EQ(host.sizes.back(), (std::array<int, 2>{24, 16}));
    EXPECT_TRUE(host.controller);
    // Two loads of the file have passed by now, LoadMovieFile and OpenMovie, yet the host was
    // handed a single picture.
    EXPECT_EQ(host.pictures, 1);
    // A second file on the same object closes the first.
    ASSERT_NE(movie.OpenMovie(second.c_str(), 0), 0);
    EXPECT_EQ(host.titles.back(), "second.mov");
    EXPECT_FALSE(host.controller);
    // The path is kept whole, while the title is only its last part.
    EXPECT_EQ(movie.GetPath(), second);
    movie.Close();
    EXPECT_EQ(host.titles.back(), "");
    EXPECT_EQ(movie.GetPath(), "");
    // A file that does not load leaves no movie and no title.
    EXPECT_EQ(movie.LoadMovieFile(dir.Path("missing.mov").c_str()), 0);
    EXPECT_EQ(host.titles.back(), "");
    // A name holding the camera's own separator: the part after it.
    const std::string camera = dir.Path("DCIM\\MOV00001.MOV");
    // On Linux a backslash is an ordinary character in a file name, so this makes one file in dir
    // and needs no DCIM folder.
    MakeBaseTestMovie(camera);
    ASSERT_EQ(movie.LoadMovieFile(camera.c_str()), 1);
    EXPECT_EQ(host.titles.back(), "MOV00001.MOV");
    movie.DetachWindow();
    // Counted after DetachWindow, so a title sent by the detaching itself would not disturb the
    // comparison below.
    const size_t titles = host.titles.size();
    ASSERT_EQ(movie.LoadMovieFile(first.c_str()), 1);
    EXPECT_EQ(host.titles.size(), titles) << "a detached window hears nothing";
}

TEST(CBaseQuickTimeTest, AMovieOfTimeScaleZeroHasNoSeconds) {
    TestTempDir dir;
    const std::string path = dir.Path("scale0.mov");
    {
        // Seconds are units divided by the time scale, and here the scale is 0. An unguarded
        // division would give infinity or NaN, and neither equals the 0.0 expected below.
        QzMovieWriter writer(0);
        ASSERT_EQ(writer.Create(path.c_str()), 0);
        const int track = writer.AddTrack(QzFourCc("vide"), 600, 8, 8, 0);
        std::string jpeg;
        const std::vector<uint8_t> grey(8 * 8 * 3, 128);
        // The picture is 8 x 8 with three bytes a pixel, so a row takes 24 bytes and the whole
        // buffer 192.
        ASSERT_TRUE(QzCompressJpegFrame(grey.data(), 24, 8, 8, 512, &jpeg));
        ASSERT_TRUE(
            writer.AddSample(track, jpeg.data(), jpeg.size(), 600,
                             QzVideoDescription(QzFourCc("jpeg"), 8, 8, "Photo - JPEG", 512)));
        ASSERT_EQ(writer.Finish(), 0);
    }
    CBaseQuickTime movie;
    // Refusing such a movie is an accepted outcome too. The test then skips, as there is nothing
    // to ask for seconds.
    if (movie.OpenMovie(path.c_str(), 1) == 0) GTEST_SKIP() << "the demuxer refuses the movie";
    movie.SetCurrentSeconds(0.5f);
    EXPECT_EQ(movie.GetCurrentSeconds(), 0.0);
    EXPECT_EQ(movie.GetDurationSeconds(), 0.0);
}

TEST(CBaseQuickTimeTest, TheSoundPlayerFactoryGivesMoviePlayers) {
    // The factory is shared by the whole process, so it is emptied first to see Create return
    // null, and again at the end so that later tests do not inherit this one.
    QzXSoundPlayer::SetFactory({});
    EXPECT_EQ(QzXSoundPlayer::Create(), nullptr);
    QzMovieSoundPlayer::Install();
    std::unique_ptr<QzXSoundPlayer> player(QzXSoundPlayer::Create());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->IsDone(), 1);
    // A failed open must leave the player done, as it was before, or a caller waiting for the end
    // would wait forever.
    EXPECT_EQ(player->OpenMovie(QStringLiteral("/no/such/sound.wav"), 0), 0);
    EXPECT_EQ(player->IsDone(), 1);
    QzXSoundPlayer::SetFactory({});
}

}  // namespace
