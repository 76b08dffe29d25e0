/*
 * Decodes one audio stream with FFmpeg and hands it out as interleaved PCM. Open picks the stream
 * and builds a State; Read then calls Fill, which moves packets from the demuxer to the decoder,
 * frames to the resampler and converted bytes to pending, from which Read copies. Each stage is
 * fed only when the one after it has run dry. The end-of-sound flags persist once set, so Rewind
 * has to reset them along with the stages.
 */
#include "platform/movies/QzSoundDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/movies/QzFfmpegInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

struct QzSoundDecoder::State {
    QzFfmpegInput input;
    int stream = -1;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* resampler = nullptr;
    // The output format the resampler was built for; Fill rebuilds the resampler when a request
    // differs.
    QzPcmFormat resamplerFormat;
    std::vector<uint8_t> pending;  // converted bytes not yet handed out
    // Bytes of pending before this offset were already handed out; when it equals pending.size(),
    // nothing is waiting.
    size_t pendingAt = 0;
    bool inputDone = false;
    bool decoderDone = false;
    // Set once the resampler has given up its tail; Fill then adds nothing until Rewind.
    bool flushed = false;

    // These FFmpeg functions accept null pointers, so a State abandoned halfway through Open can
    // be deleted. The input is destroyed after this body, so it outlives the decoder.
    ~State() {
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
    }

    AVStream* Stream() const { return input.Get()->streams[stream]; }

    // Frees any earlier decoder and builds a new one from the stream's parameters, which lets
    // Rewind use it as well as Open.
    bool OpenDecoder() {
        avcodec_free_context(&decoder);
        const AVCodec* codec = avcodec_find_decoder(Stream()->codecpar->codec_id);
        if (!codec) return false;
        decoder = avcodec_alloc_context3(codec);
        if (!decoder || avcodec_parameters_to_context(decoder, Stream()->codecpar) < 0)
            return false;
        decoder->thread_count = 1;
        decoder->pkt_timebase = Stream()->time_base;
        return avcodec_open2(decoder, codec, nullptr) >= 0;
    }

    // Takes the input side from the current frame, so it must run after a frame was received and
    // before it is unreferenced.
    bool MakeResampler(const QzPcmFormat& format) {
        swr_free(&resampler);
        AVChannelLayout out;
        av_channel_layout_default(&out, format.channels);
        AVChannelLayout in;
        if (av_channel_layout_copy(&in, &frame->ch_layout) < 0 || in.nb_channels == 0)
            av_channel_layout_default(&in, decoder->ch_layout.nb_channels);
        // An unspecified order carries only a channel count. The default layout for that count,
        // stereo for 2, tells the resampler how to mix.
        if (in.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int n = in.nb_channels;
            av_channel_layout_uninit(&in);
            av_channel_layout_default(&in, n);
        }
        const int rc = swr_alloc_set_opts2(
            &resampler, &out, format.bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16,
            format.sampleRate, &in, AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (rc < 0 || swr_init(resampler) < 0) {
            swr_free(&resampler);
            return false;
        }
        resamplerFormat = format;
        return true;
    }

    // Converts what the decoder gives (frame, or null to drain the
    // resampler) and appends it to pending.
    bool Convert(const QzPcmFormat& format, const AVFrame* in) {
        const int inSamples = in ? in->nb_samples : 0;
        // An upper bound that includes samples the resampler still holds. For 16-bit stereo, a
        // room of 1200 frames grows pending by 4800 bytes; if 1152 frames arrive, it is trimmed to
        // 4608.
        const int room = swr_get_out_samples(resampler, inSamples);
        if (room < 0) return false;
        if (room == 0) return true;
        const size_t bpf = format.BytesPerFrame();
        const size_t at = pending.size();
        pending.resize(at + size_t(room) * bpf);
        uint8_t* out[1] = {pending.data() + at};
        const int got = swr_convert(resampler, out, room,
                                    in ? (const uint8_t**)in->extended_data : nullptr, inSamples);
        if (got < 0) {
            pending.resize(at);
            return false;
        }
        pending.resize(at + size_t(got) * bpf);
        return true;
    }

    // Decodes until pending holds something or the sound has ended.
    // false on an error.
    bool Fill(const QzPcmFormat& format) {
        // A frame may yield no output yet because the resampler holds it back, so the loop runs
        // until bytes appear or the end was flushed.
        while (pending.size() == pendingAt && !flushed) {
            const int r = avcodec_receive_frame(decoder, frame);
            if (r == 0) {
                // Made on the first frame, because the input's layout, sample format and rate are
                // read from it.
                if (!resampler || !(resamplerFormat == format)) {
                    if (!MakeResampler(format)) return false;
                }
                const bool ok = Convert(format, frame);
                av_frame_unref(frame);
                if (!ok) return false;
                continue;
            }
            // The decoder is empty, so the resampler's tail comes out now. If no frame was ever
            // decoded there is no resampler, and the sound simply ends.
            if (r == AVERROR_EOF) {
                if (resampler && !Convert(format, nullptr)) return false;
                flushed = true;
                break;
            }
            // EAGAIN means the decoder wants another packet; other codes are errors.
            if (r != AVERROR(EAGAIN)) return false;
            if (inputDone) {
                avcodec_send_packet(decoder, nullptr);
                continue;
            }
            // Any failed read counts as the end of the input. The null packet makes the decoder
            // give up its delayed frames and then answer AVERROR_EOF.
            if (av_read_frame(input.Get(), packet) < 0) {
                inputDone = true;
                avcodec_send_packet(decoder, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                // A broken packet is passed over: the next may decode.
                avcodec_send_packet(decoder, packet);
            }
            av_packet_unref(packet);
        }
        return true;
    }
};

QzSoundDecoder::QzSoundDecoder() = default;

QzSoundDecoder::~QzSoundDecoder() { Close(); }

void QzSoundDecoder::Close() {
    delete m_state;
    m_state = nullptr;
}

bool QzSoundDecoder::IsOpen() const { return m_state != nullptr; }

bool QzSoundDecoder::Open(const char* path, const char* formats) {
    Close();
    auto* s = new (std::nothrow) State;
    if (!s) return false;
    if (!s->input.Open(path, formats)) {
        delete s;
        return false;
    }
    AVFormatContext* f = s->input.Get();
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        if (f->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            s->stream = int(i);
            break;
        }
    }
    if (s->stream < 0) {
        delete s;
        return false;
    }
    // Spares the demuxer from delivering packets, such as a movie's video, that Fill would only
    // pass over.
    for (unsigned i = 0; i < f->nb_streams; ++i)
        f->streams[i]->discard = int(i) == s->stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    if (!s->packet || !s->frame || !s->OpenDecoder() || s->decoder->sample_rate <= 0 ||
        s->decoder->ch_layout.nb_channels <= 0) {
        delete s;
        return false;
    }
    // Set only after everything succeeded, so IsOpen implies a decoder with a positive rate and
    // channel count.
    m_state = s;
    return true;
}

QzPcmFormat QzSoundDecoder::GetSourceFormat() const {
    QzPcmFormat format;
    if (!m_state) return format;
    const AVCodecContext* d = m_state->decoder;
    format.sampleRate = d->sample_rate;
    format.channels = std::min(d->ch_layout.nb_channels, 2);
    const AVSampleFormat sf = d->sample_fmt;
    // Every other sample type, float included, is reported as 16 bits.
    format.bits = (sf == AV_SAMPLE_FMT_U8 || sf == AV_SAMPLE_FMT_U8P) ? 8 : 16;
    return format;
}

int64_t QzSoundDecoder::GetDuration() const {
    if (!m_state) return 0;
    const AVStream* s = m_state->Stream();
    // FFmpeg marks an unknown duration with a negative value, which becomes 0 here.
    return s->duration > 0 ? s->duration : 0;
}

// With a time base of 1/44100, a duration of 88200 is two seconds.
int QzSoundDecoder::GetTimeScale() const { return m_state ? m_state->Stream()->time_base.den : 0; }

// The buffer must hold frames * BytesPerFrame() bytes. A count shorter than asked means the sound
// ended or an error came after some frames were copied.
long QzSoundDecoder::Read(const QzPcmFormat& format, uint8_t* buffer, size_t frames) {
    if (!m_state || !buffer || format.channels < 1 || format.channels > 8 ||
        (format.bits != 8 && format.bits != 16) || format.sampleRate <= 0)
        return -1;
    State& s = *m_state;
    const size_t bpf = format.BytesPerFrame();
    size_t done = 0;
    while (done < frames) {
        // Frames already copied are reported first; -1 is answered only when this call has none.
        if (!s.Fill(format)) return done ? long(done) : -1;
        const size_t available = (s.pending.size() - s.pendingAt) / bpf;
        if (available == 0) break;
        const size_t n = std::min(available, frames - done);
        std::memcpy(buffer + done * bpf, s.pending.data() + s.pendingAt, n * bpf);
        s.pendingAt += n * bpf;
        done += n;
        // Emptied as soon as it is used up, so pending does not grow with the length of the sound.
        if (s.pendingAt == s.pending.size()) {
            s.pending.clear();
            s.pendingAt = 0;
        }
    }
    return long(done);
}

bool QzSoundDecoder::Rewind() {
    if (!m_state) return false;
    State& s = *m_state;
    if (av_seek_frame(s.input.Get(), s.stream, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // A new decoder drops buffered frames and leaves the drained state. The resampler goes too, so
    // no tail from the old place leaks into the start.
    if (!s.OpenDecoder()) return false;
    swr_free(&s.resampler);
    s.pending.clear();
    s.pendingAt = 0;
    s.inputDone = s.decoderDone = s.flushed = false;
    return true;
}

// Reads blocks of 65536 frames, 262144 bytes each for 16-bit stereo. After an error *pcm keeps
// what was read before it.
bool QzSoundDecoder::ReadAll(const QzPcmFormat& format, std::string* pcm) {
    if (!pcm) return false;
    pcm->clear();
    std::vector<uint8_t> block(65536 * format.BytesPerFrame());
    for (;;) {
        const long n = Read(format, block.data(), 65536);
        if (n < 0) return false;
        if (n == 0) return true;
        pcm->append(reinterpret_cast<const char*>(block.data()),
                    size_t(n) * format.BytesPerFrame());
    }
}
