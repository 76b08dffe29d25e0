// Where played sound goes: ALSA's "default" PCM device, interleaved
// samples. Tests point ALSA's configuration at its "file" and "null"
// plugins, so nothing here needs a sound card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/movies/QzSoundDecoder.h"

class QzSoundSink
{
public:
    virtual ~QzSoundSink() = default;
    // Opens the device for the format; the device may take another rate or
    // channel count, which GetFormat then answers. false without a device.
    virtual bool Open(const QzPcmFormat& wanted) = 0;
    virtual QzPcmFormat GetFormat() const = 0;
    // Writes frames, waiting for room; the frames written, -1 on an error.
    virtual long Write(const uint8_t* frames, size_t count) = 0;
    // Frames written but not yet heard.
    virtual long Delay() = 0;
    // Waits until everything written was heard.
    virtual void Drain() = 0;
    // Stops at once, dropping what was not heard.
    virtual void Drop() = 0;
    virtual void Close() = 0;
};

// ALSA's PCM device by name ("default"), for playing.
class QzAlsaSink : public QzSoundSink
{
public:
    explicit QzAlsaSink(std::string device = "default");
    ~QzAlsaSink() override;
    bool Open(const QzPcmFormat& wanted) override;
    QzPcmFormat GetFormat() const override { return m_format; }
    long Write(const uint8_t* frames, size_t count) override;
    long Delay() override;
    void Drain() override;
    void Drop() override;
    void Close() override;

private:
    std::string m_device;
    void* m_pcm = nullptr;  // snd_pcm_t
    QzPcmFormat m_format;
};
