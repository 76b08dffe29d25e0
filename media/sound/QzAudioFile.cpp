/*
 * Opens a WAVE file, keeps its format chunk in memory and remembers where the sample data lies, so
 * that the data can be read later in one piece. Open must succeed before ReadData has anything to
 * read, and Close returns the object to its empty condition; Validate runs the whole sequence on a
 * path. The state is set ahead of each stage of Open, so a failure reports the stage it happened
 * in.
 */
#include "media/sound/QzAudioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/movies/QzRiffWave.h"

void* AllocLockedGlobal(size_t size) { return size ? std::malloc(size) : nullptr; }

void FreeLockedGlobal(void* block, size_t* size) {
    std::free(block);
    if (size) *size = 0;
}

QzAudioFile::~QzAudioFile() { Close(); }

int QzAudioFile::Open(const char* path, uint32_t* formatSize, const void** format,
                      uint32_t* dataSize) {
    Close();
    // Close does not touch m_state, so the reason set here or further down outlasts the cleanup on
    // each failure path.
    m_state = kNotOpened;
    if (!path || !*path) return 0;
    // Non-blocking: a named pipe with a sound's name must not hang the show.
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) return 0;
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return 0;
    }
    m_state = kNotWave;
    QzMovieFdSource source(m_fd);
    QzWaveLayout layout;
    if (ReadQzWaveLayout(source, &layout) != kQzWaveOk) {
        Close();
        return 0;
    }
    m_format = AllocLockedGlobal(layout.formatSize);
    // A null block is a failure only when there was something to allocate; a format size of 0
    // gives null as well.
    if (!m_format && layout.formatSize) {
        m_state = kNoMemory;
        Close();
        return 0;
    }
    m_formatSize = layout.formatSize;
    if (layout.formatSize && source.ReadAt(layout.formatOffset, m_format, layout.formatSize) !=
                                 int64_t(layout.formatSize)) {
        Close();
        return 0;
    }
    m_dataOffset = layout.dataOffset;
    m_dataSize = layout.dataSize;
    m_state = kReady;
    if (formatSize) *formatSize = uint32_t(m_formatSize);
    if (format) *format = m_format;
    if (dataSize) *dataSize = m_dataSize;
    return 1;
}

int QzAudioFile::ReadData(void* buffer) {
    if (m_fd < 0 || m_dataSize == 0 || !buffer) return 0;
    QzMovieFdSource source(m_fd);
    // Reads at the stored offset, so the call can be repeated; a short read counts as a failure.
    return source.ReadAt(m_dataOffset, buffer, m_dataSize) == int64_t(m_dataSize) ? 1 : 0;
}

void QzAudioFile::Close() {
    FreeLockedGlobal(m_format, &m_formatSize);
    m_format = nullptr;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_dataOffset = 0;
    m_dataSize = 0;
}

int QzAudioFile::Validate(const char* path) {
    if (!Open(path, nullptr, nullptr, nullptr)) return 0;
    size_t size = m_dataSize;
    void* block = AllocLockedGlobal(size);
    int ok = 0;
    if (block) {
        ok = ReadData(block);
    } else {
        m_state = kNoMemory;
    }
    FreeLockedGlobal(block, &size);
    Close();
    return ok;
}
