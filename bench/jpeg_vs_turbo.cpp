// The JPEG document file against libjpeg-turbo fed from memory, in one
// process, on the same 6000 x 4000 picture: decoding a quality-90 file into a
// memory picture (ours: the document file over a memory file; the peer:
// jpeg_mem_src into one block of rows) and encoding the picture back with the
// same settings (quality 90, colour sampled 2 x 1, JFIF header). Prints the
// median of alternated runs of each side and ours / peer.
//   jpeg_vs_turbo [runs]     (7 runs when not given)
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
    PrintTiming("decode", "1 thread", decode);
    PrintTiming("encode", "1 thread", encode);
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
