#include "platform/os/QzTempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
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
