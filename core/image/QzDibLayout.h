// Byte layout of a packed device-independent bitmap (the clipboard's picture
// format and the body of a BMP file): a 40-byte information header, the colour
// table of 4 bytes an entry (blue, green, red, 0) and the rows, bottom-up,
// each padded to a multiple of 4 bytes. All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// The information header.
constexpr size_t kDibHeaderBytes = 40;
constexpr size_t kDibSizeAt = 0;          // uint32: bytes of the header
constexpr size_t kDibWidthAt = 4;         // int32
constexpr size_t kDibHeightAt = 8;        // int32: positive bottom-up, negative top-down
constexpr size_t kDibPlanesAt = 12;       // uint16: always 1
constexpr size_t kDibBitCountAt = 14;     // uint16: bits a pixel
constexpr size_t kDibCompressionAt = 16;  // uint32
constexpr size_t kDibImageSizeAt = 20;    // uint32: bytes of the rows (0 allowed uncompressed)
constexpr size_t kDibXPelsAt = 24;        // int32: pixels per metre
constexpr size_t kDibYPelsAt = 28;        // int32
constexpr size_t kDibColorsUsedAt = 32;   // uint32: colour-table entries; 0: 2^bits up to 8 bits
constexpr size_t kDibColorsImportantAt = 36;

constexpr uint32_t kDibCompressionNone = 0;       // BI_RGB
constexpr uint32_t kDibCompressionBitFields = 3;  // BI_BITFIELDS: three colour masks follow
constexpr size_t kDibBitFieldsBytes = 12;         // the masks after a 40-byte header
constexpr uint32_t kDibRedMask32 = 0x00FF0000;    // the only masks taken: plain B, G, R, x
constexpr uint32_t kDibGreenMask32 = 0x0000FF00;
constexpr uint32_t kDibBlueMask32 = 0x000000FF;

constexpr size_t kDibColorEntryBytes = 4;  // blue, green, red, 0

// 75 dots per inch, as Create writes it; a resolution is read back as
// (pixels per metre x 100 + 1969) / 3937 dots per inch.
constexpr int32_t kDibPelsPerMeter75 = 2952;

// The file header ahead of a packed bitmap in a BMP file.
constexpr size_t kBmpFileHeaderBytes =
    14;  // "BM", uint32 file size, 2 x uint16 0, uint32 bits offset

// Bytes of one row: ((width x bits + 7) / 8 + 3) rounded down to a multiple of 4.
constexpr size_t DibRowBytes(size_t width, size_t bits) {
    return ((width * bits + 7) / 8 + 3) & ~size_t(3);
}
