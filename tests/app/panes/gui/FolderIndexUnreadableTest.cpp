// Files that look like pictures but that the program cannot read, in the
// program's windows: the index lists and counts them, draws them as what
// they are, lets them be deleted and renamed, and says why one cannot be
// opened, from the index as from the command line.
#include <QDir>
#include <QFileInfo>

#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/VelmoraDiskContactSheet.h"
#include "browser/rename/QzXRenameImage.h"
#include "browser/tree/QzXDriveView.h"
#include "platform/ui/QzCmdUI.h"
#include "tests/app/panes/gui/IndexAppTestSupport.h"
#include "tests/imagefiles/docfiles/UnreadableFiles.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

using index_app_test::IndexAppTest;
using index_app_test::KeyOf;
using index_app_test::ListedNames;
using index_app_test::WriteRedJpeg;

namespace {

bool CommandEnabled(VelmoraDiskContactSheetDocument* index, unsigned command) {
    QzCmdUI ui(command);
    index->OnCmdMsg(command, QzCmdCode::kUpdateCommandUI, &ui);
    return ui.IsEnabled();
}

}  // namespace

class FolderIndexUnreadable : public IndexAppTest
{
protected:
    // Three pictures, every kind of unreadable file, and notes that are no
    // picture at all.
    QString WriteFolder() {
        const QString folder = QFileInfo(QString::fromStdString(dir_.path())).absoluteFilePath();
        for (const char* name : {"good1.jpg", "good2.jpg", "good3.jpg"})
            EXPECT_TRUE(WriteRedJpeg(folder + '/' + QLatin1String(name), 320, 240));
        for (const UnreadableTest::UnreadableFile& f : UnreadableTest::UnreadableFiles()) {
            ImageFileTest::WriteFile(dir_.Path(f.name), f.bytes);
            unreadable_ << QString::fromLatin1(f.name);
        }
        ImageFileTest::WriteFile(dir_.Path("notes.txt"), "seen in May");
        return folder;
    }

    TestTempDir dir_;
    QStringList unreadable_;
};

TEST_F(FolderIndexUnreadable, AreListedCountedAndDrawnAsWhatTheyAre) {
    const QString folder = WriteFolder();
    ASSERT_TRUE(Start());
    app_->GetAppFrame()->GetDriveView()->SetOpenFolderHandler(nullptr);
    app_->ShowFolderInIndex(folder);
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    const int shown = 3 + static_cast<int>(unreadable_.size());
    EXPECT_EQ(index->GetCount(), shown);
    EXPECT_EQ(StatusCount(), QStringLiteral("%1 pictures").arg(shown));
    const QStringList names = ListedNames(index);
    for (const QString& name : unreadable_) EXPECT_TRUE(names.contains(name)) << name.toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("notes.txt")));

    // The table says what they are.
    QzString type;
    ASSERT_TRUE(index->GetColumnText(0, KeyOf(index, QStringLiteral("lzw.tif")), &type));
    EXPECT_STREQ(type.GetText(), "Unreadable file");

    // The sheet draws them at once, crossed out, and waits for no
    // thumbnail of theirs; the pictures get theirs.
    auto* sheet = dynamic_cast<VelmoraDiskContactSheet*>(index->GetThumbnailView());
    ASSERT_NE(sheet, nullptr);
    RunUntil([&] {
        for (const char* name : {"good1.jpg", "good2.jpg", "good3.jpg"})
            if (!QzCS_ThumbnailImage(KeyOf(index, QLatin1String(name)), 0)) return false;
        return sheet->GetPendingKeys().empty() && !sheet->HasIdleWork();
    });
    const QImage shot = sheet->grab().toImage();
    const int32_t empty = KeyOf(index, QStringLiteral("empty.jpg"));
    const QzXContactSheetGridRect box =
        sheet->GetGrid().BoxIn(sheet->GetGrid().CellRect(index->FindKeyPosition(empty)));
    // The cross runs through the box's corners, on the base colour.
    const QColor base = sheet->palette().color(QPalette::Base);
    const QPoint middleOfEdge((box.left + box.right) / 2, box.top + (box.bottom - box.top) / 8 + 4);
    EXPECT_EQ(QColor(shot.pixel(middleOfEdge)), base);

    // Picture commands are off for them alone; delete and rename are on.
    index->SelectKey(KeyOf(index, QStringLiteral("cmyk.tif")));
    for (unsigned command : {QzIndexCmd::kRotateRight, QzIndexCmd::kConvert, QzIndexCmd::kResize,
                             QzIndexCmd::kSetWallpaper})
        EXPECT_FALSE(CommandEnabled(index, command)) << command;
    for (unsigned command : {QzIndexCmd::kDelete, QzIndexCmd::kRenamePicture})
        EXPECT_TRUE(CommandEnabled(index, command)) << command;
}

// Opening one says which file and why, as plain words; the other selected
// pictures still open.
TEST_F(FolderIndexUnreadable, OpeningOneSaysWhichFileAndWhy) {
    const QString folder = WriteFolder();
    ASSERT_TRUE(Start());
    app_->GetAppFrame()->GetDriveView()->SetOpenFolderHandler(nullptr);
    app_->ShowFolderInIndex(folder);
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    QzDocTemplate* pictures = app_->FindDocTemplate(0x10000);
    ASSERT_NE(pictures, nullptr);
    const size_t open = pictures->GetDocuments().size();
    struct Case {
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        {"lzw.tif", "The picture in it is damaged, or stored in a way this program cannot read."},
        {"notes.jpg", "It holds no picture or movie of a kind this program reads."},
        {"empty.jpg", "It is empty."},
        {"cmyk.jpg", "Its colours are stored in a way this program cannot show."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        AnswerMessages(QMessageBox::Ok);
        index->ClearSelection();
        index->SelectKey(KeyOf(index, QLatin1String(c.name)));
        index->SelectKey(KeyOf(index, QStringLiteral("good1.jpg")));
        ASSERT_TRUE(index->OnCommand(kIdFileOpen));
        ASSERT_EQ(messages_.size(), 1);
        const QStringList lines = messages_.front().split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("The file %1/%2 cannot be opened.").arg(folder, c.name));
        EXPECT_EQ(lines[1], QLatin1String(c.says));
    }
    // The reader's own words come last, in brackets.
    messages_.clear();
    index->ClearSelection();
    index->SelectKey(KeyOf(index, QStringLiteral("lzw.tif")));
    ASSERT_TRUE(index->OnCommand(kIdFileOpen));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(
        messages_.front().endsWith(QStringLiteral("(TIFF compression 5 (LZW) is not supported)")))
        << messages_.front().toStdString();
    // good1.jpg opened each time as the first time: one window.
    EXPECT_EQ(pictures->GetDocuments().size(), open + 1);
}

TEST_F(FolderIndexUnreadable, CanBeDeletedAndRenamed) {
    DiskServerTest::TrashScope trash;
    const QString folder = WriteFolder();
    ASSERT_TRUE(Start());
    app_->GetAppFrame()->GetDriveView()->SetOpenFolderHandler(nullptr);
    app_->ShowFolderInIndex(folder);
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    const int before = index->GetCount();

    index->SelectKey(KeyOf(index, QStringLiteral("notes.jpg")));
    AnswerMessages(QMessageBox::Yes);
    ASSERT_TRUE(index->OnCommand(QzIndexCmd::kDelete));
    EXPECT_TRUE(trash.Holds("notes.jpg"));
    EXPECT_FALSE(ListedNames(index).contains(QStringLiteral("notes.jpg")));
    EXPECT_EQ(index->GetCount(), before - 1);
    EXPECT_EQ(StatusCount(), QStringLiteral("%1 pictures").arg(before - 1));

    index->ClearSelection();
    index->SelectKey(KeyOf(index, QStringLiteral("ccitt.tif")));
    index_app_test::AnswerNextDialog<QzXRenameImage>([](QzXRenameImage* rename) {
        rename->SetNewName(QStringLiteral("fax"));
        rename->accept();
    });
    ASSERT_TRUE(index->OnCommand(QzIndexCmd::kRenamePicture));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/fax.tif")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/ccitt.tif")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ListedNames(index).contains(QStringLiteral("fax.tif")));
}

// Started with such a file, the program says why it cannot open it and
// stays, with its window, rather than ending without a word.
TEST_F(FolderIndexUnreadable, NamedOnTheCommandLineItIsReportedAndTheProgramStays) {
    WriteFolder();
    AnswerMessages(QMessageBox::Ok);
    const QString path = QString::fromStdString(dir_.Path("cmyk.tif"));
    ASSERT_TRUE(Start({path}));
    ASSERT_NE(app_->GetAppFrame(), nullptr);
    EXPECT_TRUE(app_->GetAppFrame()->isVisible());
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_.front(),
              QStringLiteral("The file %1 cannot be opened.\nThe picture in it is damaged, or "
                             "stored in a way this program cannot read.\n(CMYK (separated) "
                             "pictures are not supported)")
                  .arg(path));
    // A file that is no picture at all, named on purpose, is said so too.
    messages_.clear();
    app_->OpenDocumentFile(QString::fromStdString(dir_.Path("notes.txt")));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_.front().endsWith(
        QStringLiteral("It holds no picture or movie of a kind this program reads.")));
}

// The message shows the file's name as the words it is, never as markup.
TEST_F(FolderIndexUnreadable, TheMessageShowsTheNameAsItIs) {
    const QString folder = QFileInfo(QString::fromStdString(dir_.path())).absoluteFilePath();
    const QString name = QStringLiteral("<b>bold</b>.jpg");
    ImageFileTest::WriteFile(dir_.Path(name.toStdString()), "not a picture");
    ASSERT_TRUE(Start());
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    index_app_test::AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        format = box->textFormat();
        box->accept();
    });
    app_->OpenDocumentFile(folder + '/' + name);
    EXPECT_TRUE(shown.contains(name)) << shown.toStdString();
    EXPECT_EQ(format, Qt::PlainText);
}
