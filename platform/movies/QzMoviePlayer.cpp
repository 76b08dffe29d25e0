/*
 * Plays movies, plain sound files and MIDI against one movie clock, and decodes the picture that
 * belongs to the current time. Load fills a State and installs it only when it is usable; Start
 * then runs one thread on it, which paces itself by the sound heard or by a steady clock and
 * publishes the time under the mutex. Pictures are not pushed by that thread: GetPicture looks up
 * the frame for the time and decodes it on the caller's thread, with a demuxer and decoder the
 * playing thread does not touch. Stop joins the thread, and has to come before the State is
 * changed for a new run or destroyed.
 */
#include "platform/movies/QzMoviePlayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/movies/QzFfmpegInput.h"
#include "platform/movies/QzMidiRenderer.h"
#include "platform/movies/QzMovieHeader.h"
#include "platform/movies/QzSoundDecoder.h"
#include "platform/movies/QzSoundSink.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Frames handed to the sink at a time: about 20 ms at 44.1 kHz, so a stop
// or a jump is heard at once.
constexpr size_t kSinkBlockFrames = 1024;
// How often a movie without sound looks at its clock and its stop flag.
constexpr auto kSilentTick = std::chrono::milliseconds(5);
// How far the sound written may run ahead of the clock: the device's own
// buffer holds no more than this, so a sink that plays nothing still keeps
// the pace.
constexpr int64_t kSoundAheadMs = 250;

// A function-local static is constructed on first use, so the lock is ready even for callers that
// run during static initialization.
std::mutex& SinkFactoryMutex() {
    static std::mutex m;
    return m;
}
// Shared by all players; callers hold SinkFactoryMutex while they use the reference.
QzMoviePlayer::SinkFactory& SinkFactoryOf() {
    static QzMoviePlayer::SinkFactory factory;
    return factory;
}

// n must not exceed the 8 bytes of head. A file shorter than n does not match.
bool StartsWith(const char* path, const char* magic, size_t n) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    char head[8] = {};
    const bool ok = ::read(fd, head, n) == ssize_t(n) && std::memcmp(head, magic, n) == 0;
    ::close(fd);
    return ok;
}

// a x b / c in 128 bits, rounded down or up.
int64_t MulDiv(int64_t a, int64_t b, int64_t c, bool up) {
    // A zero divisor, such as a time scale of 0, gives 0 instead of a division trap; rounding up
    // assumes that c is positive.
    if (c == 0) return 0;
    __int128 p = __int128(a) * b;
    __int128 q = p / c;
    if (up && q * c < p) ++q;
    return int64_t(q);
}

}  // namespace

// Everything that belongs to one loaded file. The playing thread holds a reference to it, so it
// must outlive that thread.
struct QzMoviePlayer::State {
    std::string path;
    uint32_t timeScale = 0;
    int64_t duration = 0;
    int width = 0, height = 0;

    // Pictures: the demuxer and decoder of the first video track, and every
    // frame's start in the movie's scale (rounded up, so that the time of a
    // frame's start always shows that frame) and in the track's own units.
    QzFfmpegInput video;
    // Stays -1 for a file without usable pictures; HasPictures and GetPicture go by it.
    int videoStream = -1;
    AVCodecContext* videoDecoder = nullptr;
    // Runs parallel to framePts: an index found here by FrameAt selects the timestamp that
    // DecodeFrame seeks to.
    std::vector<int64_t> frameStarts;  // movie scale, ascending
    std::vector<int64_t> framePts;     // stream time base
    int cachedFrame = -1;
    QzMovieFrame cached;

    // Sound: decoded file sound, or MIDI rendered ahead of time.
    bool hasSound = false;
    bool midi = false;
    std::string midiPcm;
    QzPcmFormat midiFormat;

    // Playing.
    mutable std::mutex mutex;  // guards time, playing, done
    std::condition_variable wake;
    // In movie units. It survives a stop, so the next Start goes on from here.
    int64_t time = 0;
    bool playing = false;
    bool done = true;
    // Start writes it only after the old thread has been joined and before the new one exists, so
    // the playing thread reads it without the mutex.
    bool loop = false;
    // Atomic because the playing loops poll it without taking the mutex.
    std::atomic<bool> stopRequest{false};
    std::thread thread;
    std::mutex handlerMutex;  // held while the end handler runs or is replaced
    std::function<void()> endHandler;

    // The destructor body runs before the members are destroyed, so the decoder goes before the
    // demuxer.
    ~State() { avcodec_free_context(&videoDecoder); }

    // Picks the last frame that starts at or before t. With starts 0, 21 and 41, t = 20 gives 0
    // and t = 21 gives 1. Where several frames share a start, the last of them wins.
    int FrameAt(int64_t t) const {
        if (frameStarts.empty()) return -1;
        auto it = std::upper_bound(frameStarts.begin(), frameStarts.end(), t);
        // A time before the first start still shows the first frame.
        if (it == frameStarts.begin()) return 0;
        return int(it - frameStarts.begin()) - 1;
    }

    bool LoadPictures();
    int DecodeFrame(int index, QzMovieFrame* out);
    void Run(int64_t from);
    void RunSound(int64_t from);
    void RunSilent(int64_t from);
    void Finish(bool atEnd);
};

// Opens the decoder for the first real video track and builds the frame table. The scan leaves the
// demuxer at the end of the file, which is harmless because DecodeFrame seeks before it reads. A
// decoder allocated before a failure stays with the State, whose destructor frees it.
bool QzMoviePlayer::State::LoadPictures() {
    AVFormatContext* f = video.Get();
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        const AVStream* s = f->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) && s->codecpar->width > 0) {
            videoStream = int(i);
            break;
        }
    }
    if (videoStream < 0) return false;
    // Discarding the other streams lets the demuxer skip their packets in the scan and in later
    // decoding.
    for (unsigned i = 0; i < f->nb_streams; ++i)
        f->streams[i]->discard = int(i) == videoStream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVStream* stream = f->streams[videoStream];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return false;
    videoDecoder = avcodec_alloc_context3(codec);
    if (!videoDecoder || avcodec_parameters_to_context(videoDecoder, stream->codecpar) < 0)
        return false;
    videoDecoder->thread_count = 1;
    videoDecoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(videoDecoder, codec, nullptr) < 0) return false;
    width = stream->codecpar->width;
    height = stream->codecpar->height;

    // The frame table: every packet the edit list shows, by presentation
    // time.
    AVPacket* packet = av_packet_alloc();
    if (!packet) return false;
    // Only packets are read here, nothing is decoded, so the table costs one pass through the
    // file.
    while (av_read_frame(f, packet) >= 0) {
        // Packets flagged for discard are needed to decode later frames but are not shown, so they
        // get no entry.
        if (packet->stream_index == videoStream && !(packet->flags & AV_PKT_FLAG_DISCARD) &&
            packet->pts != AV_NOPTS_VALUE)
            framePts.push_back(packet->pts);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Packets arrive in decoding order, which differs from display order where frames are
    // predicted from later ones.
    std::sort(framePts.begin(), framePts.end());
    const AVRational tb = stream->time_base;
    // For example, pts 1001 in units of 1/30000 s at a time scale of 600 is 20.02 and becomes 21;
    // pts 2002 is 40.04 and becomes 41. Negative times are raised to 0.
    for (int64_t pts : framePts)
        frameStarts.push_back(
            std::max<int64_t>(0, MulDiv(pts, int64_t(tb.num) * timeScale, tb.den, true)));
    return true;
}

// Gets one frame by seeking back to a point where decoding can start and decoding forward to the
// wanted timestamp. It moves the shared demuxer and decoder, so calls must not overlap.
int QzMoviePlayer::State::DecodeFrame(int index, QzMovieFrame* out) {
    if (index < 0 || size_t(index) >= framePts.size()) return QzMovieFile::kNoPicture;
    AVFormatContext* f = video.Get();
    const int64_t want = framePts[size_t(index)];
    // If no seek point is found for the wanted time, decoding starts from the beginning instead.
    if (av_seek_frame(f, videoStream, want, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(f, videoStream, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return QzMovieFile::kBadData;
    // Drops frames left from the previous position and ends a drained state, in which the decoder
    // would take no more packets.
    avcodec_flush_buffers(videoDecoder);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int result = QzMovieFile::kBadData;
    bool draining = false;
    while (packet && frame) {
        const int r = avcodec_receive_frame(videoDecoder, frame);
        if (r == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            // Frames between the seek point and the target are decoded only as references. Wanting
            // 3003 after a seek to 0 passes over 0, 1001 and 2002. A frame without a timestamp is
            // taken as it comes.
            if (pts != AV_NOPTS_VALUE && pts < want) {
                av_frame_unref(frame);
                continue;
            }
            // The frame: to RGB at its coded size.
            const int w = frame->width, h = frame->height;
            SwsContext* scaler =
                sws_getContext(w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_RGB24,
                               SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            if (!scaler) {
                result = QzMovieFile::kNoMemory;
                break;
            }
            out->width = w;
            out->height = h;
            out->rgb.assign(size_t(w) * 3 * size_t(h), 0);
            uint8_t* planes[4] = {out->rgb.data(), nullptr, nullptr, nullptr};
            int strides[4] = {w * 3, 0, 0, 0};
            result = sws_scale(scaler, frame->data, frame->linesize, 0, h, planes, strides) == h
                         ? QzMovieFile::kOk
                         : QzMovieFile::kBadData;
            sws_freeContext(scaler);
            break;
        }
        // Only EAGAIN, a request for more input, keeps the loop going.
        if (r == AVERROR_EOF || (r != AVERROR(EAGAIN))) break;
        if (draining) break;
        if (av_read_frame(f, packet) < 0) {
            // At the end of the file a null packet makes the decoder release the frames it still
            // holds back, so the last frames can be reached.
            draining = true;
            avcodec_send_packet(videoDecoder, nullptr);
            continue;
        }
        if (packet->stream_index == videoStream) avcodec_send_packet(videoDecoder, packet);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    return result;
}

// Ends a run on the playing thread. A stopped run keeps its time and calls no handler; a run that
// reached its end is set to exactly the duration, from where Start begins again at 0.
void QzMoviePlayer::State::Finish(bool atEnd) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        playing = false;
        done = true;
        if (atEnd) time = duration;
    }
    // The state mutex is already released here, so the handler can ask for the time or IsPlaying,
    // and sees the run as finished.
    if (atEnd) {
        std::lock_guard<std::mutex> lock(handlerMutex);
        if (endHandler) endHandler();
    }
}

void QzMoviePlayer::State::Run(int64_t from) {
    if (hasSound)
        RunSound(from);
    else
        RunSilent(from);
}

// Paces a run by the clock alone, both for files without sound and when RunSound gets no sink.
void QzMoviePlayer::State::RunSilent(int64_t from) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        // Each round of a loop is timed afresh. Within a round the time is computed from this
        // start, not added up tick by tick, so late wakeups do not accumulate.
        const auto start = Clock::now();
        for (;;) {
            if (stopRequest) {
                Finish(false);
                return;
            }
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            // From 300 at a time scale of 600, half a second gives 300 + 500000 x 600 / 1000000 =
            // 600.
            const int64_t now = from + MulDiv(us, timeScale, 1000000, false);
            {
                std::lock_guard<std::mutex> lock(mutex);
                time = std::min(now, duration);
            }
            if (now >= duration) break;
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait_for(lock, kSilentTick, [this] { return stopRequest.load(); });
        }
        if (!loop) break;
        from = 0;
    }
    Finish(true);
}

// Feeds the sink in blocks and derives the movie time from what has been heard. It opens a decoder
// of its own from the path, so it shares no reading position with Load or GetPicture.
void QzMoviePlayer::State::RunSound(int64_t from) {
    std::unique_ptr<QzSoundSink> sink = QzMoviePlayer::MakeSink();
    QzSoundDecoder decoder;
    QzPcmFormat format = midiFormat;
    const bool decodes = midi || decoder.Open(path.c_str());
    if (decodes && !midi) format = decoder.GetSourceFormat();
    if (!decodes || !sink || !sink->Open(format)) {
        // No sound to be had (no device, or it is busy): the pictures still
        // play, on the clock.
        RunSilent(from);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const size_t bpf = format.BytesPerFrame();
    // At 44100 Hz this is 11025 frames.
    const int64_t ahead = MulDiv(format.sampleRate, kSoundAheadMs, 1000, false);
    std::vector<uint8_t> block(kSinkBlockFrames * bpf);
    for (;;) {
        // Frames of the sound from its start to the movie time 'from'.
        int64_t skip = MulDiv(from, format.sampleRate, timeScale, false);
        int64_t written = 0;
        // A start beyond the rendered sound is held to its end, so the first block is empty and
        // the sound counts as ended at once.
        size_t midiAt = size_t(std::min<int64_t>(skip, int64_t(midiPcm.size() / bpf))) * bpf;
        if (!midi) {
            decoder.Rewind();
            // The start position is reached by decoding and throwing away everything before it. If
            // the sound ends first, the main loop finds it ended too.
            while (skip > 0) {
                const long n = decoder.Read(format, block.data(),
                                            size_t(std::min<int64_t>(skip, kSinkBlockFrames)));
                if (n <= 0) break;
                skip -= n;
            }
        }
        // The movie's time is what was heard, but never more than the clock
        // has run: a device that swallows sound at once (or one that ran
        // out) must not hurry the pictures to the end. The clock also carries
        // pictures that outlast the sound.
        const auto start = Clock::now();
        bool soundEnded = false;
        for (;;) {
            if (stopRequest) {
                // Drop throws away what is queued, so a stop is not delayed by sound already
                // written.
                sink->Drop();
                sink->Close();
                Finish(false);
                return;
            }
            const int64_t us =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            bool wait = true;
            // With no time elapsed at 44100 Hz, blocks go out while written is at most 11025:
            // eleven of them, 11264 frames, before the loop starts to wait.
            if (!soundEnded && written <= MulDiv(us, format.sampleRate, 1000000, false) + ahead) {
                long n;
                if (midi) {
                    n = long(std::min(kSinkBlockFrames, (midiPcm.size() - midiAt) / bpf));
                    std::memcpy(block.data(), midiPcm.data() + midiAt, size_t(n) * bpf);
                    midiAt += size_t(n) * bpf;
                } else {
                    n = decoder.Read(format, block.data(), kSinkBlockFrames);
                }
                // The end of the sound and a sink that fails are treated alike: writing stops and
                // the run goes on.
                if (n <= 0 || sink->Write(block.data(), size_t(n)) < 0)
                    soundEnded = true;
                else
                    written += n;
                // After a successful write the loop goes round without waiting, to fill the
                // allowance quickly.
                wait = soundEnded;
            }
            const long delay = sink->Delay();
            const int64_t clockTime = from + MulDiv(us, timeScale, 1000000, false);
            // Frames still queued in the sink have not been heard. With 11264 written and 2444
            // queued, 8820 frames at 44100 Hz are 120 units at a time scale of 600.
            const int64_t heardTime = from + MulDiv(std::max<int64_t>(0, written - delay),
                                                    timeScale, format.sampleRate, false);
            const bool drained = soundEnded && delay <= 0;
            const int64_t now = drained ? clockTime : std::min(clockTime, heardTime);
            {
                std::lock_guard<std::mutex> lock(mutex);
                time = std::min(now, duration);
            }
            // Both conditions are needed: sound longer than the duration plays out while the time
            // stands at the duration, and a longer picture track runs on by the clock.
            if (drained && now >= duration) break;
            if (wait) {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait_for(lock, kSilentTick, [this] { return stopRequest.load(); });
            }
        }
        if (!loop) break;
        // The sink stays open between rounds. It is empty at this point, so its delay again
        // matches a written count that restarts at 0.
        from = 0;
    }
    sink->Drain();
    sink->Close();
    Finish(true);
}

QzMoviePlayer::QzMoviePlayer() = default;

QzMoviePlayer::~QzMoviePlayer() { Close(); }

void QzMoviePlayer::SetSinkFactory(SinkFactory factory) {
    std::lock_guard<std::mutex> lock(SinkFactoryMutex());
    SinkFactoryOf() = std::move(factory);
}

// The factory is called with the mutex held, so it must not call SetSinkFactory or MakeSink
// itself. Without a factory the sound goes to ALSA.
std::unique_ptr<QzSoundSink> QzMoviePlayer::MakeSink() {
    std::lock_guard<std::mutex> lock(SinkFactoryMutex());
    if (SinkFactoryOf()) return SinkFactoryOf()();
    return std::make_unique<QzAlsaSink>();
}

// Builds the new State aside and installs it only on success. The old file is closed first, so
// after a failure nothing is loaded.
bool QzMoviePlayer::Load(const char* path) {
    Close();
    if (!path || !*path) return false;
    auto s = std::make_unique<State>();
    s->path = path;
    // MIDI is recognized by its first four bytes, before the file is offered to the other readers.
    if (StartsWith(path, "MThd", 4)) {
        QzMidiRenderer renderer;
        if (!renderer.Render(path, &s->midiPcm, &s->midiFormat)) return false;
        s->midi = true;
        s->hasSound = true;
        s->timeScale = 1000;
        // The time scale is milliseconds here: 441000 frames at 44100 Hz give a duration of 10000.
        s->duration = MulDiv(int64_t(s->midiPcm.size() / s->midiFormat.BytesPerFrame()), 1000,
                             s->midiFormat.sampleRate, false);
        m_state = std::move(s);
        return true;
    }
    QzSoundDecoder sound;
    s->hasSound = sound.Open(path);
    const bool movie = s->video.Open(path, "mov");
    if (movie) {
        QzMovieHeaderInfo header;
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return false;
        QzMovieFdSource source(fd);
        const bool ok = ReadQzMovieHeader(source, &header);
        ::close(fd);
        if (!ok) return false;
        s->timeScale = header.timeScale;
        // The header holds an unsigned 64-bit duration, which is capped to fit the signed times
        // used here.
        s->duration = int64_t(std::min<uint64_t>(header.duration, INT64_MAX));
        // A movie whose pictures cannot be used is still loaded if it has sound; resetting the
        // stream index marks it as having no pictures.
        if (!s->LoadPictures()) {
            s->video.Close();
            s->videoStream = -1;
            if (!s->hasSound) return false;
        }
    } else {
        // A WAVE or MP3 file: a movie of one sound track, timed in samples.
        if (!s->hasSound) return false;
        const QzPcmFormat format = sound.GetSourceFormat();
        s->timeScale = uint32_t(format.sampleRate);
        QzPcmFormat counted = format;
        std::vector<uint8_t> block(65536 * counted.BytesPerFrame());
        int64_t frames = 0;
        // The length is counted by decoding the whole sound once, so the duration is the number of
        // frames the decoder really delivers.
        for (long n; (n = sound.Read(counted, block.data(), 65536)) > 0;) frames += n;
        s->duration = frames;
    }
    m_state = std::move(s);
    return true;
}

void QzMoviePlayer::Close() {
    if (!m_state) return;
    Stop();
    m_state.reset();
}

// This and the getters up to HasSound take no lock, because the values they read do not change
// after Load.
bool QzMoviePlayer::IsLoaded() const { return m_state != nullptr; }
uint32_t QzMoviePlayer::GetTimeScale() const { return m_state ? m_state->timeScale : 0; }
int64_t QzMoviePlayer::GetDuration() const { return m_state ? m_state->duration : 0; }
int QzMoviePlayer::GetWidth() const { return m_state ? m_state->width : 0; }
int QzMoviePlayer::GetHeight() const { return m_state ? m_state->height : 0; }
bool QzMoviePlayer::HasPictures() const { return m_state && m_state->videoStream >= 0; }
bool QzMoviePlayer::HasSound() const { return m_state && m_state->hasSound; }

bool QzMoviePlayer::Start(bool loop) {
    if (!m_state) return false;
    // Also joins a thread that ended by itself; assigning to a std::thread that is still joinable
    // would terminate the program.
    Stop();
    State& s = *m_state;
    int64_t from;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.time >= s.duration) s.time = 0;
        from = s.time;
        s.playing = true;
        s.done = false;
        s.loop = loop;
    }
    // Cleared only now, when the old thread is gone and the new one does not exist yet; otherwise
    // the new run would end at once.
    s.stopRequest = false;
    s.thread = std::thread([&s, from] { s.Run(from); });
    return true;
}

// Returns once the playing thread has ended, and leaves the time where that thread last put it.
void QzMoviePlayer::Stop() {
    if (!m_state) return;
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Set under the mutex so that the change cannot fall between the thread's check of the
        // flag and its wait, where the wakeup would be lost.
        s.stopRequest = true;
    }
    s.wake.notify_all();
    // The mutex must be free during the join, since the thread takes it in Finish.
    if (s.thread.joinable()) s.thread.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.playing = false;
    s.done = true;
}

bool QzMoviePlayer::IsPlaying() const {
    if (!m_state) return false;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->playing;
}

bool QzMoviePlayer::IsDone() const {
    if (!m_state) return true;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->done;
}

int64_t QzMoviePlayer::GetTime() const {
    if (!m_state) return 0;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->time;
}

// The playing thread got its start position when it was launched, so a jump during play stops it
// and starts another from the new time.
bool QzMoviePlayer::SetTime(int64_t time) {
    if (!m_state) return false;
    State& s = *m_state;
    const bool wasPlaying = IsPlaying();
    if (wasPlaying) Stop();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.time = std::clamp<int64_t>(time, 0, s.duration);
    }
    if (wasPlaying) Start(s.loop);
    return true;
}

// Moves to the start of the neighbouring frame and leaves the movie stopped. At either end it
// answers false and changes nothing, even a running play.
bool QzMoviePlayer::Step(int direction) {
    if (!m_state || m_state->frameStarts.empty() || direction == 0) return false;
    State& s = *m_state;
    const int current = s.FrameAt(GetTime());
    const int next = current + (direction > 0 ? 1 : -1);
    if (next < 0 || size_t(next) >= s.frameStarts.size()) return false;
    if (IsPlaying()) Stop();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.time = std::min(s.frameStarts[size_t(next)], s.duration);
    return true;
}

int QzMoviePlayer::GetPictureIndex() const {
    if (!m_state || m_state->videoStream < 0) return -1;
    return m_state->FrameAt(GetTime());
}

// Decodes only when the time has moved to another frame, so repeated calls on a still picture only
// copy the cached one. A failed decode leaves the cache as it was.
int QzMoviePlayer::GetPicture(QzMovieFrame* out) {
    if (!m_state) return QzMovieFile::kNotLoaded;
    if (!out) return QzMovieFile::kNotLoaded;
    State& s = *m_state;
    if (s.videoStream < 0) return QzMovieFile::kNoPicture;
    const int index = s.FrameAt(GetTime());
    if (index != s.cachedFrame) {
        QzMovieFrame frame;
        const int r = s.DecodeFrame(index, &frame);
        if (r != QzMovieFile::kOk) return r;
        s.cached = std::move(frame);
        s.cachedFrame = index;
    }
    *out = s.cached;
    return QzMovieFile::kOk;
}

// The handler belongs to the loaded file: without one the call is ignored, and Close discards it,
// so it has to be set again after each Load. If the old handler is running, the call waits for it
// to return.
void QzMoviePlayer::SetEndHandler(std::function<void()> handler) {
    if (!m_state) return;
    std::lock_guard<std::mutex> lock(m_state->handlerMutex);
    m_state->endHandler = std::move(handler);
}
