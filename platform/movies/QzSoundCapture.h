// Sound from the wave input: ALSA's capture device ("default"),
// interleaved 8-bit unsigned or 16-bit signed samples in the machine's
// order. Tests give ALSA a configuration whose capture device reads a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/movies/QzSoundDecoder.h"

// What a capture device can record: 1 or 2 channels (0 when the device
// cannot be opened), the sample sizes in bits among 8 and 16, and the range
// of sample rates it takes.
struct QzSoundInputOffer {
    int channels = 0;
    std::vector<int> sizes;
    int lowestRate = 0, highestRate = 0;
};

class QzSoundCapture
{
public:
    QzSoundCapture();
    ~QzSoundCapture();
    QzSoundCapture(const QzSoundCapture&) = delete;
    QzSoundCapture& operator=(const QzSoundCapture&) = delete;

    // Whether a capture device can be opened at all.
    static bool HasDevice();
    // The device every capture opens; "default" unless a test names
    // another.
    static void SetDeviceName(const std::string& name);
    static std::string GetDeviceName();
    // Asks the device what it can record, without recording.
    static QzSoundInputOffer QueryOffer();

    // Opens the device in exactly the format; false when it cannot.
    bool Open(const QzPcmFormat& format);
    // Reads up to count frames (at most a period of the device), waiting
    // for at least one; the frames read, -1 on an error the device does not
    // recover from.
    long Read(uint8_t* frames, size_t count);
    void Close();
    const QzPcmFormat& GetFormat() const { return m_format; }

private:
    void* m_pcm = nullptr;  // snd_pcm_t
    QzPcmFormat m_format;
    size_t m_readFrames = 0;  // the most one read asks for: a period
};
