// Helpers the picture-file tests share: private temporary folders, whole-file
// reads and writes, and a disk file whose writes fail on purpose.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "tests/support/TestTempDir.h"

namespace ImageFileTest {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
using TempDir = TestTempDir;

inline void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Temporary files of replacing writes left in a folder.
inline int TempFilesIn(const std::string& folder) {
    int n = 0;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, QzFile::kTempPrefix, std::strlen(QzFile::kTempPrefix)) == 0)
                ++n;
        ::closedir(d);
    }
    return n;
}

// A disk file whose writes fail with ENOSPC once failAfter bytes have been
// written since it was opened; clones fail the same way, so a document file
// that keeps a clone still meets the failure.
class FailingDiskFile : public QzXDiskFile
{
public:
    FailingDiskFile(const char* path, size_t failAfter)
        : QzXDiskFile(path), m_failAfter(failAfter) {}
    FailingDiskFile(const FailingDiskFile& other)
        : QzXDiskFile(other), m_failAfter(other.m_failAfter) {}

    QzXFile* Clone() const override { return new FailingDiskFile(*this); }
    int Open(int mode) override {
        m_written = 0;
        return QzXDiskFile::Open(mode);
    }
    int64_t Write(const void* buffer, size_t count) override {
        if (m_written + count > m_failAfter) {
            size_t room = m_failAfter - m_written;
            if (room) QzXDiskFile::Write(buffer, room);
            m_written = m_failAfter;
            KeepError(ENOSPC);
            return 0;
        }
        m_written += count;
        return QzXDiskFile::Write(buffer, count);
    }

private:
    size_t m_failAfter;
    size_t m_written = 0;
};

}  // namespace ImageFileTest
