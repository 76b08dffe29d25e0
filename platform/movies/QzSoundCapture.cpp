/*
 * Records interleaved PCM through ALSA, under one device name that all instances share and a mutex
 * guards. HasDevice and QueryOffer open the device briefly and close it again, while Open keeps a
 * running handle in m_pcm that Read depends on. Read gives at most one period per call, so a
 * caller loops for more.
 */
#include "platform/movies/QzSoundCapture.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <mutex>

namespace {

std::mutex& CaptureNameMutex() {
    static std::mutex m;
    return m;
}
std::string& CaptureName() {
    static std::string name = "default";
    return name;
}

// A quarter of a second of buffering: the recording loop reads far more
// often than that.
constexpr unsigned kCaptureLatencyUs = 250000;

}  // namespace

QzSoundCapture::QzSoundCapture() = default;

QzSoundCapture::~QzSoundCapture() { Close(); }

void QzSoundCapture::SetDeviceName(const std::string& name) {
    std::lock_guard<std::mutex> lock(CaptureNameMutex());
    CaptureName() = name;
}

// Returns a copy made under the lock, so SetDeviceName cannot change the string while snd_pcm_open
// is reading it.
std::string QzSoundCapture::GetDeviceName() {
    std::lock_guard<std::mutex> lock(CaptureNameMutex());
    return CaptureName();
}

bool QzSoundCapture::HasDevice() {
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so a device that is busy fails at once instead of making the probe wait.
    if (snd_pcm_open(&pcm, GetDeviceName().c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_close(pcm);
    return true;
}

QzSoundInputOffer QzSoundCapture::QueryOffer() {
    QzSoundInputOffer offer;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, GetDeviceName().c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return offer;
    snd_pcm_hw_params_t* params = nullptr;
    unsigned channels = 0, lowest = 0, highest = 0;
    if (snd_pcm_hw_params_malloc(&params) == 0) {
        // The offer is filled only when all these queries succeed; otherwise it keeps 0 channels
        // and no sizes.
        if (snd_pcm_hw_params_any(pcm, params) >= 0 &&
            snd_pcm_hw_params_get_channels_max(params, &channels) >= 0 && channels > 0 &&
            snd_pcm_hw_params_get_rate_min(params, &lowest, nullptr) >= 0 &&
            snd_pcm_hw_params_get_rate_max(params, &highest, nullptr) >= 0) {
            // The recorder writes mono or stereo only.
            offer.channels = channels >= 2 ? 2 : 1;
            if (snd_pcm_hw_params_test_format(pcm, params, SND_PCM_FORMAT_U8) == 0)
                offer.sizes.push_back(8);
            if (snd_pcm_hw_params_test_format(pcm, params, SND_PCM_FORMAT_S16) == 0)
                offer.sizes.push_back(16);
            // Capped at 1073741824, so an unsigned limit too large for an int cannot turn
            // negative.
            offer.lowestRate = int(std::min<unsigned>(lowest, 1u << 30));
            offer.highestRate = int(std::min<unsigned>(highest, 1u << 30));
        }
        snd_pcm_hw_params_free(params);
    }
    snd_pcm_close(pcm);
    return offer;
}

bool QzSoundCapture::Open(const QzPcmFormat& format) {
    Close();
    if ((format.bits != 8 && format.bits != 16) || format.channels < 1 || format.channels > 2 ||
        format.sampleRate <= 0)
        return false;
    snd_pcm_t* pcm = nullptr;
    // Mode 0 opens the device blocking, so Read waits for samples.
    if (snd_pcm_open(&pcm, GetDeviceName().c_str(), SND_PCM_STREAM_CAPTURE, 0) < 0) return false;
    // The 1 lets ALSA resample in software, so a rate the hardware lacks may still open. Capture
    // starts here, before the first Read.
    if (snd_pcm_set_params(pcm, format.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16,
                           SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(format.channels),
                           unsigned(format.sampleRate), 1, kCaptureLatencyUs) < 0 ||
        snd_pcm_start(pcm) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    // Reads go a period at a time: some devices (ALSA's file plugin among
    // them) fail a read larger than their buffer.
    snd_pcm_uframes_t buffer = 0, period = 0;
    // The period only sizes the reads, so not learning it is no reason to fail.
    if (snd_pcm_get_params(pcm, &buffer, &period) < 0 || period == 0) period = 256;
    m_pcm = pcm;
    m_format = format;
    m_readFrames = size_t(period);
    return true;
}

long QzSoundCapture::Read(uint8_t* frames, size_t count) {
    if (!m_pcm || !frames) return -1;
    auto* pcm = static_cast<snd_pcm_t*>(m_pcm);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // With a period of 1024 frames, a request for 4096 asks for 1024.
        snd_pcm_sframes_t n =
            snd_pcm_readi(pcm, frames, snd_pcm_uframes_t(std::min(count, m_readFrames)));
        if (n >= 0) return long(n);
        // An overrun loses what the device dropped; the recording goes on.
        if (snd_pcm_recover(pcm, int(n), 1) < 0) return -1;
        // After an overrun, recovery leaves the stream prepared but stopped, so it is started
        // again before the next attempt.
        snd_pcm_start(pcm);
    }
    return -1;
}

void QzSoundCapture::Close() {
    if (m_pcm) snd_pcm_close(static_cast<snd_pcm_t*>(m_pcm));
    // Cleared so that a later Close or the destructor does not close the handle twice.
    m_pcm = nullptr;
}
