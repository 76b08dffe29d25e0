// A file held in one growable block of memory: pictures that arrive from the
// camera, packed bitmaps for the clipboard. Open with QzFile::kCreate starts a
// fresh 1024-byte block; a write beyond it at least doubles the block (to a
// multiple of 1024 bytes), so a file written in small pieces grows in few
// steps. The position is kept within 0..length.
#pragma once

#include "imagefiles/files/QzXFile.h"

class QzXMemoryFile : public QzXFile
{
public:
    // An empty memory file without a block.
    QzXMemoryFile() = default;
    // Takes over block (from QzAllocate) holding size bytes of data.
    QzXMemoryFile(void* block, size_t size);
    // A new block of the same allocated size with a copy of the data.
    QzXMemoryFile(const QzXMemoryFile& other);
    ~QzXMemoryFile() override;

    QzXFile* Clone() const override;
    char* GetExtension(char* out) const override;
    uint64_t GetSize() const override { return m_length; }
    time_t GetModifiedTime() const override { return 0; }
    time_t GetCreationTime() const override { return 0; }
    time_t GetAccessTime() const override { return 0; }
    int IsMemoryFile() const override { return 1; }
    int Open(int mode) override;
    int Close(int abort) override {
        (void)abort;
        return 0;
    }
    int64_t Seek(int whence, int64_t offset) override;
    int64_t Read(void* buffer, size_t count) override;
    int64_t Write(const void* buffer, size_t count) override;

    size_t GetAllocatedSize() const { return m_allocated; }
    // Makes the file length bytes long for a writer that then fills all of
    // them in place (the next download into the same file): the block is
    // kept when it is large enough, else replaced without copying the old
    // data; the position returns to 0. Answers where to write the bytes, or
    // null, with the file as it was, when the memory is not there.
    unsigned char* Reuse(size_t length);
    bool HasBlock() const { return m_block != nullptr; }
    // The file's GetSize() bytes, in place; null without a block.
    const unsigned char* GetData() const { return m_block; }

private:
    void FreeBlock();
    // Makes the block hold at least needed bytes, keeping the data; false, with
    // the block unchanged, when the memory is not there.
    bool Grow(size_t needed);

    unsigned char* m_block = nullptr;  // owned, from QzAllocate
    size_t m_length = 0;               // data bytes
    size_t m_allocated = 0;            // size of the block
    size_t m_position = 0;             // 0..m_length
};
