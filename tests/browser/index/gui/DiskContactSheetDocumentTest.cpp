// The folder index document's file commands over the real folder server:
// renaming one picture and many, what the drive tree's watch hears of it,
// and the rules that enable the commands.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <functional>

#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/rename/QzXRenameAll.h"
#include "browser/rename/QzXRenameImage.h"
#include "platform/shell/QzFolderWatcher.h"
#include "platform/ui/QzCmdUI.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

// The folder document with recording views, its dialogs answered by the
// test.
class FolderDocument : public VelmoraDiskContactSheetDocument
{
public:
    // Called by RunDialog in place of showing a dialog. While it is empty, every dialog counts as
    // rejected, so a test that expects a command to go through must set it first.
    std::function<int(QDialog*)> answer;
    IndexTest::RecordingView sheet;
    IndexTest::RecordingView table;

    FolderDocument() {
        sheet.shown = true;
        SetViews(&sheet, &table);
    }
    bool Open(const std::string& folder) {
        QzString location(folder.c_str());
        return OpenLocation(&location, 0);
    }
    // Sorted, so that tests can compare against a fixed list without relying on the order the
    // catalog keeps its pictures in.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int position = 0; position < GetCount(); ++position) {
            QzString name;
            QzCS_ImageFileName(GetKeyAt(position), &name);
            names.push_back(name.GetText());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Walks the positions and gives the key of the first picture with exactly this file name, or
    // -1 when none has it.
    int32_t KeyNamed(const std::string& wanted) const {
        for (int position = 0; position < GetCount(); ++position) {
            QzString name;
            QzCS_ImageFileName(GetKeyAt(position), &name);
            if (wanted == name.GetText()) return GetKeyAt(position);
        }
        return -1;
    }
    // Asks the way a menu would: the update request goes through OnCmdMsg, whichever handler takes
    // it sets the state on ui, and that state is read back.
    bool Enabled(unsigned id) {
        QzCmdUI ui(id);
        OnCmdMsg(id, QzCmdCode::kUpdateCommandUI, &ui);
        return ui.IsEnabled();
    }

protected:
    // A dialog is never run modally here, so no test waits for input. The answer works on the
    // dialog object directly and returns its result code.
    int RunDialog(QDialog* dialog) override { return answer ? answer(dialog) : QDialog::Rejected; }
    bool IncludeSubFolders() override { return false; }
};

void WritePictures(const TestTempDir& dir, std::initializer_list<const char*> names) {
    for (const char* name : names)
        ImageFileTest::WriteFile(dir.Path(name), DiskServerTest::RedJpeg(32, 24));
}

class DiskContactSheetDocument : public ::testing::Test
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        // The reader hands back the fallback it is given and the writer drops the value, so the
        // document runs on its defaults and leaves no setting behind for the next test.
        QzXContactSheetDocument::SetSettings(
            {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
    }
    // The settings are static and outlive the fixture, so the functions set above are taken out
    // again after each test.
    void TearDown() override { QzXContactSheetDocument::SetSettings({}); }
    TestConfigHome config;
};

// Numbering from 2 makes each new name one that another picture still holds: p1 becomes p2, p2
// becomes p3 and p3 becomes p4. Done in plain ascending order, the first rename would meet the
// existing p2.jpg. The sound p2.wav has to follow its picture to p3.wav.
TEST_F(DiskContactSheetDocument, ABatchRenameUpwardsRenamesEveryPictureAndItsSound) {
    TestTempDir dir;
    WritePictures(dir, {"p1.jpg", "p2.jpg", "p3.jpg"});
    rename_test::MakeFiles(dir.path(), {"p2.wav"});
    FolderDocument index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    // The tree watches the folder the index shows.
    QzFolderWatcher watcher;
    watcher.WatchSelected(QString::fromStdString(dir.path()));
    index.SetFolderWatcher(&watcher);
    index.answer = [](QDialog* dialog) {
        auto* rename = dynamic_cast<QzXRenameAll*>(dialog);
        // The cast keeps both returns of the lambda the same type; result() gives an int, and
        // without it the deduced return types would differ.
        if (!rename) return int(QDialog::Rejected);
        rename->SetTypedMode(true);
        rename->SetBaseName(QStringLiteral("p"));
        rename->SetStartNumber(QStringLiteral("2"));
        rename->SetDigits(0);
        rename->accept();
        // The dialog's own result is passed on instead of a fixed Accepted, so the document sees
        // what accept() really led to.
        return rename->result();
    };
    index.OnBatchRename();
    EXPECT_EQ(rename_test::FilesIn(dir.path()),
              QStringList({"p2.jpg", "p3.jpg", "p3.wav", "p4.jpg"}));
    // The disk was checked above; this checks that the catalog behind the index took over the same
    // names.
    EXPECT_EQ(index.Names(), (std::vector<std::string>{"p2.jpg", "p3.jpg", "p4.jpg"}));
    EXPECT_EQ(index.GetSelectionCount(), 0);
    // The program's own renames are no news to the tree: the watch was off
    // while they were made, so the pass that would hand their notices over
    // has none.
    QCoreApplication::processEvents();
    EXPECT_FALSE(watcher.IsSettling());
}

TEST_F(DiskContactSheetDocument, RenamingOnePictureShowsItsNewNameWithoutReadingTheFolder) {
    TestTempDir dir;
    WritePictures(dir, {"photo1.jpg", "other.jpg"});
    FolderDocument index;
    ASSERT_TRUE(index.Open(dir.path()));
    // The key is taken before the rename, so that the check below can tell an entry renamed in
    // place from one removed and added anew.
    const int32_t key = index.KeyNamed("photo1.jpg");
    index.SelectKey(key);
    // Counted after opening and selecting, which may reset the view themselves, so a difference
    // later can only come from the rename.
    const int resets = index.sheet.resets;
    index.answer = [](QDialog* dialog) {
        auto* rename = dynamic_cast<QzXRenameImage*>(dialog);
        if (!rename) return int(QDialog::Rejected);
        // Typed without an extension; the file is still expected to end up as holiday.jpg.
        rename->SetNewName(QStringLiteral("holiday"));
        rename->accept();
        return rename->result();
    };
    index.OnRenamePicture();
    EXPECT_EQ(rename_test::FilesIn(dir.path()), QStringList({"holiday.jpg", "other.jpg"}));
    EXPECT_EQ(index.KeyNamed("holiday.jpg"), key);
    EXPECT_EQ(index.sheet.resets, resets);
    EXPECT_NE(std::find(index.sheet.redrawn.begin(), index.sheet.redrawn.end(), key),
              index.sheet.redrawn.end());
}

TEST_F(DiskContactSheetDocument, CommandsAreEnabledByWhatIsSelected) {
    TestTempDir dir;
    WritePictures(dir, {"a.jpg", "b.jpg"});
    FolderDocument index;
    ASSERT_TRUE(index.Open(dir.path()));
    using namespace QzIndexCmd;
    // Each row lists only the commands worth checking for that selection. Renaming and properties
    // need exactly one picture, batch renaming takes one or more, and finding and the slide show
    // work with nothing selected.
    struct {
        const char* label;
        std::vector<const char*> selected;
        std::vector<std::pair<unsigned, bool>> enabled;
    } cases[] = {
        {"nothing",
         {},
         {{kFindPictures, true},
          {kRenamePicture, false},
          {kBatchRename, false},
          {kRotateLeft, false},
          {kDelete, false},
          {kSlideShow, true},
          {kProtect, false}}},
        {"one picture",
         {"a.jpg"},
         {{kRenamePicture, true},
          {kProperties, true},
          {kBatchRename, true},
          {kRotateLeft, true},
          {kSetWallpaper, true},
          {kSlideShow, true},
          {kDelete, true},
          {kUnprotect, false}}},
        {"two pictures",
         {"a.jpg", "b.jpg"},
         {{kRenamePicture, false},
          {kProperties, false},
          {kBatchRename, true},
          {kSetWallpaper, false},
          {kResize, true},
          {kSlideShow, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // One document serves all rows, so the selection of the row before has to go; otherwise
        // a.jpg would still be selected from the second row when the third begins.
        index.ClearSelection();
        for (const char* name : c.selected) index.AddToSelection(index.KeyNamed(name));
        // A failure prints the command's number, and the trace above adds which selection it
        // happened with.
        for (const auto& [id, enabled] : c.enabled) EXPECT_EQ(index.Enabled(id), enabled) << id;
    }
}

}  // namespace
