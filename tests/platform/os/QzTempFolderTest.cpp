#include "platform/os/QzTempFolder.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string MakeScratch() {
    std::string pattern = "/tmp/qztempfolder-test-XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The folder is made under the first usable of $XDG_RUNTIME_DIR, $TMPDIR and
// /tmp; a relative or missing value is passed over.
TEST(QzTempFolder, PicksTheParentFolderInOrder) {
    std::string runtime = MakeScratch();
    std::string tmpdir = MakeScratch();
    struct Case {
        const char* runtimeValue;  // nullptr: unset
        const char* tmpdirValue;
        std::string expectedParent;
    };
    const Case cases[] = {
        {runtime.c_str(), tmpdir.c_str(), runtime},
        {nullptr, tmpdir.c_str(), tmpdir},
        {"relative/dir", tmpdir.c_str(), tmpdir},
        {"/no/such/folder", nullptr, "/tmp"},
    };
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const char* oldTmp = std::getenv("TMPDIR");
    std::string savedRuntime = oldRuntime ? oldRuntime : "";
    std::string savedTmp = oldTmp ? oldTmp : "";
    for (const Case& c : cases) {
        ASSERT_TRUE(QzTempFolder::Remove());
        if (c.runtimeValue)
            setenv("XDG_RUNTIME_DIR", c.runtimeValue, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        if (c.tmpdirValue)
            setenv("TMPDIR", c.tmpdirValue, 1);
        else
            unsetenv("TMPDIR");
        std::string path = QzTempFolder::Path();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.substr(0, c.expectedParent.size() + 1), c.expectedParent + "/") << path;
        EXPECT_EQ(ModeOf(path), 0700u);
        EXPECT_EQ(QzTempFolder::Path(), path) << "the folder is made once";
    }
    ASSERT_TRUE(QzTempFolder::Remove());
    if (oldRuntime)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    if (oldTmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(QzTempFolder::RemoveTree(runtime));
    EXPECT_TRUE(QzTempFolder::RemoveTree(tmpdir));
}

TEST(QzTempFolder, FilesArePrivateAndDistinct) {
    std::string a, b;
    int fa = QzTempFolder::CreateFile("spill", &a);
    int fb = QzTempFolder::CreateFile("spill", &b);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, QzTempFolder::Path().size() + 1), QzTempFolder::Path() + "/");
    EXPECT_EQ(ModeOf(a), 0600u);
    EXPECT_EQ(write(fa, "x", 1), 1);
    close(fa);
    close(fb);
    EXPECT_TRUE(QzTempFolder::Remove());
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));
}

// Removing the folder must never reach through a symbolic link: a link to a
// folder outside is removed as a link and what it names stays.
TEST(QzTempFolder, RemovalNeverFollowsSymbolicLinks) {
    std::string outside = MakeScratch();
    std::string keep = outside + "/keep.txt";
    std::ofstream(keep) << "precious";

    std::string folder = QzTempFolder::Path();
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
    std::ofstream(folder + "/sub/file") << "scratch";
    ASSERT_EQ(symlink(outside.c_str(), (folder + "/sub/link-to-dir").c_str()), 0);
    ASSERT_EQ(symlink(keep.c_str(), (folder + "/link-to-file").c_str()), 0);

    EXPECT_TRUE(QzTempFolder::Remove());
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(Exists(keep));

    // A fresh folder is made after removal.
    std::string again = QzTempFolder::Path();
    EXPECT_FALSE(again.empty());
    EXPECT_NE(again, folder);

    // The tree given itself may be a link: the link goes, its target stays.
    std::string link = again + "/link-as-root";
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    EXPECT_TRUE(QzTempFolder::RemoveTree(link));
    EXPECT_TRUE(Exists(keep));
    EXPECT_TRUE(QzTempFolder::RemoveTree(outside));
    EXPECT_FALSE(QzTempFolder::RemoveTree(""));
}

}  // namespace

// Folders of the private-folder form left by runs that have ended, under a
// parent the test owns.
class QzTempFolderResetTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_TRUE(QzTempFolder::Remove());
        parent_ = MakeScratch();
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) saved_ = old;
        hadRuntime_ = old != nullptr;
        setenv("XDG_RUNTIME_DIR", parent_.c_str(), 1);
        // A process that has ended: its id names the leftovers.
        const pid_t child = fork();
        if (child == 0) _exit(0);
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        endedPid_ = child;
    }
    void TearDown() override {
        QzTempFolder::Remove();
        if (hadRuntime_)
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        QzTempFolder::RemoveTree(parent_);
    }
    std::string Leftover(const char* suffix) const {
        return parent_ + "/velmora-pixenta-" + std::to_string(endedPid_) + "-" + suffix;
    }

    std::string parent_;
    std::string saved_;
    bool hadRuntime_ = false;
    pid_t endedPid_ = 0;
};

// What a crashed run left behind goes, with its files and sub-folders; the
// folder of this run is fresh and empty. Folders of a running process and
// names of other forms stay.
TEST_F(QzTempFolderResetTest, EmptiesWhatEndedRunsLeft) {
    const std::string leftover = Leftover("a1B2c3");
    ASSERT_EQ(mkdir(leftover.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((leftover + "/sub").c_str(), 0700), 0);
    std::ofstream(leftover + "/mail-attachment.jpg") << "old";
    std::ofstream(leftover + "/sub/spill") << "old";
    const std::string running =
        parent_ + "/velmora-pixenta-" + std::to_string(getppid()) + "-xYz123";
    ASSERT_EQ(mkdir(running.c_str(), 0700), 0);
    const std::string unrelated = parent_ + "/velmora-pixenta-notes";
    ASSERT_EQ(mkdir(unrelated.c_str(), 0700), 0);

    // A file made before the reset goes with this run's old folder.
    std::string earlier;
    const int fd = QzTempFolder::CreateFile("before", &earlier);
    ASSERT_GE(fd, 0);
    close(fd);

    const std::string fresh = QzTempFolder::Reset();
    ASSERT_FALSE(fresh.empty());
    EXPECT_FALSE(Exists(leftover));
    EXPECT_FALSE(Exists(earlier));
    EXPECT_TRUE(Exists(running));
    EXPECT_TRUE(Exists(unrelated));
    EXPECT_EQ(fresh.rfind(parent_ + "/velmora-pixenta-" + std::to_string(getpid()) + "-", 0), 0u)
        << fresh;
    EXPECT_EQ(ModeOf(fresh), 0700u);
    EXPECT_EQ(QzTempFolder::Path(), fresh);
}

// A symbolic link planted under a leftover's name is never followed: what
// it points at keeps every file, and the program's folder is a real folder
// of its own, not the link.
TEST_F(QzTempFolderResetTest, RefusesAPlantedSymbolicLink) {
    const std::string victim = MakeScratch();
    std::ofstream(victim + "/precious.txt") << "keep me";
    const std::string planted = Leftover("PLANTD");
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);

    const std::string fresh = QzTempFolder::Reset();
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(Exists(victim + "/precious.txt"));
    EXPECT_NE(fresh, planted);
    struct stat st;
    ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());

    // Removing the program's folder does not reach through the link either.
    EXPECT_TRUE(QzTempFolder::Remove());
    EXPECT_TRUE(Exists(victim + "/precious.txt"));
    unlink(planted.c_str());
    EXPECT_TRUE(QzTempFolder::RemoveTree(victim));
}

namespace {

// Removes a scratch folder with everything in it, links as links.
struct ScratchFolder {
    std::string path = MakeScratch();
    ~ScratchFolder() { QzTempFolder::RemoveTree(path); }
};

}  // namespace

// A private folder is made, or accepted, only where nobody else can read it,
// replace it or point it elsewhere; a refused one is left as it was, and so
// is whatever a link there leads to.
TEST(QzTempFolder, APrivateFolderIsOursAloneOrRefused) {
    const bool canGiveAway = geteuid() == 0;  // only root can give a folder to another user
    struct Case {
        const char* why;
        // Set up in the scratch folder s: "parent" holds the folder "private".
        void (*arrange)(const std::string& s);
        bool accepted;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a new folder in a folder of ours",
         [](const std::string& s) { mkdir((s + "/parent").c_str(), 0755); }, true, false},
        {"the parent is made too", [](const std::string&) {}, true, false},
        {"a folder of ours open to others is tightened",
         [](const std::string& s) {
             mkdir((s + "/parent").c_str(), 0755);
             mkdir((s + "/parent/private").c_str(), 0700);
             chmod((s + "/parent/private").c_str(), 0755);
         },
         true, false},
        {"a sticky parent open to all, as /tmp",
         [](const std::string& s) {
             mkdir((s + "/parent").c_str(), 0700);
             chmod((s + "/parent").c_str(), 01777);
         },
         true, false},
        {"a parent open to all without the sticky bit",
         [](const std::string& s) {
             mkdir((s + "/parent").c_str(), 0700);
             chmod((s + "/parent").c_str(), 0777);
         },
         false, false},
        {"the folder is a link to another folder",
         [](const std::string& s) {
             mkdir((s + "/parent").c_str(), 0755);
             symlink((s + "/victim").c_str(), (s + "/parent/private").c_str());
         },
         false, false},
        {"a link to a folder open to all, holding a link",
         [](const std::string& s) {
             mkdir((s + "/shared").c_str(), 0700);
             chmod((s + "/shared").c_str(), 0777);
             symlink((s + "/victim").c_str(), (s + "/shared/private").c_str());
             symlink((s + "/shared").c_str(), (s + "/parent").c_str());
         },
         false, false},
        {"a parent of another user",
         [](const std::string& s) {
             mkdir((s + "/parent").c_str(), 0755);
             chown((s + "/parent").c_str(), 65534, 65534);
         },
         false, true},
        {"a folder of another user",
         [](const std::string& s) {
             mkdir((s + "/parent").c_str(), 0755);
             mkdir((s + "/parent/private").c_str(), 0700);
             chown((s + "/parent/private").c_str(), 65534, 65534);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.needsRoot && !canGiveAway) continue;
        ScratchFolder scratch;
        const std::string s = scratch.path;
        // Somebody's folder that a link may lead to.
        ASSERT_EQ(mkdir((s + "/victim").c_str(), 0700), 0);
        ASSERT_EQ(chmod((s + "/victim").c_str(), 0755), 0);
        c.arrange(s);
        const std::string made = QzTempFolder::MakePrivateFolder(s + "/parent/private");
        EXPECT_EQ(ModeOf(s + "/victim"), 0755u);
        if (!c.accepted) {
            EXPECT_EQ(made, "");
            continue;
        }
        char real[PATH_MAX];
        ASSERT_NE(realpath(s.c_str(), real), nullptr);
        EXPECT_EQ(made, std::string(real) + "/parent/private");
        struct stat st;
        ASSERT_EQ(lstat(made.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
    }
}
