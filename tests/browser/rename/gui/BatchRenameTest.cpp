// The batch rename: the names it works out, what it refuses and why, the
// order it renames in, and that no file is ever lost on the way.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDateTime>
#include <map>
#include <set>
#include <string>

#include "browser/rename/QzBatchRenamer.h"
#include "browser/rename/QzXRenameAll.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/platform/shell/ShellTestSupport.h"

namespace {

using rename_test::FilesIn;
using rename_test::MakeFiles;
using rename_test::ScriptedBoxes;

// Checks the batch rename in two halves that meet only in their data. The first half drives
// QzXRenameAll: old paths and choices go in, and new names, a refusal message or the direction to
// rename in come out, with scripted answers in place of message boxes. The second half hands files
// and ready-made names straight to QzBatchRenamer, so it can set up states the dialog would have
// refused. There a ledger records the folder before the run and afterwards accounts for each file,
// given the moves that were expected.
QString Native(const TestTempDir& dir, const char* name) {
    return QString::fromStdString(dir.Path(name));
}

// One set of choices and the names it must give. The digits value is one less than the width of
// the number: 0 gives p8, 1 gives Trip07 and 3 gives 0001.
struct NameCase {
    const char* label;
    bool typed;
    const char* base;
    const char* start;
    int digits;
    int dateFormat;
    std::vector<const char*> files;
    QStringList want;
};

TEST(BatchRenameTest, NamesFollowTheChoices) {
    rename_test::EnsureApplication();
    TestConfigHome config;
    // The counter goes up by one per file in the order added: start 7 with two digits gives 07,
    // 08, 09. With one digit, start 8 gives 8, 9 and then 0. In the date cases the base is empty
    // and the name is the date, an underscore and the number.
    const NameCase cases[] = {
        {"typed keeps each extension",
         true,
         "Trip",
         "7",
         1,
         0,
         {"a.jpg", "b.JPG", "c.tif"},
         {"Trip07.jpg", "Trip08.JPG", "Trip09.tif"}},
        {"four-digit year", false, "", "1", 3, 1, {"a.jpg"}, {"20010315_0001.jpg"}},
        {"two-digit year", false, "", "1", 3, 0, {"a.jpg"}, {"010315_0001.jpg"}},
        {"month first", false, "", "0", 0, 3, {"a.jpg"}, {"03152001_0.jpg"}},
        {"day first, short", false, "", "0", 1, 4, {"a.jpg"}, {"150301_00.jpg"}},
        {"the counter wraps",
         true,
         "p",
         "8",
         0,
         0,
         {"a.jpg", "b.jpg", "c.jpg"},
         {"p8.jpg", "p9.jpg", "p0.jpg"}},
        {"no extension", true, "x", "0", 0, 0, {"README"}, {"x0"}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        QzXRenameAll dialog;
        for (const char* file : c.files) dialog.AddOldPath(QStringLiteral("/pics/") + file);
        dialog.SetTypedMode(c.typed);
        dialog.SetBaseName(QLatin1String(c.base));
        dialog.SetStartNumber(QLatin1String(c.start));
        dialog.SetDigits(c.digits);
        dialog.SetDateFormat(c.dateFormat);
        // 15 March 2001, as the picture's Exif data gives it.
        dialog.SetShotDateSource(
            [](const QString&) { return QDateTime(QDate(2001, 3, 15), QTime(10, 20, 30)); });
        // Building the names alone asks nothing, so the wrapping case passes here without a
        // message box; accept() is where the wrap is asked about.
        ASSERT_TRUE(dialog.BuildNewNames());
        EXPECT_EQ(dialog.GetNewNames(), c.want);
    }
}

TEST(BatchRenameTest, DateNamesOfTheLastCentury) {
    const QDate date(1999, 12, 31);
    // The place in this list is the format number. Formats 0 and 1 put the year first, 2 and 3 the
    // month, 4 and 5 the day; the even ones write two digits of the year and the odd ones four.
    const char* want[] = {"991231", "19991231", "123199", "12311999", "311299", "31121999"};
    for (int format = 0; format < 6; ++format)
        EXPECT_EQ(QzXRenameAll::FormatDate(date, format), QLatin1String(want[format])) << format;
}

// One bad set of choices and the whole message it must bring. The files member is only a count;
// the test makes up that many paths.
struct RefusalCase {
    const char* label;
    const char* base;
    const char* start;
    int digits;
    int files;
    const char* message;  // as the user reads it
};

TEST(BatchRenameTest, OkRefusesWhatCannotBeNumbered) {
    rename_test::EnsureApplication();
    TestConfigHome config;
    // One digit gives ten numbers, 0 to 9, so twelve files cannot all have their own. Start 100
    // with digits 1 needs three places where two are chosen. The last case passes the checks on
    // the base name and fails on the finished name, which is why its message shows p?0.jpg.
    const RefusalCase cases[] = {
        {"twelve files, one digit", "p", "0", 0, 12,
         "There are more pictures than numbers with these digits."},
        {"no base name", "", "0", 0, 1, "Type a name for the pictures."},
        {"start is no number", "p", "x1", 0, 1,
         "The first number must be a whole number from 0 to 9999."},
        {"start above 9999", "p", "10000", 3, 1,
         "The first number must be a whole number from 0 to 9999."},
        {"start has too many digits", "p", "100", 1, 1,
         "The first number has more digits than chosen."},
        {"a drive in the base name", "c:p", "0", 0, 1, "c:p holds a folder; type a name only."},
        {"a folder in the base name", "a\\p", "0", 0, 1, "a\\p holds a folder; type a name only."},
        {"a character no name may hold", "p?", "0", 0, 1, "p?0.jpg is not a valid file name."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedBoxes boxes;
        QzXRenameAll dialog;
        // These paths need not exist, since each case is refused because of the choices typed.
        for (int i = 0; i < c.files; ++i)
            dialog.AddOldPath(QStringLiteral("/nowhere/f%1.jpg").arg(i));
        dialog.SetBaseName(QLatin1String(c.base));
        dialog.SetStartNumber(QLatin1String(c.start));
        dialog.SetDigits(c.digits);
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // The script is empty, so the box is answered with OK. Exactly one text shows that this OK
        // closes the refusal and does not carry the dialog on to another question.
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], QString::fromUtf8(c.message));
    }
}

TEST(BatchRenameTest, AWrappingCounterIsAskedAbout) {
    rename_test::EnsureApplication();
    TestConfigHome config;
    // Three files from 8 with one digit get 8, 9 and 0. That is allowed, unlike twelve files on
    // ten numbers, but only after the user agrees: Cancel must leave the dialog unaccepted and OK
    // must accept it.
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
        ScriptedBoxes boxes;
        boxes.answers = {answer};
        QzXRenameAll dialog;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            dialog.AddOldPath(QStringLiteral("/nowhere/") + QLatin1String(name));
        dialog.SetBaseName(QStringLiteral("p"));
        dialog.SetStartNumber(QStringLiteral("8"));
        dialog.SetDigits(0);
        dialog.accept();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_TRUE(boxes.texts[0].contains(QLatin1String(" 9 ")));
        EXPECT_EQ(dialog.result() == QDialog::Accepted, answer == QMessageBox::Ok);
    }
}

// The typed choices of the order cases: base "p", one digit.
QzXRenameAll* OrderDialog(const TestTempDir& dir, std::initializer_list<const char*> selected,
                          const char* start) {
    // The caller owns the dialog; the tests put it straight into a unique_ptr. Typed mode is not
    // set here, so these cases rest on the dialog starting in it.
    auto* dialog = new QzXRenameAll;
    for (const char* name : selected) dialog->AddOldPath(Native(dir, name));
    dialog->SetBaseName(QStringLiteral("p"));
    dialog->SetStartNumber(QLatin1String(start));
    dialog->SetDigits(0);
    return dialog;
}

TEST(BatchRenameTest, AChainUpwardsRunsFromTheLast) {
    rename_test::EnsureApplication();
    TestConfigHome config;
    TestTempDir dir;
    MakeFiles(dir.path(), {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"});
    std::unique_ptr<QzXRenameAll> dialog(
        OrderDialog(dir, {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"}, "2"));
    // The names become p2 to p6, so each target except p6 is still held by the next file in the
    // list. Going first to last, p1 would run into p2; going last to first, p5 moves to the free
    // p6 and each step then frees the name the next one needs.
    ASSERT_TRUE(dialog->ValidateNames());
    EXPECT_TRUE(dialog->IsReverse());

    // Downwards, first to last is the order that works.
    TestTempDir other;
    MakeFiles(other.path(), {"p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"});
    std::unique_ptr<QzXRenameAll> down(
        OrderDialog(other, {"p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"}, "1"));
    // Here p2 moves to the free p1 first, which frees p2 for p3, and so on. Starting from the last
    // would run p5 into p4.
    ASSERT_TRUE(down->ValidateNames());
    EXPECT_FALSE(down->IsReverse());
}

// A folder and a selection whose new names collide. A file listed in files but not in selected
// stays where it is, so its name can never become free.
struct TakenCase {
    const char* label;
    std::initializer_list<const char*> files;     // on the disk
    std::initializer_list<const char*> selected;  // in display order
    const char* start;
    const char* refused;  // the new name the message names
};

TEST(BatchRenameTest, ATargetThatStaysTakenIsRefused) {
    rename_test::EnsureApplication();
    TestConfigHome config;
    const TakenCase cases[] = {
        // p0 -> p9 and p9 -> p0: neither order frees a name first.
        {"a swap", {"p0.jpg", "p9.jpg"}, {"p0.jpg", "p9.jpg"}, "9", "p0.jpg"},
        {"a file not selected", {"a.jpg", "p1.jpg"}, {"a.jpg"}, "1", "p1.jpg"},
        // p1 -> p2 first frees p1 for a, but p2 belongs to nobody selected.
        {"a chain ending on a file not selected",
         {"a.jpg", "p1.jpg", "p2.jpg"},
         {"a.jpg", "p1.jpg"},
         "1",
         "p2.jpg"},
    };
    for (const TakenCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestTempDir dir;
        for (const char* name : c.files) MakeFiles(dir.path(), {name});
        ScriptedBoxes boxes;
        std::unique_ptr<QzXRenameAll> dialog(OrderDialog(dir, c.selected, c.start));
        dialog->accept();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        // The swap wraps from 9 to 0, so a question about the wrap may come before the refusal.
        // The empty script answers it with OK, and the last text is the one to look at.
        ASSERT_FALSE(boxes.texts.empty());
        EXPECT_TRUE(boxes.texts.back().contains(QLatin1String(c.refused)))
            << boxes.texts.back().toStdString();
    }
}

// Relies on a disk that tells letter case apart, since IMG1.JPG and img1.JPG must be two files. A
// check that compared names ignoring case would take the img1.JPG in the way for the selected
// IMG1.JPG, and think it was about to move.
TEST(BatchRenameTest, ASelectedFileBesideAnUnselectedTwinInOtherCaseIsRefused) {
    rename_test::EnsureApplication();
    TestConfigHome config;
    TestTempDir dir;
    // Renaming a.JPG to img1.JPG would land on the unselected img1.JPG; the
    // selected IMG1.JPG only looks like it.
    MakeFiles(dir.path(), {"a.JPG", "IMG1.JPG", "img1.JPG"});
    ScriptedBoxes boxes;
    auto dialog = std::make_unique<QzXRenameAll>();
    dialog->AddOldPath(Native(dir, "a.JPG"));
    dialog->AddOldPath(Native(dir, "IMG1.JPG"));
    dialog->SetBaseName(QStringLiteral("img"));
    dialog->SetStartNumber(QStringLiteral("1"));
    dialog->SetDigits(0);
    EXPECT_FALSE(dialog->ValidateNames());
    // Index 0 is a.JPG, the first path added, whose target is the unselected file.
    EXPECT_EQ(dialog->GetFailingIndex(), 0);
}

TEST(BatchRenameTest, OnACaseBlindDiskACaseOnlyRenameIsTheFileItself) {
    rename_test::EnsureApplication();
    TestConfigHome config;
    TestTempDir dir;
    MakeFiles(dir.path(), {"IMG1.jpg", "IMG2.jpg"});
    auto dialog = std::make_unique<QzXRenameAll>();
    // A disk that finds names ignoring case, as vfat does.
    dialog->SetFileIdSource([](const QString& path) -> std::optional<QzFileId> {
        const QFileInfo info(path);
        for (const QString& name : QDir(info.absolutePath()).entryList(QDir::Files))
            if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
                return QzFileIdOf(info.absolutePath() + QLatin1Char('/') + name);
        return std::nullopt;
    });
    dialog->AddOldPath(Native(dir, "IMG1.jpg"));
    dialog->AddOldPath(Native(dir, "IMG2.jpg"));
    dialog->SetBaseName(QStringLiteral("img"));
    dialog->SetStartNumber(QStringLiteral("1"));
    dialog->SetDigits(0);
    ASSERT_TRUE(dialog->ValidateNames());
    // Each file meets only itself at its target, so nothing calls for the reverse order.
    EXPECT_FALSE(dialog->IsReverse());
}

// ---- the renaming ----

// A disk whose N-th rename fails as a full or broken disk would.
class FailingRenameDisk : public QzShellSystem
{
public:
    // Counts from 1. The counter is raised before it is compared, so the default 0 never fails a
    // rename.
    int failAt = 0;
    int renames = 0;
    int RenameNoReplace(const char* from, const char* to) override {
        if (++renames == failAt) {
            // Sets errno as the system call would and leaves the files untouched, so the renamer
            // sees an ordinary disk error.
            errno = EIO;
            return -1;
        }
        return QzShellSystem::RenameNoReplace(from, to);
    }
};

// Builds the renamer's input in the order of names. An item gets a sound path only when that file
// exists at the time of the call, so MakeFiles has to come first; otherwise the path stays empty.
std::vector<QzBatchRenamer::Item> Items(const TestTempDir& dir,
                                        std::initializer_list<const char*> names) {
    std::vector<QzBatchRenamer::Item> items;
    for (const char* name : names) {
        QzBatchRenamer::Item item{Native(dir, name), QString()};
        const QString sound = QzSoundPathFor(item.path);
        if (QFileInfo::exists(sound)) item.soundPath = sound;
        items.push_back(item);
    }
    return items;
}

TEST(BatchRenameTest, AChainRenamedInReverseKeepsEveryFile) {
    rename_test::EnsureApplication();
    TestTrashHome trash;
    TestTempDir dir;
    MakeFiles(dir.path(), {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p3.wav"});
    ContentLedger ledger;
    ledger.Record(dir.path(), trash.Trash());
    QzBatchRenamer renamer;
    const QStringList names = {"p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg"};
    // The final true asks for last to first, which this chain needs: p5 goes to p6 before p4 takes
    // its place.
    ASSERT_TRUE(
        renamer.Run(Items(dir, {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"}), names, true));
    // Tells the ledger where each old file should be now. The files hold their own names as
    // contents, so an overwritten or swapped one does not match. The sound p3.wav belongs to
    // p3.jpg and follows it to p4.wav.
    std::map<std::string, std::string> moved;
    for (int i = 1; i <= 5; ++i)
        moved[dir.Path("p" + std::to_string(i) + ".jpg")] =
            dir.Path("p" + std::to_string(i + 1) + ".jpg");
    moved[dir.Path("p3.wav")] = dir.Path("p4.wav");
    EXPECT_EQ(ledger.Lost({}, moved), std::vector<std::string>());
    EXPECT_EQ(renamer.GetDone().size(), 5u);
    // The index is the item's place in the list given to Run, while the done list is in the order
    // of the work. The first entry is therefore item 4, p5.jpg.
    EXPECT_EQ(renamer.GetDone().front().index, 4);  // the last went first
}

TEST(BatchRenameTest, AFailureMidChainStopsWithNothingOverwritten) {
    rename_test::EnsureApplication();
    TestTrashHome trash;
    TestTempDir dir;
    MakeFiles(dir.path(), {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"});
    ContentLedger ledger;
    ledger.Record(dir.path(), trash.Trash());
    FailingRenameDisk disk;
    disk.failAt = 2;  // p4 -> p5 goes, p3 -> p4 fails
    QzBatchRenamer renamer(nullptr, &disk);
    EXPECT_FALSE(renamer.Run(Items(dir, {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"}),
                             {"p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"}, true));
    // Item 2 is p3.jpg, the second to be tried but third in the list; the failing index counts in
    // the list too, even in reverse.
    EXPECT_EQ(renamer.GetFailedIndex(), 2);
    EXPECT_EQ(renamer.GetError(), EIO);
    EXPECT_TRUE(renamer.FailureText().contains(Native(dir, "p3.jpg")));
    EXPECT_EQ(ledger.Lost({}, {{dir.Path("p4.jpg"), dir.Path("p5.jpg")}}),
              std::vector<std::string>());
    // p5.jpg is the old p4.jpg, which stays under its new name. The name p4.jpg is left free, and
    // p1 and p2 are not tried after the failure.
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"p1.jpg", "p2.jpg", "p3.jpg", "p5.jpg"}));
}

TEST(BatchRenameTest, ATargetMadeAfterTheCheckStopsTheBatchUntouched) {
    rename_test::EnsureApplication();
    TestTrashHome trash;
    TestTempDir dir;
    MakeFiles(dir.path(), {"p1.jpg", "p2.jpg", "p3.jpg"});
    ContentLedger ledger;
    ledger.Record(dir.path(), trash.Trash());
    // p1 -> p2 -> ... forwards would run into p3, which someone made after
    // the dialog checked: replacing it would destroy it.
    QzBatchRenamer renamer;
    // Calling Run directly skips the dialog's check, so p3.jpg is already there when p2 should
    // take its name. The first rename fails with EEXIST and the batch stops at item 0, before p1
    // is tried.
    EXPECT_FALSE(renamer.Run(Items(dir, {"p2.jpg", "p1.jpg"}), {"p3.jpg", "p2.jpg"}, false));
    EXPECT_EQ(renamer.GetFailedIndex(), 0);
    EXPECT_EQ(renamer.GetError(), EEXIST);
    // No moves are given, because each file must still be under its old name.
    EXPECT_EQ(ledger.Lost(), std::vector<std::string>());
}

TEST(BatchRenameTest, ASoundCompanionFollowsAndAReadOnlyTargetIsAskedTwice) {
    rename_test::EnsureApplication();
    // Scripted answers, the number of questions they must lead to, and whether a.wav ends up
    // replacing q1.wav. A No to the first question ends the matter; a Yes brings a second one,
    // because the target is read-only.
    struct Case {
        std::deque<QMessageBox::StandardButton> answers;
        size_t questions;
        bool replaced;
    } cases[] = {
        {{QMessageBox::No}, 1, false},
        {{QMessageBox::Yes, QMessageBox::No}, 2, false},
        {{QMessageBox::Yes, QMessageBox::Yes}, 2, true},
    };
    for (const Case& c : cases) {
        TestTrashHome trash;
        TestTempDir dir;
        MakeFiles(dir.path(), {"a.jpg", "a.wav", "q1.wav"});
        // Write permission is taken away after the file has its contents; this is what brings the
        // second question.
        ASSERT_EQ(::chmod(dir.Path("q1.wav").c_str(), 0444), 0);
        ContentLedger ledger;
        ledger.Record(dir.path(), trash.Trash());
        ScriptedBoxes boxes;
        boxes.answers = c.answers;
        QzBatchRenamer renamer;
        // Run succeeds even when the sound's replacement is declined: the picture still becomes
        // q1.jpg and a.wav keeps its name. That is why the picture's move is expected in all three
        // cases, and the sound's only when replaced.
        ASSERT_TRUE(renamer.Run(Items(dir, {"a.jpg"}), {"q1.jpg"}, false));
        EXPECT_EQ(boxes.texts.size(), c.questions);
        std::map<std::string, std::string> moved = {{dir.Path("a.jpg"), dir.Path("q1.jpg")}};
        if (c.replaced) {
            moved[dir.Path("a.wav")] = dir.Path("q1.wav");
            EXPECT_EQ(renamer.GetDone()[0].newSoundPath, Native(dir, "q1.wav"));
        } else {
            EXPECT_TRUE(QFileInfo::exists(Native(dir, "a.wav")));
        }
        // The replaced sound is in the trash, not gone.
        EXPECT_EQ(ledger.Lost({}, moved), std::vector<std::string>());
    }
}

}  // namespace
