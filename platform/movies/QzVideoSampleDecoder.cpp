/*
 * Turns one compressed picture into packed RGB rows. Decode checks the sizes, has State open or
 * reuse an FFmpeg decoder, sends the sample as one packet and converts the top-left part of the
 * frame with swscale. The decoder, frame and packet are shared by successive calls, so one object
 * must not decode on two threads at once.
 */
#include "platform/movies/QzVideoSampleDecoder.h"

#include "platform/movies/QzFfmpegInput.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// Puts the first character in the highest byte: 'jpeg' becomes 0x6A706567.
constexpr uint32_t DecoderFourCc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// The codecs accepted here; any other code maps to AV_CODEC_ID_NONE and is refused by both
// CanDecode and State::Open.
AVCodecID DecoderCodecIdOf(uint32_t codec) {
    if (codec == DecoderFourCc("cvid")) return AV_CODEC_ID_CINEPAK;
    if (codec == DecoderFourCc("jpeg")) return AV_CODEC_ID_MJPEG;
    return AV_CODEC_ID_NONE;
}

}  // namespace

struct QzVideoSampleDecoder::State {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    uint32_t codec = 0;
    int width = 0, height = 0;

    ~State() { Close(); }
    void Close() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
        codec = 0;
    }
    bool Open(uint32_t wanted, int w, int h) {
        if (context && codec == wanted && width == w && height == h) return true;
        Close();
        const AVCodec* decoder = avcodec_find_decoder(DecoderCodecIdOf(wanted));
        if (!decoder) return false;
        context = avcodec_alloc_context3(decoder);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!context || !frame || !packet) return false;
        context->width = w;
        context->height = h;
        context->thread_count = 1;
        if (avcodec_open2(context, decoder, nullptr) < 0) {
            Close();
            return false;
        }
        // Recorded only once the decoder has opened, so after a failure codec stays 0 and the next
        // call starts afresh.
        codec = wanted;
        width = w;
        height = h;
        return true;
    }
};

QzVideoSampleDecoder::QzVideoSampleDecoder() : state_(std::make_unique<State>()) {
    // A damaged tile is refused with a status; the decoder need not say so
    // on the terminal too.
    QzFfmpegInput::QuietLogs();
}
QzVideoSampleDecoder::~QzVideoSampleDecoder() = default;

bool QzVideoSampleDecoder::CanDecode(uint32_t codec) {
    return DecoderCodecIdOf(codec) != AV_CODEC_ID_NONE &&
           avcodec_find_decoder(DecoderCodecIdOf(codec));
}

bool QzVideoSampleDecoder::Decode(uint32_t codec, const std::string& data, int codedWidth,
                                  int codedHeight, int width, int height,
                                  std::vector<uint8_t>* rgb) {
    if (!rgb || data.empty() || data.size() > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    // Keeps the int arithmetic below in range: a row is at most 32767 * 3 = 98301 bytes.
    for (int v : {codedWidth, codedHeight, width, height})
        if (v < 1 || v > 32767) return false;
    if (width > codedWidth || height > codedHeight) return false;
    State& s = *state_;
    if (!s.Open(codec, codedWidth, codedHeight)) return false;
    // Every sample stands alone: nothing of the last one is kept.
    avcodec_flush_buffers(s.context);
    // Decoders may read past the end of the data, so the sample is copied into a packet that has
    // FFmpeg's padding.
    if (av_new_packet(s.packet, int(data.size())) < 0) return false;
    std::memcpy(s.packet->data, data.data(), data.size());
    int r = avcodec_send_packet(s.context, s.packet);
    av_packet_unref(s.packet);
    if (r < 0) return false;
    r = avcodec_receive_frame(s.context, s.frame);
    // The null packet starts draining, after which the decoder takes no more samples until the
    // flush in the next Decode.
    if (r < 0) {
        // A decoder that holds its frame back gives it up at the end.
        if (avcodec_send_packet(s.context, nullptr) < 0 ||
            avcodec_receive_frame(s.context, s.frame) < 0) {
            s.Close();
            return false;
        }
    }
    // The frame's real size can differ from the coded size. Asking for 300 rows of a 256-row frame
    // is refused, as sws_scale would read past its end.
    bool ok = s.frame->width >= width && s.frame->height >= height;
    if (ok) {
        rgb->assign(size_t(width) * 3 * size_t(height), 0);
        // Both sizes are equal, so this converts pixels without scaling; giving the smaller size
        // crops the frame.
        SwsContext* scaler =
            sws_getContext(width, height, AVPixelFormat(s.frame->format), width, height,
                           AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
        ok = scaler != nullptr;
        if (ok) {
            uint8_t* planes[4] = {rgb->data(), nullptr, nullptr, nullptr};
            int strides[4] = {width * 3, 0, 0, 0};
            ok = sws_scale(scaler, s.frame->data, s.frame->linesize, 0, height, planes, strides) ==
                 height;
            sws_freeContext(scaler);
        }
    }
    av_frame_unref(s.frame);
    return ok;
}
