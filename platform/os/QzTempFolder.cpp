// The program's private temporary folder; see QzTempFolder.h.

#include "platform/os/QzTempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr char kFolderPrefix[] = "velmora-pixenta-";

std::mutex g_mutex;
std::string g_path;  // the folder while it exists
bool g_exitHookSet = false;

// The parent of the private folder: the per-user runtime folder when the
// session has one, else the usual temporary folders. Only absolute paths count:
// a relative one would put our files wherever the program happened to start.
std::string ParentFolder() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] == '/') {
            struct stat st;
            if (stat(value, &st) == 0 && S_ISDIR(st.st_mode) && access(value, W_OK | X_OK) == 0) {
                return value;
            }
        }
    }
    return "/tmp";
}

// Removes the entry name inside the folder dirFd; a folder is emptied first.
// Symbolic links are removed as links.
bool RemoveAt(int dirFd, const char* name) {
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(st.st_mode)) {
        return unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;
    }
    int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return false;
    }
    bool ok = true;
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        ok = RemoveAt(dirfd(dir), entry->d_name) && ok;
    }
    closedir(dir);
    return unlinkat(dirFd, name, AT_REMOVEDIR) == 0 && ok;
}

void RemoveAtExit() { QzTempFolder::Remove(); }

// The process id a folder name "velmora-pixenta-<pid>-XXXXXX" carries; 0
// when the name is not of that form.
long FolderOwnerPid(const char* name) {
    const size_t prefix = sizeof(kFolderPrefix) - 1;
    if (std::strncmp(name, kFolderPrefix, prefix) != 0) return 0;
    const char* digits = name + prefix;
    if (*digits < '0' || *digits > '9') return 0;
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    return end != nullptr && *end == '-' && end[1] != '\0' ? pid : 0;
}

bool ProcessHasEnded(long pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string MakeFolderLocked() {
    std::string pattern =
        ParentFolder() + "/" + kFolderPrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {  // mkdtemp makes it with mode 0700
        return std::string();
    }
    g_path = pattern;
    if (!g_exitHookSet) {
        g_exitHookSet = true;
        std::atexit(RemoveAtExit);
    }
    return g_path;
}

}  // namespace

std::string QzTempFolder::Path() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_path.empty()) {
        return g_path;
    }
    return MakeFolderLocked();
}

std::string QzTempFolder::Parent() { return ParentFolder(); }

std::string QzTempFolder::Reset() {
    std::string old;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        old.swap(g_path);
    }
    if (!old.empty()) {
        RemoveTree(old);
    }
    RemoveLeftovers(ParentFolder());
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_path.empty() ? MakeFolderLocked() : g_path;
}

int QzTempFolder::RemoveLeftovers(const std::string& parent) {
    int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        return 0;
    }
    DIR* dir = fdopendir(parentFd);
    if (dir == nullptr) {
        close(parentFd);
        return 0;
    }
    int removed = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (!ProcessHasEnded(FolderOwnerPid(entry->d_name))) {
            continue;
        }
        // A link or a file planted under our name is not ours to delete, and
        // a folder of another user (in a shared /tmp) is not either.
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
            continue;
        }
        if (RemoveAt(dirfd(dir), entry->d_name)) {
            ++removed;
        }
    }
    closedir(dir);
    return removed;
}

int QzTempFolder::CreateFile(const char* stem, std::string* pathOut) {
    std::string folder = Path();
    if (folder.empty()) {
        return -1;
    }
    std::string name =
        folder + "/" + (stem != nullptr && stem[0] != '\0' ? stem : "tmp") + "-XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);  // O_EXCL, mode 0600
    if (fd >= 0 && pathOut != nullptr) {
        *pathOut = name;
    }
    return fd;
}

bool QzTempFolder::Remove() {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        path.swap(g_path);
    }
    return path.empty() || RemoveTree(path);
}

namespace {

// True when nobody but this user or root can add, remove or rename entries
// of the folder: it is theirs and others cannot write to it, or it is
// sticky, so that others can touch only entries of their own.
bool IsGuardedFolder(const struct stat& st) {
    if (!S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != 0 && st.st_uid != geteuid()) return false;
    const bool othersWrite =
        (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != getegid());
    return !othersWrite || (st.st_mode & S_ISVTX) != 0;
}

}  // namespace

std::string QzTempFolder::MakePrivateFolder(const std::string& folder) {
    if (folder.size() < 2 || folder[0] != '/' || folder.back() == '/') return std::string();
    const std::string::size_type slash = folder.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
    const std::string name = folder.substr(slash + 1);
    if (name == "." || name == "..") return std::string();
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    // Links above the folder are followed once, here; the folders they lead
    // to must be guarded all the way up.
    char real[PATH_MAX];
    if (realpath(parent.c_str(), real) == nullptr) return std::string();
    const std::string above = real;
    for (std::string::size_type end = above.size();; end = above.find_last_of('/', end - 1)) {
        const std::string part = end == 0 ? "/" : above.substr(0, end);
        struct stat st;
        if (lstat(part.c_str(), &st) != 0 || !IsGuardedFolder(st)) return std::string();
        if (end == 0) break;
    }
    const std::string path = (above == "/" ? std::string() : above) + "/" + name;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::string();
    struct stat st;
    bool ours = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    // Reached without a link and ours: tightening its mode touches nothing
    // of anybody else's.
    if (ours && (st.st_mode & 07777) != 0700) ours = fchmod(fd, 0700) == 0;
    close(fd);
    return ours ? path : std::string();
}

bool QzTempFolder::RemoveTree(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::string::size_type slash = path.find_last_of('/');
    std::string parent =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        return false;
    }
    bool ok = RemoveAt(parentFd, name.c_str());
    close(parentFd);
    return ok;
}
