/*
 * Compresses single RGB frames, three bytes a pixel, into strings: JPEG through libjpeg and
 * Cinepak through libavcodec. Both take a row stride, so a frame may be a tile inside a larger
 * picture, and both refuse sides outside 1 to 32767. The JPEG path leaves libjpeg's errors by a
 * long jump back into the compressing function, while the Cinepak path carries one success flag
 * through its steps to a shared cleanup.
 */
#include "platform/movies/QzFrameCompressor.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

extern "C" {
#include <jpeglib.h>
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

// manager must stay the first member: the error callback gets a pointer to it and casts that back
// to the whole struct.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit not return, and its default one ends the process; the jump
// turns an error into a false result.
void LeaveOnJpegError(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    std::longjmp(failure->jump, 1);
}

void NoJpegMessages(j_common_ptr, int) {}

// libjpeg's output into a string that grows by 64 KB blocks; the string is
// ours, so nothing leaks when libjpeg gives up half-way.
constexpr size_t kJpegBlock = 65536;

// Between callbacks libjpeg writes straight into bytes through next_output_byte, so the string
// must not be touched from elsewhere while compressing.
struct StringDestination : jpeg_destination_mgr {
    std::string bytes;
    size_t used = 0;

    StringDestination() {
        init_destination = [](j_compress_ptr info) {
            auto* self = static_cast<StringDestination*>(info->dest);
            self->bytes.resize(kJpegBlock);
            self->used = 0;
            self->next_output_byte = reinterpret_cast<JOCTET*>(self->bytes.data());
            self->free_in_buffer = kJpegBlock;
        };
        // Called when the block is full, so the whole string counts as used. The resize may move
        // the storage, which is why the write pointer is taken anew.
        empty_output_buffer = [](j_compress_ptr info) -> boolean {
            auto* self = static_cast<StringDestination*>(info->dest);
            self->used = self->bytes.size();
            self->bytes.resize(self->used + kJpegBlock);
            self->next_output_byte = reinterpret_cast<JOCTET*>(self->bytes.data() + self->used);
            self->free_in_buffer = kJpegBlock;
            return TRUE;
        };
        // Cuts off the unused tail: 70000 bytes of output fill one block and part of a second,
        // 131072 less 61072 free.
        term_destination = [](j_compress_ptr info) {
            auto* self = static_cast<StringDestination*>(info->dest);
            self->bytes.resize(self->bytes.size() - self->free_in_buffer);
        };
    }
};

}  // namespace

// Maps 0..1023 to libjpeg's 1..100, clamping first. 512 gives 103423 / 2046 = 50, 1023 gives 100,
// and 0 is raised to 1.
int QzJpegQualityFromCodecQuality(int quality) {
    if (quality < 0) quality = 0;
    if (quality > 1023) quality = 1023;
    const int q = (quality * 200 + 1023) / 2046;  // round(q x 100 / 1023)
    return q < 1 ? 1 : q;
}

bool QzCompressJpegFrame(const uint8_t* rgb, size_t rowBytes, int width, int height,
                         int codecQuality, std::string* out) {
    if (!rgb || !out || width < 1 || height < 1 || width > 32767 || height > 32767) return false;
    jpeg_compress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = LeaveOnJpegError;
    failure.manager.emit_message = NoJpegMessages;
    // Declared before setjmp, so the jump back does not leave its scope and the string is freed on
    // the normal return.
    StringDestination destination;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &destination;
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE keeps the quantization values within baseline JPEG's 8 bits, even at low quality.
    jpeg_set_quality(&info, QzJpegQualityFromCodecQuality(codecQuality), TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, so the loop needs no counter.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(info.next_scanline) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Swapped only once the stream is complete and trimmed; a failed call leaves the caller's
    // string as it was.
    out->swap(destination.bytes);
    return true;
}

bool QzCompressCinepakFrame(const uint8_t* rgb, size_t rowBytes, int width, int height,
                            std::string* out, int* codedWidth, int* codedHeight) {
    if (!rgb || !out || width < 1 || height < 1 || width > 32767 || height > 32767) return false;
    // Cinepak codes blocks of 4 x 4 pixels, so both sides round up: 5 becomes 8, and 8 stays 8.
    const int w4 = (width + 3) / 4 * 4, h4 = (height + 3) / 4 * 4;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_CINEPAK);
    if (!codec) return false;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = encoder && frame && packet;
    if (ok) {
        encoder->width = w4;
        encoder->height = h4;
        encoder->pix_fmt = AV_PIX_FMT_RGB24;
        encoder->time_base = AVRational{1, 600};
        // Every tile is a key frame: the viewer decodes tiles in any order.
        encoder->gop_size = 1;
        encoder->thread_count = 1;
        ok = avcodec_open2(encoder, codec, nullptr) >= 0;
    }
    if (ok) {
        frame->format = AV_PIX_FMT_RGB24;
        frame->width = w4;
        frame->height = h4;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    if (ok) {
        // Fills the padding by repeating the last column and row, which keeps a hard edge out of
        // the border blocks. At width 5, columns 5 to 7 copy pixel 4; rows past the bottom reread
        // row height - 1.
        for (int y = 0; y < h4; ++y) {
            const uint8_t* src = rgb + size_t(std::min(y, height - 1)) * rowBytes;
            uint8_t* dst = frame->data[0] + size_t(y) * size_t(frame->linesize[0]);
            std::memcpy(dst, src, size_t(width) * 3);
            for (int x = width; x < w4; ++x)
                std::memcpy(dst + size_t(x) * 3, src + size_t(width - 1) * 3, 3);
        }
        frame->pts = 0;
        frame->pict_type = AV_PICTURE_TYPE_I;
        // The null frame starts draining; without it the receive loop below would not reach the
        // end of the stream.
        ok = avcodec_send_frame(encoder, frame) >= 0 && avcodec_send_frame(encoder, nullptr) >= 0;
    }
    if (ok) {
        out->clear();
        int r;
        while ((r = avcodec_receive_packet(encoder, packet)) == 0) {
            out->append(reinterpret_cast<const char*>(packet->data), size_t(packet->size));
            av_packet_unref(packet);
        }
        // Only a fully drained encoder that gave bytes counts as success. On failure here, out may
        // be empty or hold part of a frame.
        ok = r == AVERROR_EOF && !out->empty();
    }
    // Reached from every step above; these calls accept pointers that are still null after a
    // failed allocation.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    // The caller needs the padded size, since that is what the compressed data describes; it is
    // reported only on success.
    if (ok) {
        if (codedWidth) *codedWidth = w4;
        if (codedHeight) *codedHeight = h4;
    }
    return ok;
}
