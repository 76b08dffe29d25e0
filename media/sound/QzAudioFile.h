// A RIFF WAVE file opened for reading its sample data: the slide show checks
// with it that a picture's sound clip can be read before it plays the clip.
//
// Open leaves the file positioned at the sample data with the format chunk
// in a block of its own; ReadData reads the whole 'data' chunk. The layout is
// read by our own bounds-checked RIFF reader (platform/movies/QzRiffWave.h),
// so a chunk size past the end of the file is refused before anything is
// allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>

// A fixed block of size bytes, or null (with nothing allocated) when there is
// no memory or size is 0.
void* AllocLockedGlobal(size_t size);
// Frees a block of AllocLockedGlobal (null is ignored) and zeroes *size.
void FreeLockedGlobal(void* block, size_t* size);

class QzAudioFile
{
public:
    // Values of GetState.
    enum State {
        kReady = 0,
        kNoMemory = 1,
        kNotOpened = 2,  // the file did not open
        kNotWave = 3,    // not a readable WAVE file
    };

    QzAudioFile() = default;
    virtual ~QzAudioFile();
    QzAudioFile(const QzAudioFile&) = delete;
    QzAudioFile& operator=(const QzAudioFile&) = delete;

    // Opens path and reads its format chunk; 1 with the format's size and
    // address (valid until Close) and the data size, 0 on failure with the
    // state saying why and nothing left open.
    virtual int Open(const char* path, uint32_t* formatSize, const void** format,
                     uint32_t* dataSize);
    // Reads the whole sample data into buffer (at least the data size);
    // 1 when exactly that many bytes arrived.
    virtual int ReadData(void* buffer);
    // Frees the format block and closes the file.
    virtual void Close();
    // 1 when path is a WAVE file whose sample data can be read whole.
    virtual int Validate(const char* path);

    int GetState() const { return m_state; }
    uint32_t GetDataSize() const { return m_dataSize; }

private:
    int m_state = kReady;
    int m_fd = -1;
    void* m_format = nullptr;
    size_t m_formatSize = 0;
    uint64_t m_dataOffset = 0;
    uint32_t m_dataSize = 0;
};
