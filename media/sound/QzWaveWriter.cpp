/*
 * Writes the header twice: Begin puts one down with a data size of 0 to hold the place, Write
 * appends samples and counts them, and Finish goes back to overwrite the header with the real
 * sizes. The first failure sets m_failed, which makes later writes fail and makes Finish drop the
 * file. Only a Finish that succeeds closes the file as complete; Abandon, which Begin and the
 * destructor also call, closes it as failed.
 */
#include "media/sound/QzWaveWriter.h"

#include <cerrno>
#include <cstring>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"

namespace {

constexpr size_t kWaveHeaderBytes = 44;

void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void MakeHeader(uint8_t* h, const QzWaveFormat& f, uint32_t dataBytes) {
    // Bytes for one sample of all channels: 16-bit stereo gives 2 * 2 = 4, and at 44100 Hz a byte
    // rate of 176400.
    const uint16_t blockAlign = uint16_t(f.channels * (f.bitsPerSample / 8));
    std::memcpy(h, "RIFF", 4);
    // The RIFF size counts 'WAVE', both chunk heads, the format and the
    // data with its pad byte.
    PutLe32(h + 4, uint32_t(kWaveHeaderBytes - 8 + dataBytes + (dataBytes & 1)));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1);
    PutLe16(h + 22, f.channels);
    PutLe32(h + 24, f.sampleRate);
    PutLe32(h + 28, f.sampleRate * blockAlign);
    PutLe16(h + 32, blockAlign);
    PutLe16(h + 34, f.bitsPerSample);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, dataBytes);
}

}  // namespace

QzWaveWriter::QzWaveWriter() = default;

QzWaveWriter::~QzWaveWriter() { Abandon(); }

bool QzWaveWriter::Begin(const char* path, const QzWaveFormat& format) {
    Abandon();
    m_error = 0;
    m_failed = false;
    m_dataBytes = 0;
    if (!path || !*path || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
        format.channels < 1 || format.channels > 2 || format.sampleRate == 0) {
        m_error = EINVAL;
        m_failed = true;
        return false;
    }
    m_file = std::make_unique<QzXDiskFile>(path);
    if (!m_file->Open(QzFile::kCreate | QzFile::kReplace | QzFile::kAccessReadWrite)) {
        m_error = m_file->GetError() ? m_file->GetError() : EIO;
        m_failed = true;
        m_file.reset();
        return false;
    }
    uint8_t header[kWaveHeaderBytes];
    MakeHeader(header, format, 0);
    m_format = format;
    if (m_file->Write(header, sizeof header) != int64_t(sizeof header)) {
        m_error = m_file->GetError() ? m_file->GetError() : EIO;
        m_failed = true;
        return false;
    }
    return true;
}

bool QzWaveWriter::Write(const void* bytes, size_t count) {
    if (!m_file || m_failed) return false;
    // Leaves room for the header and a pad byte within 32 bits. The subtraction cannot wrap below
    // zero, because m_dataBytes has passed this same test with every earlier piece.
    if (count > UINT32_MAX - 1 - kWaveHeaderBytes - m_dataBytes) {
        m_error = EFBIG;
        m_failed = true;
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (count) {
        const int64_t n = m_file->Write(p, count);
        if (n <= 0) {
            m_error = m_file->GetError() ? m_file->GetError() : EIO;
            m_failed = true;
            return false;
        }
        p += n;
        count -= size_t(n);
        m_dataBytes += uint64_t(n);
    }
    return true;
}

bool QzWaveWriter::Finish() {
    if (!m_file) return false;
    bool ok = !m_failed;
    // Chunks are padded to an even length, but the data size leaves the pad out: 5 data bytes give
    // a data size of 5 and a RIFF size of 36 + 5 + 1 = 42.
    if (ok && (m_dataBytes & 1)) {
        const uint8_t pad = 0;
        ok = m_file->Write(&pad, 1) == 1;
    }
    uint8_t header[kWaveHeaderBytes];
    MakeHeader(header, m_format, uint32_t(m_dataBytes));
    ok = ok && m_file->SeekTo(0) == 0 &&
         m_file->Write(header, sizeof header) == int64_t(sizeof header);
    // An error already recorded by Begin or Write is the first one, so it is kept.
    if (!ok && !m_error) m_error = m_file->GetError() ? m_file->GetError() : EIO;
    // Close is called after a failure too, with 1, so that the unfinished file is dropped; its own
    // error matters only if all went well before.
    const int closeError = m_file->Close(ok ? 0 : 1);
    if (ok && closeError) {
        m_error = closeError;
        ok = false;
    }
    m_file.reset();
    m_failed = !ok;
    return ok;
}

void QzWaveWriter::Abandon() {
    if (m_file) m_file->Close(1);
    m_file.reset();
}
