/*
 * Keeps a file's bytes in one owned block: Write extends it, Seek and Read move through it, and
 * Reuse hands it out to be filled in place. Without a block the length, size and position are all
 * 0 and Read and Write answer -1, so a block must first be taken over or come from Open with
 * kCreate or from Reuse. Grow and Reuse allocate the new block before they release the old one, so
 * a failed allocation leaves the file intact.
 */
#include "imagefiles/files/QzXMemoryFile.h"

#include <cstring>
#include <limits>

#include "core/base/QzAllocator.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"

// A null block makes both sizes 0 whatever size says, which keeps the rule that no block means no
// data.
QzXMemoryFile::QzXMemoryFile(void* block, size_t size)
    : m_block(static_cast<unsigned char*>(block)),
      m_length(block ? size : 0),
      m_allocated(block ? size : 0) {}

QzXMemoryFile::QzXMemoryFile(const QzXMemoryFile& other) : QzXFile(other) {
    // The copy's position starts at 0, wherever the other file's stands.
    if (!other.m_block) return;
    m_block = static_cast<unsigned char*>(QzAllocate(other.m_allocated));
    if (!m_block) return;  // the clone is then an empty memory file
    std::memcpy(m_block, other.m_block, other.m_length);
    m_length = other.m_length;
    m_allocated = other.m_allocated;
}

QzXMemoryFile::~QzXMemoryFile() { FreeBlock(); }

void QzXMemoryFile::FreeBlock() {
    QzRelease(m_block);
    m_block = nullptr;
    m_length = m_allocated = m_position = 0;
}

unsigned char* QzXMemoryFile::Reuse(size_t length) {
    if (!m_block || length > m_allocated) {
        // A length of 0 still gets a block of one grain, so null from here means nothing but a
        // failed allocation.
        const size_t size = length ? length : QzFile::kMemoryFileGrain;
        auto* block = static_cast<unsigned char*>(QzAllocate(size));
        if (!block) return nullptr;
        FreeBlock();
        m_block = block;
        m_allocated = size;
    }
    m_length = length;
    m_position = 0;
    return m_block;
}

bool QzXMemoryFile::Grow(size_t needed) {
    const size_t grain = QzFile::kMemoryFileGrain;
    // Rounding up adds grain - 1, and that sum must not wrap around.
    if (needed > std::numeric_limits<size_t>::max() - (grain - 1)) return false;
    const size_t smallest = (needed + grain - 1) / grain * grain;
    // Doubling keeps a file written in small pieces from copying its data at
    // every step: each byte is copied about twice however large the file gets.
    size_t size = smallest;
    // With a block of 4096 bytes and 4097 needed, smallest is 5120 and the doubled 8192 wins; with
    // 10000 needed, smallest is 10240 and stays.
    if (m_allocated <= std::numeric_limits<size_t>::max() / 2 && 2 * m_allocated > size)
        size = 2 * m_allocated;
    auto* grown = static_cast<unsigned char*>(QzAllocate(size));
    // Short of memory for the headroom, a block just large enough will do.
    if (!grown && size != smallest) {
        size = smallest;
        grown = static_cast<unsigned char*>(QzAllocate(size));
    }
    // Without memory for the larger block the old data stay as they were.
    if (!grown) return false;
    if (m_length) std::memcpy(grown, m_block, m_length);
    QzRelease(m_block);
    m_block = grown;
    m_allocated = size;
    return true;
}

QzXFile* QzXMemoryFile::Clone() const { return new QzXMemoryFile(*this); }

char* QzXMemoryFile::GetExtension(char* out) const {
    std::strcpy(out, ".???");
    return out;
}

int QzXMemoryFile::Open(int mode) {
    if (mode & QzFile::kCreate) {
        FreeBlock();
        m_block = static_cast<unsigned char*>(QzAllocate(QzFile::kMemoryFileGrain));
        if (m_block) m_allocated = QzFile::kMemoryFileGrain;
    }
    if (!m_block) return 0;
    m_position = 0;
    return 1;
}

int64_t QzXMemoryFile::Seek(int whence, int64_t offset) {
    int64_t base = whence == QzFile::kSeekCur   ? static_cast<int64_t>(m_position)
                   : whence == QzFile::kSeekEnd ? static_cast<int64_t>(m_length)
                                                : 0;
    // From the end, the offset is a distance back towards the start.
    int64_t pos;
    // In a file of 100 bytes an offset of 10 from the end gives 90.
    if (whence == QzFile::kSeekEnd)
        pos = offset > base ? 0 : base - offset;
    else if (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)
        pos = static_cast<int64_t>(m_length);
    else
        pos = base + offset;
    if (pos < 0) pos = 0;
    if (pos > static_cast<int64_t>(m_length)) pos = static_cast<int64_t>(m_length);
    m_position = static_cast<size_t>(pos);
    return pos;
}

int64_t QzXMemoryFile::Read(void* buffer, size_t count) {
    if (!m_block) return -1;
    size_t n = m_position < m_length ? m_length - m_position : 0;
    if (count < n) n = count;
    if (n) std::memcpy(buffer, m_block + m_position, n);
    m_position += n;
    return static_cast<int64_t>(n);
}

int64_t QzXMemoryFile::Write(const void* buffer, size_t count) {
    if (!m_block) return -1;
    // Tested before the sum is made, as a wrapped end would look small enough for the block.
    if (count > std::numeric_limits<size_t>::max() - m_position) return -1;
    size_t end = m_position + count;
    // A failed Grow changes neither data nor position, so a write happens whole or not at all.
    if (end > m_allocated && !Grow(end)) return -1;
    if (count) std::memcpy(m_block + m_position, buffer, count);
    m_position = end;
    if (end > m_length) m_length = end;
    return static_cast<int64_t>(count);
}
