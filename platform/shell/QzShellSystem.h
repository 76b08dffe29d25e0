// The system calls through which the file operations change the disk. The
// operations never call these services directly, so a test can stand a
// failing disk (no space on the N-th write, a rename refused, a move that
// crosses file systems, a trash that cannot be used) in front of them.
#pragma once

#include <sys/types.h>

#include <string>

class QzShellSystem
{
public:
    virtual ~QzShellSystem() = default;

    // write(2): the bytes written, -1 with errno set.
    virtual ssize_t Write(int fd, const void* buffer, size_t count);
    // renameat2(RENAME_NOREPLACE): never replaces what is at to (EEXIST).
    virtual int RenameNoReplace(const char* from, const char* to);
    // rename(2): replaces what is at to in one step.
    virtual int Rename(const char* from, const char* to);
    // unlink(2).
    virtual int Unlink(const char* path);
    // fsync(2) of a folder: its entries (a new name in it) are on the disk.
    virtual int SyncFolder(const char* path);
    // Moves the file or folder to the desktop's trash; false when it cannot.
    // The user's trash folders are made first where they are missing, so
    // the move never falls back to the working folder.
    virtual bool MoveToTrash(const std::string& path);

    // The calls as the system makes them.
    static QzShellSystem* Default();
};
