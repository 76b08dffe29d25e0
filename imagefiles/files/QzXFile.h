// The file every document file reads and writes through. Two kinds exist: a file
// on disk (QzXDiskFile) and a growable block of memory (QzXMemoryFile) for
// pictures that arrive from the camera or the clipboard. A document file owns a
// clone of the file object it was given, so every kind can clone itself.
//
// A failed operation keeps the system's error number (errno) until
// GetErrorText, Delete or a successful retry clears it; operations that answer
// nothing (Rename) report their failures only there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

class QzPathName;
class QzString;

class QzXFile
{
public:
    QzXFile() = default;
    // A copy does not take over the source's kept error.
    QzXFile(const QzXFile&) : m_error(0) {}
    QzXFile& operator=(const QzXFile&) = delete;
    virtual ~QzXFile() = default;

    virtual QzXFile* Clone() const = 0;
    // The file's path, or null for files that have none.
    virtual const QzPathName* GetPathName() const { return nullptr; }
    // Writes the extension (a dot and at most three characters) into out, which
    // holds QzFile::kExtensionBufferSize bytes; returns out.
    virtual char* GetExtension(char* out) const = 0;
    virtual uint64_t GetSize() const = 0;
    virtual time_t GetModifiedTime() const = 0;
    virtual time_t GetCreationTime() const = 0;
    virtual time_t GetAccessTime() const = 0;
    virtual int IsMemoryFile() const { return 0; }
    virtual int IsReadOnly() const { return 0; }
    virtual int ClearReadOnly() { return 0; }
    virtual int SetReadOnly() { return 0; }
    // mode: QzFile::kAccess* | kCreate | kReplace. 1 opened, 0 failed.
    virtual int Open(int mode) = 0;
    // Closes; with abort a file this open created, or the temporary file of a
    // replacing write, is removed. Returns the error of this close (kept as
    // well), 0 when it went well.
    virtual int Close(int abort) = 0;
    // whence: QzFile::kSeek*. The new position, or -1 on failure.
    virtual int64_t Seek(int whence, int64_t offset) = 0;
    // Bytes read or written; 0 on failure of a disk file, -1 without storage.
    virtual int64_t Read(void* buffer, size_t count) = 0;
    virtual int64_t Write(const void* buffer, size_t count) = 0;
    // The open file descriptor, for positioned reads; -1 when there is none.
    virtual int GetHandle() const { return -1; }
    virtual int Delete() { return 0; }
    virtual void Rename(const QzPathName& newPath, int flag) {
        (void)newPath;
        (void)flag;
    }
    virtual int Exists() const { return 0; }
    // 1 when an error was kept: out gets its text (kinds without texts leave out
    // alone) and the error is cleared; 0 when none was kept.
    virtual int GetErrorText(QzString* out);

    int64_t Rewind() { return Seek(0, 0); }
    // Leaves the position at the end and answers the size.
    int64_t SeekToEnd() { return Seek(2, 0); }
    int64_t SeekTo(int64_t position) { return Seek(0, position); }

    // The kept error number, 0 when none.
    int GetError() const { return m_error; }

protected:
    void KeepError(int error) { m_error = error; }
    void ClearError() { m_error = 0; }

private:
    int m_error = 0;  // errno of the last failed operation
};
