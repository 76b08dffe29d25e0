#include "platform/shell/QzShellSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QFile>
#include <QString>

ssize_t QzShellSystem::Write(int fd, const void* buffer, size_t count) {
    return ::write(fd, buffer, count);
}

int QzShellSystem::RenameNoReplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int QzShellSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }

int QzShellSystem::Unlink(const char* path) { return ::unlink(path); }

bool QzShellSystem::MoveToTrash(const std::string& path) {
    return QFile::moveToTrash(QString::fromStdString(path));
}

QzShellSystem* QzShellSystem::Default() {
    static QzShellSystem system;
    return &system;
}
