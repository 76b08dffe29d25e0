#include "platform/shell/QzFileOperations.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "platform/os/QzTempFolder.h"
#include "platform/shell/QzShellPrompter.h"
#include "platform/shell/QzShellSystem.h"

namespace {

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool EntryExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Reads until count bytes came or the file ended; -1 on an error.
ssize_t ReadFully(int fd, char* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, buffer + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// A name beside path that nothing has yet; renames through it never replace.
std::string UnusedNameBeside(const std::string& path) {
    static thread_local std::mt19937 random{std::random_device{}()};
    std::string folder = FolderOf(path);
    for (;;) {
        std::string name = folder + "/.vp-rename-" + std::to_string(random() % 100000000u);
        if (!EntryExists(name)) return name;
    }
}

}  // namespace

QzFileOperations::QzFileOperations(QzShellPrompter* prompter, QzShellSystem* system)
    : m_prompter(prompter), m_system(system ? system : QzShellSystem::Default()) {}

QzFileOperations::Result QzFileOperations::Fail(int error) {
    m_error = error ? error : EIO;
    return kFailed;
}

bool QzFileOperations::SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string QzFileOperations::TempFolder() { return QzTempFolder::Path(); }

bool QzFileOperations::SameContents(const std::string& a, const std::string& b) {
    int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    int fb = fa < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> ba(kChunkSize), bb(kChunkSize);
    while (same) {
        ssize_t na = ReadFully(fa, ba.data(), ba.size());
        ssize_t nb = ReadFully(fb, bb.data(), bb.size());
        if (na < 0 || nb < 0 || na != nb ||
            std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) != 0)
            same = false;
        else if (na == 0)
            break;
    }
    if (fa >= 0) ::close(fa);
    if (fb >= 0) ::close(fb);
    return same;
}

QzFileOperations::Result QzFileOperations::CopyToTemp(const std::string& from,
                                                      const std::string& to, std::string* tempOut,
                                                      bool flush) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return Fail(errno);
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(in);
        return Fail(error);
    }
    std::string temp = FolderOf(to) + "/.vp-copy-XXXXXX";
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        int error = errno;
        ::close(in);
        return Fail(error);
    }
    Result result = kOk;
    int error = 0;
    std::vector<char> buffer(kChunkSize);
    for (int step = 0; result == kOk; ++step) {
        if (m_prompter && !m_prompter->Continue(step)) {
            result = kCancelled;
            break;
        }
        ssize_t got = ReadFully(in, buffer.data(), buffer.size());
        if (got < 0) {
            error = errno;
            result = kFailed;
            break;
        }
        if (got == 0) break;
        size_t done = 0;
        while (done < static_cast<size_t>(got)) {
            ssize_t put =
                m_system->Write(out, buffer.data() + done, static_cast<size_t>(got) - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                error = put < 0 ? errno : ENOSPC;
                result = kFailed;
                break;
            }
            done += static_cast<size_t>(put);
        }
    }
    ::close(in);
    if (result == kOk) {
        // The copy takes the original's permission bits and modification
        // time, and must be on the disk before a rename makes it the target.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0 ||
            (flush && ::fsync(out) != 0)) {
            error = errno;
            result = kFailed;
        }
    }
    if (::close(out) != 0 && result == kOk) {
        error = errno;
        result = kFailed;
    }
    if (result != kOk) {
        ::unlink(temp.c_str());
        if (result == kFailed) return Fail(error);
        return result;
    }
    *tempOut = temp;
    return kOk;
}

QzFileOperations::Result QzFileOperations::Copy(const std::string& from, const std::string& to,
                                                bool replace, bool flush) {
    m_error = 0;
    if (SameFile(from, to)) return kSameFile;
    std::string target = to;
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        if (!replace) return kExists;
        // A link is replaced where it points, so the link itself stays.
        if (S_ISLNK(st.st_mode)) {
            char real[PATH_MAX];
            if (!::realpath(to.c_str(), real)) return Fail(errno);
            target = real;
        }
        if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Fail(EISDIR);
    }
    std::string temp;
    // Whatever is replaced goes only once the copy is on the disk.
    Result result = CopyToTemp(from, target, &temp, flush || EntryExists(target));
    if (result != kOk) return result;
    int done = replace ? m_system->Rename(temp.c_str(), target.c_str())
                       : m_system->RenameNoReplace(temp.c_str(), target.c_str());
    if (done != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        if (error == EEXIST) return kExists;
        return Fail(error);
    }
    return kOk;
}

QzFileOperations::Result QzFileOperations::RenameNoReplace(const std::string& from,
                                                           const std::string& to) {
    m_error = 0;
    if (from == to) return EntryExists(from) ? kOk : Fail(ENOENT);
    if (m_system->RenameNoReplace(from.c_str(), to.c_str()) == 0) return kOk;
    int error = errno;
    if (error == EEXIST && SameFile(from, to)) {
        // The two names differ only in case on a file system that ignores
        // case: go through a name of our own, and back if the second step fails.
        std::string between = UnusedNameBeside(from);
        if (m_system->RenameNoReplace(from.c_str(), between.c_str()) != 0) return Fail(errno);
        if (m_system->RenameNoReplace(between.c_str(), to.c_str()) != 0) {
            error = errno;
            m_system->RenameNoReplace(between.c_str(), from.c_str());
            return error == EEXIST ? kExists : Fail(error);
        }
        return kOk;
    }
    if (error == EEXIST) return kExists;
    if (error == EINVAL) {
        // The file system has no no-replace rename: a hard link is made only
        // where no name is, and the old name goes once the new one holds.
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0) return Fail(errno);
        if (!S_ISDIR(st.st_mode)) {
            if (::link(from.c_str(), to.c_str()) != 0)
                return errno == EEXIST ? kExists : Fail(errno);
            if (m_system->Unlink(from.c_str()) != 0) {
                error = errno;
                ::unlink(to.c_str());
                return Fail(error);
            }
            return kOk;
        }
        if (EntryExists(to)) return kExists;
        if (m_system->Rename(from.c_str(), to.c_str()) != 0) return Fail(errno);
        return kOk;
    }
    return Fail(error);
}

QzFileOperations::Result QzFileOperations::Move(const std::string& from, const std::string& to) {
    m_error = 0;
    Result result = RenameNoReplace(from, to);
    if (result != kFailed || m_error != EXDEV) return result;
    // Another file system: copy, prove the copy, and only then let the
    // original go. Folders are not carried across file systems.
    m_error = 0;
    if (EntryExists(to)) return kExists;
    std::string temp;
    result = CopyToTemp(from, to, &temp);
    if (result != kOk) return result;
    if (!SameContents(from, temp)) {
        ::unlink(temp.c_str());
        return Fail(EIO);
    }
    if (m_system->RenameNoReplace(temp.c_str(), to.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return error == EEXIST ? kExists : Fail(error);
    }
    // The copy's bytes are on the disk; its name must be too before the
    // original goes, or a crash could leave neither.
    if (m_system->SyncFolder(FolderOf(to).c_str()) != 0) {
        int error = errno;
        ::unlink(to.c_str());
        return Fail(error);
    }
    if (m_system->Unlink(from.c_str()) != 0) {
        // The original stays; so must nothing else, or the file is doubled.
        int error = errno;
        ::unlink(to.c_str());
        return Fail(error);
    }
    return kOk;
}

QzFileOperations::Result QzFileOperations::Trash(const std::string& path) {
    m_error = 0;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return Fail(errno);
    if (m_system->MoveToTrash(path)) return kOk;
    if (!m_prompter || !m_prompter->Ask(QzShellPrompter::Question::DeleteForGood, path))
        return kCancelled;
    if (S_ISDIR(st.st_mode)) return QzTempFolder::RemoveTree(path) ? kOk : Fail(errno);
    if (m_system->Unlink(path.c_str()) != 0) return Fail(errno);
    return kOk;
}
