// The file layer: opening, committing and aborting disk files over missing,
// existing and read-only files; replacing writes through a temporary file;
// permissions; renames; extensions; memory files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/base/QzAllocator.h"
#include "core/base/QzPathName.h"
#include "core/base/QzString.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "resources/QzResourceModule.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/SystemCallLog.h"

using namespace ImageFileTest;

namespace {

const std::string kOld = "old contents of the picture";
const std::string kNew = "new";

enum class State { Missing, Existing, ReadOnly };

struct OpenCase {
    const char* name;
    State state;
    int mode;
    int abort;
    int opened;              // Open's answer
    int error;               // errno kept by a failed Open
    const char* afterClose;  // contents at the path after Close; null: no file
};

// Every case writes kNew when the open is for writing, then closes.
const OpenCase kOpenCases[] = {
    {"read missing", State::Missing, QzFile::kModeRead, 0, 0, ENOENT, nullptr},
    {"read existing, abort keeps it", State::Existing, QzFile::kModeRead, 1, 1, 0, "old"},
    {"read read-only", State::ReadOnly, QzFile::kModeRead, 0, 1, 0, "old"},
    {"create missing, commit", State::Missing, QzFile::kModeJpegWrite, 0, 1, 0, "new"},
    {"create missing, abort removes it", State::Missing, QzFile::kModeJpegWrite, 1, 1, 0, nullptr},
    {"replace existing, commit", State::Existing, QzFile::kModeJpegWrite, 0, 1, 0, "new"},
    {"replace existing, abort", State::Existing, QzFile::kModeJpegWrite, 1, 1, 0, "old"},
    {"replace read-only refused", State::ReadOnly, QzFile::kModeJpegWrite, 0, 0, EACCES, "old"},
    {"copy to disk over existing", State::Existing, QzFile::kModeCopyToDisk, 0, 1, 0, "new"},
    {"copy to disk over read-only", State::ReadOnly, QzFile::kModeCopyToDisk, 0, 0, EACCES, "old"},
    {"strip writer over existing, abort", State::Existing, QzFile::kModeStripWrite, 1, 1, 0, "old"},
    {"writability probe of existing", State::Existing, QzFile::kModeProbeWritable, 1, 1, 0, "old"},
    {"writability probe of missing", State::Missing, QzFile::kModeProbeWritable, 1, 1, 0, nullptr},
    {"writability probe of read-only", State::ReadOnly, QzFile::kModeProbeWritable, 1, 0, EACCES,
     "old"},
    {"write in place missing", State::Missing, QzFile::kAccessWrite, 0, 0, ENOENT, nullptr},
    {"update in place, abort keeps it", State::Existing, QzFile::kModeUpdateInPlace, 1, 1, 0,
     "newcontents"},
    {"update in place read-only", State::ReadOnly, QzFile::kModeUpdateInPlace, 0, 0, EACCES, "old"},
};

void RunOpenCloseTable() {
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.Path("picture.jpg");
        if (c.state != State::Missing) WriteFile(path, kOld);
        if (c.state == State::ReadOnly) {
            ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        }

        QzXDiskFile file(path.c_str());
        ASSERT_EQ(file.Open(c.mode), c.opened);
        EXPECT_EQ(file.GetError(), c.error);
        if (c.opened) {
            bool writes = (c.mode & QzFile::kAccessMask) != QzFile::kAccessRead;
            if (writes) {
                EXPECT_EQ(file.Write(kNew.data(), kNew.size()), static_cast<int64_t>(kNew.size()));
            }
            // A replacing write leaves the old file alone until the commit.
            if (!file.GetTempPath().empty()) {
                EXPECT_EQ(ReadFile(path), kOld);
            }
            EXPECT_EQ(file.Close(c.abort), 0);
        }
        EXPECT_FALSE(file.IsOpen());
        std::string expected = !c.afterClose                        ? ""
                               : std::string(c.afterClose) == "old" ? kOld
                               : std::string(c.afterClose) == "new"
                                   ? kNew
                                   : kNew + kOld.substr(kNew.size());
        if (c.afterClose)
            EXPECT_EQ(ReadFile(path), expected);
        else
            EXPECT_FALSE(FileExists(path));
        EXPECT_EQ(TempFilesIn(dir.path()), 0) << "a temporary file was left behind";
    }
}

}  // namespace

TEST(DiskFile, OpenCloseTable) { RunOpenCloseTable(); }

// Root may write any file, so the layer checks write bits itself; as an
// ordinary user the system refuses as well. Run the same table as nobody.
TEST(DiskFile, OpenCloseTableAsUnprivilegedUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "already unprivileged: OpenCloseTable covers it";
    if (std::getenv("VP_UNPRIVILEGED_CHILD")) GTEST_SKIP();
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv missing";
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("VP_UNPRIVILEGED_CHILD", "1", 1);
        ::setenv("TMPDIR", "/tmp", 1);
        ::execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                self, "--gtest_filter=DiskFile.OpenCloseTable", "--gtest_brief=1",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the table failed as an unprivileged user";
}

TEST(DiskFile, EarlierErrorsDoNotSpoilALaterCommit) {
    TempDir dir;
    std::string path = dir.Path("p.jpg");
    WriteFile(path, kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    QzXDiskFile file(path.c_str());
    ASSERT_EQ(file.Open(QzFile::kModeJpegWrite), 0);
    EXPECT_EQ(file.GetError(), EACCES);
    // The user makes the file writable and saves again.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(file.Open(QzFile::kModeJpegWrite), 1);
    ASSERT_EQ(file.Write(kNew.data(), kNew.size()), 3);
    EXPECT_EQ(file.Close(0), 0);
    EXPECT_EQ(ReadFile(path), kNew);
}

TEST(DiskFile, ReplacingWriteKeepsPermissionsAndFollowsLinks) {
    const mode_t modes[] = {0600, 0640, 0644, 0664, 0755};
    for (mode_t mode : modes) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        TempDir dir;
        std::string real = dir.Path("real.jpg");
        std::string link = dir.Path("link.jpg");
        WriteFile(real, kOld);
        ASSERT_EQ(::chmod(real.c_str(), mode), 0);
        ASSERT_EQ(::symlink("real.jpg", link.c_str()), 0);

        QzXDiskFile file(link.c_str());
        ASSERT_EQ(file.Open(QzFile::kModeJpegWrite), 1);
        ASSERT_EQ(file.Write(kNew.data(), kNew.size()), 3);
        ASSERT_EQ(file.Close(0), 0);

        struct stat st;
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link must stay a link";
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(ReadFile(real), kNew);
        EXPECT_EQ(TempFilesIn(dir.path()), 0);
    }
}

// A writer that fails part-way closes with abort: the old file must come out
// byte for byte as it was, whatever the failure.
TEST(DiskFile, FailedWriteLeavesOldFileIdentical) {
    struct Case {
        const char* name;
        size_t failAfter;
    };
    const Case cases[] = {
        {"first write fails", 0}, {"fails mid-way", 5000}, {"fails near the end", 19999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.Path("p.jpg");
        std::string old(30000, 'o');
        WriteFile(path, old);
        FailingDiskFile file(path.c_str(), c.failAfter);
        ASSERT_EQ(file.Open(QzFile::kModeJpegWrite), 1);
        std::string data(20000, 'n');
        bool failed = false;
        for (size_t at = 0; at < data.size(); at += 4096) {
            size_t n = std::min<size_t>(4096, data.size() - at);
            if (file.Write(data.data() + at, n) != static_cast<int64_t>(n)) {
                failed = true;
                break;
            }
        }
        EXPECT_TRUE(failed);
        EXPECT_NE(file.GetError(), 0);
        file.Close(1);
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(TempFilesIn(dir.path()), 0);
    }
}

TEST(DiskFile, ExtensionComesFromTheFileNameOnly) {
    struct Case {
        const char* path;
        const char* ext;
    };
    const Case cases[] = {
        {"/pictures/photo.JPG", ".JPG"},
        {"/pictures/photo.jpeg", ".jpe"},
        {"/pictures/photo.tiff", ".tif"},
        {"/my.dir/file", ""},
        {"photo", ""},
        {"/a/b.c/archive.tar.gz", ".gz"},
        {"/a/name.", "."},
        {"/a/bild.jpéga", ".jpé"},  // three characters, not three bytes
    };
    for (const Case& c : cases) {
        QzXDiskFile file(c.path);
        char out[QzFile::kExtensionBufferSize];
        EXPECT_STREQ(file.GetExtension(out), c.ext) << c.path;
    }
    QzXMemoryFile memory;
    char out[QzFile::kExtensionBufferSize];
    EXPECT_STREQ(memory.GetExtension(out), ".???");
}

TEST(DiskFile, AttributesOfMissingAndPresentFiles) {
    TempDir dir;
    std::string path = dir.Path("a.jpg");
    QzXDiskFile file(path.c_str());
    EXPECT_EQ(file.Exists(), 0);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.GetModifiedTime(), 0);
    EXPECT_EQ(file.GetCreationTime(), 0);
    EXPECT_EQ(file.IsReadOnly(), 1);  // as the attribute query of a missing file answers

    WriteFile(path, std::string(1500, 'x'));
    EXPECT_EQ(file.Exists(), 1);
    EXPECT_EQ(file.GetSize(), 1500u);
    EXPECT_GT(file.GetModifiedTime(), 0);
    EXPECT_GT(file.GetCreationTime(), 0);
    EXPECT_EQ(file.IsReadOnly(), 0);
    EXPECT_EQ(file.SetReadOnly(), 1);
    EXPECT_EQ(file.IsReadOnly(), 1);
    EXPECT_EQ(file.ClearReadOnly(), 1);
    EXPECT_EQ(file.IsReadOnly(), 0);
    EXPECT_EQ(file.Delete(), 1);
    EXPECT_EQ(file.Exists(), 0);
    EXPECT_EQ(file.Delete(), 0);
    EXPECT_EQ(file.GetError(), ENOENT);
}

TEST(DiskFile, RenameReplacesTargetAndFollowsIt) {
    TempDir dir;
    std::string a = dir.Path("a.jpg"), b = dir.Path("b.jpg");
    WriteFile(a, "A");
    WriteFile(b, "B");
    QzXDiskFile file(a.c_str());
    file.Rename(QzPathName(b.c_str()), 0);
    EXPECT_EQ(file.GetError(), 0);
    EXPECT_STREQ(file.GetPathName()->GetPath(), b.c_str());
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(ReadFile(b), "A");

    // Across file systems the file is copied and the old one removed.
    struct stat here, shm;
    if (::stat(dir.path().c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 &&
        here.st_dev != shm.st_dev && ::access("/dev/shm", W_OK) == 0) {
        std::string away = "/dev/shm/vp-files-rename-" + std::to_string(::getpid()) + ".jpg";
        ASSERT_EQ(::chmod(b.c_str(), 0640), 0);
        file.Rename(QzPathName(away.c_str()), 0);
        EXPECT_EQ(file.GetError(), 0);
        EXPECT_FALSE(FileExists(b));
        EXPECT_EQ(ReadFile(away), "A");
        struct stat st;
        ASSERT_EQ(::stat(away.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        file.Rename(QzPathName(b.c_str()), 0);
        EXPECT_EQ(file.GetError(), 0);
        EXPECT_FALSE(FileExists(away));
        EXPECT_EQ(ReadFile(b), "A");
    }

    // A failed rename keeps the error and the old path.
    file.Rename(QzPathName(dir.Path("no/such/folder.jpg").c_str()), 0);
    EXPECT_EQ(file.GetError(), ENOENT);
    EXPECT_STREQ(file.GetPathName()->GetPath(), b.c_str());
}

TEST(DiskFile, ErrorTextIsGivenOnceAndNamesAccessDenied) {
    TempDir dir;
    std::string path = dir.Path("ro.jpg");
    WriteFile(path, kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::unique_ptr<QzResourceModule> module(QzResourceModule::OpenProgramModule());
    ASSERT_NE(module, nullptr);
    QzResourceModule::SetCurrent(module.get());
    QzXDiskFile file(path.c_str());
    ASSERT_EQ(file.Open(QzFile::kModeJpegWrite), 0);
    QzString text;
    EXPECT_EQ(file.GetErrorText(&text), 1);
    std::string message = text.GetText();
    EXPECT_EQ(message.find(std::strerror(EACCES)), 0u) << message;
    EXPECT_NE(message.find("The file may be read-only, or you may not be allowed to change it."),
              std::string::npos)
        << message;
    EXPECT_EQ(file.GetErrorText(&text), 0);
    QzResourceModule::SetCurrent(nullptr);
}

TEST(DiskFile, ClonesShareNothing) {
    TempDir dir;
    std::string path = dir.Path("c.jpg");
    WriteFile(path, kOld);
    auto file = std::make_unique<QzXDiskFile>(path.c_str());
    ASSERT_EQ(file->Open(QzFile::kModeRead), 1);
    std::unique_ptr<QzXFile> clone(file->Clone());
    file.reset();  // closes the original's descriptor
    EXPECT_EQ(clone->GetHandle(), -1);
    ASSERT_EQ(clone->Open(QzFile::kModeRead), 1);
    char buffer[3];
    EXPECT_EQ(clone->Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "old");
    EXPECT_EQ(clone->SeekToEnd(), static_cast<int64_t>(kOld.size()));
    EXPECT_EQ(clone->Read(buffer, 3), 0);
    clone->Close(0);
}

TEST(MemoryFile, GrowsInStepsAndClampsItsPosition) {
    QzXMemoryFile file;
    char c;
    EXPECT_EQ(file.Open(QzFile::kModeRead), 0);  // no block yet
    EXPECT_EQ(file.Read(&c, 1), -1);
    EXPECT_EQ(file.Write(&c, 1), -1);

    ASSERT_EQ(file.Open(QzFile::kModeFillMemory), 1);
    EXPECT_EQ(file.GetAllocatedSize(), 1024u);
    std::string data(1500, 'm');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    EXPECT_EQ(file.Write(data.data(), data.size()), 1500);
    EXPECT_EQ(file.GetAllocatedSize(), 2048u);
    EXPECT_EQ(file.GetSize(), 1500u);
    EXPECT_EQ(file.SeekToEnd(), 1500);
    EXPECT_EQ(file.Read(&c, 1), 0);

    struct SeekCase {
        int whence;
        int64_t offset;
        int64_t expect;
    };
    const SeekCase seeks[] = {
        {QzFile::kSeekSet, 100, 100},    {QzFile::kSeekCur, -50, 50},  {QzFile::kSeekCur, -500, 0},
        {QzFile::kSeekSet, 99999, 1500}, {QzFile::kSeekEnd, 10, 1490}, {QzFile::kSeekEnd, 5000, 0},
        {QzFile::kSeekSet, -1, 0},
    };
    for (const SeekCase& s : seeks)
        EXPECT_EQ(file.Seek(s.whence, s.offset), s.expect) << s.whence << " " << s.offset;

    // Reopening without kCreate keeps the data and rewinds.
    ASSERT_EQ(file.Open(QzFile::kModeRead), 1);
    std::string back(1500, 0);
    EXPECT_EQ(file.Read(back.data(), 2000), 1500);
    EXPECT_EQ(back, data);

    // A clone owns its own copy.
    auto clone = std::unique_ptr<QzXFile>(file.Clone());
    ASSERT_EQ(file.Open(QzFile::kModeFillMemory), 1);
    EXPECT_EQ(file.GetSize(), 0u);
    ASSERT_EQ(clone->Open(QzFile::kModeRead), 1);
    EXPECT_EQ(clone->Read(back.data(), 1500), 1500);
    EXPECT_EQ(back, data);
}

TEST(MemoryFile, FailedGrowthKeepsTheData) {
    QzXMemoryFile file;
    ASSERT_EQ(file.Open(QzFile::kModeFillMemory), 1);
    std::string data(1000, 'a');
    ASSERT_EQ(file.Write(data.data(), data.size()), 1000);
    {
        QzAllocationFailure fail(1);
        EXPECT_EQ(file.Write(data.data(), data.size()), -1);
    }
    EXPECT_EQ(file.GetSize(), 1000u);
    ASSERT_EQ(file.Open(QzFile::kModeRead), 1);
    std::string back(1000, 0);
    EXPECT_EQ(file.Read(back.data(), 1000), 1000);
    EXPECT_EQ(back, data);

    void* block = QzAllocate(10);
    std::memcpy(block, "0123456789", 10);
    QzXMemoryFile over(block, 10);
    ASSERT_EQ(over.Open(QzFile::kModeRead), 1);
    char buffer[10];
    EXPECT_EQ(over.Read(buffer, 10), 10);
    EXPECT_EQ(std::memcmp(buffer, "0123456789", 10), 0);
}

// Writing 16 MB in 4 KB pieces, as the JPEG writer fills a memory file: a
// block that grows by a fixed step is copied once per step (4096 copies of up
// to 16 MB); growing by at least doubling copies each byte about twice.
TEST(MemoryFile, GrowsGeometricallyAndKeepsEveryByte) {
    const size_t piece = 4096, total = size_t{16} << 20;
    std::vector<char> data(piece);
    QzXMemoryFile file;
    ASSERT_EQ(file.Open(QzFile::kModeFillMemory), 1);
    int growths = 0;
    size_t allocated = file.GetAllocatedSize();
    double smallestGrowth = 1e9;  // new block size / old block size
    size_t mostSpare = 0;         // allocated bytes beyond twice the data
    for (size_t done = 0; done < total; done += piece) {
        for (size_t i = 0; i < piece; ++i) data[i] = static_cast<char>((done + i) % 251);
        ASSERT_EQ(file.Write(data.data(), piece), static_cast<int64_t>(piece));
        if (file.GetAllocatedSize() != allocated) {
            ++growths;
            smallestGrowth =
                std::min(smallestGrowth, double(file.GetAllocatedSize()) / double(allocated));
            allocated = file.GetAllocatedSize();
        }
        if (allocated > 2 * file.GetSize())
            mostSpare = std::max(mostSpare, allocated - 2 * file.GetSize());
    }
    // From 1 KB to 16 MB by doubling: log2(16 MB / 1 KB) = 14 growths.
    EXPECT_LE(growths, 14);
    EXPECT_GE(smallestGrowth, 2.0);
    // The block never holds more than twice the data, but for the first step.
    EXPECT_LE(mostSpare, QzFile::kMemoryFileGrain);
    EXPECT_EQ(file.GetSize(), total);
    ASSERT_EQ(file.Open(QzFile::kModeRead), 1);
    std::vector<char> back(total);
    ASSERT_EQ(file.Read(back.data(), total), static_cast<int64_t>(total));
    for (size_t i = 0; i < total; ++i)
        if (back[i] != static_cast<char>(i % 251)) FAIL() << "byte " << i << " changed";
}

// Without memory for the doubled block the file still takes the write in a
// block just large enough, as it did before it grew geometrically.
TEST(MemoryFile, FallsBackToTheSmallestBlockWhenDoublingFails) {
    QzXMemoryFile file;
    ASSERT_EQ(file.Open(QzFile::kModeFillMemory), 1);
    std::string data(4096, 'd');
    ASSERT_EQ(file.Write(data.data(), data.size()), 4096);
    ASSERT_EQ(file.GetAllocatedSize(), 4096u);
    {
        QzAllocationFailure fail(1);  // the doubled block of 8192 bytes
        EXPECT_EQ(file.Write("tail", 4), 4);
        EXPECT_FALSE(fail.Pending());
    }
    EXPECT_EQ(file.GetAllocatedSize(), 5120u);  // 4100 rounded up to the 1 KB step
    ASSERT_EQ(file.Open(QzFile::kModeRead), 1);
    std::string back(4100, 0);
    EXPECT_EQ(file.Read(back.data(), back.size()), 4100);
    EXPECT_EQ(back.compare(0, 4096, data), 0) << "the first 4096 bytes changed";
    EXPECT_EQ(back.substr(4096), "tail");
}

namespace {

// Bytes that differ from position to position, so a partial or shifted copy shows.
std::string PatternBytes(size_t size, unsigned seed) {
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 251);
    return bytes;
}

std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

// Where each of the expected entries stands in the log (in order, each after
// the one before), or -1 from the first one missing on.
std::vector<int> PlacesInLog(const std::vector<std::string>& log,
                             const std::vector<std::string>& expected) {
    std::vector<int> places;
    size_t from = 0;
    for (const std::string& entry : expected) {
        size_t at = from;
        while (at < log.size() && log[at] != entry) ++at;
        if (at == log.size()) {
            places.resize(expected.size(), -1);
            break;
        }
        places.push_back(static_cast<int>(at));
        from = at + 1;
    }
    return places;
}

std::string Joined(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& entry : log) text += "\n  " + entry;
    return text;
}

// A folder on another file system than $TMPDIR (tmpfs), or "" when there is none.
class OtherFileSystemDir
{
public:
    explicit OtherFileSystemDir(const std::string& near) {
        struct stat here, shm;
        if (::stat(near.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
            here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
            return;
        m_path = "/dev/shm/vp-test-XXXXXX";
        if (!::mkdtemp(m_path.data())) m_path.clear();
    }
    ~OtherFileSystemDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

// A replacing write is committed by a rename. Its data must reach the disk
// before the rename, and the folder's new entry after it; otherwise a power
// loss can leave an empty or partial picture under the old name.
TEST(DiskFile, ReplacingWriteIsOnTheDiskBeforeItsRenameAndTheFolderAfter) {
    TempDir dir;
    const std::string folder = RealPath(dir.path());
    const std::string path = folder + "/p.jpg";
    WriteFile(path, kOld);
    QzXDiskFile file(path.c_str());
    ASSERT_EQ(file.Open(QzFile::kModeJpegWrite), 1);
    ASSERT_EQ(file.Write(kNew.data(), kNew.size()), 3);
    const std::string temp = file.GetTempPath();
    ASSERT_FALSE(temp.empty());
    SystemCallLog::Start();
    EXPECT_EQ(file.Close(0), 0);
    std::vector<std::string> log = SystemCallLog::Stop();
    std::vector<int> places =
        PlacesInLog(log, {"fsync " + temp, "rename " + temp + " " + path, "fsync " + folder});
    EXPECT_EQ(std::count(places.begin(), places.end(), -1), 0)
        << "wanted the new data synced, then the rename, then the folder synced; got:"
        << Joined(log);
    EXPECT_EQ(ReadFile(path), kNew);
}

// A move across file systems is a copy. When the copy fails part-way (here
// the file-size limit stops it after 64 KB) the file already at the
// destination and the source must both come out byte for byte as they were.
TEST(DiskFile, FailedMoveAcrossFileSystemsLeavesBothFilesAsTheyWere) {
    TempDir dir;
    OtherFileSystemDir other(dir.path());
    struct Case {
        const char* name;
        bool injected;  // the rename is refused as between file systems
        std::string destinationFolder;
    };
    const Case cases[] = {
        {"rename refused with EXDEV", true, dir.Path("to")},
        {"into tmpfs", false, other.path()},
    };
    ASSERT_EQ(::mkdir(dir.Path("to").c_str(), 0755), 0);
    const std::string source = dir.Path("from.jpg");
    const std::string sourceBytes = PatternBytes(300 * 1024, 1);
    const std::string destinationBytes = PatternBytes(100 * 1024, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.destinationFolder.empty()) {
            std::printf("  (no second file system here: case \"%s\" left out)\n", c.name);
            continue;
        }
        const std::string destination = c.destinationFolder + "/to.jpg";
        WriteFile(source, sourceBytes);
        WriteFile(destination, destinationBytes);
        SystemCallLog::FailRenamesOf(c.injected ? source : "");
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const rlimit limit{64 * 1024, 64 * 1024};
            ::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(255);
            QzXDiskFile file(source.c_str());
            file.Rename(QzPathName(destination.c_str()), 0);
            ::_exit(std::min(file.GetError(), 254));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        SystemCallLog::FailRenamesOf("");
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), EFBIG) << "the move must report the failed copy";
        EXPECT_TRUE(ReadFile(destination) == destinationBytes)
            << "the destination changed (" << ReadFile(destination).size() << " bytes now)";
        EXPECT_TRUE(ReadFile(source) == sourceBytes) << "the source changed";
        EXPECT_EQ(TempFilesIn(c.destinationFolder), 0);
    }
}

// A move across file systems that succeeds: the copy is complete and on the
// disk before it replaces the destination in one rename, and the source goes
// last; the file keeps its permissions and times, as a rename keeps them.
TEST(DiskFile, MoveAcrossFileSystemsReplacesTheDestinationInOneStepAndRemovesTheSourceLast) {
    TempDir dir;
    const std::string folder = RealPath(dir.path());
    ASSERT_EQ(::mkdir((folder + "/to").c_str(), 0755), 0);
    const std::string source = folder + "/from.jpg", destination = folder + "/to/to.jpg";
    const std::string bytes = PatternBytes(200 * 1024, 3);
    WriteFile(source, bytes);
    WriteFile(destination, "old");
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    const timespec times[2] = {{981173106, 0}, {981173106, 500000000}};  // 2001-02-03
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    SystemCallLog::FailRenamesOf(source);
    SystemCallLog::Start();
    QzXDiskFile file(source.c_str());
    file.Rename(QzPathName(destination.c_str()), 0);
    std::vector<std::string> log = SystemCallLog::Stop();
    SystemCallLog::FailRenamesOf("");

    EXPECT_EQ(file.GetError(), 0);
    EXPECT_STREQ(file.GetPathName()->GetPath(), destination.c_str());
    EXPECT_FALSE(FileExists(source));
    EXPECT_TRUE(ReadFile(destination) == bytes);
    struct stat st;
    ASSERT_EQ(::stat(destination.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
    EXPECT_EQ(TempFilesIn(folder + "/to"), 0);

    // The copy's temporary name is the one synced first beside the destination.
    const std::string tempStart = "fsync " + folder + "/to/" + QzFile::kTempPrefix;
    auto synced = std::find_if(log.begin(), log.end(), [&](const std::string& entry) {
        return entry.compare(0, tempStart.size(), tempStart) == 0;
    });
    ASSERT_NE(synced, log.end()) << "the copy was never synced:" << Joined(log);
    const std::string temp = synced->substr(6);
    std::vector<int> places =
        PlacesInLog(log, {"fsync " + temp, "rename " + temp + " " + destination,
                          "fsync " + folder + "/to", "unlink " + source});
    EXPECT_EQ(std::count(places.begin(), places.end(), -1), 0)
        << "wanted the copy synced, renamed over the destination, the folder synced and only "
           "then the source removed; got:"
        << Joined(log);
}

// A named pipe, socket or device that wears a picture's name is refused at
// once, however the file is opened: reading a pipe would wait for a writer
// for ever, and a save would put a regular file in the node's place.
TEST(DiskFile, PipesSocketsAndDevicesAreRefusedWithoutWaiting) {
    struct ModeCase {
        const char* name;
        int mode;
    };
    const ModeCase modes[] = {
        {"read", QzFile::kModeRead},
        {"update in place", QzFile::kModeUpdateInPlace},
        {"JPEG save", QzFile::kModeJpegWrite},
        {"strip save", QzFile::kModeStripWrite},
        {"copy to disk", QzFile::kModeCopyToDisk},
        {"writability probe", QzFile::kModeProbeWritable},
    };
    for (SpecialKind kind : {SpecialKind::Fifo, SpecialKind::Socket, SpecialKind::Device}) {
        for (const ModeCase& m : modes) {
            SCOPED_TRACE(testing::Message() << SpecialKindName(kind) << ", " << m.name);
            TempDir dir;
            const std::string path = dir.Path("x.jpg");
            int socketFd = -1;
            if (!MakeSpecialFile(kind, path, &socketFd)) {
                ASSERT_EQ(kind, SpecialKind::Device) << "cannot make the file";
                std::printf("  (no device nodes here: left out)\n");
                break;
            }
            const mode_t kindBefore = FileKindAt(path);
            QzXDiskFile file(path.c_str());
            // An Open that waited on a pipe would wait for good: the run would
            // end at its time-out.
            const int opened = file.Open(m.mode);
            if (opened) {
                // Went through: finish as a save would.
                if (m.mode & QzFile::kAccessMask) file.Write("new", 3);
                file.Close(0);
            }
            if (socketFd >= 0) ::close(socketFd);
            EXPECT_EQ(opened, 0);
            EXPECT_EQ(file.GetError(), ENXIO);
            EXPECT_EQ(FileKindAt(path), kindBefore) << "the node was replaced";
            EXPECT_EQ(TempFilesIn(dir.path()), 0);
        }
    }
}
