/*
 * Pins down how a path text splits into folder, file name, extension and title, which volume or
 * missing folder it is traced to, which names a file may have and how a closing slash is added.
 * Each test runs a table of inputs through the calls and prints the input when a row fails. The
 * drive test is the one that prepares something on disk, a link in a temporary folder; the paths
 * elsewhere are handled as plain text.
 */
#include "core/base/QzPathName.h"
#include "tests/support/TestTempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

TEST(QzPathName, Parts) {
    struct Case {
        const char* path;
        // An absolute path loses the slash before the file name, but the relative "dir/photo.jpg"
        // keeps it, and a path without any slash answers its whole text. A non-empty answer is
        // therefore no proof that the path names a folder.
        const char* folder;       // GetFolder(0)
        const char* folderSlash;  // GetFolder(1)
        const char* fileName;
        // Runs from the last dot of the file name, dot included, so the dot in "/home/my.dir/file"
        // does not count. In ".hidden" the whole name is extension, which leaves the title empty.
        const char* extension;
        const char* title;
    } cases[] = {
        {"/home/ann/photo.JPG", "/home/ann", "/home/ann/", "photo.JPG", ".JPG", "photo"},
        {"/home/my.dir/file", "/home/my.dir", "/home/my.dir/", "file", "", "file"},
        {"/photo.jpg", "/", "/", "photo.jpg", ".jpg", "photo"},
        {"photo", "photo", "photo/", "photo", "", "photo"},
        {"photo.tar.gz", "photo.tar.gz", "photo.tar.gz/", "photo.tar.gz", ".gz", "photo.tar"},
        {"dir/photo.jpg", "dir/", "dir/", "photo.jpg", ".jpg", "photo"},
        {"/a/b/", "/a/b", "/a/b/", "", "", ""},
        {"/", "/", "/", "", "", ""},
        {"", "", "/", "", "", ""},
        {"/a/.hidden", "/a", "/a/", ".hidden", ".hidden", ""},
        {"/a/name.", "/a", "/a/", "name.", ".", "name"},
        {"/d\xC3\xA9j\xC3\xA0/\xE5\x86\x99\xE7\x9C\x9F.jpg", "/d\xC3\xA9j\xC3\xA0",
         "/d\xC3\xA9j\xC3\xA0/", "\xE5\x86\x99\xE7\x9C\x9F.jpg", ".jpg",
         "\xE5\x86\x99\xE7\x9C\x9F"},
    };
    for (const Case& c : cases) {
        const QzPathName path(c.path);
        EXPECT_STREQ(path.GetPath(), c.path);
        EXPECT_STREQ(path.GetFolder(0).GetText(), c.folder) << c.path;
        EXPECT_STREQ(path.GetFolder(1).GetText(), c.folderSlash) << c.path;
        EXPECT_STREQ(path.GetFileName().GetText(), c.fileName) << c.path;
        EXPECT_STREQ(path.GetExtension().GetText(), c.extension) << c.path;
        EXPECT_STREQ(path.GetTitle().GetText(), c.title) << c.path;
    }
    // Results are values of their own: an earlier one is not overwritten.
    const QzPathName a("/x/first.jpg");
    const QzPathName b("/y/second.tif");
    const QzString first = a.GetFileName();
    const QzString second = b.GetFileName();
    EXPECT_STREQ(first.GetText(), "first.jpg");
    EXPECT_STREQ(second.GetText(), "second.tif");
    // Long paths are never cut.
    const std::string longName(600, 'n');
    // Both names exceed the 255 bytes Linux allows for one, so such a file cannot exist there; the
    // splitting is still expected to return them whole.
    const QzPathName deep(("/" + std::string(300, 'd') + "/" + longName + ".jpg").c_str());
    EXPECT_EQ(std::string(deep.GetTitle().GetText()), longName);
    EXPECT_EQ(std::string(deep.GetFolder(0).GetText()), "/" + std::string(300, 'd'));
}

// The drive names the volume a message should send the user to: the mount
// point for a path that can be reached (here /proc, mounted on every Linux
// system), the first missing folder for one that cannot.
TEST(QzPathName, DriveIsTheMountPointOrTheFirstMissingFolder) {
    TestTempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The link sits on the temporary folder's volume but leads into another, so the answer reveals
    // whether the link was followed before the mount point was looked up.
    ASSERT_EQ(::symlink("/proc/self", dir.Path("proc-link").c_str()), 0);
    struct Case {
        std::string path;
        std::string drive;
    } cases[] = {
        {"", ""},
        {"photos/a.jpg", ""},  // relative: no volume can be named
        {"/", "/"},
        {"/proc", "/proc"},
        {"/proc/", "/proc"},
        {"/proc/self/status", "/proc"},
        {"/proc/no-such-file", "/proc"},          // the file is gone, not the volume
        {dir.Path("proc-link/status"), "/proc"},  // links are followed
        {"/proc/no-such-folder/DCIM/a.jpg", "/proc/no-such-folder"},
        {dir.Path("CARD/DCIM/100/a.jpg"), dir.Path("CARD")},
    };
    // In the last row CARD, DCIM and 100 are all missing, and the topmost is the answer. A missing
    // last part alone, as in "/proc/no-such-file", still leaves the volume reachable.
    for (const Case& c : cases)
        EXPECT_STREQ(QzPathName(c.path.c_str()).GetDrive().GetText(), c.drive.c_str()) << c.path;
}

TEST(QzPathName, IsValidFileName) {
    // The rule is stricter than Linux, which bars just the slash and the null byte from names.
    // Length is accepted up to NAME_MAX and refused one byte beyond.
    struct Case {
        std::string name;
        int valid;
    } cases[] = {
        {"photo.jpg", 1},
        {"no such file here.jpg", 1},
        {".hidden", 1},
        {"a..b", 1},
        {"...", 1},
        {"\xE5\x86\x99\xE7\x9C\x9F.jpg", 1},  // multibyte bytes are never separators
        {"caf\xC3\xA9", 1},
        {"", 0},
        {".", 0},
        {"..", 0},
        {"a/b", 0},
        {"a\\b", 0},
        {"a:b", 0},
        {"a*", 0},
        {"a?", 0},
        {"<a", 0},
        {"a>", 0},
        {"a|b", 0},
        {"a\"b", 0},
        {"tab\there", 0},
        {"line\nend", 0},
        {"bell\x07", 0},
        {"del\x7F", 0},
        {std::string(NAME_MAX, 'x'), 1},
        {std::string(NAME_MAX + 1, 'x'), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QzPathName(c.name.c_str()).IsValidFileName(), c.valid) << '"' << c.name << '"';
}

TEST(QzPathName, AddBackslash) {
    struct Case {
        const char* text;
        int append;
        // Tells whether the closing slash was missing, not whether it was added: with append 0 the
        // answer is still 1 and the text stays as it was.
        int result;
        const char* after;
    } cases[] = {
        {"/home/ann/", 1, 0, "/home/ann/"},
        {"/home/ann", 1, 1, "/home/ann/"},
        {"/home/ann", 0, 1, "/home/ann"},
        {"", 1, 1, "/"},
        {"/", 1, 0, "/"},
    };
    for (const Case& c : cases) {
        QzString s(c.text);
        EXPECT_EQ(AddBackslash(s, c.append), c.result) << c.text;
        EXPECT_STREQ(s.GetText(), c.after) << c.text;

        char buffer[16];
        // The longest text, "/home/ann/", takes 11 bytes with its terminator; a row that needs
        // more than 16 after appending calls for a larger buffer.
        std::strcpy(buffer, c.text);
        EXPECT_EQ(AddBackslashToBuffer(buffer, sizeof(buffer), c.append), c.result) << c.text;
        EXPECT_STREQ(buffer, c.after) << c.text;
    }
    // A buffer with no room left is not overrun.
    char full[5] = "abcd";
    // Four letters and the terminator fill all 5 bytes and a slash would need a sixth, so the
    // answer is -1 and the text keeps its ending.
    EXPECT_EQ(AddBackslashToBuffer(full, sizeof(full), 1), -1);
    EXPECT_STREQ(full, "abcd");
    char fits[6] = "abcd";
    EXPECT_EQ(AddBackslashToBuffer(fits, sizeof(fits), 1), 1);
    EXPECT_STREQ(fits, "abcd/");
}

}  // namespace
