// Playing a movie file: a VR panorama movie opens in the VR movie dialog,
// any other movie in the movie dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "app/application/QzXVelmoraApplication.h"
#include "media/dialogs/QzPlayMovieDlg.h"
#include "media/dialogs/QzPlayVRMovieDlg.h"
#include "media/vr/QzVRPanoramaView.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/media/vr/VRTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// Runs PlayMovieFile and answers which dialog came up (its class name), closing
// it at once.
std::string DialogPlaying(const std::string& path, bool* showedPanorama) {
    std::string seen;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        seen = modal->metaObject()->className();
        if (auto* vr = qobject_cast<QzPlayVRMovieDlg*>(modal))
            *showedPanorama = vr->View() && vr->View()->HasPanorama();
        static_cast<QDialog*>(modal)->reject();
    });
    QzXVelmoraApplication::PlayMovieFile(QString::fromStdString(path));
    return seen;
}

TEST(VelmoraApplicationPlayMovie, VRMoviesGetTheVRDialogOthersTheMovieDialog) {
    ui_test::EnsureUiApplication();
    media_dialog_test::MessageCatcher catcher;
    TestTempDir dir;
    const std::string vr = dir.Path("pano.mov"), plain = dir.Path("plain.mov");
    ASSERT_TRUE(vr_test::MakeVRMovie(vr, 256, 48, {}));
    ASSERT_TRUE(media_dialog_test::MakeGreyMovie(plain, 32, 24, 3, 2));
    bool panorama = false;
    EXPECT_EQ(DialogPlaying(vr, &panorama), "QzPlayVRMovieDlg");
    EXPECT_TRUE(panorama);
    panorama = false;
    EXPECT_EQ(DialogPlaying(plain, &panorama), "QzPlayMovieDlg");
    EXPECT_TRUE(catcher.messages.empty());
}

}  // namespace
