// Movies opened from the folder index play to the end in the movie dialog,
// as a user sees them: the picture the dialog shows moves on through the
// movie's frames while it plays, for movies the program made (with and
// without a sound track) and one made by another program, and a sound
// track reaches the sound device.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "media/dialogs/QzPlayMovieDlg.h"
#include "media/windows/QzMovieFrameWnd.h"
#include "tests/app/panes/FolderIndexAppTestSupport.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/platform/movies/MovieTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// Three seconds of a 440 Hz tone, 8 kHz mono 16-bit.
std::string ToneWave() {
    std::string samples;
    for (int i = 0; i < 3 * 8000; ++i) {
        const int v = i / 9 % 2 ? 8000 : -8000;
        samples += MediaTest::Le16Bytes(uint16_t(int16_t(v)));
    }
    return MediaTest::RiffFile("WAVE",
                               MediaTest::RiffChunk("fmt ", MediaTest::PcmFormat(1, 8000, 16)) +
                                   MediaTest::RiffChunk("data", samples));
}

// The grey in the middle of a shown picture.
int MiddleGrey(const QImage& picture) {
    return qGray(picture.pixel(picture.width() / 2, picture.height() / 2));
}

// Opens the movie from the index as a user does, and answers the middle
// grey of every new picture the dialog showed while it played, until the
// movie stood at its end.
std::vector<int> GreysShownWhilePlaying(VelmoraDiskContactSheetDocument* index,
                                        const QString& name) {
    std::vector<int> greys;
    bool reachedEnd = false;
    QImage last;
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [&] {
        auto* dialog = qobject_cast<QzPlayMovieDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->Frame()) return;
        // Done is read before the picture, so the last picture seen is the
        // one shown at the end.
        const bool done = !dialog->IsPlaying() && dialog->Frame()->IsDone();
        const QImage shown = dialog->Frame()->MovieWindow()->ShownPicture();
        if (!shown.isNull() && shown != last) greys.push_back(MiddleGrey(shown));
        last = shown;
        if (!done) return;
        reachedEnd = dialog->Frame()->GetCurrentSeconds() == dialog->Frame()->GetDurationSeconds();
        timer->stop();
        timer->deleteLater();
        dialog->reject();
    });
    timer->start();
    EXPECT_TRUE(folder_index_test::SelectOnly(index, name));
    index->OpenSelected();
    EXPECT_TRUE(reachedEnd) << name.toStdString();
    return greys;
}

class FolderIndexMoviePlay : public folder_index_test::FolderIndexApp
{
protected:
    const MediaTest::AlsaTestFiles& alsa_ = MediaTest::UseAlsaTestDevices();
};

TEST_F(FolderIndexMoviePlay, MoviesWithAndWithoutSoundShowEveryFrameInTurnToTheEnd) {
    TestTempDir dir;
    const std::string tone = dir.Path("tone.wav.src");
    MediaTest::WriteWhole(tone, ToneWave());
    // Six frames at two a second, greys 0, 40, ... 200.
    ASSERT_TRUE(media_dialog_test::MakeGreyMovie(dir.Path("made.mov"), 64, 48, 6, 2));
    ASSERT_TRUE(media_dialog_test::MakeGreyMovie(dir.Path("made-sound.mov"), 64, 48, 6, 2, tone));
    ASSERT_TRUE(MovieTest::RunFfmpeg(
        "-f lavfi -i \"color=c=black:s=64x48:r=2:d=3,format=gray,geq=lum='N*40'\" -i " + tone +
        " -c:v mjpeg -q:v 2 -c:a pcm_s16le -shortest " + dir.Path("other.mov")));
    ::remove(tone.c_str());

    VelmoraDiskContactSheetDocument* index = ShowFolder(dir.path());
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->GetCount(), 3);

    const struct {
        const char* name;
        bool sound;
    } movies[] = {{"made.mov", false}, {"made-sound.mov", true}, {"other.mov", true}};
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.name);
        ::remove(alsa_.played.c_str());
        const std::vector<int> greys = GreysShownWhilePlaying(index, movie.name);
        // The first frame, then later ones in their order, ending on the
        // last: JPEG leaves each grey within a few levels.
        ASSERT_GE(greys.size(), 3u);
        EXPECT_NEAR(greys.front(), 0, 6);
        EXPECT_NEAR(greys.back(), 200, 6);
        for (size_t i = 1; i < greys.size(); ++i) EXPECT_GT(greys[i], greys[i - 1] + 20);
        // What the sound device was given.
        EXPECT_EQ(MediaTest::ReadWhole(alsa_.played).size() > 0, movie.sound);
    }
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
