// Row kernels of the pixel-type conversions.
//
// Each kernel converts a block of rows: `rows` rows of `cols` pixels, the rows
// srcStride and dstStride bytes apart, and inside a row the pixels
// srcPixelBytes and dstPixelBytes apart. A pixel step larger than the type's
// own bytes leaves the other bytes of each pixel alone, so callers can convert
// straight into the data bytes of rows that also carry a mask byte. Rows and
// columns are 16-bit picture coordinates; byte counts are size_t, since a row
// of a wide RGB picture holds more than 32767 bytes.
//
// The colour math is integer and bit-exact: grey is (77 R + 150 G + 29 B) >> 8;
// YCbCr uses 16.16 fixed-point constants (deliberately 11058, 21708, 27438 and
// 5328 rather than their rounded neighbours: pictures must convert to the very
// same values they always did); HSV keeps H in 0..251, six sectors of 42.
//
// Unless a kernel says otherwise, source and target may be the same memory
// when the target's pixel step is not larger than the source's.
#pragma once

#include <cstddef>
#include <cstdint>

class QzDither;
class QzPalette;

// Grey = (77 R + 150 G + 29 B) >> 8.
void ConvertRgbToGrayRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                          size_t dstStride, int srcPixelBytes, int dstPixelBytes);

// Writes the grey byte into all three channel bytes.
void ConvertGrayToRgbRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                          size_t dstStride, int srcPixelBytes, int dstPixelBytes);

void ConvertRgbToHsvRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                         size_t dstStride, int srcPixelBytes, int dstPixelBytes);
void ConvertHsvToRgbRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                         size_t dstStride, int srcPixelBytes, int dstPixelBytes);

void ConvertRgbToYccRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                         size_t dstStride, int srcPixelBytes, int dstPixelBytes);
void ConvertYccToRgbRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                         size_t dstStride, int srcPixelBytes, int dstPixelBytes);

// Exchanges bytes 0 and 2 of each pixel (RGB <-> BGR); in place when src == dst.
void SwapRedBlueRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                     size_t dstStride, int srcPixelBytes, int dstPixelBytes);

// Writes the palette entry's R, G, B for each index. An index past the
// palette's count reads black rather than memory beyond the entries.
void ConvertIndexedToRgbRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                             size_t dstStride, const QzPalette* palette, int srcPixelBytes,
                             int dstPixelBytes);

// One byte a pixel: 255 for a set bit, 0 for a clear one.
void ConvertBilevelToGrayRows(const uint8_t* src, uint8_t* dst, int rows, int cols,
                              size_t srcStride, size_t dstStride);

// A bit is set when the byte is above 128. The last partial byte of a row is
// written with its bits past the row's end clear; 0 columns write nothing.
void ConvertGrayToBilevelRows(const uint8_t* src, uint8_t* dst, int rows, int cols,
                              size_t srcStride, size_t dstStride);

// The same two with a pixel step on the byte side.
void ConvertBilevelToGrayRowsStep(const uint8_t* src, uint8_t* dst, int rows, int cols,
                                  size_t srcStride, size_t dstStride, int dstPixelBytes);
void ConvertGrayToBilevelRowsStep(const uint8_t* src, uint8_t* dst, int rows, int cols,
                                  size_t srcStride, size_t dstStride, int srcPixelBytes);

// Ends the ditherer's previous run and begins one of width cols, then copies
// each row's cols bytes from src to dst and dithers them there to 0 and 255 as
// image rows y, y + 1, ... (src may equal dst). kQzOk; kQzOutOfMemory when the
// ditherer cannot begin (its work rows cannot be had), and then dst is left
// as it was; kQzNotSupported without a ditherer.
int DitherGrayRowsToBlackWhite(const uint8_t* src, uint8_t* dst, int rows, int cols,
                               size_t srcStride, size_t dstStride, QzDither* ditherer, int y);

// Ends the ditherer's previous run, builds the palette's inverse map when it
// has none, begins a run of width cols with it and the palette's entries, then
// for each row gathers R, G, B of each pixel, dithers them as image row y + r
// and stores the indexes into the target pixels. kQzOk; kQzOutOfMemory when
// the inverse map, the ditherer's work rows or the scratch row cannot be had,
// and then nothing is written; kQzNotSupported without a ditherer or palette.
int DitherRgbRowsToIndexed(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                           size_t dstStride, QzDither* ditherer, QzPalette* palette,
                           int srcPixelBytes, int dstPixelBytes, int y);
