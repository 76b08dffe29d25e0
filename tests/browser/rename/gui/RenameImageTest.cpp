// Renaming one picture: the name it ends up with, its sound companion, what
// is asked, and that a file in the way is never lost; on the real disk and
// on a disk that ignores letter case.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <string>

#include "browser/rename/QzXRenameImage.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/platform/shell/ShellTestSupport.h"

namespace {

using rename_test::FilesIn;
using rename_test::MakeFiles;
using rename_test::ScriptedBoxes;

// The entry of path's folder whose name equals path's ignoring case, as a
// disk like vfat finds it; empty when none.
QString CaseBlindEntry(const QString& path) {
    const QFileInfo info(path);
    // Hidden files are searched as well, since they also hold their names. The result carries the
    // spelling found on the disk, not the one asked for.
    for (const QString& name : QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden))
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return info.absolutePath() + QLatin1Char('/') + name;
    return QString();
}

// A disk that ignores letter case: a name is taken when any letters of it
// are, the file's own old spelling included, as vfat answers.
class CaseBlindDisk : public QzShellSystem
{
public:
    // The check looks for the target in any spelling, so a direct rename of photo1.jpg to
    // PHOTO1.jpg fails with EEXIST while photo1.jpg is there. The case-only rename below must
    // succeed all the same.
    int RenameNoReplace(const char* from, const char* to) override {
        if (!CaseBlindEntry(QString::fromUtf8(to)).isEmpty()) {
            errno = EEXIST;
            return -1;
        }
        return QzShellSystem::RenameNoReplace(from, to);
    }
};

// Both spellings of a name give the same identity here, which lets the dialog tell a file that
// meets itself from another file in the way.
std::optional<QzFileId> CaseBlindId(const QString& path) {
    const QString entry = CaseBlindEntry(path);
    return entry.isEmpty() ? std::nullopt : QzFileIdOf(entry);
}

struct RenameDiskKind {
    const char* label;
    bool caseBlind;
};
// Both kinds work in the same sort of temporary folder; the case-blind one differs only in the
// lookup and the rename handed to the dialog.
const RenameDiskKind kRenameDisks[] = {{"ext4-like", false}, {"case-blind", true}};

// The dialog is given a bare pointer to blind, so the caller declares the disk before the dialog
// and it is destroyed after it. A null sound becomes an empty path, meaning no companion.
std::unique_ptr<QzXRenameImage> SingleRenameDialog(const TestTempDir& dir, const char* picture,
                                                   const char* sound, const RenameDiskKind& disk,
                                                   CaseBlindDisk* blind) {
    auto dialog = std::make_unique<QzXRenameImage>(
        QString::fromStdString(dir.Path(picture)),
        sound ? QString::fromStdString(dir.Path(sound)) : QString());
    // The two are set together so that they agree. With only one replaced, the dialog's check and
    // its rename would disagree on whether a name is taken.
    if (disk.caseBlind) {
        dialog->SetFileIdSource(CaseBlindId);
        dialog->SetShellSystem(blind);
    }
    return dialog;
}

// One rename that needs no question. The after list is sorted by name and doubles as the list of
// targets: entry 0 is the picture and entry 1, where there is a sound, its companion.
struct SingleRenameCase {
    const char* label;
    std::initializer_list<const char*> files;
    const char* picture;
    const char* sound;
    const char* typed;
    QStringList after;  // the folder afterwards
};

TEST(RenameImageTest, TheNewNameKeepsThePicturesExtension) {
    rename_test::EnsureApplication();
    // An extension equal to the picture's own apart from letter case is taken as typed, so
    // holiday.JPG stays. A different one does not replace it: holiday.tif becomes holiday.tif.jpg.
    const SingleRenameCase cases[] = {
        {"sound follows",
         {"photo1.jpg", "photo1.wav"},
         "photo1.jpg",
         "photo1.wav",
         "holiday",
         {"holiday.jpg", "holiday.wav"}},
        {"same extension in capitals",
         {"photo1.jpg"},
         "photo1.jpg",
         nullptr,
         "holiday.JPG",
         {"holiday.JPG"}},
        {"another extension is kept as part of the name",
         {"photo1.jpg"},
         "photo1.jpg",
         nullptr,
         "holiday.tif",
         {"holiday.tif.jpg"}},
        {"a four-letter extension", {"a.jpeg"}, "a.jpeg", nullptr, "b.jpeg", {"b.jpeg"}},
        {"case only, no twin",
         {"photo1.jpg", "photo1.wav"},
         "photo1.jpg",
         "photo1.wav",
         "PHOTO1.jpg",
         {"PHOTO1.jpg", "PHOTO1.wav"}},
    };
    for (const RenameDiskKind& disk : kRenameDisks) {
        for (const SingleRenameCase& c : cases) {
            SCOPED_TRACE(std::string(disk.label) + ": " + c.label);
            TestTrashHome trash;
            TestTempDir dir;
            for (const char* name : c.files) MakeFiles(dir.path(), {name});
            ContentLedger ledger;
            ledger.Record(dir.path(), trash.Trash());
            ScriptedBoxes boxes;
            CaseBlindDisk blind;
            auto dialog = SingleRenameDialog(dir, c.picture, c.sound, disk, &blind);
            dialog->SetNewName(QLatin1String(c.typed));
            dialog->accept();
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            // The text after the arrows is only evaluated when the check fails, and then there is
            // a first text to show.
            EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
            EXPECT_EQ(FilesIn(dir.path()), c.after);
            EXPECT_EQ(dialog->GetNewPath(),
                      QString::fromStdString(dir.Path(c.after[0].toStdString())));
            // On the case-blind disk PHOTO1.jpg is found as taken, but by the picture itself, so
            // it must not count as a replaced file.
            EXPECT_FALSE(dialog->HasReplacedFile());
            std::map<std::string, std::string> moved;
            moved[dir.Path(c.picture)] = dir.Path(c.after[0].toStdString());
            if (c.sound) moved[dir.Path(c.sound)] = dir.Path(c.after[1].toStdString());
            EXPECT_EQ(ledger.Lost({}, moved), std::vector<std::string>());
        }
    }
}

// Uses the real disk, which has to tell letter case apart for the two files to exist side by side.
// The same typed name that passes without a question when there is no twin must be asked about
// here.
TEST(RenameImageTest, ADistinctTwinInOtherCaseIsAskedAboutAndKeptOnNo) {
    rename_test::EnsureApplication();
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        TestTrashHome trash;
        TestTempDir dir;
        MakeFiles(dir.path(), {"photo1.jpg", "PHOTO1.jpg"});
        ContentLedger ledger;
        ledger.Record(dir.path(), trash.Trash());
        ScriptedBoxes boxes;
        boxes.answers = {answer};
        QzXRenameImage dialog(QString::fromStdString(dir.Path("photo1.jpg")), QString());
        dialog.SetNewName(QStringLiteral("PHOTO1.jpg"));
        dialog.accept();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_TRUE(boxes.texts[0].contains(QLatin1String("PHOTO1.jpg")));
        if (answer == QMessageBox::No) {
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            // Capitals sort before small letters in this listing, so the twin comes first.
            EXPECT_EQ(FilesIn(dir.path()), QStringList({"PHOTO1.jpg", "photo1.jpg"}));
            EXPECT_EQ(ledger.Lost(), std::vector<std::string>());
        } else {
            EXPECT_TRUE(dialog.HasReplacedFile());
            EXPECT_EQ(FilesIn(dir.path()), QStringList({"PHOTO1.jpg"}));
            // The twin went to the trash, the picture took its name.
            EXPECT_EQ(ledger.Lost({}, {{dir.Path("photo1.jpg"), dir.Path("PHOTO1.jpg")}}),
                      std::vector<std::string>());
        }
    }
}

TEST(RenameImageTest, NamesThatAreNoNamesAreRefused) {
    rename_test::EnsureApplication();
    TestTempDir dir;
    MakeFiles(dir.path(), {"photo1.jpg"});
    // Each message starts with the name as typed, so the empty name gives a text that begins with
    // the space.
    const char* const kNotAName = " holds a folder; type a name only.";
    const char* const kInvalid = " is not a valid file name.";
    const struct {
        const char* typed;
        const char* rename;  // the message of the rename dialog, after the name
    } cases[] = {
        {"c:holiday", kNotAName}, {"trip/holiday", kNotAName},
        {"holiday?", kInvalid},   {"", kInvalid},
        {"..", kInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The same names go through both dialogs. The pointer is to the base class, so the steps
        // after creation are shared and only the expected message differs.
        for (bool rotate : {false, true}) {
            ScriptedBoxes boxes;
            std::unique_ptr<QzXRenameImage> dialog;
            const QString path = QString::fromStdString(dir.Path("photo1.jpg"));
            if (rotate)
                dialog = std::make_unique<QzXRotateRenameImage>(path);
            else
                dialog = std::make_unique<QzXRenameImage>(path, QString());
            dialog->SetNewName(QLatin1String(c.typed));
            dialog->accept();
            EXPECT_NE(dialog->result(), QDialog::Accepted);
            ASSERT_EQ(boxes.texts.size(), 1u);
            // The turned picture's prompt has one message for every bad name.
            EXPECT_EQ(boxes.texts[0], QLatin1String(c.typed) + (rotate ? kInvalid : c.rename));
        }
    }
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"photo1.jpg"}));
}

TEST(RenameImageTest, TheTurnedPicturesNameIsCheckedButNothingMoves) {
    rename_test::EnsureApplication();
    TestTempDir dir;
    MakeFiles(dir.path(), {"photo1.jpg", "taken.jpg"});
    // Only the name taken.jpg is in use, so the Ok answers of the first two rows are not meant to
    // be needed. As in the plain rename, turned.png gets the picture's extension and becomes
    // turned.png.jpg.
    for (const auto& [typed, answer, accepted, path] :
         std::vector<std::tuple<const char*, QMessageBox::StandardButton, bool, const char*>>{
             {"turned", QMessageBox::Ok, true, "turned.jpg"},
             {"turned.png", QMessageBox::Ok, true, "turned.png.jpg"},
             {"taken", QMessageBox::No, false, ""},
             {"taken", QMessageBox::Yes, true, "taken.jpg"},
         }) {
        SCOPED_TRACE(typed);
        ScriptedBoxes boxes;
        boxes.answers = {answer};
        QzXRotateRenameImage dialog(QString::fromStdString(dir.Path("photo1.jpg")));
        dialog.SetNewName(QLatin1String(typed));
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted);
        // An empty path in the table stands for a declined name, after which the dialog must
        // report no new path.
        EXPECT_EQ(dialog.GetNewPath(), *path ? QString::fromStdString(dir.Path(path)) : QString());
    }
    // After four runs both files are still there, even though one run answered Yes to taking over
    // taken.jpg: this dialog only settles the name.
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"photo1.jpg", "taken.jpg"}));
}

TEST(RenameImageTest, AFileInTheWayIsAskedAboutAndGoesToTheTrash) {
    rename_test::EnsureApplication();
    TestTrashHome trash;
    TestTempDir dir;
    MakeFiles(dir.path(), {"photo1.jpg", "photo1.wav", "holiday.jpg", "holiday.wav"});
    ContentLedger ledger;
    ledger.Record(dir.path(), trash.Trash());
    ScriptedBoxes boxes;
    // One Yes for holiday.jpg and one for holiday.wav; the picture and its sound are asked about
    // separately.
    boxes.answers = {QMessageBox::Yes, QMessageBox::Yes};
    QzXRenameImage dialog(QString::fromStdString(dir.Path("photo1.jpg")),
                          QString::fromStdString(dir.Path("photo1.wav")));
    dialog.SetNewName(QStringLiteral("holiday"));
    dialog.accept();
    EXPECT_EQ(boxes.texts.size(), 2u);
    EXPECT_TRUE(dialog.HasReplacedFile());
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"holiday.jpg", "holiday.wav"}));
    // Only the two renamed files are listed as moved. The old holiday files had contents of their
    // own and are not listed, so the ledger has to find them in the trash.
    EXPECT_EQ(ledger.Lost({}, {{dir.Path("photo1.jpg"), dir.Path("holiday.jpg")},
                               {dir.Path("photo1.wav"), dir.Path("holiday.wav")}}),
              std::vector<std::string>());
}

}  // namespace
