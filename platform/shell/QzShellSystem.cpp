#include "platform/shell/QzShellSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <cerrno>

namespace {

// Makes folder and every missing folder above it with mode 0700, as the
// desktop's rules ask for the user's data folders; true when it is a folder
// now.
bool MakeUserFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return false;
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (end == std::string::npos) break;
    }
    struct stat info {
    };
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The user's own trash with its two folders. Qt's move to the trash puts
// "files" and "info" into whatever folder it is left with when it cannot
// make the trash, which is the working folder when the data folder is
// missing: so they are made here, and without them nothing goes to the
// trash.
bool MakeHomeTrash() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !data.startsWith(QLatin1Char('/'))) return false;
    const std::string trash = QFile::encodeName(data).toStdString() + "/Trash";
    return MakeUserFolder(trash + "/files") && MakeUserFolder(trash + "/info");
}

}  // namespace

ssize_t QzShellSystem::Write(int fd, const void* buffer, size_t count) {
    return ::write(fd, buffer, count);
}

int QzShellSystem::RenameNoReplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int QzShellSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }

int QzShellSystem::Unlink(const char* path) { return ::unlink(path); }

int QzShellSystem::SyncFolder(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

bool QzShellSystem::MoveToTrash(const std::string& path) {
    if (!MakeHomeTrash()) return false;
    return QFile::moveToTrash(QFile::decodeName(QByteArray::fromStdString(path)));
}

QzShellSystem* QzShellSystem::Default() {
    static QzShellSystem system;
    return &system;
}
