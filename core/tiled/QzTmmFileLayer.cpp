// The tiled memory's spill files on the operating system's files.

#include "core/tiled/QzTmmFileLayer.h"

#include "platform/os/QzTempFolder.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Keeps spill files as bare descriptors: Create makes a file and drops its name, and the number it
// answers is what the other methods take until Close gives it up. Read and Write move the whole
// range or answer false, and they pass the offset with each call, so no shared file position is
// used or moved. The object itself holds no state.
class SystemFiles final : public QzTmmFileLayer
{
public:
    int Create(const std::string& folder) override {
        std::string path;
        int fd = -1;
        if (folder.empty()) {
            fd = QzTempFolder::CreateFile("spill", &path);
        } else {
            path = folder + "/spill-XXXXXX";
            // mkostemp writes the real name over the X's in path, and that is the name unlinked
            // below.
            fd = mkostemp(path.data(), O_CLOEXEC);
        }
        if (fd < 0) return -1;
        // Nobody else needs the name: unlinked now, the file cannot be left
        // behind or opened by another program, and vanishes with the descriptor.
        unlink(path.c_str());
        return fd;
    }

    bool Extend(int file, uint64_t bytes) override {
        // posix_fallocate returns its error instead of setting errno. Where space cannot be
        // reserved this way, ftruncate sets the length only; other errors, such as ENOSPC, answer
        // false.
        int rc = posix_fallocate(file, 0, static_cast<off_t>(bytes));
        if (rc == EOPNOTSUPP || rc == ENOSYS || rc == EINVAL)
            return ftruncate(file, static_cast<off_t>(bytes)) == 0;
        return rc == 0;
    }

    bool Read(int file, uint64_t offset, void* data, std::size_t bytes) override {
        auto* p = static_cast<char*>(data);
        while (bytes > 0) {
            ssize_t n = pread(file, p, bytes, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;  // an error, or the file ends short of the slot
            p += n;
            offset += static_cast<uint64_t>(n);
            bytes -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Write(int file, uint64_t offset, const void* data, std::size_t bytes) override {
        const auto* p = static_cast<const char*>(data);
        while (bytes > 0) {
            ssize_t n = pwrite(file, p, bytes, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            offset += static_cast<uint64_t>(n);
            bytes -= static_cast<std::size_t>(n);
        }
        return true;
    }

    uint64_t FreeBytes(int file) override {
        struct statvfs st;
        // A failed query answers 0, the same as a full disk. f_bavail counts blocks of f_frsize
        // bytes open to unprivileged users.
        if (fstatvfs(file, &st) != 0) return 0;
        return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
    }

    void Close(int file) override { close(file); }
};

}  // namespace

QzTmmFileLayer& QzTmmFileLayer::System() {
    static SystemFiles files;
    return files;
}
