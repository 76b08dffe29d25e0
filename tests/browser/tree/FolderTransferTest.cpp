// Drops carried into a folder: which way a drop goes, and that copies and
// moves (within one file system and across two) lose no file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "browser/tree/QzFolderTransfer.h"
#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

QString Q(const std::string& path) { return QString::fromStdString(path); }

void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }

// Control copies and Shift moves whatever the file systems; without keys a
// drop moves only when a move is offered and the first item lies on the
// target's file system, and copies when only a copy is offered.
TEST(FolderTransferTest, TheDropActionFollowsKeysOffersAndFileSystems) {
    TestTempDir disk;
    TestMemoryDir memory;
    if (!memory.OtherDeviceThan(disk.path())) GTEST_SKIP() << "no second file system";
    const std::string diskFile = disk.path() + "/a.jpg";
    const std::string memoryFile = memory.path() + "/b.jpg";
    WriteFileBytes(diskFile, "a");
    WriteFileBytes(memoryFile, "b");
    const QString target = Q(disk.path() + "/into");
    MakeFolder(disk.path() + "/into");
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    struct Case {
        const char* why;
        std::string source;
        Qt::DropActions offered;
        Qt::KeyboardModifiers keys;
        Qt::DropAction expected;
    };
    const Case cases[] = {
        {"same file system, move offered", diskFile, both, {}, Qt::MoveAction},
        {"another file system", memoryFile, both, {}, Qt::CopyAction},
        {"only a copy offered", diskFile, Qt::CopyAction, {}, Qt::CopyAction},
        {"Control on one file system", diskFile, both, Qt::ControlModifier, Qt::CopyAction},
        {"Shift across file systems", memoryFile, both, Qt::ShiftModifier, Qt::MoveAction},
        {"only a move offered, across", memoryFile, Qt::MoveAction, {}, Qt::MoveAction},
        {"only a link offered", diskFile, Qt::LinkAction, {}, Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(QzFolderTransfer::ChooseAction({Q(c.source)}, target, c.offered, c.keys),
                  c.expected);
    }
}

TEST(FolderTransferTest, DropsOntoThemselvesTheirInsideOrTheirParentArePointless) {
    struct Case {
        const char* source;
        const char* target;
        bool pointless;
    };
    const Case cases[] = {
        {"/d/a", "/d/a", true},      {"/d/a", "/d/a/b", true},     {"/d/a", "/d", true},
        {"/d/a/", "/d/", true},      {"/d/a", "/d/ab", false},     {"/d/a", "/e", false},
        {"/d/a/f.jpg", "/d", false}, {"/d/a/f.jpg", "/d/a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
        EXPECT_EQ(QzFolderTransfer::IsPointless(QLatin1String(c.source), QLatin1String(c.target)),
                  c.pointless);
    }
}

// A folder moved to another file system is rebuilt at the target file by
// file, each proven before its original goes; the empty original folders go
// last. Copies leave the sources alone, and a taken name is left alone.
TEST(FolderTransferTest, FoldersCopyAndMoveAcrossFileSystemsWithoutLoss) {
    TestTrashHome home;
    TestTempDir disk;
    TestMemoryDir memory;
    if (!memory.OtherDeviceThan(disk.path())) GTEST_SKIP() << "no second file system";
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const std::string from = memory.path() + (move ? "/m" : "/c");
        const std::string into = disk.path() + (move ? "/intoM" : "/intoC");
        MakeFolder(from + "/sub");
        MakeFolder(into);
        WriteFileBytes(from + "/one.jpg", std::string(200000, 'x'));
        WriteFileBytes(from + "/sub/two.wav", "sound");
        WriteFileBytes(memory.path() + "/taken.jpg", "new");
        WriteFileBytes(into + "/taken.jpg", "old");
        const std::string hashOne = Sha256OfFile(from + "/one.jpg");
        const std::string hashTwo = Sha256OfFile(from + "/sub/two.wav");
        ContentLedger sources, targets;
        sources.Record(memory.path(), home.Trash());
        targets.Record(into, home.Trash());

        ScriptedPrompter prompter;
        QzFolderTransfer transfer(&prompter);
        const auto outcome =
            transfer.Run({Q(from), Q(memory.path() + "/taken.jpg")}, Q(into), move);
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_TRUE(outcome.failed.isEmpty());
        EXPECT_EQ(outcome.skipped, QStringList{Q(memory.path() + "/taken.jpg")});
        const std::string name = move ? "/m" : "/c";
        std::map<std::string, std::string> moved;
        if (move) {
            moved = {{from + "/one.jpg", into + "/m/one.jpg"},
                     {from + "/sub/two.wav", into + "/m/sub/two.wav"}};
            EXPECT_FALSE(std::filesystem::exists(from));
        } else {
            EXPECT_TRUE(std::filesystem::exists(from + "/sub/two.wav"));
        }
        EXPECT_EQ(sources.Lost({}, moved), std::vector<std::string>{});
        EXPECT_EQ(targets.Lost(), std::vector<std::string>{});
        // The carried files hold the sources' bytes.
        EXPECT_EQ(Sha256OfFile(into + name + "/one.jpg"), hashOne);
        EXPECT_EQ(Sha256OfFile(into + name + "/sub/two.wav"), hashTwo);
    }
}

}  // namespace
