// JPEG streams made at test time with the JPEG library directly, so the tests
// control every field our reader looks at (density, components, sampling,
// progressive and restart coding, extra segments), and deterministic pictures
// to feed them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace ImageFileTest {

struct JpegSpec {
    int width = 64;
    int height = 48;
    int components = 3;  // 1 grey, 3 colour, 4 CMYK
    int quality = 90;
    bool jfif = true;
    int densityUnit = 1;
    int xDensity = 72;
    int yDensity = 72;
    int hSample = 2, vSample = 2;  // of the first component
    bool progressive = false;
    int restartRows = 0;
    // Segments written right after the file header: marker, payload.
    std::vector<std::pair<int, std::string>> segments;
};

// A picture whose every pixel can be told apart: gradients in x and y with a
// checker, so scaling and offsets show.
inline std::vector<uint8_t> TestPattern(int width, int height, int components) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                int v = c == 0   ? x * 255 / std::max(1, width - 1)
                        : c == 1 ? y * 255 / std::max(1, height - 1)
                        : c == 2 ? (((x / 8) + (y / 8)) % 2) * 160 + 40
                                 : 128;
                p[(static_cast<size_t>(y) * width + x) * components + c] = static_cast<uint8_t>(v);
            }
    return p;
}

inline std::string EncodeJpeg(const JpegSpec& spec, const std::vector<uint8_t>* pixels = nullptr) {
    std::vector<uint8_t> own;
    if (!pixels) {
        own = TestPattern(spec.width, spec.height, spec.components);
        pixels = &own;
    }
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(spec.width);
    c.image_height = static_cast<JDIMENSION>(spec.height);
    c.input_components = spec.components;
    c.in_color_space = spec.components == 1   ? JCS_GRAYSCALE
                       : spec.components == 3 ? JCS_RGB
                                              : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, spec.quality, TRUE);
    if (spec.components == 3) {
        c.comp_info[0].h_samp_factor = spec.hSample;
        c.comp_info[0].v_samp_factor = spec.vSample;
    }
    c.write_JFIF_header = spec.jfif ? TRUE : FALSE;
    c.density_unit = static_cast<UINT8>(spec.densityUnit);
    c.X_density = static_cast<UINT16>(spec.xDensity);
    c.Y_density = static_cast<UINT16>(spec.yDensity);
    if (spec.progressive) jpeg_simple_progression(&c);
    c.restart_in_rows = spec.restartRows;
    jpeg_start_compress(&c, TRUE);
    for (const auto& [marker, payload] : spec.segments)
        jpeg_write_marker(&c, marker, reinterpret_cast<const JOCTET*>(payload.data()),
                          static_cast<unsigned>(payload.size()));
    const size_t rowBytes = static_cast<size_t>(spec.width) * spec.components;
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels->data() + rowBytes * c.next_scanline);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

// Decodes a stream with the library's defaults: the reference our reader
// must match.
inline std::vector<uint8_t> DecodeJpeg(const std::string& bytes, int* width, int* height,
                                       int* components) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    *width = static_cast<int>(d.output_width);
    *height = static_cast<int>(d.output_height);
    *components = d.output_components;
    std::vector<uint8_t> pixels(static_cast<size_t>(*width) * *height * *components);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row =
            pixels.data() + static_cast<size_t>(d.output_scanline) * *width * *components;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return pixels;
}

// Offsets of the markers of a stream up to the first scan: (offset, marker).
inline std::vector<std::pair<size_t, int>> MarkerLayout(const std::string& b) {
    std::vector<std::pair<size_t, int>> layout;
    size_t p = 2;
    layout.push_back({0, 0xD8});
    while (p + 4 <= b.size() && static_cast<uint8_t>(b[p]) == 0xFF) {
        int marker = static_cast<uint8_t>(b[p + 1]);
        layout.push_back({p, marker});
        if (marker == 0xDA) break;
        size_t length = static_cast<size_t>(static_cast<uint8_t>(b[p + 2])) << 8 |
                        static_cast<uint8_t>(b[p + 3]);
        p += 2 + length;
    }
    return layout;
}

}  // namespace ImageFileTest
