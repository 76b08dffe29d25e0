// The create-movie dialog's OK: the movie it writes is one ffprobe reads at
// the chosen frame size and rate; a target that cannot be written shows the
// system's message and keeps the dialog open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <cstring>

#include "media/dialogs/QzCreateMovieDlg.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/media/dialogs/CreateMovieTestSupport.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using create_movie_test::PictureList;

// Runs the create-movie dialog from a list of grey pictures to OK, with the save chooser replaced
// by a lambda that answers with a path. A test sets the chooser before Start, moves the combo
// boxes after it, then calls accept. What it checks afterwards is the dialog's result, the caught
// messages and the file on disk. The fixture is built anew for each test, so messages and files do
// not carry over.
class CreateMovieDlgPeerTest : public ::testing::Test
{
protected:
    media_dialog_test::MessageCatcher catcher_;
    create_movie_test::TiledMemoryScope tiled_;
    TestTempDir dir_;
};

TEST_F(CreateMovieDlgPeerTest, OkWritesAMovieAtTheChosenSizeAndRate) {
    const struct {
        int sizeRow, rateRow;
        const char* expected;  // width,height,frame rate,frames
    } cases[] = {
        {0, 4, "160,120,5/1,6"},
        {2, 1, "640,480,1/2,6"},
    };
    // The expected rate is a fraction, frames over seconds: row 4 gives 5/1, five frames a second,
    // and row 1 gives 1/2, one frame every two seconds.
    for (const auto& c : cases) {
        PictureList list = PictureList::Greys(6);
        QzCreateMovieDlg dialog(list.Data(), list.Count());
        // The size row is part of the name, so the two cases write made0.mov and made2.mov and
        // neither replaces the other's file.
        const std::string target = dir_.Path("made" + std::to_string(c.sizeRow) + ".mov");
        dialog.SetSaveChooser(
            [&](QWidget*, const QString&) { return QString::fromStdString(target); });
        ASSERT_TRUE(dialog.Start());
        static_cast<QComboBox*>(dialog.Control(QzCreateMovieDlg::kIdFrameSize))
            ->setCurrentIndex(c.sizeRow);
        static_cast<QComboBox*>(dialog.Control(QzCreateMovieDlg::kIdFrameRate))
            ->setCurrentIndex(c.rateRow);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(catcher_.messages.empty());
        bool ok = false;
        // With -count_frames ffprobe reads the stream through, so the last field counts the frames
        // found in the file, not a number taken from its header.
        const std::string probe = MediaTest::RunTool(
            "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
            "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 " +
                target,
            &ok);
        ASSERT_TRUE(ok) << target;
        EXPECT_EQ(MediaTest::Lines(probe), std::vector<std::string>{c.expected});
    }
}

TEST_F(CreateMovieDlgPeerTest, AReadOnlyTargetShowsTheSystemsMessageAndTheDialogStays) {
    PictureList list = PictureList::Greys(2);
    QzCreateMovieDlg dialog(list.Data(), list.Count());
    const std::string target = dir_.Path("locked.mov");
    MediaTest::WriteWhole(target, "old");
    // Mode 0444 makes opening the file for writing fail with EACCES. This needs an ordinary user,
    // since root is not held back by mode bits.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    dialog.SetSaveChooser([&](QWidget*, const QString&) { return QString::fromStdString(target); });
    ASSERT_TRUE(dialog.Start());
    // A dialog that was never shown is not visible, so without this the isVisible check after
    // accept could not tell a kept dialog from a closed one.
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(catcher_.messages, std::vector<std::string>{std::strerror(EACCES)});
    EXPECT_EQ(MediaTest::ReadWhole(target), "old");

    // No name chosen: nothing written, nothing said, the dialog stays.
    catcher_.messages.clear();
    dialog.SetSaveChooser([](QWidget*, const QString&) { return QString(); });
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(catcher_.messages.empty());
}

}  // namespace
