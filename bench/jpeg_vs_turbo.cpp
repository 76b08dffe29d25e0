// The JPEG document file against libjpeg-turbo fed from memory, in one
// process, on the same 6000 x 4000 picture: decoding a quality-90 file into a
// memory picture (ours: the document file over a memory file; the peer:
// jpeg_mem_src into one block of rows) and encoding the picture back with the
// same settings (quality 90, colour sampled 2 x 1, JFIF header). Prints the
// median of alternated runs of each side and ours / peer, and what feeding
// the peer's decoder through source buffers of 4 KB, 64 KB and the whole
// file costs it against reading the file in place.
//   jpeg_vs_turbo [runs]     (7 runs when not given)
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/BenchPeers.h"
#include "bench/BenchPicture.h"
#include "core/base/QzAllocator.h"
#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"

namespace {

std::unique_ptr<QzXJPEGImageDocFile> DocOn(QzXFile* file) {
    std::unique_ptr<QzXJPEGImageDocFile> doc(
        static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    doc->AttachFile(file);
    return doc;
}

// The peer's encoder with our settings; the bytes into out.
bool TurboEncode(const uint8_t* rgb, std::vector<uint8_t>& out) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.comp_info[0].v_samp_factor = 1;
    c.density_unit = 1;
    c.X_density = c.Y_density = 75;
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb) + size_t(c.next_scanline) * kWidth * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    out.assign(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return true;
}

bool TurboDecode(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& rgb) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, jpeg.data(), jpeg.size());
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    rgb.resize(size_t(c.output_width) * c.output_height * 3);
    while (c.output_scanline < c.output_height) {
        JSAMPROW rows[16];
        for (int i = 0; i < 16; ++i)
            rows[i] = rgb.data() +
                      size_t(std::min<unsigned>(c.output_scanline + i, c.output_height - 1)) *
                          c.output_width * 3;
        jpeg_read_scanlines(&c, rows, 16);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return true;
}

// A source that hands the library the file in pieces of chunk bytes, each
// copied into a buffer of that size, as a source reading a file does.
struct ChunkSource {
    jpeg_source_mgr pub{};
    const std::vector<uint8_t>* file = nullptr;
    size_t at = 0;
    std::vector<JOCTET> buffer;
};

void ChunkInit(j_decompress_ptr) {}
void ChunkTerm(j_decompress_ptr) {}

boolean ChunkFill(j_decompress_ptr c) {
    auto* src = reinterpret_cast<ChunkSource*>(c->src);
    const size_t n = std::min(src->buffer.size(), src->file->size() - src->at);
    if (n == 0) {
        static const JOCTET eoi[2] = {0xFF, JPEG_EOI};
        src->pub.next_input_byte = eoi;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    std::memcpy(src->buffer.data(), src->file->data() + src->at, n);
    src->at += n;
    src->pub.next_input_byte = src->buffer.data();
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void ChunkSkip(j_decompress_ptr c, long count) {
    auto* src = reinterpret_cast<ChunkSource*>(c->src);
    size_t left = size_t(std::max(count, 0L));
    while (left > src->pub.bytes_in_buffer) {
        left -= src->pub.bytes_in_buffer;
        src->pub.bytes_in_buffer = 0;
        ChunkFill(c);
    }
    src->pub.next_input_byte += left;
    src->pub.bytes_in_buffer -= left;
}

// The peer's decoder into rgb, fed in pieces of chunk bytes (0: the whole
// file from memory, through jpeg_mem_src).
bool TurboDecodeChunks(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& rgb, size_t chunk) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    ChunkSource source;
    if (chunk == 0) {
        jpeg_mem_src(&c, jpeg.data(), jpeg.size());
    } else {
        source.file = &jpeg;
        source.buffer.resize(chunk);
        source.pub.init_source = ChunkInit;
        source.pub.fill_input_buffer = ChunkFill;
        source.pub.skip_input_data = ChunkSkip;
        source.pub.resync_to_restart = jpeg_resync_to_restart;
        source.pub.term_source = ChunkTerm;
        c.src = &source.pub;
    }
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    rgb.resize(size_t(c.output_width) * c.output_height * 3);
    while (c.output_scanline < c.output_height) {
        JSAMPROW rows[16];
        for (int i = 0; i < 16; ++i)
            rows[i] = rgb.data() +
                      size_t(std::min<unsigned>(c.output_scanline + i, c.output_height - 1)) *
                          c.output_width * 3;
        jpeg_read_scanlines(&c, rows, 16);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::vector<uint8_t> rgb = MakePixels();
    std::vector<uint8_t> jpeg;
    TurboEncode(rgb.data(), jpeg);

    QzXMemoryImage picture;
    if (picture.Create(kQzPixRGB, kWidth, kHeight, nullptr) != kQzOk ||
        picture.PutPixels(rgb.data(), size_t(kWidth) * 3, QzRect(0, 0, kWidth, kHeight),
                          kQzChanThree, 1, 0) != kQzOk)
        return 1;
    void* block = QzAllocate(jpeg.size());
    std::memcpy(block, jpeg.data(), jpeg.size());
    QzXMemoryFile file(block, jpeg.size());

    // Both sides decode into rows made once: the decoding is timed, not the
    // first touches of 72 MB of fresh memory.
    std::vector<uint8_t> peerRows;
    QzXMemoryImage decoded;
    if (decoded.Create(kQzPixRGB, kWidth, kHeight, nullptr) != kQzOk) return 1;
    const PeerTiming decode = TimeAlternated(
        [&] {
            auto doc = DocOn(&file);
            return doc->Open(nullptr) == 0 && doc->ReadImage(&decoded, nullptr) == 0;
        },
        [&] { return TurboDecode(jpeg, peerRows); }, runs);

    // What the size of a source buffer costs the peer itself: pieces of
    // 4 KB, 64 KB (ours) and the whole file copied once, against the whole
    // file read in place.
    struct Chunk {
        const char* name;
        size_t bytes;
        PeerTiming timing;
    };
    Chunk chunks[] = {{"peer in 4 KB pieces / in place", 4096, {}},
                      {"peer in 64 KB pieces / in place", 65536, {}},
                      {"peer, whole file copied / in place", jpeg.size(), {}}};
    std::vector<uint8_t> chunkRows;
    for (Chunk& chunk : chunks)
        chunk.timing =
            TimeAlternated([&] { return TurboDecodeChunks(jpeg, chunkRows, chunk.bytes); },
                           [&] { return TurboDecodeChunks(jpeg, peerRows, 0); }, runs);

    std::vector<uint8_t> peerBytes;
    QzXMemoryFile written;
    const PeerTiming encode = TimeAlternated(
        [&] {
            auto doc = DocOn(&written);
            doc->SetQuality(90);
            return doc->WriteImage(&picture, nullptr) == 0;
        },
        [&] { return TurboEncode(rgb.data(), peerBytes); }, runs);

    std::printf("6000 x 4000 RGB, quality 90, %zu bytes; medians of %d alternated runs\n",
                jpeg.size(), runs);
    // Both codecs work on the calling thread.
    const BenchThreads used{1, 1};
    PrintTiming("decode", "1 thread", decode, used);
    PrintTiming("encode", "1 thread", encode, used);
    for (const Chunk& chunk : chunks) PrintTiming(chunk.name, "1 thread", chunk.timing, used);
    // The same settings give the same entropy-coded data; our file may carry
    // other markers ahead of it.
    const uint8_t sos[2] = {0xFF, 0xDA};
    auto at = [&](const uint8_t* p, size_t n) {
        for (size_t i = 0; i + 1 < n; ++i)
            if (p[i] == sos[0] && p[i + 1] == sos[1]) return i;
        return n;
    };
    // The document writes through its own copy of the file it was given.
    std::vector<uint8_t> ours;
    {
        auto doc = DocOn(&written);
        doc->SetQuality(90);
        QzXFile* out = doc->GetFile();
        if (doc->WriteImage(&picture, nullptr) == 0 && out->Open(QzFile::kModeRead)) {
            ours.resize(size_t(out->GetSize()));
            out->Read(ours.data(), ours.size());
        }
    }
    const size_t a = at(ours.data(), ours.size()), b = at(peerBytes.data(), peerBytes.size());
    const bool same = ours.size() - a == peerBytes.size() - b &&
                      std::memcmp(ours.data() + a, peerBytes.data() + b, ours.size() - a) == 0;
    std::printf("encoded scan data %s the peer's\n", same ? "equals" : "DIFFERS from");
    if (const char* dump = std::getenv("VP_BENCH_DUMP")) {
        FILE* f = std::fopen((std::string(dump) + "/ours.jpg").c_str(), "wb");
        if (f) std::fwrite(ours.data(), 1, ours.size(), f), std::fclose(f);
        f = std::fopen((std::string(dump) + "/peer.jpg").c_str(), "wb");
        if (f) std::fwrite(peerBytes.data(), 1, peerBytes.size(), f), std::fclose(f);
    }
    return decode.ok && encode.ok ? 0 : 1;
}
