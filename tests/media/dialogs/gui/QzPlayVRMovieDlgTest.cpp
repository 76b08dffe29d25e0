/*
 * Checks the two dialogs that show a VR movie, the player and the save dialog, against one
 * panorama movie made once for the whole suite. Start() reads the movie and lays the window out
 * around its view, so sizes, buttons and the rendered view are examined after it. A movie without
 * a readable panorama still starts, with an empty view, whereas an empty path cancels the dialog.
 */
#include "media/dialogs/QzPlayVRMovieDlg.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QPushButton>

#include "media/dialogs/QzSaveVRMovieDlg.h"
#include "media/vr/QzVRPanoramaView.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/media/vr/VRTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// Making the movie once spares each test the work. The folder is held by pointer so that it goes
// away in TearDownTestSuite(), not when the program's statics are destroyed.
class PlayVRMovieDlgTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() {
        dir_ = new TestTempDir;
        path_ = dir_->Path("vr.mov");
        made_ = vr_test::MakeVRMovie(path_, 512, 96, {});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // The result is checked here because a fatal failure in SetUp() keeps the test body from
    // running on a movie that was not made.
    void SetUp() override { ASSERT_TRUE(made_); }

    media_dialog_test::MessageCatcher catcher_;
    static TestTempDir* dir_;
    static std::string path_;
    static bool made_;
};
TestTempDir* PlayVRMovieDlgTest::dir_ = nullptr;
std::string PlayVRMovieDlgTest::path_;
bool PlayVRMovieDlgTest::made_ = false;

TEST_F(PlayVRMovieDlgTest, FitsTheMoviesViewAndShowsThePanorama) {
    QzPlayVRMovieDlg dialog(path_);
    EXPECT_EQ(dialog.GetTemplateId(), 945);
    ASSERT_TRUE(dialog.Start());
    // 320 x 240 plus 7 on each side and 17 above and below.
    EXPECT_EQ(dialog.size(), QSize(334, 274));
    EXPECT_EQ(dialog.MovieRect(), QRect(7, 17, 320, 240));
    // The frame lies one pixel outside the movie on each side: 7 - 1 = 6, and 320 + 2 = 322.
    EXPECT_EQ(dialog.Frame()->geometry(), QRect(6, 16, 322, 242));
    ASSERT_TRUE(dialog.View()->HasPanorama());
    EXPECT_EQ(dialog.View()->Panorama().Width(), 512);
    // Draws at once, so that the pixel read next comes from a finished picture without waiting for
    // a paint event.
    dialog.View()->RenderNow();
    EXPECT_NE(dialog.View()->Rendered().pixel(160, 120), qRgb(0, 0, 0));
}

TEST_F(PlayVRMovieDlgTest, AMovieThatCannotBeReadLeavesAnEmptyFrame) {
    const std::string plain = dir_->Path("plain.mov");
    ASSERT_TRUE(media_dialog_test::MakeGreyMovie(plain, 32, 24, 2, 1));
    for (const std::string& path : {plain, dir_->Path("missing.mov")}) {
        // The first file is a valid movie without a panorama, the second does not exist; both must
        // end the same way. The second argument replaces the default template 945.
        QzPlayVRMovieDlg dialog(path, 977);
        EXPECT_EQ(dialog.GetTemplateId(), 977);
        ASSERT_TRUE(dialog.Start()) << path;
        EXPECT_EQ(dialog.MovieRect().size(), QSize(0, 0)) << path;
        // Only the margins are left: 2 x 7 = 14 wide and 2 x 17 = 34 high.
        EXPECT_EQ(dialog.size(), QSize(14, 34)) << path;
        EXPECT_TRUE(catcher_.messages.empty());
    }
    QzPlayVRMovieDlg none("");
    // No view is made for an empty path, so View() is null here, unlike in the two cases above.
    EXPECT_EQ(none.exec(), QDialog::Rejected);
    EXPECT_EQ(none.View(), nullptr);
}

TEST_F(PlayVRMovieDlgTest, SaveDialogPutsOkAndCancelUnderTheMovie) {
    QzSaveVRMovieDlg dialog(path_);
    EXPECT_EQ(dialog.GetTemplateId(), 944);
    ASSERT_TRUE(dialog.Start());
    // d = 334: 334 wide, 334 / 12 + 240 + 54 = 321 high (no window frame
    // offscreen); buttons d / 4 = 83 wide and d / 12 = 27 high, their top
    // 27 + 7 above the bottom; OK at 167 - 41 x 3 = 44, Cancel at 41 + 167.
    EXPECT_EQ(dialog.size(), QSize(334, 321));
    EXPECT_EQ(dialog.MovieRect(), QRect(7, 7, 320, 240));
    EXPECT_EQ(dialog.OkButton()->geometry(), QRect(44, 321 - 34, 83, 27));
    EXPECT_EQ(dialog.CancelButton()->geometry(), QRect(208, 321 - 34, 83, 27));
    dialog.show();
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
