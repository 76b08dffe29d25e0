// A file on disk. Writing over a file that exists goes to a temporary file
// ("QzX" + a unique tail) in the same folder as the real file (symbolic links
// are followed first); Close(0) puts it on the disk and renames it over the old
// file in one step, with the old file's permission bits, and Close(1) removes
// it, so a failed write never touches the old file and a power loss leaves the
// old or the new one whole. Read-only means "no write bits": the file layer
// checks the bits itself, because root would otherwise write anyway. Only
// regular files are opened or replaced: a named pipe, a socket or a device
// with a picture's name is refused (ENXIO) without waiting on it.
#pragma once

#include <string>

#include "core/base/QzPathName.h"
#include "imagefiles/files/QzXFile.h"

class QzXDiskFile : public QzXFile
{
public:
    explicit QzXDiskFile(const QzPathName& path);
    explicit QzXDiskFile(const char* path);
    // A new object on the same path and temporary path, not open.
    QzXDiskFile(const QzXDiskFile& other);
    ~QzXDiskFile() override;

    QzXFile* Clone() const override;
    const QzPathName* GetPathName() const override { return &m_path; }
    char* GetExtension(char* out) const override;
    uint64_t GetSize() const override;
    time_t GetModifiedTime() const override;
    time_t GetCreationTime() const override;
    time_t GetAccessTime() const override;
    int IsReadOnly() const override;
    int ClearReadOnly() override;
    int SetReadOnly() override;
    int Open(int mode) override;
    int Close(int abort) override;
    int64_t Seek(int whence, int64_t offset) override;
    int64_t Read(void* buffer, size_t count) override;
    int64_t Write(const void* buffer, size_t count) override;
    int GetHandle() const override { return m_fd; }
    int Delete() override;
    // Moves the file to newPath, replacing what is there. Across file systems
    // the file is copied beside newPath first and the original removed last,
    // so a failed move leaves both files as they were.
    void Rename(const QzPathName& newPath, int flag) override;
    int Exists() const override;
    int GetErrorText(QzString* out) override;

    bool IsOpen() const { return m_open; }
    // The temporary file of the current replacing write, empty otherwise.
    const std::string& GetTempPath() const { return m_tempPath; }

private:
    const char* PathText() const;
    int OpenReplacing(int mode);
    // Answers 0 and keeps EACCES when the existing file has no write bits.
    int CheckWriteBits(const char* path);

    QzPathName m_path;
    bool m_open = false;
    std::string m_tempPath;  // temporary file of a replacing write
    bool m_temp = false;     // the current open writes into m_tempPath
    std::string m_target;    // the real file a replacing write replaces
    bool m_created = false;  // this open created the file at m_path
    int m_fd = -1;
};
