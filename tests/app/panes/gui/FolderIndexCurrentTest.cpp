// The folder index shows the folder as it is after the program's own
// commands: a picture dragged to another folder of the tree is gone from it,
// a turned picture shows turned, a deleted one is gone, and the status bar
// counts what is listed however the folder came to be shown. Thumbnails the
// window was handed stay valid while the thread makes better ones.
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QStandardItem>
#include <QUrl>
#include <filesystem>

#include "app/properties/QzVelPropertyPages.h"
#include "browser/drag/QzDragOutData.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/VelmoraDiskContactSheet.h"
#include "browser/tree/QzXDriveView.h"
#include "core/image/QzXImage.h"
#include "platform/shell/QzVolumes.h"
#include "tests/app/panes/gui/IndexAppTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

using index_app_test::IndexAppTest;
using index_app_test::KeyOf;
using index_app_test::ListedNames;
using index_app_test::WriteRedJpeg;

namespace {

// Drops what a drag carries on the folder item of the program's tree, as
// the user lets go of the mouse over it; answers what the tree told the
// drag.
Qt::DropAction DropOnTreeFolder(QzXDriveView* tree, const QString& folder, QDrag* drag,
                                Qt::DropActions offered) {
    if (!tree->SelectPath(folder, true)) return Qt::IgnoreAction;
    const QPoint at = tree->visualRect(tree->currentIndex()).center();
    QDragEnterEvent enter(at, offered, drag->mimeData(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent over(at, offered, drag->mimeData(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree->viewport(), &over);
    if (!over.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), offered, drag->mimeData(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree->viewport(), &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// The colour of the sheet's screen at the top-left and top-right quarter
// of the picture drawn in the cell of key: which way the blue corner of a
// test picture stands.
struct Corners {
    bool leftBlue = false, rightBlue = false;
};
Corners CornersShown(VelmoraDiskContactSheet* sheet, VelmoraDiskContactSheetDocument* index,
                     int32_t key) {
    const QImage& shown = sheet->GetSurface().GetImage();
    const QzXContactSheetGridRect cell = sheet->GetGrid().CellRect(index->FindKeyPosition(key));
    const QzXContactSheetGridRect box = sheet->GetGrid().BoxIn(cell);
    QzXImage* thumbnail = QzCS_ThumbnailImage(key, 0);
    QzRect fitted(static_cast<int16_t>(box.left), static_cast<int16_t>(box.top),
                  static_cast<int16_t>(box.right), static_cast<int16_t>(box.bottom));
    if (thumbnail) thumbnail->FitRectToAspect(fitted);
    const auto blue = [&](int x, int y) {
        const QRgb p = shown.pixel(x, y);
        return qBlue(p) > 150 && qRed(p) < 100;
    };
    const int y = fitted.top + fitted.Height() / 8;
    return {blue(fitted.left + fitted.Width() / 8, y), blue(fitted.right - fitted.Width() / 8, y)};
}

}  // namespace

class FolderIndexCurrent : public IndexAppTest
{
protected:
    void TearDown() override {
        QzSetDragRunner({});
        IndexAppTest::TearDown();
    }
};

TEST_F(FolderIndexCurrent, AMovedATurnedAndADeletedPictureShowAsTheyNowAre) {
    TestTempDir root;
    const QString shots = QString::fromStdString(root.Path("shots"));
    const QString kept = QString::fromStdString(root.Path("kept"));
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(QDir().mkpath(kept));
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"})
        ASSERT_TRUE(WriteRedJpeg(shots + '/' + QLatin1String(name), 320, 240));
    ASSERT_TRUE(Start());
    QzXDriveView* tree = app_->GetAppFrame()->GetDriveView();
    tree->SetVolumeSource([&root] {
        return std::vector<QzVolume>{{QString::fromStdString(root.path()), QStringLiteral("Test")}};
    });
    app_->ShowFolderInIndex(shots);
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    auto* sheet = dynamic_cast<VelmoraDiskContactSheet*>(index->GetThumbnailView());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(StatusCount(), QStringLiteral("4 pictures"));

    // p2 dragged out of the sheet and let go over "kept" in the folder tree.
    index->SelectKey(KeyOf(index, QStringLiteral("p2.jpg")));
    QzSetDragRunner([tree, &kept](QDrag* drag, Qt::DropActions offered) {
        return DropOnTreeFolder(tree, kept, drag, offered);
    });
    sheet->StartDragOut();
    QzSetDragRunner({});
    ASSERT_TRUE(QFileInfo::exists(kept + QStringLiteral("/p2.jpg"))) << "the tree moved it";
    EXPECT_FALSE(QFileInfo::exists(shots + QStringLiteral("/p2.jpg")));
    EXPECT_EQ(ListedNames(index), QStringList({"p1.jpg", "p3.jpg", "p4.jpg"}));
    EXPECT_EQ(StatusCount(), QStringLiteral("3 pictures"));

    // p3 turned to the right in place: the blue corner goes from top left to
    // top right in the sheet, without a refresh.
    RunUntil([&] { return QzCS_ThumbnailImage(KeyOf(index, "p3.jpg"), 0) != nullptr; });
    int32_t p3 = KeyOf(index, QStringLiteral("p3.jpg"));
    RunUntil([&] { return sheet->GetPendingKeys().empty() && !sheet->HasIdleWork(); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(CornersShown(sheet, index, p3).leftBlue);
    index->ClearSelection();
    index->SelectKey(p3);
    AnswerMessages(QMessageBox::No);  // not under a new name: in place
    ASSERT_TRUE(index->OnCommand(QzIndexCmd::kRotateRight));
    QCoreApplication::processEvents();
    // The server told the index, which draws the picture again.
    ASSERT_EQ(index->GetQueueKind(), QzXContactSheetDocument::kQueueModified);
    RunUntil([&] {
        QzXImage* turned = QzCS_ThumbnailImage(p3, 0);
        return turned && turned->GetHeight() > turned->GetWidth() &&
               sheet->GetPendingKeys().empty() && !sheet->HasIdleWork();
    });
    QCoreApplication::processEvents();  // the paint the last pass asked for
    const Corners corners = CornersShown(sheet, index, p3);
    EXPECT_FALSE(corners.leftBlue);
    EXPECT_TRUE(corners.rightBlue);
    EXPECT_EQ(ListedNames(index), QStringList({"p1.jpg", "p3.jpg", "p4.jpg"}));

    // p4 deleted to the trash.
    DiskServerTest::TrashScope trash;
    index->ClearSelection();
    index->SelectKey(KeyOf(index, QStringLiteral("p4.jpg")));
    AnswerMessages(QMessageBox::Yes);
    ASSERT_TRUE(index->OnCommand(QzIndexCmd::kDelete));
    EXPECT_TRUE(trash.Holds("p4.jpg"));
    EXPECT_EQ(ListedNames(index), QStringList({"p1.jpg", "p3.jpg"}));
    EXPECT_EQ(StatusCount(), QStringLiteral("2 pictures"));
}

// However the folder comes to be shown (the folder tree, the command line,
// the refresh command), the status bar counts what the index lists, the
// files that cannot be read among them; a sound clip, notes and a companion
// thumbnail are not counted.
TEST_F(FolderIndexCurrent, TheCountIsWhatIsListedHoweverTheFolderWasShown) {
    TestTempDir root;
    const QString shots = QFileInfo(QString::fromStdString(root.Path("shots"))).absoluteFilePath();
    ASSERT_TRUE(QDir().mkpath(shots));
    for (const char* name : {"a.jpg", "B.JPG", "c.jpg"})
        ASSERT_TRUE(WriteRedJpeg(shots + '/' + QLatin1String(name), 64, 48));
    ImageFileTest::WriteFile(root.Path("shots/broken.jpg"), "not a picture");
    ImageFileTest::WriteFile(root.Path("shots/a.wav"), "RIFF....WAVE");
    ImageFileTest::WriteFile(root.Path("shots/notes.txt"), "seen in May");
    ImageFileTest::WriteFile(root.Path("shots/c.thm"), DiskServerTest::RedJpeg(16, 16));
    const QStringList listed{"B.JPG", "a.jpg", "broken.jpg", "c.jpg"};

    // The command line: the folder tree opens it after its pause.
    ASSERT_TRUE(Start({shots}));
    RunUntil([&] {
        VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
        return index && index->GetLocation() == shots;
    });
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    QStringList names = ListedNames(index);
    names.sort();
    EXPECT_EQ(names, listed);
    EXPECT_EQ(StatusCount(), QStringLiteral("4 pictures")) << "by the command line";

    // The folder tree, once for another folder and back.
    QzXDriveView* tree = app_->GetAppFrame()->GetDriveView();
    tree->OpenSelectedFolder(QString::fromStdString(root.path()), false);
    RunUntil([&] { return index->GetLocation() != shots; });
    tree->OpenSelectedFolder(shots, false);
    RunUntil([&] { return index->GetLocation() == shots; });
    EXPECT_EQ(index->GetCount(), 4);
    EXPECT_EQ(StatusCount(), QStringLiteral("4 pictures")) << "by the tree";

    // The refresh command, with a picture gone from outside meanwhile.
    ASSERT_TRUE(QFile::remove(shots + QStringLiteral("/c.jpg")));
    ASSERT_TRUE(app_->OnCommand(qzvelmora::kCmdRefresh));
    EXPECT_EQ(index->GetCount(), 3);
    EXPECT_EQ(StatusCount(), QStringLiteral("3 pictures")) << "by refresh";
    // Shown again by the tree without reading it again: the same count.
    app_->ShowFolderInIndex(shots);
    EXPECT_EQ(StatusCount(), QStringLiteral("3 pictures"));
}

// The property sheet of a picture shows its thumbnail, made at once when
// the thread has not reached it yet, and holds it while it is open. The
// thread then goes through the catalog: it makes a larger thumbnail for one
// picture and cannot decode the other. The sheet, painted again, and the
// index still draw what they were handed: nothing is freed under them.
TEST_F(FolderIndexCurrent, ThumbnailsTheWindowsHoldStayValidWhileTheThreadWorks) {
    TestTempDir dir;
    const std::string small = DiskServerTest::RedJpeg(640, 480, 80, 60);
    // The picture of the first cannot be decoded; its own small thumbnail can.
    ImageFileTest::WriteFile(dir.Path("a-broken.jpg"), DiskServerTest::WithoutPictureTables(small));
    ImageFileTest::WriteFile(dir.Path("b-small.jpg"), small);
    ASSERT_TRUE(Start());
    app_->GetAppFrame()->GetDriveView()->SetOpenFolderHandler(nullptr);
    app_->ShowFolderInIndex(QString::fromStdString(dir.path()));
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    auto* sheet = dynamic_cast<VelmoraDiskContactSheet*>(index->GetThumbnailView());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(index->GetCount(), 2);
    const int32_t broken = KeyOf(index, QStringLiteral("a-broken.jpg"));
    const int32_t good = KeyOf(index, QStringLiteral("b-small.jpg"));
    int sheetsShown = 0;
    QzVelPropertySheet::SetRunner([&](QzVelPropertySheet& properties) {
        QzVelPropertyPage* general = properties.GetPage(0);
        if (!general) return int(QDialog::Rejected);
        general->Make();
        general->grab();
        // While the sheet is open the index's idle passes start the thread;
        // it goes through both pictures.
        RunUntil([&] {
            QzXImage* now = QzCS_ThumbnailImage(good, 0);
            return now && now->GetWidth() == 160 && !sheet->HasIdleWork();
        });
        general->grab();  // paints the thumbnail it holds again
        ++sheetsShown;
        return int(QDialog::Rejected);
    });
    for (int32_t key : {broken, good}) {
        index->ClearSelection();
        index->SelectKey(key);
        EXPECT_TRUE(index->OnCommand(QzIndexCmd::kProperties));
        // The sheet draws the cells with what it has now.
        sheet->grab();
    }
    QzVelPropertySheet::SetRunner({});
    EXPECT_EQ(sheetsShown, 2);
    QzXImage* kept = QzCS_ThumbnailImage(broken, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetWidth(), 80) << "the small one stays when no larger one can be made";
}
