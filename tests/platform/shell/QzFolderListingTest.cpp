// The tree's listing of sub-folders: what it leaves out, and its order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <string>

#include "platform/shell/QzFolderListing.h"
#include "tests/support/TestTempDir.h"

namespace {

TEST(QzFolderListingTest, ListsPlainFoldersOnlyInNameOrder) {
    TestTempDir disk;
    const std::string root = disk.path();
    for (const char* name : {"beta", "Alpha", "alpha", ".Trash-1000", ".cache", "Gamma"})
        ASSERT_EQ(::mkdir((root + "/" + name).c_str(), 0755), 0) << name;
    ::close(::open((root + "/file.jpg").c_str(), O_CREAT | O_WRONLY, 0644));
    // A link back up would make the tree endless.
    ASSERT_EQ(::symlink(root.c_str(), (root + "/loop").c_str()), 0);
    // Bytes that are no UTF-8 (Latin-1 "é"): the tree could not name it back.
    ASSERT_EQ(::mkdir((root + "/caf\xe9").c_str(), 0755), 0);

    const QString folder = QString::fromStdString(root);
    EXPECT_EQ(QzListSubFolders(folder),
              QStringList({QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("beta"),
                           QStringLiteral("Gamma")}));
    EXPECT_TRUE(QzHasSubFolders(folder));
}

TEST(QzFolderListingTest, HiddenAndLinkedFoldersDoNotCountAsSubFolders) {
    TestTempDir disk;
    const std::string root = disk.path();
    ASSERT_EQ(::mkdir((root + "/.hidden").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/", (root + "/up").c_str()), 0);
    EXPECT_FALSE(QzHasSubFolders(QString::fromStdString(root)));
    EXPECT_FALSE(QzHasSubFolders(QString::fromStdString(root + "/missing")));
    EXPECT_TRUE(QzListSubFolders(QString::fromStdString(root + "/missing")).isEmpty());
}

}  // namespace
