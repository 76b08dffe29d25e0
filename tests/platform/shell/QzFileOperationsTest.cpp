/*
 * Runs copies, moves and trashings on real files in temporary folders and checks that no content
 * is lost. The table-driven test records the tree in a ledger, arms a disk with faults and a
 * prompter with answers, runs one operation, and then asks the ledger what is missing beyond what
 * the user agreed to or what was moved. The ledger has to be filled before the operation, as it
 * compares against that state. The later tests cover what the table does not, such as restoring
 * from the trash, file identity, renames that must not replace, and the order of syncing and
 * deleting.
 */
#include "platform/shell/QzFileOperations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestWorkingFolder.h"

namespace {

namespace fs = std::filesystem;

// Bytes that no two fixture files share.
std::string FixtureBytes(size_t size, unsigned seed) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated, and a different
    // seed per file lets a hash tell whose content ended up where.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Copy and CopyReplacing make the same call; they differ in its last argument, which permits
// replacing an existing target.
enum class Op { Copy, CopyReplacing, Move, Trash };

// One operation with the faults to inject, the user's behaviour and the state expected afterwards.
// The table fills the fields by position, so a field added or moved here has to be added or moved
// in each row.
struct FileOpCase {
    const char* name;
    Op op;
    const char* from;  // relative to the fixture tree
    const char* to;
    // 0 leaves the writes alone. The cases that fail use 2 and 3, which lie within the three
    // chunks of a/one.jpg, so part of the copy already exists when space runs out.
    int failWriteAt;
    // Makes from and to count as lying on different file systems, so a move has to copy the bytes
    // and then delete the original.
    bool crossDevice;
    // Expected to surface as EACCES, with no fallback to copying: the target of a refused move
    // stays absent.
    bool refuseRenames;
    bool noTrash;
    // Together with crossDevice this lets the copy succeed and then keeps the original from being
    // deleted. The move must fail and take its copy away again, so that the file does not exist
    // twice.
    bool refuseUnlink;
    // The step at which the user cancels: 0 is the first one, and -1 means the user does not
    // cancel.
    int cancelAt;
    // The answer to the question whether to delete for good; it matters in the noTrash cases.
    bool promptAnswer;
    QzFileOperations::Result expected;
    // An errno value, and nonzero just for kFailed; a cancelled or refused operation leaves it at
    // 0.
    int expectedError;
    // Files the user agreed to overwrite or delete (relative).
    std::vector<const char*> consented;
    // What must be at to afterwards: the bytes of this fixture file, or
    // nothing (empty) when to must not exist, or "" to leave it unchecked.
    const char* toHolds;
};

// GoogleTest finds this by its name and parameter type when it prints a parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const FileOpCase& c, std::ostream* os) { *os << c.name; }

class FileOperationsLedger : public ::testing::TestWithParam<FileOpCase>
{
protected:
    // Builds the tree that the table's relative paths refer to. Both folders hold a one.jpg with
    // different bytes, so a copy or move between them meets an existing file whose loss the ledger
    // can detect.
    void SetUp() override {
        tree = home.path() + "/tree";
        fs::create_directories(tree + "/a");
        fs::create_directories(tree + "/b/inner");
        // one.jpg spans three chunks, so faults can strike in the middle.
        WriteFileBytes(tree + "/a/one.jpg",
                       FixtureBytes(2 * QzFileOperations::kChunkSize + 100, 1));
        WriteFileBytes(tree + "/a/two.jpg", FixtureBytes(5000, 2));
        WriteFileBytes(tree + "/b/one.jpg", FixtureBytes(7000, 3));
        WriteFileBytes(tree + "/b/inner/three.jpg", FixtureBytes(300, 4));
        WriteFileBytes(tree + "/b/empty.jpg", "");
        ::chmod((tree + "/a/one.jpg").c_str(), 0640);
    }

    std::string P(const char* relative) const { return tree + "/" + relative; }

    TestTrashHome home;
    std::string tree;
};

TEST_P(FileOperationsLedger, NoFileIsLost) {
    const FileOpCase& c = GetParam();
    // Taken before the operation, because a successful move leaves nothing at this path to hash.
    // The cases that trash a folder expect "-" and do not compare this value.
    std::string fromHash = Sha256OfFile(P(c.from));
    ContentLedger ledger;
    // The trash is given along with the tree, so content that ends up there counts as kept.
    ledger.Record(tree, home.Trash());

    FaultyDisk disk;
    disk.failWriteAt = c.failWriteAt;
    disk.crossDevice = c.crossDevice;
    disk.refuseRenames = c.refuseRenames;
    disk.noTrash = c.noTrash;
    disk.refuseUnlink = c.refuseUnlink;
    ScriptedPrompter prompter;
    prompter.cancelAt = c.cancelAt;
    prompter.answer = c.promptAnswer;
    QzFileOperations ops(&prompter, &disk);

    QzFileOperations::Result result = QzFileOperations::kFailed;
    switch (c.op) {
    case Op::Copy:
        result = ops.Copy(P(c.from), P(c.to), false);
        break;
    case Op::CopyReplacing:
        result = ops.Copy(P(c.from), P(c.to), true);
        break;
    case Op::Move:
        result = ops.Move(P(c.from), P(c.to));
        break;
    case Op::Trash:
        result = ops.Trash(P(c.from));
        break;
    }
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(ops.LastError(), c.expectedError);

    std::set<std::string> consented;
    // The ledger works with full paths, while the table holds relative ones.
    for (const char* relative : c.consented) consented.insert(P(relative));
    std::map<std::string, std::string> moved;
    // Only a move that succeeded may take the file from its old path. After a failed or cancelled
    // one the map stays empty, so the ledger still expects the original content to be kept.
    if (c.op == Op::Move && result == QzFileOperations::kOk) moved[P(c.from)] = P(c.to);
    EXPECT_EQ(ledger.Lost(consented, moved), std::vector<std::string>());

    // In CopyOntoItself and NoTrashUserSaysNo, to equals from, so this check shows that the source
    // itself is still whole.
    if (c.toHolds && *c.toHolds == '=') {
        EXPECT_EQ(Sha256OfFile(P(c.to)), fromHash);
    }
    // For a trashing, to repeats from, so absence here means that the file or folder has left its
    // place.
    if (c.toHolds && *c.toHolds == '-') {
        EXPECT_FALSE(fs::exists(P(c.to)));
    }

    // No half-made copy or rename is left lying about.
    for (const auto& entry : fs::recursive_directory_iterator(tree))
        EXPECT_EQ(entry.path().filename().string().rfind(".vp-", 0), std::string::npos)
            << entry.path();
}

using R = QzFileOperations::Result;
// toHolds: "=" the source's bytes, "-" absent, nullptr unchecked.
const FileOpCase kFileOpCases[] = {
    {"CopyOntoExistingWithoutConsent",
     Op::Copy,
     "a/one.jpg",
     "b/one.jpg",
     0,
     false,
     false,
     false,
     false,
     -1,
     false,
     R::kExists,
     0,
     {},
     nullptr},
    {"CopyOverwritesWithConsent",
     Op::CopyReplacing,
     "a/one.jpg",
     "b/one.jpg",
     0,
     false,
     false,
     false,
     false,
     -1,
     false,
     R::kOk,
     0,
     {"b/one.jpg"},
     "="},
    {"CopyOverwriteRunsOutOfSpace",
     Op::CopyReplacing,
     "a/one.jpg",
     "b/one.jpg",
     2,
     false,
     false,
     false,
     false,
     -1,
     false,
     R::kFailed,
     ENOSPC,
     {},
     nullptr},
    {"CopyOverwriteCancelledMidway",
     Op::CopyReplacing,
     "a/one.jpg",
     "b/one.jpg",
     0,
     false,
     false,
     false,
     false,
     2,
     false,
     R::kCancelled,
     0,
     {},
     nullptr},
    {"CopyNewCancelledAtFirstStep",
     Op::Copy,
     "a/one.jpg",
     "b/new.jpg",
     0,
     false,
     false,
     false,
     false,
     0,
     false,
     R::kCancelled,
     0,
     {},
     "-"},
    {"CopyOverwriteRenameRefused",
     Op::CopyReplacing,
     "a/one.jpg",
     "b/one.jpg",
     0,
     false,
     true,
     false,
     false,
     -1,
     false,
     R::kFailed,
     EACCES,
     {},
     nullptr},
    {"CopyOntoItself",
     Op::CopyReplacing,
     "a/one.jpg",
     "a/one.jpg",
     0,
     false,
     false,
     false,
     false,
     -1,
     false,
     R::kSameFile,
     0,
     {},
     "="},
    {"MoveWithinFileSystem",
     Op::Move,
     "a/one.jpg",
     "b/new.jpg",
     0,
     false,
     false,
     false,
     false,
     -1,
     false,
     R::kOk,
     0,
     {},
     "="},
    {"MoveNeverReplaces",
     Op::Move,
     "a/one.jpg",
     "b/one.jpg",
     0,
     false,
     false,
     false,
     false,
     -1,
     false,
     R::kExists,
     0,
     {},
     nullptr},
    {"MoveNeverReplacesAcrossFileSystems",
     Op::Move,
     "a/one.jpg",
     "b/one.jpg",
     0,
     true,
     false,
     false,
     false,
     -1,
     false,
     R::kExists,
     0,
     {},
     nullptr},
    {"MoveAcrossFileSystems",
     Op::Move,
     "a/one.jpg",
     "b/new.jpg",
     0,
     true,
     false,
     false,
     false,
     -1,
     false,
     R::kOk,
     0,
     {},
     "="},
    {"MoveAcrossRunsOutOfSpace",
     Op::Move,
     "a/one.jpg",
     "b/new.jpg",
     3,
     true,
     false,
     false,
     false,
     -1,
     false,
     R::kFailed,
     ENOSPC,
     {},
     "-"},
    {"MoveAcrossCancelledMidway",
     Op::Move,
     "a/one.jpg",
     "b/new.jpg",
     0,
     true,
     false,
     false,
     false,
     1,
     false,
     R::kCancelled,
     0,
     {},
     "-"},
    {"MoveAcrossOriginalCannotGo",
     Op::Move,
     "a/one.jpg",
     "b/new.jpg",
     0,
     true,
     false,
     false,
     true,
     -1,
     false,
     R::kFailed,
     EACCES,
     {},
     "-"},
    {"MoveRenameRefused",
     Op::Move,
     "a/one.jpg",
     "b/new.jpg",
     0,
     false,
     true,
     false,
     false,
     -1,
     false,
     R::kFailed,
     EACCES,
     {},
     "-"},
    {"TrashFile",
     Op::Trash,
     "a/two.jpg",
     "a/two.jpg",
     0,
     false,
     false,
     false,
     false,
     -1,
     false,
     R::kOk,
     0,
     {},
     "-"},
    {"TrashFolder",
     Op::Trash,
     "b",
     "b",
     0,
     false,
     false,
     false,
     false,
     -1,
     false,
     R::kOk,
     0,
     {},
     "-"},
    {"NoTrashUserSaysNo",
     Op::Trash,
     "a/two.jpg",
     "a/two.jpg",
     0,
     false,
     false,
     true,
     false,
     -1,
     false,
     R::kCancelled,
     0,
     {},
     "="},
    {"NoTrashUserSaysYes",
     Op::Trash,
     "a/two.jpg",
     "a/two.jpg",
     0,
     false,
     false,
     true,
     false,
     -1,
     true,
     R::kOk,
     0,
     {"a/two.jpg"},
     "-"},
    {"NoTrashFolderUserSaysYes",
     Op::Trash,
     "b",
     "b",
     0,
     false,
     false,
     true,
     false,
     -1,
     true,
     R::kOk,
     0,
     {"b/one.jpg", "b/empty.jpg", "b/inner/three.jpg"},
     "-"},
};

// The case name becomes the end of the test name, as in
// Cases/FileOperationsLedger.NoFileIsLost/TrashFile. GoogleTest needs these names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FileOperationsLedger, ::testing::ValuesIn(kFileOpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// GoogleTest builds a new fixture for each test, so each one starts with its own trash home.
class FileOperationsTrash : public ::testing::Test
{
protected:
    TestTrashHome home;
};

TEST_F(FileOperationsTrash, TrashedFileNamesItsPathAndRestoresIdentical) {
    // Info files keep the path percent-encoded: the space becomes %20 and the percent sign itself
    // %25. A name with these and a non-ASCII letter shows whether encoding and decoding agree.
    std::string path = home.path() + "/tree/pic ture \u00e9 100%.jpg";
    fs::create_directories(home.path() + "/tree");
    WriteFileBytes(path, FixtureBytes(9000, 7));
    std::string hash = Sha256OfFile(path);
    ScriptedPrompter prompter;
    QzFileOperations ops(&prompter);
    ASSERT_EQ(ops.Trash(path), QzFileOperations::kOk);
    EXPECT_FALSE(fs::exists(path));
    // Trashing can be undone, so it goes ahead without a question.
    EXPECT_TRUE(prompter.asked.empty());

    // Exactly one entry, whose info file names the original path.
    std::vector<fs::path> trashed;
    // The name inside the trash is chosen by the operation, so the entry is found by listing the
    // folder rather than by assuming a name.
    for (const auto& entry : fs::directory_iterator(home.Trash() + "/files"))
        trashed.push_back(entry.path());
    ASSERT_EQ(trashed.size(), 1u);
    // The two halves of an entry are tied by name: files/x.jpg belongs to info/x.jpg.trashinfo.
    std::string info = home.Trash() + "/info/" + trashed[0].filename().string() + ".trashinfo";
    EXPECT_EQ(ContentLedger::OriginalPath(info), path);

    // Restoring is moving it back: the same bytes come back.
    ASSERT_EQ(ops.Move(trashed[0], path), QzFileOperations::kOk);
    EXPECT_EQ(Sha256OfFile(path), hash);
}

// Without the user's data folder the trash is made where the desktop keeps
// it; where it cannot be made, the user is asked, and no trash folders ever
// appear in the working folder.
TEST(FileOperations, TheTrashIsMadeInTheDataFolderAndNeverInTheWorkingFolder) {
    struct Case {
        const char* why;
        bool homeIsAFile;  // no folder can be made below it
        bool trashed;
    };
    const Case cases[] = {{"no data folder yet", false, true},
                          {"no data folder can be made", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TestTempDir dir;
        fs::create_directory(dir.Path("work"));
        fs::create_directory(dir.Path("pictures"));
        const std::string home = dir.Path("home");
        // With a plain file where the home folder should be, making .local below it fails for
        // every user, root included.
        if (c.homeIsAFile)
            WriteFileBytes(home, "not a folder");
        else
            fs::create_directory(home);
        const std::string picture = dir.Path("pictures/a.jpg");
        WriteFileBytes(picture, "picture");
        // With XDG_DATA_HOME unset the data folder falls back to .local/share below HOME. These
        // guards are declared after dir and so are destroyed before it, while the folders they
        // name still exist.
        ScopedEnvVar homeVar("HOME", home);
        ScopedEnvVar noDataHome("XDG_DATA_HOME", ScopedEnvVar::Unset{});
        ScopedWorkingFolder work(dir.Path("work"));
        ScriptedPrompter prompter;  // says no to deleting for good
        QzFileOperations ops(&prompter);

        const auto result = ops.Trash(picture);
        EXPECT_TRUE(fs::is_empty(dir.Path("work")));
        if (c.trashed) {
            EXPECT_EQ(result, QzFileOperations::kOk);
            EXPECT_TRUE(prompter.asked.empty());
            EXPECT_FALSE(fs::exists(picture));
            EXPECT_EQ(ReadFileBytes(home + "/.local/share/Trash/files/a.jpg"), "picture");
            EXPECT_EQ(
                ContentLedger::OriginalPath(home + "/.local/share/Trash/info/a.jpg.trashinfo"),
                picture);
        } else {
            EXPECT_EQ(result, QzFileOperations::kCancelled);
            // The user is asked exactly once, about this very path, and the refusal leaves the
            // picture untouched.
            EXPECT_EQ(prompter.asked, std::vector<std::string>{picture});
            EXPECT_EQ(ReadFileBytes(picture), "picture");
        }
    }
}

// Neither equal bytes nor equal spelling decides. The hard link shares the inode of a, and "/./a"
// is another way to write the same path, so both count as the same file.
TEST(FileOperations, SameFileIsDeviceAndInode) {
    TestTempDir dir;
    WriteFileBytes(dir.Path("a"), "x");
    WriteFileBytes(dir.Path("b"), "x");
    ASSERT_EQ(::link(dir.Path("a").c_str(), dir.Path("hard").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Path("a").c_str(), dir.Path("soft").c_str()), 0);
    EXPECT_TRUE(QzFileOperations::SameFile(dir.Path("a"), dir.Path("hard")));
    EXPECT_TRUE(QzFileOperations::SameFile(dir.Path("a"), dir.path() + "/./a"));
    EXPECT_FALSE(
        QzFileOperations::SameFile(dir.Path("a"), dir.Path("b")));  // same bytes, other file
    EXPECT_FALSE(QzFileOperations::SameFile(dir.Path("a"), dir.Path("soft")));  // the link itself
    // A path that names nothing gives false, not an error.
    EXPECT_FALSE(QzFileOperations::SameFile(dir.Path("a"), dir.Path("none")));
}

// Where the file system has no no-replace rename, the fallback must still
// never replace.
TEST(FileOperations, RenameNoReplaceWithoutKernelSupport) {
    // Both rounds expect the same results, so callers need not know whether the kernel's rename or
    // the fallback did the work.
    for (bool supported : {true, false}) {
        SCOPED_TRACE(supported);
        TestTempDir dir;
        WriteFileBytes(dir.Path("a"), "first");
        WriteFileBytes(dir.Path("b"), "second");
        FaultyDisk disk;
        disk.noReplaceMissing = !supported;
        ScriptedPrompter prompter;
        QzFileOperations ops(&prompter, &disk);
        EXPECT_EQ(ops.RenameNoReplace(dir.Path("a"), dir.Path("b")), QzFileOperations::kExists);
        std::ifstream a(dir.Path("a")), b(dir.Path("b"));
        std::string ta, tb;
        // Reads a single word, which is enough because each file holds just one.
        a >> ta;
        b >> tb;
        EXPECT_EQ(ta, "first");
        EXPECT_EQ(tb, "second");
        EXPECT_EQ(ops.RenameNoReplace(dir.Path("a"), dir.Path("c")), QzFileOperations::kOk);
        EXPECT_FALSE(fs::exists(dir.Path("a")));
        EXPECT_TRUE(fs::exists(dir.Path("c")));
        // Folders too.
        fs::create_directory(dir.Path("d"));
        fs::create_directory(dir.Path("e"));
        // A plain POSIX rename silently replaces an empty folder, and a folder cannot be
        // hard-linked. The empty e therefore shows whether the target is really checked in both
        // ways of renaming.
        EXPECT_EQ(ops.RenameNoReplace(dir.Path("d"), dir.Path("e")), QzFileOperations::kExists);
        EXPECT_EQ(ops.RenameNoReplace(dir.Path("d"), dir.Path("f")), QzFileOperations::kOk);
    }
}

// A move to another file system lets the original go only once the copy's
// name is on the disk with its folder; when that sync fails, the original
// stays and the copy goes.
TEST(FileOperations, AMoveAcrossFileSystemsSyncsTheTargetFolderBeforeTheOriginalGoes) {
    // Uses two real file systems instead of the crossDevice switch, so the kernel itself refuses
    // the direct rename. Where the machine offers only one, the test is skipped.
    TestTempDir disk;
    TestMemoryDir memory;
    if (!memory.OtherDeviceThan(disk.path())) GTEST_SKIP() << "no second file system";
    for (const bool syncFails : {false, true}) {
        SCOPED_TRACE(syncFails ? "the sync fails" : "the sync succeeds");
        const std::string from = memory.path() + "/picture.jpg";
        // Each round has its own target name: moved.jpg is still there in the second round and
        // would make the move end with kExists.
        const std::string to = disk.Path(syncFails ? "kept.jpg" : "moved.jpg");
        const std::string bytes = FixtureBytes(3 * QzFileOperations::kChunkSize, 9);
        WriteFileBytes(from, bytes);
        FaultyDisk recorder;
        recorder.failSync = syncFails;
        ScriptedPrompter prompter;
        QzFileOperations ops(&prompter, &recorder);
        const auto result = ops.Move(from, to);
        if (syncFails) {
            EXPECT_EQ(result, QzFileOperations::kFailed);
            EXPECT_EQ(ops.LastError(), EIO);
            // The list ends with the failed sync. No unlink of the original was even tried, so its
            // content was at no time at risk.
            EXPECT_EQ(recorder.calls, std::vector<std::string>{"sync " + disk.path()});
            EXPECT_EQ(ReadFileBytes(from), bytes);
            EXPECT_FALSE(fs::exists(to));
        } else {
            EXPECT_EQ(result, QzFileOperations::kOk);
            // The order of the two entries is the point: a crash between them leaves the file
            // twice, whereas the reverse order could leave it nowhere.
            EXPECT_EQ(recorder.calls,
                      (std::vector<std::string>{"sync " + disk.path(), "unlink " + from}));
            EXPECT_FALSE(fs::exists(from));
            EXPECT_EQ(ReadFileBytes(to), bytes);
        }
        // Clears the original that the failed round leaves behind; after a successful move there
        // is nothing here and the call does nothing.
        fs::remove(from);
    }
}

TEST(FileOperations, CopyKeepsPermissionsAndRefusesNonRegularSources) {
    TestTempDir dir;
    WriteFileBytes(dir.Path("a"), "bytes");
    ::chmod(dir.Path("a").c_str(), 0604);
    ScriptedPrompter prompter;
    QzFileOperations ops(&prompter);
    ASSERT_EQ(ops.Copy(dir.Path("a"), dir.Path("b"), false), QzFileOperations::kOk);
    struct stat st;
    ASSERT_EQ(::stat(dir.Path("b").c_str(), &st), 0);
    // A new file under the common umask 022 would get 0644, so 0604 shows that the mode was
    // carried over from the source.
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    // Opening a pipe that has no writer would normally block, so the copy has to refuse it by its
    // type instead of waiting for bytes.
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
    EXPECT_EQ(ops.Copy(dir.Path("pipe"), dir.Path("c"), false), QzFileOperations::kFailed);
    EXPECT_EQ(ops.LastError(), EINVAL);
    // The refusal comes without leaving an empty target.
    EXPECT_FALSE(fs::exists(dir.Path("c")));
}

TEST(FileOperations, TempFolderIsTheProgramsPrivateFolder) {
    std::string folder = QzFileOperations::TempFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Only the owner may list, enter or change the folder; the mask leaves the special bits out of
    // the comparison.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
