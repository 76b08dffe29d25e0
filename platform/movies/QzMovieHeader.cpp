/*
 * Digs the time scale, times and duration out of a movie by walking its atoms through a byte
 * source, which may be memory or a file descriptor. ReadQzMovieHeader calls FindAtom twice, the
 * second time bounded by the body of the atom found first, and then decodes the fields by version.
 * Offsets are absolute in the source throughout, and a short read counts as failure.
 */
#include "platform/movies/QzMovieHeader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// No real movie has more than a few dozen atoms in one container; a file of
// millions of empty atoms is not walked to its end.
constexpr int kMaxAtomsPerContainer = 4096;

// Packs the letters in the order Be32 reads them, so 'moov' is 0x6D6F6F76 and compares directly
// with a type field.
constexpr uint32_t FourCc(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3]));
}

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint64_t Be64(const uint8_t* p) { return uint64_t(Be32(p)) << 32 | Be32(p + 4); }

bool ReadExactly(QzMovieByteSource& source, uint64_t offset, void* buffer, size_t count) {
    return source.ReadAt(offset, buffer, count) == int64_t(count);
}

struct Atom {
    uint32_t type = 0;
    uint64_t start = 0;  // the size field
    uint64_t bodyStart = 0;
    uint64_t end = 0;  // one past the last byte
};

// Finds the first atom of type among the atoms that fill [begin, end).
bool FindAtom(QzMovieByteSource& source, uint64_t begin, uint64_t end, uint32_t type, Atom* out) {
    uint64_t at = begin;
    // The subtraction is unsigned: begin must not exceed end, and the size check below keeps at
    // from passing end.
    for (int n = 0; n < kMaxAtomsPerContainer && end - at >= 8; ++n) {
        uint8_t head[16];
        if (!ReadExactly(source, at, head, 8)) return false;
        uint64_t size = Be32(head);
        uint64_t headBytes = 8;
        if (size == 1) {
            if (end - at < 16 || !ReadExactly(source, at + 8, head + 8, 8)) return false;
            size = Be64(head + 8);
            headBytes = 16;
        } else if (size == 0) {
            size = end - at;  // runs to the end of its container
        }
        // A size smaller than its own header would stall or misplace the walk, and one beyond the
        // container would lead outside it.
        if (size < headBytes || size > end - at) return false;
        if (Be32(head + 4) == type) {
            out->type = type;
            out->start = at;
            out->bodyStart = at + headBytes;
            out->end = at + size;
            return true;
        }
        at += size;
    }
    return false;
}

}  // namespace

int64_t QzMovieMemorySource::ReadAt(uint64_t offset, void* buffer, size_t count) {
    if (offset >= m_size) return 0;
    // Comparing with the bytes left avoids computing offset + count, which could overflow.
    const size_t n = count < m_size - offset ? count : size_t(m_size - offset);
    std::memcpy(buffer, m_data + offset, n);
    return int64_t(n);
}

// Anything but a regular file keeps size 0, so its reads answer 0 bytes.
QzMovieFdSource::QzMovieFdSource(int fd) : m_fd(fd) {
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) m_size = uint64_t(st.st_size);
}

int64_t QzMovieFdSource::ReadAt(uint64_t offset, void* buffer, size_t count) {
    if (offset >= m_size) return 0;
    size_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // pread may return less than asked before the end of the file, so it is repeated until count
    // is met or it answers 0.
    while (done < count) {
        const ssize_t n = ::pread(m_fd, bytes + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

bool ReadQzMovieHeader(QzMovieByteSource& source, QzMovieHeaderInfo* out) {
    if (!out) return false;
    Atom moov, mvhd;
    if (!FindAtom(source, 0, source.Size(), FourCc("moov"), &moov)) return false;
    if (!FindAtom(source, moov.bodyStart, moov.end, FourCc("mvhd"), &mvhd)) return false;
    // version and flags, then the times, the scale and the duration.
    uint8_t body[32];
    const uint64_t available = mvhd.end - mvhd.bodyStart;
    if (available < 4 || !ReadExactly(source, mvhd.bodyStart, body, 4)) return false;
    const int version = body[0];
    // Version 0 needs 4 + 4 x 4 = 20 bytes; version 1 needs 4 + 8 + 8 + 4 + 8 = 32. Other versions
    // get 0 and are refused.
    const size_t need = version == 0 ? 20 : version == 1 ? 32 : 0;
    if (need == 0 || available < need || !ReadExactly(source, mvhd.bodyStart, body, need))
        return false;
    QzMovieHeaderInfo info;
    info.version = version;
    info.atomOffset = mvhd.start;
    if (version == 0) {
        info.creationTime = Be32(body + 4);
        info.modificationTime = Be32(body + 8);
        info.timeScale = Be32(body + 12);
        info.duration = Be32(body + 16);
    } else {
        info.creationTime = Be64(body + 4);
        info.modificationTime = Be64(body + 12);
        info.timeScale = Be32(body + 20);
        info.duration = Be64(body + 24);
    }
    *out = info;
    return true;
}
