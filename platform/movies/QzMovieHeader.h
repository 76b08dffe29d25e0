// Our own reader of a QuickTime movie's header atom ('mvhd' inside 'moov').
// FFmpeg turns the creation time into a text tag that loses what the movie
// holds (values before 1970, values it cannot format), so the time scale and
// the creation time come from here, in the movie's own units: seconds since
// 1 January 1904, and units per second.
//
// Atoms are a 32-bit big-endian size (the size field included), a four-byte
// type and the body; a size of 1 means a 64-bit size follows the type, a size
// of 0 that the atom runs to the end of its container. The reader walks the
// top level to the first 'moov' and that atom's children to its 'mvhd', never
// reading outside the bytes the source has, and refuses an atom whose size
// does not fit its container.
#pragma once

#include <cstddef>
#include <cstdint>

struct QzMovieHeaderInfo {
    uint64_t creationTime = 0;      // seconds since 1904-01-01 00:00:00 UTC
    uint64_t modificationTime = 0;  // the same
    uint32_t timeScale = 0;         // units per second
    uint64_t duration = 0;          // in timeScale units
    int version = 0;                // 0: 32-bit fields, 1: 64-bit times and duration
    uint64_t atomOffset = 0;        // where the 'mvhd' atom starts (its size field)
};

// Where the bytes come from: reads up to count bytes at offset, answering
// how many it read (fewer only at the end), or -1 on an error.
class QzMovieByteSource
{
public:
    virtual ~QzMovieByteSource() = default;
    virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
    virtual uint64_t Size() const = 0;
};

// A source over bytes in memory (not copied; they outlive the source).
class QzMovieMemorySource : public QzMovieByteSource
{
public:
    QzMovieMemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override;
    uint64_t Size() const override { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// A source over an open file descriptor (not owned); reads with pread.
class QzMovieFdSource : public QzMovieByteSource
{
public:
    explicit QzMovieFdSource(int fd);
    int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override;
    uint64_t Size() const override { return m_size; }

private:
    int m_fd;
    uint64_t m_size = 0;
};

// Finds and reads the movie header; true with *out filled, false when the
// source has no well-formed 'moov' with an 'mvhd' of version 0 or 1.
bool ReadQzMovieHeader(QzMovieByteSource& source, QzMovieHeaderInfo* out);
