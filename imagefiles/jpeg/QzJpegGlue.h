// Our glue to the system JPEG library: an error manager whose error exit jumps
// back to the operation that called the library, and source and destination
// managers over a QzXFile with 64 KB buffers.
//
// The library is C: a C++ exception must never cross its frames. Every
// operation that calls it keeps its state in one heap-allocated session made
// before setjmp, so nothing with a destructor lives in the frames a longjmp
// skips, and turns the jump into a detailed error code at its own boundary.
// All state is per operation: catalog threads read files while the UI thread
// saves.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

class QzXFile;

namespace QzJpeg {

// Large enough that the library's decoder and encoder stay in their fast
// paths (they slow down near a buffer's end) and that a file is read and
// written in few calls; 4 KB cost several per cent of a decode.
inline constexpr size_t kBufferSize = 64 * 1024;
inline constexpr size_t kFirstReadSize = 4 * 1024;
inline constexpr size_t kMessageSize = 200;

// Where each zigzag position's coefficient sits in natural order: the order
// of the values in a DQT segment against the library's quantisation tables.
inline constexpr int kZigzagToNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The library's error manager with our exit: the library's text is kept in
// message and the operation's setjmp is reached with detail (QzDoc::k*).
struct ErrorManager {
    jpeg_error_mgr pub;  // first: the library sees only this
    jmp_buf jump;
    int detail = 0;  // a code set before raising wins over the default
    char message[kMessageSize] = {};
};

// Reads the stream from the file's current position.
struct SourceManager {
    jpeg_source_mgr pub;  // first
    QzXFile* file = nullptr;
    JOCTET* buffer = nullptr;  // kBufferSize bytes from QzAllocate
    bool startOfFile = true;
    bool atEnd = false;       // the file has ended: the buffer holds the EOI put in its place
    int64_t streamStart = 0;  // file position where the stream began
    uint64_t delivered = 0;   // bytes handed to the library so far, skips included
    // How much the next fill reads: a little at first, as a header is
    // often all that is wanted, then twice as much each time up to the
    // buffer's size.
    size_t nextRead = kFirstReadSize;

    // File offset of the next byte the library will read.
    int64_t NextOffset() const {
        return streamStart + static_cast<int64_t>(delivered - pub.bytes_in_buffer);
    }
};

// Writes at the file's current position.
struct DestinationManager {
    jpeg_destination_mgr pub;  // first
    QzXFile* file = nullptr;
    JOCTET* buffer = nullptr;  // kBufferSize bytes from QzAllocate
};

// Installs our error manager; answers the library's error manager pointer.
jpeg_error_mgr* InitErrorManager(ErrorManager* err);

// Allocate the kBufferSize-byte buffer (false when out of memory) and hook the
// manager into the library object; ReleaseBuffer frees it.
bool InitSource(SourceManager* src, j_decompress_ptr cinfo, QzXFile* file);
bool InitDestination(DestinationManager* dest, j_compress_ptr cinfo, QzXFile* file);
void ReleaseBuffer(SourceManager* src);
void ReleaseBuffer(DestinationManager* dest);

// Writes out what the library has put into the destination buffer, so that
// bytes written straight to the file land behind it. Raises a write failure
// through the library's error exit.
void FlushDestination(j_compress_ptr cinfo);

// Raises an error through the library's error exit with our detailed code.
[[noreturn]] void Raise(j_common_ptr cinfo, int detail);

// Up to count stream bytes for a marker processor, fewer when the file ends
// first (the end's EOI is left for the decoder); answers how many.
size_t ReadBytes(j_decompress_ptr cinfo, uint8_t* out, size_t count);

// The next stream byte for a marker processor (the library's own reader is
// not exported); fills the buffer as needed.
int NextByte(j_decompress_ptr cinfo);

}  // namespace QzJpeg
