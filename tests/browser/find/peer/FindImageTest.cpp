// Finding pictures in files that exiftool and ffmpeg made: date ranges,
// comments, sub-folders, a link that loops, and a search stopped midway.
#include <unistd.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "browser/find/QzXFindImageDlg.h"
#include "core/image/QzProgress.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/movie/QzXQuickTimeDocFile.h"
#include "tests/browser/rename/RenameTestSupport.h"

namespace {

// True only when the program started, ended by itself within 60 seconds and returned 0. A program
// that can't be started makes waitForFinished answer false, so it counts as a failure too.
bool RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A picture exiftool has given a shot date and a comment (either may be
// left out).
void MakePicture(const QString& path, const char* date, const char* comment) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path, "JPEG"));
    QStringList arguments = {QStringLiteral("-q"), QStringLiteral("-overwrite_original")};
    if (date) arguments << QStringLiteral("-DateTimeOriginal=%1").arg(QLatin1String(date));
    if (comment) arguments << QStringLiteral("-UserComment=%1").arg(QLatin1String(comment));
    // With neither tag wanted, the plain saved JPEG is already the result, and exiftool is not run
    // on it.
    if (!date && !comment) return;
    arguments << path;
    ASSERT_TRUE(RunTool(QStringLiteral("exiftool"), arguments));
}

// A progress whose user asks to stop once it has stepped steps times.
class StopAfterSteps : public QzNullProgress
{
public:
    explicit StopAfterSteps(int steps) : left_(steps) {}
    void Step(int n) override { left_ -= n; }
    // The count must fall below zero, not just reach it. Built with 3 and stepped by 1, it goes 2,
    // 1, 0 and still answers 0; the fourth step makes it -1 and asks for the stop.
    int IsCancelled() override { return left_ < 0 ? 1 : 0; }

private:
    int left_;
};

// The folder searched, made once for every case.
class FindFixture : public ::testing::Test
{
protected:
    // Runs once before the first case. If either tool is missing it returns before dir_ is set,
    // and that null pointer is what SetUp later reads as the sign to skip.
    static void SetUpTestSuite() {
        rename_test::EnsureApplication();
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            return;
        dir_ = new TestTempDir;
        const QString root = Root();
        ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("sub")));
        // The dates sit on the edges of a day: a.jpg has the first second of May 1, b.jpg its
        // last, and c.jpg the first second of May 2. The comments differ in the case of the K, so
        // a search that ignored case would show up.
        MakePicture(root + "/a.jpg", "2001:05:01 00:00:00", "Trip to Kyoto");
        MakePicture(root + "/b.jpg", "2001:05:01 23:59:59", "kyoto again");
        MakePicture(root + "/c.jpg", "2001:05:02 00:00:00", nullptr);
        MakePicture(root + "/blank.jpg", "2001:05:01 12:00:00", "                              ");
        MakePicture(root + "/nodate.jpg", nullptr, nullptr);
        MakePicture(root + "/sub/d.jpg", "2001:05:01 08:00:00", "Kyoto station");
        ASSERT_TRUE(
            RunTool(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-f", "lavfi", "-i", "color=c=red:s=32x32:d=0.2", "-metadata",
                     "creation_time=2001-05-01T10:00:00Z", "-c:v", "mjpeg", root + "/clip.mov"}));
        // A file whose ending has no registered kind; no expected list names it.
        QFile notes(root + "/notes.txt");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        notes.close();
        // A link back up: following it would never end.
        ASSERT_EQ(::symlink(".", (root + "/sub/loop").toUtf8().constData()), 0);
        kinds_ = new QzXFileManagerList;
        kinds_->RegisterKind(&QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile, QzDoc::kKindJpeg,
                             QzString("JPEG"), ".jpg");
        kinds_->RegisterKind(&QzXQuickTimeDocFile::CreateQzXQuickTimeDocFile, QzDoc::kKindQuickTime,
                             QzString("QuickTime"), ".mov");
    }
    // Also runs when the set-up returned early, where deleting null does nothing. Clearing the
    // pointers lets a repeated run of the suite start from the same state as the first.
    static void TearDownTestSuite() {
        delete kinds_;
        kinds_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!dir_) GTEST_SKIP() << "exiftool and ffmpeg make the files searched";
    }
    static QString Root() { return QString::fromStdString(dir_->path()); }

    // Cuts the root and its slash from each path and keeps the order of the results. With a root
    // of "/tmp/t", 6 characters, mid(7) turns "/tmp/t/sub/d.jpg" into "sub/d.jpg".
    static QStringList Found(const QzXFindImageDlg& dialog) {
        QStringList names;
        for (const QString& path : dialog.GetResult()) names << path.mid(Root().size() + 1);
        return names;
    }

    // Static because gtest builds a new fixture object for each test, while the folder and the
    // kinds must outlast them all.
    static TestTempDir* dir_;
    static QzXFileManagerList* kinds_;
};

TestTempDir* FindFixture::dir_ = nullptr;
QzXFileManagerList* FindFixture::kinds_ = nullptr;

// The wanted names are compared as a list, so their order counts as well as their presence.
struct FindCase {
    const char* label;
    QzXFindImageDlg::Criteria criteria;
    QStringList want;
};

// A moment in May 2001. Parts left out are zero, so At(1) is the midnight that begins May 1.
QDateTime At(int day, int hour = 0, int minute = 0, int second = 0) {
    return QDateTime(QDate(2001, 5, day), QTime(hour, minute, second));
}

QzXFindImageDlg::Criteria Dates(QDateTime from, QDateTime to, bool sub = false) {
    QzXFindImageDlg::Criteria criteria;
    criteria.byDate = true;
    criteria.from = from;
    criteria.to = to;
    criteria.subFolders = sub;
    return criteria;
}

QzXFindImageDlg::Criteria Comment(const char* text, bool sub) {
    QzXFindImageDlg::Criteria criteria;
    criteria.byComment = true;
    criteria.comment = QLatin1String(text);
    criteria.subFolders = sub;
    return criteria;
}

TEST_F(FindFixture, RangesAndTextsFindTheirPictures) {
    TestConfigHome config;
    // Of the pictures with "Kyoto", a.jpg at 00:00:00 lies before the 06:00 start, and sub/d.jpg
    // at 08:00 lies inside. The others in range lack the word, so each criterion alone would find
    // more than the two together.
    QzXFindImageDlg::Criteria both = Dates(At(1, 6), At(1, 23, 0, 1), true);
    both.byComment = true;
    both.comment = QStringLiteral("Kyoto");
    // An end at midnight takes in its whole day: At(1) to At(1) finds b.jpg at 23:59:59 but not
    // c.jpg one second later. Once seconds are given the end is exact, so 00:00:01 on May 2 lets
    // c.jpg in. The single blank is found inside "Trip to Kyoto" and "kyoto again", while
    // blank.jpg, whose comment is nothing but blanks, is not listed.
    const FindCase cases[] = {
        {"a day given as midnight to midnight",
         Dates(At(1), At(1)),
         {"a.jpg", "b.jpg", "blank.jpg", "clip.mov"}},
        {"the same with sub-folders",
         Dates(At(1), At(1), true),
         {"a.jpg", "b.jpg", "blank.jpg", "clip.mov", "sub/d.jpg"}},
        {"an hour given keeps its minutes open",
         Dates(At(1, 8), At(1, 10), true),
         {"clip.mov", "sub/d.jpg"}},
        {"seconds given are the bound",
         Dates(At(1, 23, 59, 58), At(2, 0, 0, 1)),
         {"b.jpg", "c.jpg"}},
        {"comments are matched with case", Comment("Kyoto", true), {"a.jpg", "sub/d.jpg"}},
        {"blanks are no comment", Comment(" ", false), {"a.jpg", "b.jpg"}},
        {"date and comment together", both, {"sub/d.jpg"}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.label);
        QzXFindImageDlg dialog;
        dialog.SetFileKinds(kinds_);
        dialog.SetCriteria(c.criteria);
        dialog.Search(Root());
        EXPECT_EQ(Found(dialog), c.want);
    }
}

TEST_F(FindFixture, AStoppedSearchKeepsWhatItFound) {
    TestConfigHome config;
    QzXFindImageDlg dialog;
    dialog.SetFileKinds(kinds_);
    dialog.SetCriteria(Dates(At(1), At(1)));
    // a.jpg, b.jpg, blank.jpg are the first three entries; stop before c.jpg.
    StopAfterSteps progress(3);
    // A full search over these dates would also list clip.mov, so its absence from the result
    // shows that the search ended early.
    dialog.Search(Root(), &progress);
    EXPECT_EQ(Found(dialog), QStringList({"a.jpg", "b.jpg", "blank.jpg"}));
    EXPECT_TRUE(dialog.WasStopped());
    QzNullProgress runsThrough;
    // The same dialog searches again: the earlier finds are dropped first, and a search that runs
    // through must take back the stopped mark.
    dialog.ClearResult();
    dialog.Search(Root(), &runsThrough);
    EXPECT_FALSE(dialog.WasStopped());
}

TEST_F(FindFixture, OkChecksTheChoicesAndKeepsTheHistory) {
    TestConfigHome config;
    // An empty folder text stands for the fixture's root. Only the last case is accepted: a valid
    // search without finds still closes the dialog with OK, though it shows a message.
    struct {
        const char* label;
        QzXFindImageDlg::Criteria criteria;
        const char* folder;
        const char* message;
        bool accepted;
    } cases[] = {
        {"no criterion", QzXFindImageDlg::Criteria{}, "",
         "Choose a date range, a comment to look for, or both.", false},
        {"an empty comment", Comment("   ", false), "", "Type the comment to look for.", false},
        {"dates the wrong way round", Dates(At(2), At(1)), "",
         "The first date is later than the last date.", false},
        {"a folder that is not there", Dates(At(1), At(1)), "/no/such/folder",
         "The folder does not exist or holds nothing. Choose another folder.", false},
        {"nothing found", Comment("Osaka", true), "", "No pictures were found.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        rename_test::ScriptedBoxes boxes;
        QzXFindImageDlg dialog;
        dialog.SetFileKinds(kinds_);
        dialog.SetCriteria(c.criteria);
        dialog.SetFolderText(*c.folder ? QLatin1String(c.folder) : Root());
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        // Each case must show exactly one message. This is an ASSERT because the next line reads
        // element 0.
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], QString::fromUtf8(c.message));
    }
    // The folder searched heads the history of the next dialog.
    QzXFindImageDlg next;
    // value(0) gives an empty string for an empty list, so a missing history fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(next.GetHistory().value(0), Root());
}

}  // namespace
