// Writes a PCM RIFF WAVE file: a 'RIFF' chunk of form 'WAVE' holding a
// 16-byte 'fmt ' chunk (format 1) and one 'data' chunk. Samples arrive in
// pieces; the sizes are filled in when the file is finished. The file goes
// through a replacing write (QzXDiskFile), so an unfinished or failed write
// leaves an older file at the path untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class QzXDiskFile;

struct QzWaveFormat {
    uint16_t channels = 1;
    uint32_t sampleRate = 8000;
    uint16_t bitsPerSample = 8;  // 8: unsigned bytes; 16: signed little-endian
};

class QzWaveWriter
{
public:
    QzWaveWriter();
    ~QzWaveWriter();  // an unfinished file is abandoned
    QzWaveWriter(const QzWaveWriter&) = delete;
    QzWaveWriter& operator=(const QzWaveWriter&) = delete;

    // Starts the file; false when the format is not 8 or 16 bits, 1 or 2
    // channels, or the file cannot be made (GetError says why).
    bool Begin(const char* path, const QzWaveFormat& format);
    // Appends sample bytes; false on a failed write or when the data would
    // pass the 4 GB a RIFF size can hold.
    bool Write(const void* bytes, size_t count);
    // Fills in the sizes and puts the file in place; false when any step of
    // the file failed, in which case nothing is left at the path but what
    // was there before.
    bool Finish();
    // Drops the file being written.
    void Abandon();

    // errno of the first failure, 0 without one.
    int GetError() const { return m_error; }

private:
    std::unique_ptr<QzXDiskFile> m_file;
    QzWaveFormat m_format;
    uint64_t m_dataBytes = 0;
    int m_error = 0;
    bool m_failed = false;
};
