#include "platform/movies/QzMovieFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "platform/movies/QzFfmpegInput.h"
#include "platform/movies/QzMovieHeader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kMaxSide = 32767;
// A track whose first packets decode to nothing is given up after this many:
// even a long group of pictures that an edit list starts late in is far
// shorter.
constexpr int kMaxPacketsBeforePicture = 4096;

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ScalerDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};

// Clockwise quarter turns of the track's display matrix (0..3).
int QuarterTurns(const AVStream* stream) {
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix) return 0;
    // av_display_rotation_get answers the counter-clockwise angle.
    const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(angle)) return 0;
    const long turns = std::lround(angle / 90.0);
    return int(((turns % 4) + 4) % 4);
}

// Turns a frame by quarter turns clockwise.
void TurnFrame(QzMovieFrame* frame, int turns) {
    if (turns == 0) return;
    const int w = frame->width, h = frame->height;
    std::vector<uint8_t> turned(frame->rgb.size());
    const int nw = turns == 2 ? w : h, nh = turns == 2 ? h : w;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int nx, ny;
            if (turns == 1) {
                nx = h - 1 - y, ny = x;
            } else if (turns == 2) {
                nx = w - 1 - x, ny = h - 1 - y;
            } else {
                nx = y, ny = w - 1 - x;
            }
            std::memcpy(&turned[(size_t(ny) * nw + nx) * 3], &frame->rgb[(size_t(y) * w + x) * 3],
                        3);
        }
    frame->rgb.swap(turned);
    frame->width = nw;
    frame->height = nh;
}

}  // namespace

struct QzMovieFile::Demuxer {
    QzFfmpegInput input;
    bool read = false;  // packets have been taken
};

QzMovieFile::QzMovieFile() = default;

QzMovieFile::~QzMovieFile() { Close(); }

bool QzMovieFile::IsAvailable() {
    return av_find_input_format("mov") != nullptr && avio_find_protocol_name("file:") != nullptr;
}

bool QzMovieFile::IsLoaded() const { return m_demuxer != nullptr; }

uint32_t QzMovieFile::GetTimeScale() const { return m_demuxer ? m_timeScale : 0; }

uint64_t QzMovieFile::GetCreationTime() const { return m_demuxer ? m_creationTime : 0; }

void QzMovieFile::Close() {
    delete m_demuxer;
    m_demuxer = nullptr;
    m_path.clear();
    m_timeScale = 0;
    m_creationTime = 0;
}

bool QzMovieFile::Load(const char* path) {
    Close();
    if (!path || !*path) return false;
    QzFfmpegInput::QuietLogs();

    // Our own look at the file first: a regular file (a pipe or a device
    // wearing a movie's name must not block us) with a movie header.
    QzMovieHeaderInfo header;
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return false;
        struct stat st;
        bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (ok) {
            QzMovieFdSource source(fd);
            ok = ReadQzMovieHeader(source, &header);
        }
        ::close(fd);
        if (!ok) return false;
    }

    auto* demuxer = new (std::nothrow) Demuxer;
    if (!demuxer) return false;
    // Only the mov demuxer, the file protocol, no references to other files.
    if (!demuxer->input.Open(path, "mov", false)) {
        delete demuxer;
        return false;
    }
    m_demuxer = demuxer;
    m_path = path;
    m_timeScale = header.timeScale;
    m_creationTime = header.creationTime;
    return true;
}

int QzMovieFile::GetFirstPicture(QzMovieFrame* out) {
    if (!m_demuxer || !out) return kNotLoaded;
    // The demuxer reads forward only here; a second picture starts afresh.
    if (m_demuxer->read) {
        const std::string path = m_path;
        if (!Load(path.c_str())) return kNotLoaded;
    }
    m_demuxer->read = true;
    AVFormatContext* format = m_demuxer->input.Get();

    // The first video track, not a cover picture.
    int index = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (index < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            index = int(i);
    }
    if (index < 0) return kNoPicture;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return kNoPicture;

    std::unique_ptr<AVCodecContext, CodecDeleter> decoder(avcodec_alloc_context3(codec));
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!decoder || !packet || !frame) return kNoMemory;
    if (avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) return kNoMemory;
    // No decoder threads: a thumbnail is one frame, and the caller's thread
    // is the only one that touches this decoder.
    decoder->thread_count = 1;
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return kNoPicture;

    // Packets go in until the decoder gives a picture; a broken packet is
    // passed over, since the next may decode.
    bool got = false, draining = false;
    for (int packets = 0;;) {
        const int r = avcodec_receive_frame(decoder.get(), frame.get());
        if (r == 0) {
            got = true;
            break;
        }
        if (r == AVERROR_EOF || draining || packets >= kMaxPacketsBeforePicture) break;
        if (av_read_frame(format, packet.get()) < 0) {
            draining = true;
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        if (packet->stream_index == index) {
            ++packets;
            avcodec_send_packet(decoder.get(), packet.get());
        }
        av_packet_unref(packet.get());
    }
    if (!got) return kBadData;

    const int codedW = frame->width, codedH = frame->height;
    if (codedW < 1 || codedH < 1) return kBadData;
    AVRational sar = av_guess_sample_aspect_ratio(format, stream, frame.get());
    int64_t displayW = codedW;
    if (sar.num > 0 && sar.den > 0) displayW = (int64_t(codedW) * sar.num + sar.den / 2) / sar.den;
    if (displayW < 1) displayW = 1;
    if (displayW > kMaxSide || codedH > kMaxSide) return kBadSize;
    const auto pixelFormat = static_cast<AVPixelFormat>(frame->format);
    if (!sws_isSupportedInput(pixelFormat)) return kNoPicture;

    std::unique_ptr<SwsContext, ScalerDeleter> scaler(
        sws_getContext(codedW, codedH, pixelFormat, int(displayW), codedH, AV_PIX_FMT_RGB24,
                       SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!scaler) return kNoMemory;
    QzMovieFrame result;
    try {
        result.rgb.resize(size_t(displayW) * 3 * size_t(codedH));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    result.width = int(displayW);
    result.height = codedH;
    uint8_t* planes[4] = {result.rgb.data(), nullptr, nullptr, nullptr};
    int strides[4] = {int(displayW) * 3, 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, codedH, planes, strides) != codedH)
        return kBadData;
    try {
        TurnFrame(&result, QuarterTurns(stream));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    *out = std::move(result);
    return kOk;
}
