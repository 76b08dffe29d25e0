// Row-level routines that every picture class shares (mask-weighted blending,
// bit-row extraction and insertion, red-blue swapping, mirroring, flipping and
// quarter turns of a block) and the lookup tables that go with them.
//
// Rows are top-down. Bilevel rows hold 8 pixels a byte, the first pixel in the
// most significant bit. A pixel of a channel set is BytesPerPixel(channels)
// bytes. The routines keep no state; the tables are read-only.
#pragma once

#include <cstddef>
#include <cstdint>

class QzRect;

// Number of set bits of a byte value.
int BitCount(uint8_t value);

// Bytes a pixel of a channel set takes: the set bits of bits 0..7 plus those
// of bits 8..15.
int BytesPerPixel(int channels);

// Where each channel of a channel set lies inside a pixel of ownChannels:
// writes the byte offset of each channel of channels, in row order (the mask
// 0x80 first, then bits 0x01 .. 0x40), into offsets (room for 8) and answers
// their number; -1 when channels names a channel ownChannels lacks.
int ChannelOffsets(int ownChannels, int channels, int* offsets);

// 256 blend weights indexed by a mask byte: m for m < 128, m + 1 from 128 on,
// so a full mask (255) weighs 256 and blending by a shift of 8 is exact.
const uint16_t* GetBlendWeights();

// A pointer to entry 0 of the clamp table: entry i is i for 0..255 and 255 for
// 256..511; the 256 entries before entry 0 read 0. Index range -256..511.
const uint8_t* GetClampTable();

// Blends count pixels of BytesPerPixel(channels) bytes, every byte of a pixel
// alike; w = blend weight of the pixel's mask byte.
// flag non-zero: dest = ((256 - w) * dest + w * src) >> 8  (mask weighs the new src)
// flag 0:        dest = ((256 - w) * src + w * dest) >> 8
// An empty channel set changes nothing.
void BlendRows(uint8_t* dest, const uint8_t* src, const uint8_t* mask, int count, int channels,
               int flag);

// Bit rows, all starting at their first bit: where the mask bit is clear (set,
// when flag is non-zero) the source bit replaces the destination bit.
void BlendBits(uint8_t* dest, const uint8_t* src, const uint8_t* mask, int count, int channels,
               int flag);

// Copies bits from .. to-1 of the bit row src into dest from dest's first bit;
// the bits of dest's last partial byte beyond the copied ones are kept.
void ExtractBits(uint8_t* dest, const uint8_t* src, int from, int to);

// Stores the bits of src (from its first bit) into bits from .. to-1 of row,
// keeping every other bit of row.
void InsertBits(uint8_t* row, int from, int to, const uint8_t* src);

// Swaps bytes 0 and 2 of each of count pixels (RGB <-> BGR); pixels of fewer
// than three bytes are left alone.
void SwapRedBlue(uint8_t* row, size_t rowBytes, int count, int channels);

// Copies count pixels of `bytes` bytes each to dst, back to back: pixel i is
// the one at column xs[i] - origin of the row src.
void PickPixels(uint8_t* dst, const uint8_t* src, const int32_t* xs, int count, int origin,
                int bytes);

// The pixels of a window surface: opaque 32-bit words 0xFFRRGGBB. Pickers
// that draw straight into such rows turn each R, G, B pixel into one.
//
// Copies count pixels of R, G, B bytes from src to dst as opaque words.
void RgbToOpaqueWords(uint32_t* dst, const uint8_t* src, int count);
// PickPixels of R, G, B pixels into opaque words: word i is the pixel at
// column xs[i] - origin of the row src.
void PickPixelsAsWords(uint32_t* dst, const uint8_t* src, const int32_t* xs, int count, int origin);

// Asks the processor to start loading bytes [from, from + length) into the
// cache (of a long run, its first kilobyte). Pickers call it for the next row while they pick the
// current one: the rows they pick from are far apart, too far for the processor's own guess of what
// comes next.
void PrefetchBytes(const uint8_t* from, size_t length);

// True when each of the count values is at least the one before it.
bool IsAscending(const int32_t* values, int count);

// Reverses the order of count pixels in place.
void ReversePixels(uint8_t* row, size_t rowBytes, int count, int channels);

// Block routines work on a block of rect's width and height (its position is
// not used), rows rowBytes apart.
void ReverseEachRow(uint8_t* block, size_t rowBytes, const QzRect& rect, int channels);
void FlipRowsInPlace(uint8_t* block, size_t rowBytes, const QzRect& rect, int channels);
void RotateRowsHalf(uint8_t* block, size_t rowBytes, const QzRect& rect, int channels);

// Source row r, pixel x goes to destination row x, pixel h-1-r: the top row
// becomes the right column. The destination holds w rows of h pixels.
void RotateRowsClockwise(uint8_t* dest, size_t destRowBytes, const uint8_t* src, size_t srcRowBytes,
                         const QzRect& rect, int channels);

// Source row r, pixel x goes to destination row w-1-x, pixel r: the top row
// becomes the left column, read upwards.
void RotateRowsCounterClockwise(uint8_t* dest, size_t destRowBytes, const uint8_t* src,
                                size_t srcRowBytes, const QzRect& rect, int channels);
