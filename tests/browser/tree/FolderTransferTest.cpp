// Drops carried into a folder: which way a drop goes, and that copies and
// moves (within one file system and across two) lose no file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A drop is pointless onto the item itself, anything inside it or the
// folder it lies in, by whatever name the target is reached: a symbolic
// link to a folder inside the dropped one is inside it too.
TEST(FolderTransferTest, DropsOntoThemselvesTheirInsideOrTheirParentArePointless) {
    TestTempDir disk;
    const std::string d = disk.path();
    MakeFolder(d + "/a/b");
    MakeFolder(d + "/ab");
    MakeFolder(d + "/e");
    WriteFileBytes(d + "/a/f.jpg", "f");
    ASSERT_EQ(::symlink((d + "/a/b").c_str(), (d + "/into-b").c_str()), 0);
    ASSERT_EQ(::symlink((d + "/a").c_str(), (d + "/to-a").c_str()), 0);
    ASSERT_EQ(::symlink(d.c_str(), (d + "/e/up").c_str()), 0);
    struct Case {
        std::string source;
        std::string target;
        bool pointless;
    };
    const Case cases[] = {
        {"/a", "/a", true},
        {"/a", "/a/b", true},
        {"/a", "", true},  // its own parent
        {"/a/", "/", true},
        {"/a", "/ab", false},
        {"/a", "/e", false},
        {"/a/f.jpg", "", false},
        {"/a/f.jpg", "/a", true},
        {"/a", "/into-b", true},    // inside it through a link
        {"/a", "/to-a/b", true},    // the same through a linked path
        {"/to-a/b", "/a", true},    // dropped where it lies, named through a link
        {"/e", "/e/up/a", false},   // a link back up is not inside the folder
        {"/a", "/e/up/a/b", true},  // ... but what it leads into can be
        {"/a/f.jpg", "/into-b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.target);
        EXPECT_EQ(QzFolderTransfer::IsPointless(Q(d + c.source), Q(d + c.target)), c.pointless);
    }
}

// A folder dropped into its own sub-folder through a symbolic link is left
// alone: no copy of it is made, and it is never copied into itself.
TEST(FolderTransferTest, AFolderIsNeverCarriedIntoItselfThroughALink) {
    TestTempDir disk;
    const std::string folder = disk.path() + "/pictures";
    MakeFolder(folder + "/sub");
    WriteFileBytes(folder + "/a.jpg", "picture");
    const std::string link = disk.path() + "/shortcut";
    ASSERT_EQ(::symlink((folder + "/sub").c_str(), link.c_str()), 0);
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        ScriptedPrompter prompter;
        QzFolderTransfer transfer(&prompter);
        const auto outcome = transfer.Run({Q(folder)}, Q(link), move);
        EXPECT_EQ(outcome.done, 0);
        EXPECT_TRUE(std::filesystem::is_empty(folder + "/sub"));
        EXPECT_EQ(ReadFileBytes(folder + "/a.jpg"), "picture");
    }
}

// Each dropped item goes its own way: without keys a file on the target's
// file system is moved and one from another file system is copied, in
// whichever order they come; Control copies both and Shift moves both.
TEST(FolderTransferTest, EachItemOfADropGoesByItsOwnFileSystem) {
    TestTempDir disk;
    TestMemoryDir memory;
    if (!memory.OtherDeviceThan(disk.path())) GTEST_SKIP() << "no second file system";
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    struct Case {
        const char* why;
        bool memoryFirst;
        Qt::KeyboardModifiers keys;
        bool diskMoved;
        bool memoryMoved;
    };
    const Case cases[] = {
        {"disk file first", false, {}, true, false},
        {"memory file first", true, {}, true, false},
        {"Control", true, Qt::ControlModifier, false, false},
        {"Shift", false, Qt::ShiftModifier, true, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string into = disk.path() + "/into" + std::to_string(++round);
        MakeFolder(into);
        const std::string onDisk = disk.path() + "/d" + std::to_string(round) + ".jpg";
        const std::string inMemory = memory.path() + "/m" + std::to_string(round) + ".jpg";
        WriteFileBytes(onDisk, "disk");
        WriteFileBytes(inMemory, "memory");
        const QStringList sources = c.memoryFirst ? QStringList{Q(inMemory), Q(onDisk)}
                                                  : QStringList{Q(onDisk), Q(inMemory)};
        ScriptedPrompter prompter;
        const auto outcome = QzFolderTransfer(&prompter).Run(sources, Q(into), both, c.keys);
        EXPECT_EQ(outcome.done, 2);
        EXPECT_TRUE(outcome.failed.isEmpty());
        EXPECT_EQ(std::filesystem::exists(onDisk), !c.diskMoved);
        EXPECT_EQ(std::filesystem::exists(inMemory), !c.memoryMoved);
        const std::string name = std::to_string(round) + ".jpg";
        EXPECT_EQ(ReadFileBytes(into + "/d" + name), "disk");
        EXPECT_EQ(ReadFileBytes(into + "/m" + name), "memory");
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
