// The folder index window end to end, as a user works with it: a folder of
// fifty pictures, some with a comment and some with a sound clip, opened in
// the program's window; a find by comment; renaming one picture and five at
// once; deleting three, one of them read-only and kept; a picture copied in
// from outside shown after a refresh. Every file is accounted for after each
// step: in place, renamed on purpose, or in the trash where it can be
// restored from.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <string>

#include "app/application/QzVelmoraIds.h"
#include "app/application/QzXVelmoraApplication.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "app/image/QzXVelmoraDocument.h"
#include "browser/find/QzXFindImageDlg.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/rename/QzXRenameAll.h"
#include "browser/rename/QzXRenameImage.h"
#include "browser/tree/QzXDriveView.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzCProgressDlg.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzDocTemplate.h"
#include "tests/app/panes/gui/FolderIndexAppSupport.h"
#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"

namespace {

using folder_index_app::AnswerNextDialog;
using folder_index_app::IndexNames;
using folder_index_app::KeyOf;

std::string PictureName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.jpg", i);
    return name;
}

// p00.jpg ... p49.jpg; every fifth has a comment; p03, p10 and p20 have a
// sound clip beside them.
void WriteFiftyPictures(const TestTempDir& dir) {
    std::string commented = DiskServerTest::ExifSegment();
    const size_t blanks = commented.find(std::string(25, ' '));
    ASSERT_NE(blanks, std::string::npos);
    commented.replace(blanks, 25, "Kyoto in May 2001, a trip");
    for (int i = 0; i < 50; ++i) {
        const std::string picture =
            i % 5 == 0 ? DiskServerTest::RedJpeg(40 + i, 30, 0, 0, {{0xE1, commented}})
                       : DiskServerTest::RedJpeg(40 + i, 30);
        ImageFileTest::WriteFile(dir.Path(PictureName(i)), picture);
    }
    for (const char* sound : {"p03.wav", "p10.wav", "p20.wav"})
        ImageFileTest::WriteFile(dir.Path(sound), std::string("RIFF") + sound);
}

// The user in front of a long operation: once its progress is up and ready
// says so, presses its Cancel; the texts it showed meanwhile are kept.
class CancelWhenReady
{
public:
    explicit CancelWhenReady(std::function<bool()> ready) : ready_(std::move(ready)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    QStringList texts;
    bool pressed = false;

private:
    void Look() {
        QzXUIContext* ui = QzXUIContext::GetDefault();
        QzCProgressDlg* dialog = ui ? ui->GetDialog() : nullptr;
        if (!dialog || pressed) return;
        if (auto* text = dialog->findChild<QLabel*>(QString::number(QzCProgressDlg::kIdText)))
            if (texts.isEmpty() || texts.back() != text->text()) texts << text->text();
        if (!ready_()) return;
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancel"));
        if (!cancel) return;
        pressed = true;
        cancel->click();
    }
    std::function<bool()> ready_;
    QTimer timer_;
};

class FolderIndexEndToEnd : public folder_index_app::FolderIndexAppTest
{
};

TEST_F(FolderIndexEndToEnd, FiftyPicturesFoundRenamedDeletedAndAddedWithNothingLost) {
    TestTempDir dir;
    WriteFiftyPictures(dir);
    const QString folder = QFileInfo(QString::fromStdString(dir.path())).absoluteFilePath();
    ContentLedger ledger;
    ledger.Record(dir.path(), trash_.Trash());
    std::map<std::string, std::string> moved;

    app_->ShowFolderInIndex(folder);
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->GetCount(), 50);
    auto* pane = app_->GetAppFrame()->statusBar()->findChild<QLabel*>("StatusPane1");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(), QStringLiteral("50 pictures"));

    // Find by comment: the ten commented pictures, under the find's title.
    AnswerNextDialog<QzXFindImageDlg>([&folder](QzXFindImageDlg* find) {
        QzXFindImageDlg::Criteria criteria;
        criteria.byComment = true;
        criteria.comment = QStringLiteral("Kyoto");
        find->SetCriteria(criteria);
        find->SetFolderText(folder);
        find->accept();
    });
    ASSERT_TRUE(index->OnCommand(QzIndexCmd::kFindPictures));
    QStringList found;
    for (int i = 0; i < 50; i += 5) found << QString::fromStdString(PictureName(i));
    EXPECT_EQ(IndexNames(index), found);
    EXPECT_TRUE(index->ShowsFindResult());
    EXPECT_EQ(index->GetTitle(), QStringLiteral("Found Pictures"));

    // Back to the folder.
    app_->ShowFolderInIndex(folder, 1);
    ASSERT_EQ(index->GetCount(), 50);
    EXPECT_EQ(index->GetLocation(), folder);

    // A picture opened from the index shows its maker, model and comment
    // as exiftool reads them from the file.
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (!exiftool.isEmpty()) {
        QzDocTemplate* pictures = app_->FindDocTemplate(qzvelmora::kKindImage);
        ASSERT_NE(pictures, nullptr);
        const size_t open = pictures->GetDocuments().size();
        index->SelectKey(KeyOf(index, QStringLiteral("p05.jpg")));
        index->OpenSelected();
        ASSERT_EQ(pictures->GetDocuments().size(), open + 1);
        auto* picture = dynamic_cast<QzXVelmoraDocument*>(pictures->GetDocuments().back());
        ASSERT_NE(picture, nullptr);
        QProcess peer;
        peer.start(exiftool, {"-s3", "-Make", "-Model", "-UserComment",
                              QString::fromStdString(dir.Path("p05.jpg"))});
        ASSERT_TRUE(peer.waitForFinished(30000));
        const QStringList read =
            QString::fromUtf8(peer.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(read.size(), 3) << read.join('|').toStdString();
        const QzVelmoraDisplayValues& v = picture->GetDisplayValues();
        EXPECT_EQ(v.maker, read[0]);
        EXPECT_EQ(v.model, read[1]);
        EXPECT_EQ(v.comment, read[2]);
        index->ClearSelection();
    }

    // Rename p03.jpg, which has a sound clip, to holiday.
    index->SelectKey(KeyOf(index, QStringLiteral("p03.jpg")));
    AnswerNextDialog<QzXRenameImage>([](QzXRenameImage* rename) {
        rename->SetNewName(QStringLiteral("holiday"));
        rename->accept();
    });
    ASSERT_TRUE(index->OnCommand(QzIndexCmd::kRenamePicture));
    moved[dir.Path("p03.jpg")] = dir.Path("holiday.jpg");
    moved[dir.Path("p03.wav")] = dir.Path("holiday.wav");
    EXPECT_NE(KeyOf(index, QStringLiteral("holiday.jpg")), -1);
    EXPECT_EQ(ledger.Lost({}, moved), std::vector<std::string>());

    // Rename p10 ... p14 at once to trip1 ... trip5; p10's clip follows.
    index->ClearSelection();
    for (int i = 10; i < 15; ++i)
        index->AddToSelection(KeyOf(index, QString::fromStdString(PictureName(i))));
    ASSERT_TRUE(index->OnCommand(QzXContactSheetDocument::kCmdIndexSortName));
    AnswerNextDialog<QzXRenameAll>([](QzXRenameAll* rename) {
        rename->SetTypedMode(true);
        rename->SetBaseName(QStringLiteral("trip"));
        rename->SetStartNumber(QStringLiteral("1"));
        rename->SetDigits(0);
        rename->accept();
    });
    ASSERT_TRUE(index->OnCommand(QzIndexCmd::kBatchRename));
    for (int i = 10; i < 15; ++i)
        moved[dir.Path(PictureName(i))] = dir.Path("trip" + std::to_string(i - 9) + ".jpg");
    moved[dir.Path("p10.wav")] = dir.Path("trip1.wav");
    EXPECT_EQ(ledger.Lost({}, moved), std::vector<std::string>());
    EXPECT_EQ(index->GetCount(), 50);
    for (const char* name : {"trip1.jpg", "trip5.jpg"})
        EXPECT_NE(KeyOf(index, QLatin1String(name)), -1) << name;

    // Delete three; p21.jpg is read-only and the user keeps it.
    ASSERT_EQ(::chmod(dir.Path("p21.jpg").c_str(), 0444), 0);
    index->ClearSelection();
    for (const char* name : {"p20.jpg", "p21.jpg", "p22.jpg"})
        index->AddToSelection(KeyOf(index, QLatin1String(name)));
    std::vector<QString> asked;
    QzSetMessageBoxHandler([&asked](const QzMessageBoxRequest& request) {
        asked.push_back(request.text);
        // Yes to deleting, No to the read-only picture.
        return asked.size() == 1 ? QMessageBox::Yes : QMessageBox::No;
    });
    ASSERT_TRUE(index->OnCommand(QzIndexCmd::kDelete));
    QzSetMessageBoxHandler({});
    EXPECT_EQ(asked.size(), 2u);
    // The refresh waits for the idle pass that ends the delete.
    for (int pass = 0; pass < 20 && index->GetCount() != 48; ++pass) {
        app_->OnIdle(pass);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(index->GetCount(), 48);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.Path("p21.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.Path("p20.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.Path("p20.wav"))));
    const auto trashed = ledger.TrashedFiles();
    EXPECT_EQ(trashed.count(dir.Path("p20.jpg")), 1u);
    EXPECT_EQ(trashed.count(dir.Path("p22.jpg")), 1u);
    EXPECT_EQ(ledger.Lost({}, moved), std::vector<std::string>());

    // A picture copied in from outside shows after a refresh.
    ImageFileTest::WriteFile(dir.Path("new.jpg"), DiskServerTest::RedJpeg(64, 48));
    ASSERT_TRUE(app_->OnCommand(qzvelmora::kCmdRefresh));
    for (int pass = 0; pass < 20 && index->GetCount() != 49; ++pass) {
        app_->OnIdle(pass);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(index->GetCount(), 49);
    EXPECT_NE(KeyOf(index, QStringLiteral("new.jpg")), -1);
    EXPECT_EQ(ledger.Lost({}, moved), std::vector<std::string>());
}

// Opening, deleting and finding many pictures show their progress with the
// file in hand; Cancel stops after it, keeps what was done and says how far
// it went.
TEST_F(FolderIndexEndToEnd, CancelKeepsWhatWasDoneAndSaysSo) {
    TestTempDir dir;
    WriteFiftyPictures(dir);
    const QString folder = QFileInfo(QString::fromStdString(dir.path())).absoluteFilePath();
    app_->ShowFolderInIndex(folder);
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->GetCount(), 50);
    QzXUIContext* ui = QzXUIContext::GetDefault();
    ASSERT_NE(ui, nullptr);
    ui->SetShowDelay(0);
    std::vector<QString> told;
    QzSetMessageBoxHandler([&told](const QzMessageBoxRequest& request) {
        told.push_back(request.text);
        return request.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    });
    const auto select = [&](std::initializer_list<const char*> names) {
        index->ClearSelection();
        for (const char* name : names) index->AddToSelection(KeyOf(index, QLatin1String(name)));
    };

    // Opening five pictures, cancelled while the third opens: that one is
    // not opened, the first two stay open.
    QzDocTemplate* pictures = app_->FindDocTemplate(qzvelmora::kKindImage);
    ASSERT_NE(pictures, nullptr);
    select({"p01.jpg", "p02.jpg", "p04.jpg", "p06.jpg", "p07.jpg"});
    {
        CancelWhenReady user([&] {
            return !user.texts.isEmpty() && user.texts.back() == QStringLiteral("Opening p04.jpg");
        });
        ASSERT_TRUE(index->OnCommand(kIdFileOpen));
        EXPECT_TRUE(user.pressed);
        EXPECT_TRUE(user.texts.contains(QStringLiteral("Opening p02.jpg")))
            << user.texts.join('|').toStdString();
    }
    EXPECT_EQ(pictures->GetDocuments().size(), 2u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0],
              QStringLiteral("Opening was stopped: 2 of the 5 selected pictures were opened."));
    app_->CloseAllDocuments();
    told.clear();

    // Deleting four, cancelled once two are gone: those two are in the trash,
    // the other two stay.
    select({"p31.jpg", "p32.jpg", "p33.jpg", "p34.jpg"});
    const auto gone = [&dir] {
        int n = 0;
        for (const char* name : {"p31.jpg", "p32.jpg", "p33.jpg", "p34.jpg"})
            n += QFileInfo::exists(QString::fromStdString(dir.Path(name))) ? 0 : 1;
        return n;
    };
    {
        CancelWhenReady user([&] { return gone() == 2; });
        ASSERT_TRUE(index->OnCommand(QzIndexCmd::kDelete));
        EXPECT_TRUE(user.pressed);
        EXPECT_TRUE(user.texts.contains(QStringLiteral("Deleting p32.jpg")))
            << user.texts.join('|').toStdString();
    }
    EXPECT_EQ(gone(), 2);
    ASSERT_EQ(told.size(), 2u);  // the question, then how far it went
    EXPECT_EQ(told[1],
              QStringLiteral("Deleting was stopped: 2 of the 4 selected pictures were deleted."));
    EXPECT_EQ(QDir(QString::fromStdString(trash_.Trash() + "/files")).entryList(QDir::Files).size(),
              2);
    for (int pass = 0; pass < 20 && index->GetCount() != 48; ++pass) {
        app_->OnIdle(pass);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(index->GetCount(), 48);
    told.clear();

    // Finding the commented pictures, cancelled once two are found: the
    // index shows those two.
    QPointer<QzXFindImageDlg> find;
    AnswerNextDialog<QzXFindImageDlg>([&](QzXFindImageDlg* dialog) {
        find = dialog;
        QzXFindImageDlg::Criteria criteria;
        criteria.byComment = true;
        criteria.comment = QStringLiteral("Kyoto");
        dialog->SetCriteria(criteria);
        dialog->SetFolderText(folder);
        dialog->accept();
    });
    {
        CancelWhenReady user([&] { return find && find->GetResult().size() == 2; });
        ASSERT_TRUE(index->OnCommand(QzIndexCmd::kFindPictures));
        EXPECT_TRUE(user.pressed);
        EXPECT_TRUE(user.texts.contains(QStringLiteral("Looking for pictures...")))
            << user.texts.join('|').toStdString();
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0],
              QStringLiteral("The search was stopped. The 2 pictures found so far are shown."));
    EXPECT_EQ(IndexNames(index), QStringList({"p00.jpg", "p05.jpg"}));
    QzSetMessageBoxHandler({});
    ui->SetShowDelay(2000);
}

}  // namespace
