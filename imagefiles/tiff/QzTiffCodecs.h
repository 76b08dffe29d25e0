// The codecs under TIFF strips: a buffered byte stream over a QzXFile (with
// the bit reversal of FillOrder 2), CCITT Modified Huffman decoding (with or
// without end-of-line codes), LZW decoding in TIFF's flavour with the
// horizontal predictor, and PackBits both ways.
//
// Every piece of state lives in the objects a caller makes for one strip
// operation: catalog threads decode thumbnails while the UI thread writes, so
// nothing here is shared between operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class QzXFile;

namespace QzTiff {

// A 4096-byte window over a file, for reading or for writing (not both at
// once). Decoders pull bytes through GetByte, which only leaves the inline
// path when the window is empty.
class BufIo
{
public:
    static constexpr size_t kBufferSize = 4096;

    explicit BufIo(QzXFile* file) : m_file(file) {}
    BufIo(const BufIo&) = delete;
    BufIo& operator=(const BufIo&) = delete;

    // The next byte, or -1 (error flag set) when the file has no more.
    int GetByte() {
        if (m_remaining) {
            --m_remaining;
            return m_buffer[m_cursor++];
        }
        return Fill();
    }
    // Refills the window from the file's current position; the first byte or -1.
    int Fill();
    // The window's bytes not yet taken, for a decoder that takes whole runs
    // of them itself and then says how many with Skip (at most n).
    const uint8_t* Window(size_t& n) const {
        n = m_remaining;
        return m_buffer + m_cursor;
    }
    void Skip(size_t n) {
        m_cursor += n;
        m_remaining -= n;
    }
    // Copies n bytes; 0, or -1 when the file ran short.
    int Read(uint8_t* dst, size_t n);
    // Reads exactly n (at most kBufferSize) bytes into the window in one call,
    // so a small strip costs one read; 0 or -1.
    int Preload(size_t n);
    // Forgets buffered input (after the caller moved the file position) and
    // clears the counters.
    void Reset();
    // At most this many more bytes are taken from the file: a decoder then
    // cannot run from one strip into the next one's data.
    void SetReadLimit(uint64_t limit) { m_limit = limit; }

    int PutByte(uint8_t byte) {
        if (m_cursor == kBufferSize && !Flush()) return -1;
        m_buffer[m_cursor++] = byte;
        return 0;
    }
    // 0, or -1 after a failed write.
    int Write(const uint8_t* src, size_t n);
    // Writes what the window holds; 1, or 0 on a short write (error flag set).
    int Flush();

    void SetReverseBits(bool reverse) { m_reverse = reverse; }
    // Bytes taken from the file and not yet handed out are the window's; this
    // is how far a reader has really got since the last Reset.
    uint64_t Consumed() const { return m_total - m_remaining; }
    // Bytes moved between window and file so far.
    uint64_t Total() const { return m_total; }
    // Bytes put but not yet flushed.
    size_t Pending() const { return m_cursor; }
    int Error() const { return m_error; }

private:
    QzXFile* m_file;
    uint8_t m_buffer[kBufferSize] = {};
    size_t m_remaining = 0;  // reading: bytes not yet taken
    size_t m_cursor = 0;     // reading: next byte; writing: bytes filled
    uint64_t m_total = 0;
    uint64_t m_limit = UINT64_MAX;
    int m_error = 0;
    bool m_reverse = false;
};

// Bit k of the result is bit 7 - k of b.
uint8_t ReverseBits(uint8_t b);
// Reverses the bits of each of n bytes in place (FillOrder 2 data).
void ReverseBitsInPlace(uint8_t* p, size_t n);

// Modified Huffman rows of width pixels, rowBytes apart, until totalBytes are
// filled. White is 0, black 1, most significant bit first. Without
// end-of-line codes (compression 2) each row starts on a byte; with them
// (compression 3) an end-of-line code may open any row and one inside a row
// ends it early. 0, -1 on a bad code or a short read, -2 when the rows would
// pass totalBytes.
int CcittMhDecode(BufIo& io, uint8_t* dst, size_t rowBytes, size_t totalBytes, int width,
                  bool withEol);
// Skips the end-of-line code (at least 11 zero bits and a one) that opens a
// compression-3 strip; 0 or -1.
int CcittSkipEol(BufIo& io);

// LZW as TIFF uses it: codes most significant bit first, Clear 256, end 257,
// the code width growing one code early.
class LzwDecoder
{
public:
    LzwDecoder();
    ~LzwDecoder();
    LzwDecoder(const LzwDecoder&) = delete;
    LzwDecoder& operator=(const LzwDecoder&) = delete;

    // 0, or -1 when out of memory.
    int Begin();
    // Fills dst with up to n bytes; answers the bytes made (fewer at the end
    // code) or -1 on a bad code or a short read.
    long Decode(BufIo& io, uint8_t* dst, size_t n);
    void End();

private:
    struct Tables;
    void Reset();
    std::unique_ptr<Tables> m_t;
    uint64_t m_bits = 0;  // bit accumulator
    int m_bitCount = 0;
    int m_width = 9;
    int m_next = 258;
    int m_previous = -1;
    bool m_ended = false;
    size_t m_pendingAt = 0;  // the part of the stack not yet handed out
    size_t m_pendingEnd = 0;
};

// Undoes TIFF's horizontal predictor on 8-bit samples: each byte adds the byte
// one pixel before it (samples bytes back: 1, 3 or 4).
void UndoHorizontalPredictor(uint8_t* rows, size_t rowBytes, size_t rowCount, int samples);

// Decodes rows x rowBytes bytes of one PackBits sequence; that count, or -1
// when a run would pass it or the file ran short.
long PackBitsDecode(BufIo& io, uint8_t* dst, size_t rowBytes, size_t rows);
// Encodes each row on its own; the bytes written, 0 on a write error.
long PackBitsEncode(BufIo& io, const uint8_t* src, size_t rowBytes, size_t rows);

}  // namespace QzTiff
