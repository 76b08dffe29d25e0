/*
 * Plays PCM sound through an ALSA device. Open sets up the stream and stores its format, Write
 * queues whole frames using that format, and Close, also run by the destructor, ends it. m_pcm is
 * null whenever no stream is open, and the other methods test it.
 */
#include <alsa/asoundlib.h>

#include "platform/movies/QzSoundSink.h"

namespace {

snd_pcm_t* AsPcm(void* p) { return static_cast<snd_pcm_t*>(p); }

// Half a second of buffering: short enough that Stop is heard at once,
// long enough that a busy machine does not underrun.
constexpr unsigned kAlsaLatencyUs = 500000;

}  // namespace

QzAlsaSink::QzAlsaSink(std::string device) : m_device(std::move(device)) {}

QzAlsaSink::~QzAlsaSink() { Close(); }

bool QzAlsaSink::Open(const QzPcmFormat& wanted) {
    Close();
    if ((wanted.bits != 8 && wanted.bits != 16) || wanted.channels < 1 || wanted.sampleRate <= 0)
        return false;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, m_device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
    // 8-bit samples are unsigned, 16-bit ones signed in the machine's byte order.
    const snd_pcm_format_t format = wanted.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16;
    // Resampling allowed: the plug layer converts what the card cannot take.
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(wanted.channels),
                           unsigned(wanted.sampleRate), 1, kAlsaLatencyUs) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    // Set only after full success, so a failed Open leaves the sink closed.
    m_pcm = pcm;
    m_format = wanted;
    return true;
}

long QzAlsaSink::Write(const uint8_t* frames, size_t count) {
    if (!m_pcm) return -1;
    size_t done = 0;
    while (done < count) {
        snd_pcm_sframes_t n = snd_pcm_writei(AsPcm(m_pcm), frames + done * m_format.BytesPerFrame(),
                                             snd_pcm_uframes_t(count - done));
        // A successful recovery gives 0, so the loop adds nothing and retries the same frames.
        if (n < 0) n = snd_pcm_recover(AsPcm(m_pcm), int(n), 1);
        // Frames already queued are reported before the error is.
        if (n < 0) return done ? long(done) : -1;
        done += size_t(n);
    }
    return long(done);
}

long QzAlsaSink::Delay() {
    if (!m_pcm) return 0;
    snd_pcm_sframes_t delay = 0;
    // ALSA can report a negative delay after an underrun.
    if (snd_pcm_delay(AsPcm(m_pcm), &delay) < 0 || delay < 0) return 0;
    return long(delay);
}

void QzAlsaSink::Drain() {
    if (m_pcm) snd_pcm_drain(AsPcm(m_pcm));
}

void QzAlsaSink::Drop() {
    if (m_pcm) snd_pcm_drop(AsPcm(m_pcm));
}

void QzAlsaSink::Close() {
    if (m_pcm) snd_pcm_close(AsPcm(m_pcm));
    m_pcm = nullptr;
}
