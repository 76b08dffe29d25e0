// The contract every pixel filter follows: a pipe turns a block of source rows
// into a block of destination rows.
//
// A pipe with kernel size n reads a source block that is larger than the
// destination by n / 2 pixels on every side, so a neighbourhood filter never
// has to guess what lies beyond the block it was handed; the caller (the
// filtered view, a pipeline) fetches that margin. Point pipes (n = 1) read
// exactly the destination's area. The source is never changed.
//
// Pixels are either 3 bytes R, G, B (ProcessRgb) or 1 byte (ProcessGray);
// other pixel types reach a pipe converted to one of these. Strides are in
// bytes. Both process operations answer kQzOk, or kQzOutOfMemory when a
// working block cannot be had (the destination may then be partly written).
#pragma once

#include <cstddef>
#include <cstdint>

class QzImagePipe
{
public:
    QzImagePipe() = default;
    QzImagePipe(const QzImagePipe&) = delete;
    QzImagePipe& operator=(const QzImagePipe&) = delete;

    // The neighbourhood size n: 1 for point pipes; 3, 5, 7 or 9 for
    // neighbourhood filters; a pipeline answers its combined size.
    virtual int GetKernelSize() const = 0;

    // dst: width x height pixels, rows dstStride bytes apart.
    // src: the top-left pixel of a block of (width + 2 (n / 2)) x
    //      (height + 2 (n / 2)) pixels, rows srcStride bytes apart.
    virtual int ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height,
                           size_t dstStride, size_t srcStride) = 0;
    virtual int ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height,
                            size_t dstStride, size_t srcStride) = 0;

    // True when blocks may go through the pipe from several threads at once:
    // its process reads its settings and tables and changes nothing of its
    // own. A pipe that caches or counts says no (the default).
    virtual bool IsShareable() const { return false; }

    // Owners (pipelines, filters) hold pipes by this base and delete them
    // through it, so every pipe is destroyed properly, tables and all.
    virtual ~QzImagePipe() = default;

    // The margin a pipe of kernel size n needs on every side.
    static int MarginOf(int kernelSize) { return kernelSize / 2; }
};
