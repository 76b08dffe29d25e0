#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "browser/QzXDuplicateFileDlg.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "tests/support/TestTempDir.h"

namespace {

namespace fs = std::filesystem;

// A memory file that counts its reads and can fail one of them.
class CopySourceFile : public QzXMemoryFile
{
public:
    explicit CopySourceFile(const std::string& bytes, int failRead = 0) : m_failRead(failRead) {
        Open(QzFile::kModeFillMemory);
        Write(bytes.data(), bytes.size());
        Close(0);
    }
    int64_t Read(void* buffer, size_t count) override {
        ++reads;
        if (reads == m_failRead) return 0;
        return QzXMemoryFile::Read(buffer, count);
    }
    int reads = 0;

private:
    int m_failRead;
};

std::string CopyFixtureBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Chunks of 16384 bytes: ceil(size / 16384) reads.
TEST(CopyToDiskFile, CopiesInChunks) {
    struct {
        size_t size;
        int reads;
    } cases[] = {{0, 0},
                 {1, 1},
                 {16384, 1},
                 {16385, 2},
                 {3 * 16384 + 5, 4},
                 {16 * 16384, 16},       // exactly one gathered write
                 {33 * 16384 + 5, 34}};  // several, the last one short
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TestTempDir dir;
        std::string bytes = CopyFixtureBytes(c.size);
        CopySourceFile source(bytes);
        EXPECT_EQ(CopyToDiskFile(&source, QzPathName(dir.Path("copy.jpg").c_str()), 0), 1);
        EXPECT_EQ(source.reads, c.reads);
        EXPECT_EQ(ReadWhole(dir.Path("copy.jpg")), bytes);
    }
}

// A failed copy never leaves a half file: a new one is not there, an old one
// is byte for byte what it was, and no temporary file stays beside it.
TEST(CopyToDiskFile, FailedCopyKeepsWhatWasThere) {
    for (bool existing : {false, true}) {
        // Reads of 16384 bytes: a failure before anything was written, and
        // failures after the first 16 pieces already went to the file.
        const struct {
            size_t size;
            int failRead;
        } failures[] = {{40000, 1}, {40000, 2}, {20 * 16384 + 5, 17}, {20 * 16384 + 5, 21}};
        for (const auto& f : failures) {
            const int failRead = f.failRead;
            SCOPED_TRACE(testing::Message() << "existing " << existing << " failRead " << failRead);
            TestTempDir dir;
            std::string target = dir.Path("picture.jpg");
            std::string old = CopyFixtureBytes(5000);
            if (existing) std::ofstream(target, std::ios::binary) << old;
            CopySourceFile source(CopyFixtureBytes(f.size), failRead);
            EXPECT_EQ(CopyToDiskFile(&source, QzPathName(target.c_str()), 0), 0);
            if (existing)
                EXPECT_EQ(ReadWhole(target), old);
            else
                EXPECT_FALSE(fs::exists(target));
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                      existing ? 1 : 0);
        }
    }
}

TEST(CopyToDiskFile, UnreadableSourceLeavesTheOriginal) {
    TestTempDir dir;
    std::string target = dir.Path("picture.jpg");
    std::string old = CopyFixtureBytes(3000);
    std::ofstream(target, std::ios::binary) << old;
    // A source on disk that cannot be opened (it is not there).
    QzXDiskFile missing(dir.Path("gone.jpg").c_str());
    EXPECT_EQ(CopyToDiskFile(&missing, QzPathName(target.c_str()), 0), 0);
    EXPECT_EQ(ReadWhole(target), old);
    // And for a new file: nothing stays.
    EXPECT_EQ(CopyToDiskFile(&missing, QzPathName(dir.Path("new.jpg").c_str()), 0), 0);
    EXPECT_FALSE(fs::exists(dir.Path("new.jpg")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(CopyToDiskFile, ReplacesAnExistingFileWhole) {
    TestTempDir dir;
    std::string target = dir.Path("picture.jpg");
    std::ofstream(target, std::ios::binary) << CopyFixtureBytes(70000);
    ::chmod(target.c_str(), 0640);
    std::string bytes = CopyFixtureBytes(20000);
    CopySourceFile source(bytes);
    EXPECT_EQ(CopyToDiskFile(&source, QzPathName(target.c_str()), 0), 1);
    EXPECT_EQ(ReadWhole(target), bytes);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Bytes already in memory (a picture from the camera) go to the file in one
// write: every byte, into a new file or over an old one of another length,
// with nothing left beside it; a target that cannot be made is no file.
TEST(CopyToDiskFile, WritesBytesInMemoryWhole) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{16385}, size_t{1} << 20})
        for (bool existing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " existing " << existing);
            TestTempDir dir;
            const std::string target = dir.Path("picture.jpg");
            if (existing) std::ofstream(target, std::ios::binary) << CopyFixtureBytes(70000);
            const std::string bytes = CopyFixtureBytes(size);
            EXPECT_EQ(WriteBytesToDiskFile(bytes.data(), bytes.size(), QzPathName(target.c_str())),
                      1);
            EXPECT_EQ(ReadWhole(target), bytes);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                      1);
        }
    TestTempDir dir;
    const std::string bytes = CopyFixtureBytes(100);
    const std::string nowhere = dir.Path("missing/picture.jpg");
    EXPECT_EQ(WriteBytesToDiskFile(bytes.data(), bytes.size(), QzPathName(nowhere.c_str())), 0);
    EXPECT_FALSE(fs::exists(nowhere));
}

}  // namespace
