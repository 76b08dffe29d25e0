#include "core/base/QzPathName.h"

#include "core/base/QzUtf8.h"

#include <mntent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Byte offsets of the first and last '/' and of the last '.', -1 when absent.
struct Marks {
    int firstSlash = -1;
    int lastSlash = -1;
    int lastDot = -1;
};

Marks Scan(const char* text) {
    Marks m;
    for (const char* p = text; *p != '\0'; p = QzUtf8Next(p)) {
        const int at = static_cast<int>(p - text);
        if (*p == '/') {
            if (m.firstSlash < 0) m.firstSlash = at;
            m.lastSlash = at;
        } else if (*p == '.') {
            m.lastDot = at;
        }
    }
    return m;
}

// True when mount is path itself or a folder above it.
bool Covers(const std::string& mount, const std::string& path) {
    if (mount == "/") return true;
    return path.compare(0, mount.size(), mount) == 0 &&
           (path.size() == mount.size() || path[mount.size()] == '/');
}

// The longest mount point of the mount table that covers path (an absolute
// path without symbolic links); "/" when the table cannot be read.
std::string MountPointOf(const std::string& path) {
    std::string best = "/";
    FILE* table = ::setmntent("/proc/self/mounts", "r");
    if (table == nullptr) return best;
    // Overlay mounts carry option lists of several kilobytes: a line cut
    // short would be read as two entries.
    std::vector<char> line(65536);
    mntent entry{};
    while (::getmntent_r(table, &entry, line.data(), static_cast<int>(line.size())) != nullptr) {
        const std::string dir = entry.mnt_dir;
        if (dir.size() > best.size() && Covers(dir, path)) best = dir;
    }
    ::endmntent(table);
    return best;
}

}  // namespace

QzString QzPathName::GetDrive() const {
    std::string path(GetText());
    if (path.empty() || path[0] != '/') return QzString();
    while (path.size() > 1 && path.back() == '/') path.pop_back();

    // Up to the deepest part of the path that can be reached.
    std::string reached = path;
    std::string below;  // the part just below it, when that does not exist
    struct stat info {
    };
    while (reached != "/" && ::stat(reached.c_str(), &info) != 0) {
        below = errno == ENOENT || errno == ENOTDIR ? reached : std::string();
        const size_t cut = reached.find_last_of('/');
        reached = cut == 0 ? std::string("/") : reached.substr(0, cut);
    }
    // A folder along the path is gone, as the mount folder of a removed card
    // or an unmounted disk is: that folder is what the user has to bring
    // back. A missing last part only means the file itself is gone.
    if (!below.empty() && below != path) return QzString(below.c_str());

    char* resolved = ::realpath(reached.c_str(), nullptr);
    const std::string real = resolved != nullptr ? resolved : reached;
    std::free(resolved);
    return QzString(MountPointOf(real).c_str());
}

QzString QzPathName::GetFolder(int addSlash) const {
    const Marks m = Scan(GetText());
    QzString folder = m.lastSlash >= 0 ? Left(m.lastSlash + 1) : QzString(*this);
    if (addSlash != 0) {
        if (m.lastSlash < 0) folder += QzString("/");
    } else if (m.lastSlash >= 0 && m.lastSlash != m.firstSlash) {
        folder = folder.Left(m.lastSlash);
    }
    return folder;
}

QzString QzPathName::GetFileName() const {
    const Marks m = Scan(GetText());
    return Right(GetLength() - (m.lastSlash + 1));
}

QzString QzPathName::GetExtension() const {
    const Marks m = Scan(GetText());
    if (m.lastDot < 0 || m.lastDot < m.lastSlash) return QzString();
    return Right(GetLength() - m.lastDot);
}

QzString QzPathName::GetTitle() const {
    const Marks m = Scan(GetText());
    const int start = m.lastSlash + 1;
    const int end = m.lastDot > m.lastSlash ? m.lastDot : GetLength();
    return Mid(start, end - start);
}

int QzPathName::IsValidFileName() const {
    const char* name = GetText();
    const int length = GetLength();
    if (length == 0 || length > NAME_MAX || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0)
        return 0;
    // The characters no name of ours may hold, whatever the file system.
    static const char kRefused[] = "/\\:*?<>|\"";
    for (const char* p = name; *p != '\0'; p = QzUtf8Next(p)) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || std::strchr(kRefused, c) != nullptr) return 0;
    }
    // An embedded NUL would cut the name short on the disk.
    return static_cast<int>(std::strlen(name)) == length;
}

int AddBackslash(QzString& path, int append) {
    const int length = path.GetLength();
    if (length > 0 && path.GetText()[length - 1] == '/') return 0;
    if (append != 0) path += QzString("/");
    return 1;
}

int AddBackslashToBuffer(char* buffer, int size, int append) {
    if (buffer == nullptr) return -1;
    const std::size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] == '/') return 0;
    if (append != 0) {
        if (size < 0 || length + 2 > static_cast<std::size_t>(size)) return -1;
        buffer[length] = '/';
        buffer[length + 1] = '\0';
    }
    return 1;
}
