// The sound of a file decoded to interleaved PCM: the first sound track of a
// QuickTime movie (its edit list applied), a WAVE file or an MP3 file. What
// it gives is converted by FFmpeg's resampler to the format asked for, so a
// movie's sound track, a recording's WAVE file and a player's sink all get
// their samples through one path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Interleaved PCM: 8 bits unsigned, or 16 bits signed in the machine's order.
struct QzPcmFormat {
    int sampleRate = 0;
    int channels = 0;
    int bits = 16;

    size_t BytesPerFrame() const { return size_t(channels) * size_t(bits / 8); }
    bool operator==(const QzPcmFormat&) const = default;
};

class QzSoundDecoder
{
public:
    // The demuxers a sound may come through.
    static constexpr const char* kSoundFormats = "mov,wav,mp3";

    QzSoundDecoder();
    ~QzSoundDecoder();
    QzSoundDecoder(const QzSoundDecoder&) = delete;
    QzSoundDecoder& operator=(const QzSoundDecoder&) = delete;

    // Opens path's first sound track; false when it has none that decodes.
    bool Open(const char* path, const char* formats = kSoundFormats);
    void Close();
    bool IsOpen() const;

    // The track's own rate and channels (more than two are mixed to two),
    // and 8 bits when the source's samples are 8-bit, else 16.
    QzPcmFormat GetSourceFormat() const;
    // The track's duration in its own time scale, and that scale.
    int64_t GetDuration() const;
    int GetTimeScale() const;

    // Reads up to frames frames in format into buffer; answers the frames
    // read, 0 at the end, -1 on an error. The format may not change between
    // calls without a Rewind.
    long Read(const QzPcmFormat& format, uint8_t* buffer, size_t frames);
    // Back to the start.
    bool Rewind();
    // Everything from the current place to the end.
    bool ReadAll(const QzPcmFormat& format, std::string* pcm);

private:
    struct State;
    State* m_state = nullptr;
};
