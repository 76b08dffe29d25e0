// Files dropped on the folder index: which way each drop goes, that a
// dropped folder brings only its own files, and that a drop into the folder
// shown changes nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "browser/index/QzIndexDrop.h"
#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

QString IndexDropQ(const std::string& path) { return QString::fromStdString(path); }

// The drop table: a move within one file system when a move is offered, a
// copy across file systems, a copy when only a copy is offered or Control
// is held; no drop without a folder shown (a find result) or without files.
TEST(IndexDropTest, TheActionOfADropOnTheIndex) {
    TestTempDir disk;
    TestMemoryDir memory;
    if (!memory.OtherDeviceThan(disk.path())) GTEST_SKIP() << "no second file system";
    std::filesystem::create_directories(disk.path() + "/shown");
    std::filesystem::create_directories(disk.path() + "/emptyFolder");
    WriteFileBytes(disk.path() + "/a.jpg", "a");
    WriteFileBytes(memory.path() + "/b.jpg", "b");
    const QString shown = IndexDropQ(disk.path() + "/shown");
    const QString onDisk = IndexDropQ(disk.path() + "/a.jpg");
    const QString inMemory = IndexDropQ(memory.path() + "/b.jpg");
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    struct Case {
        const char* why;
        QString source;
        QString location;
        Qt::DropActions offered;
        Qt::KeyboardModifiers keys;
        Qt::DropAction expected;
    };
    const Case cases[] = {
        {"same file system, move offered", onDisk, shown, both, {}, Qt::MoveAction},
        {"another file system", inMemory, shown, both, {}, Qt::CopyAction},
        {"only a copy offered", onDisk, shown, Qt::CopyAction, {}, Qt::CopyAction},
        {"Control", onDisk, shown, both, Qt::ControlModifier, Qt::CopyAction},
        {"a find result", onDisk, QString(), both, {}, Qt::IgnoreAction},
        {"a folder without files",
         IndexDropQ(disk.path() + "/emptyFolder"),
         shown,
         both,
         {},
         Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(QzIndexDrop::ChooseAction({c.source}, c.location, c.offered, c.keys), c.expected);
    }
}

// A dropped folder brings the files directly inside it, not itself and not
// its sub-folders; files dropped into the folder they lie in stay put, and
// nothing is lost either way.
TEST(IndexDropTest, ADroppedFolderBringsOnlyItsOwnFilesAndTheShownFolderIsLeftAlone) {
    TestTempDir disk;
    const std::string shown = disk.path() + "/shown";
    const std::string dropped = disk.path() + "/dropped";
    std::filesystem::create_directories(shown);
    std::filesystem::create_directories(dropped + "/deeper");
    WriteFileBytes(shown + "/here.jpg", "here");
    WriteFileBytes(dropped + "/one.jpg", "one");
    WriteFileBytes(dropped + "/one.wav", "sound");
    WriteFileBytes(dropped + "/deeper/two.jpg", "two");
    ContentLedger ledger;
    ledger.Record(disk.path(), disk.path() + "/no-trash");

    ScriptedPrompter prompter;
    const auto outcome = QzIndexDrop::Run({IndexDropQ(dropped), IndexDropQ(shown + "/here.jpg")},
                                          IndexDropQ(shown), Qt::CopyAction, {}, &prompter);
    EXPECT_EQ(outcome.done, 2);
    EXPECT_TRUE(outcome.skipped.isEmpty());
    EXPECT_TRUE(outcome.failed.isEmpty());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shown))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"here.jpg", "one.jpg", "one.wav"}));
    EXPECT_EQ(Sha256OfFile(shown + "/one.wav"), Sha256OfFile(dropped + "/one.wav"));
    EXPECT_EQ(ledger.Lost(), std::vector<std::string>{});

    // Moved: the folder's own files go, the folder and its sub-folder stay.
    const std::string second = disk.path() + "/second";
    std::filesystem::create_directories(second);
    const auto moved =
        QzIndexDrop::Run({IndexDropQ(dropped)}, IndexDropQ(second), Qt::MoveAction, {}, &prompter);
    EXPECT_EQ(moved.done, 2);
    EXPECT_TRUE(std::filesystem::exists(dropped + "/deeper/two.jpg"));
    EXPECT_EQ(ledger.Lost({}, {{dropped + "/one.jpg", second + "/one.jpg"},
                               {dropped + "/one.wav", second + "/one.wav"}}),
              std::vector<std::string>{});
}

}  // namespace
