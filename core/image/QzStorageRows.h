// Moves a rectangle of pixels between a storage picture's own rows and a
// caller's rows. Memory and pixel-map pictures share it: their storage is a
// plain array of rows that differ only in row bytes, pixel size and where the
// colour bytes sit inside a stored pixel.
#pragma once

#include <cstddef>
#include <cstdint>

class QzRect;

struct QzStorageRows {
    uint8_t* base;       // row 0
    size_t rowBytes;     // distance of the stored rows
    int firstByte;       // offset of the first channel byte inside a stored pixel
    int bits;            // 1: bilevel bit rows (one channel, 1 bit a pixel)
    int ownChannels;     // the channels a stored pixel carries
    int pixelBytes = 0;  // bytes of a stored pixel; 0: those of ownChannels

    // Reads (put false) or writes (put true) rect's rows of the channel set
    // (0: the own channels), rows callerRowBytes apart. A write of the whole
    // channel set clears the stored pixel's filler bytes. Answers 0, or -1
    // when the set names a channel the storage lacks. rect lies inside the
    // picture.
    int Move(uint8_t* caller, size_t callerRowBytes, const QzRect& rect, int channels,
             bool put) const;
};
