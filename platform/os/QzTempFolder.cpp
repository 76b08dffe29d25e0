// The program's private temporary folder; see QzTempFolder.h.

#include "platform/os/QzTempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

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

}  // namespace

std::string QzTempFolder::Path() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_path.empty()) {
        return g_path;
    }
    std::string pattern = ParentFolder() + "/velmora-pixenta-XXXXXX";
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
