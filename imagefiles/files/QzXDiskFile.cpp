#include "imagefiles/files/QzXDiskFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/QzString.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "resources/QzStringIds.h"

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Steps over one UTF-8 character; a stray continuation byte counts as one.
size_t Utf8Step(const char* s) {
    unsigned char c = static_cast<unsigned char>(*s);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;
    return n;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Writes all of count bytes unless the system refuses; answers the bytes written.
size_t WriteAll(int fd, const void* buffer, size_t count, int* error) {
    const char* p = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            break;
        }
        if (n == 0) {
            *error = EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// Pictures are regular files. Opening a named pipe waits until someone
// writes into it, opening a device may set the device going, and replacing
// either would leave a regular file where the node was; so every other kind of
// file is refused, with the answer the system gives for a socket.
constexpr int kNotARegularFile = ENXIO;

int KindError(mode_t mode) {
    if (S_ISREG(mode)) return 0;
    return S_ISDIR(mode) ? EISDIR : kNotARegularFile;
}

// Opens the regular file at path without ever waiting on a pipe or a device;
// the descriptor, blocking as usual, or -1 with errno (EISDIR or ENXIO for a
// folder or any other kind of file).
int OpenRegular(const char* path, int flags, mode_t mode = 0) {
    struct stat st;
    // Looking first spares a device the open itself.
    if (::stat(path, &st) == 0 && KindError(st.st_mode)) {
        errno = KindError(st.st_mode);
        return -1;
    }
    int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    // The name may have been given to something else since the look.
    int error = ::fstat(fd, &st) != 0 ? errno : KindError(st.st_mode);
    if (!error) {
        int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) error = errno;
    }
    if (error) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Makes a temporary file beside target (same folder, so a rename can put it in
// target's place); the descriptor, or -1 with errno.
int MakeTempBeside(const std::string& target, std::string* tempPath) {
    std::string pattern = FolderOf(target) + "/" + QzFile::kTempPrefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) *tempPath = name.data();
    return fd;
}

// Writes a folder's entries to the disk, so that a rename into it survives a
// power loss; 0 or errno. File systems that cannot sync a folder say so with
// EINVAL (or refuse a read-only one); nothing more can be done there.
int SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error == EINVAL || error == EROFS ? 0 : error;
}

// Copies everything from in to out; 0 or errno.
int CopyData(int in, int out) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        int error = 0;
        if (WriteAll(out, buffer.data(), static_cast<size_t>(n), &error) != static_cast<size_t>(n))
            return error;
    }
}

// Moves src to dst where a rename cannot cross file systems. The copy goes
// into a temporary file beside dst, which replaces dst in one rename only when
// it is complete and on the disk; src is removed last. Until that rename both
// files stay as they were, whatever fails; 0 or errno.
int MoveAcrossFileSystems(const char* src, const char* dst) {
    int in = OpenRegular(src, O_RDONLY);
    if (in < 0) return errno;
    struct stat st;
    if (::fstat(in, &st) != 0) {
        int error = errno;
        ::close(in);
        return error;
    }
    std::string temp;
    int out = MakeTempBeside(dst, &temp);
    if (out < 0) {
        int error = errno;
        ::close(in);
        return error;
    }
    int error = CopyData(in, out);
    ::close(in);
    // A move keeps the file's permissions and times, as a rename would.
    if (!error && ::fchmod(out, st.st_mode & 07777) != 0) error = errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!error && ::futimens(out, times) != 0) error = errno;
    if (!error && ::fsync(out) != 0) error = errno;
    if (::close(out) != 0 && !error) error = errno;
    if (!error && ::rename(temp.c_str(), dst) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        return error;
    }
    // The source goes only once its copy is surely in place.
    if ((error = SyncFolder(FolderOf(dst))) != 0) return error;
    return ::unlink(src) == 0 ? 0 : errno;
}

time_t StatTime(const char* path, int which) {
    struct statx sx;
    if (::statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return 0;
    switch (which) {
    case 0:
        return static_cast<time_t>(sx.stx_mtime.tv_sec);
    case 1:
        // Not every file system records a birth time; the last change of the
        // contents is then the best answer we have.
        if (sx.stx_mask & STATX_BTIME) return static_cast<time_t>(sx.stx_btime.tv_sec);
        return static_cast<time_t>(sx.stx_mtime.tv_sec);
    default:
        return static_cast<time_t>(sx.stx_atime.tv_sec);
    }
}

}  // namespace

QzXDiskFile::QzXDiskFile(const QzPathName& path) : m_path(path) {}

QzXDiskFile::QzXDiskFile(const char* path) : m_path(path) {}

QzXDiskFile::QzXDiskFile(const QzXDiskFile& other)
    : QzXFile(other), m_path(other.m_path), m_tempPath(other.m_tempPath) {}

QzXDiskFile::~QzXDiskFile() {
    if (m_open) Close(0);
}

QzXFile* QzXDiskFile::Clone() const { return new QzXDiskFile(*this); }

const char* QzXDiskFile::PathText() const { return m_path.GetPath(); }

char* QzXDiskFile::GetExtension(char* out) const {
    const char* path = PathText();
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    out[0] = 0;
    if (!dot) return out;
    size_t n = 1;
    const char* p = dot + 1;
    for (int chars = 0; chars < 3 && *p; ++chars) {
        size_t step = Utf8Step(p);
        p += step;
        n += step;
    }
    std::memcpy(out, dot, n);
    out[n] = 0;
    return out;
}

uint64_t QzXDiskFile::GetSize() const {
    struct stat st;
    if (::stat(PathText(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

time_t QzXDiskFile::GetModifiedTime() const { return StatTime(PathText(), 0); }
time_t QzXDiskFile::GetCreationTime() const { return StatTime(PathText(), 1); }
time_t QzXDiskFile::GetAccessTime() const { return StatTime(PathText(), 2); }

int QzXDiskFile::IsReadOnly() const {
    struct stat st;
    if (::stat(PathText(), &st) != 0) return 1;  // as the attribute query of a missing file
    return (st.st_mode & kWriteBits) == 0;
}

int QzXDiskFile::ClearReadOnly() {
    struct stat st;
    if (::stat(PathText(), &st) != 0 || ::chmod(PathText(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        KeepError(errno);
        return 0;
    }
    return 1;
}

int QzXDiskFile::SetReadOnly() {
    struct stat st;
    if (::stat(PathText(), &st) != 0 ||
        ::chmod(PathText(), st.st_mode & 07777 & ~kWriteBits) != 0) {
        KeepError(errno);
        return 0;
    }
    return 1;
}

int QzXDiskFile::Exists() const {
    struct stat st;
    return ::stat(PathText(), &st) == 0;
}

int QzXDiskFile::CheckWriteBits(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0) {
        KeepError(errno);
        return 0;
    }
    if ((st.st_mode & kWriteBits) == 0) {
        KeepError(EACCES);
        return 0;
    }
    return 1;
}

int QzXDiskFile::Open(int mode) {
    if (m_open) Close(0);
    m_temp = false;
    m_created = false;
    m_target.clear();
    m_tempPath.clear();
    if ((mode & (QzFile::kCreate | QzFile::kReplace)) && Exists()) return OpenReplacing(mode);

    int access = mode & QzFile::kAccessMask;
    int flags = access == QzFile::kAccessRead    ? O_RDONLY
                : access == QzFile::kAccessWrite ? O_WRONLY
                                                 : O_RDWR;
    if (access != QzFile::kAccessRead && !(mode & QzFile::kCreate) && !CheckWriteBits(PathText()))
        return 0;
    if (mode & QzFile::kCreate) {
        // The file was missing a moment ago; O_EXCL makes sure a file that appeared
        // since is replaced the safe way instead of being truncated.
        int fd = OpenRegular(PathText(), flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST && Exists()) return OpenReplacing(mode);
        if (fd < 0) {
            KeepError(errno);
            return 0;
        }
        m_fd = fd;
        m_created = true;
    } else {
        int fd = OpenRegular(PathText(), flags);
        if (fd < 0) {
            KeepError(errno);
            return 0;
        }
        m_fd = fd;
    }
    m_open = true;
    return 1;
}

int QzXDiskFile::OpenReplacing(int mode) {
    (void)mode;  // the temporary file is always opened for reading and writing
    char real[PATH_MAX];
    if (!::realpath(PathText(), real)) {
        KeepError(errno);
        return 0;
    }
    // Prove that the old file may be written before anything is made beside it.
    if (!CheckWriteBits(real)) return 0;
    int probe = OpenRegular(real, O_WRONLY);
    if (probe < 0) {
        KeepError(errno);
        return 0;
    }
    struct stat st;
    int statResult = ::fstat(probe, &st);
    ::close(probe);
    if (statResult != 0) {
        KeepError(errno);
        return 0;
    }

    std::string target = real;
    std::string tempPath;
    int fd = MakeTempBeside(target, &tempPath);
    if (fd < 0) {
        KeepError(errno);
        return 0;
    }
    // mkstemp makes mode 0600; the new file must keep the old one's permissions
    // and, where we may, its owner.
    if (::fchmod(fd, st.st_mode & 07777) != 0) {
        KeepError(errno);
        ::close(fd);
        ::unlink(tempPath.c_str());
        return 0;
    }
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Not ours to give away: the new file then belongs to whoever writes it.
    }
    m_fd = fd;
    m_tempPath = tempPath;
    m_target = target;
    m_temp = true;
    m_open = true;
    return 1;
}

int QzXDiskFile::Close(int abort) {
    int closeError = 0;
    if (m_fd >= 0) {
        // The rename below commits a replacing write. Its data must be on the
        // disk first: a power loss after a rename of data still in memory can
        // leave neither the old picture nor the new one.
        if (m_temp && !abort && ::fsync(m_fd) != 0) closeError = errno;
        if (::close(m_fd) != 0 && !closeError) closeError = errno;
        m_fd = -1;
    }
    bool wasOpen = m_open;
    m_open = false;
    if (!wasOpen) return 0;

    // The answer is this close's own failure; an error kept from an earlier
    // operation must not make a good commit look failed.
    int result = 0;
    auto fail = [&](int error) {
        KeepError(error);
        result = error;
    };
    if (!m_temp) {
        // Only a file this open created is removed: a reader, or an in-place
        // update of an existing file, never deletes the user's picture.
        if (abort && m_created && ::unlink(PathText()) != 0)
            fail(errno);
        else if (!abort && closeError)
            fail(closeError);
    } else if (abort || closeError) {
        if (closeError && !abort) fail(closeError);  // the data may not have reached the disk
        ::unlink(m_tempPath.c_str());
    } else if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        // The new contents stay in the temporary file beside the old one. (It
        // was made in the target's folder, so the rename never has to cross
        // file systems.)
        fail(errno);
    } else if (int error = SyncFolder(FolderOf(m_target))) {
        fail(error);  // the new name may not survive a power loss
    }
    m_temp = false;
    m_created = false;
    m_tempPath.clear();
    return result;
}

int64_t QzXDiskFile::Seek(int whence, int64_t offset) {
    int origin = whence == QzFile::kSeekCur   ? SEEK_CUR
                 : whence == QzFile::kSeekEnd ? SEEK_END
                                              : SEEK_SET;
    off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), origin);
    if (pos < 0) {
        KeepError(errno);
        return -1;
    }
    return static_cast<int64_t>(pos);
}

int64_t QzXDiskFile::Read(void* buffer, size_t count) {
    if (count == 0) return 0;
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            KeepError(errno);
            return 0;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t QzXDiskFile::Write(const void* buffer, size_t count) {
    if (count == 0) return 0;
    int error = 0;
    size_t done = WriteAll(m_fd, buffer, count, &error);
    if (error) {
        KeepError(error);
        return 0;
    }
    return static_cast<int64_t>(done);
}

int QzXDiskFile::Delete() {
    if (m_open) Close(0);
    ClearError();
    if (::unlink(PathText()) != 0) KeepError(errno);
    return GetError() == 0;
}

void QzXDiskFile::Rename(const QzPathName& newPath, int flag) {
    (void)flag;
    if (m_open) Close(0);
    const char* to = newPath.GetPath();
    // rename replaces an existing target in one step.
    if (::rename(PathText(), to) != 0) {
        int error = errno == EXDEV ? MoveAcrossFileSystems(PathText(), to) : errno;
        if (error) {
            KeepError(error);
            return;
        }
    }
    m_path = newPath;
}

int QzXDiskFile::GetErrorText(QzString* out) {
    int error = GetError();
    if (error == 0) return 0;
    char buffer[1024];
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    QzString message(text);
    if (error == EACCES || error == EPERM) {
        QzString hint;
        if (hint.LoadResourceString(kIdsAccessDeniedHint)) {
            message += QzString(" ");
            message += hint;
        }
    }
    if (out) *out = message;
    ClearError();
    return 1;
}
