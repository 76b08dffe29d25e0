// Helpers the picture-file tests share: private temporary folders, whole-file
// reads and writes, a disk file whose writes fail on purpose, and pipes,
// sockets and devices that wear a picture's name.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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

// Files that are not regular files, for the tests that a picture folder
// holding one cannot stall the program.
enum class SpecialKind { Fifo, Socket, Device };

inline const char* SpecialKindName(SpecialKind kind) {
    return kind == SpecialKind::Fifo     ? "named pipe"
           : kind == SpecialKind::Socket ? "socket"
                                         : "device";
}

// Makes a file of that kind at path: a named pipe, a bound Unix socket (its
// descriptor is left in *socketFd for the caller to close) or a character
// device like /dev/null (only root may make one). False when it cannot be made.
inline bool MakeSpecialFile(SpecialKind kind, const std::string& path, int* socketFd) {
    *socketFd = -1;
    switch (kind) {
    case SpecialKind::Fifo:
        return ::mkfifo(path.c_str(), 0666) == 0;
    case SpecialKind::Socket: {
        sockaddr_un address{};
        if (path.size() >= sizeof address.sun_path) return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return false;
        }
        *socketFd = fd;
        return true;
    }
    case SpecialKind::Device:
        return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    }
    return false;
}

// The S_IFMT bits of what is at path (the link itself for a link), 0 when
// nothing is.
inline mode_t FileKindAt(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace ImageFileTest
