/*
 * Moves bytes between a file and a 4096-byte window, and turns CCITT, LZW and PackBits strip data
 * into rows of pixels, with PackBits also going the other way. BufIo sits under all the codecs:
 * decoders pull bytes through GetByte, or take whole runs from the window and report them with
 * Skip, and its read limit turns a request for more than the strip holds into a failure. The CCITT
 * part walks one bit tree per colour. LzwDecoder keeps bits, dictionary and leftover bytes between
 * Decode calls, so Begin comes first for each strip. PackBitsEncode leaves its last bytes in the
 * window until the caller flushes.
 */
#include "imagefiles/tiff/QzTiffCodecs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imagefiles/files/QzXFile.h"

namespace QzTiff {

// ---- buffered stream ----

uint8_t ReverseBits(uint8_t b) {
    // Swaps nibbles, then bit pairs, then neighbouring bits: 0x01 becomes 0x10, then 0x40, then
    // 0x80.
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void ReverseBitsInPlace(uint8_t* p, size_t n) {
    // Built by the first call. C++ runs the initialisation of a local static once even when
    // several threads arrive together, and the table is only read after that.
    static const auto table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = ReverseBits(static_cast<uint8_t>(i));
        return t;
    }();
    for (size_t i = 0; i < n; ++i) p[i] = table[p[i]];
}

int BufIo::Fill() {
    // The read limit caps the request, so a limit of 0 asks for nothing and ends in the same -1 as
    // the end of the file.
    size_t want = static_cast<size_t>(std::min<uint64_t>(kBufferSize, m_limit));
    int64_t got = want && m_file ? m_file->Read(m_buffer, want) : 0;
    if (got <= 0) {
        m_remaining = 0;
        m_cursor = 0;
        m_error = -1;
        return -1;
    }
    m_limit -= static_cast<uint64_t>(got);
    m_total += static_cast<uint64_t>(got);
    if (m_reverse) ReverseBitsInPlace(m_buffer, static_cast<size_t>(got));
    m_cursor = 1;
    m_remaining = static_cast<size_t>(got) - 1;
    return m_buffer[0];
}

int BufIo::Preload(size_t n) {
    // Refuses a size the window or the read limit cannot take, so a caller sets the limit first.
    // Whatever the window still held is overwritten.
    if (n == 0 || n > kBufferSize || n > m_limit || !m_file) return -1;
    if (m_file->Read(m_buffer, n) != static_cast<int64_t>(n)) {
        m_error = -1;
        return -1;
    }
    m_limit -= n;
    m_total += n;
    if (m_reverse) ReverseBitsInPlace(m_buffer, n);
    m_cursor = 0;
    m_remaining = n;
    return 0;
}

int BufIo::Read(uint8_t* dst, size_t n) {
    while (n) {
        if (!m_remaining) {
            int first = Fill();
            if (first < 0) return -1;
            *dst++ = static_cast<uint8_t>(first);
            --n;
            continue;
        }
        size_t take = std::min(n, m_remaining);
        std::memcpy(dst, m_buffer + m_cursor, take);
        m_cursor += take;
        m_remaining -= take;
        dst += take;
        n -= take;
    }
    return 0;
}

void BufIo::Reset() {
    m_remaining = 0;
    m_cursor = 0;
    m_total = 0;
    m_error = 0;
    // Lifts the read limit as well, so SetReadLimit has to follow Reset. The bit reversal setting
    // stays as it was.
    m_limit = UINT64_MAX;
}

int BufIo::Write(const uint8_t* src, size_t n) {
    while (n) {
        // Flushes only when the window is full and more bytes are waiting, so the last part stays
        // in the window until someone calls Flush.
        if (m_cursor == kBufferSize && !Flush()) return -1;
        size_t take = std::min(n, kBufferSize - m_cursor);
        std::memcpy(m_buffer + m_cursor, src, take);
        m_cursor += take;
        src += take;
        n -= take;
    }
    return 0;
}

int BufIo::Flush() {
    if (!m_cursor) return 1;
    int64_t put = m_file ? m_file->Write(m_buffer, m_cursor) : -1;
    if (put != static_cast<int64_t>(m_cursor)) {
        m_error = -1;
        m_cursor = 0;
        return 0;
    }
    m_total += m_cursor;
    m_cursor = 0;
    return 1;
}

// ---- CCITT Modified Huffman ----

namespace {

struct HuffCode {
    const char* bits;
    int16_t run;
};

// ITU-T T.4, one-dimensional coding: terminating codes 0..63, make-up codes
// 64..1728 of each colour, and the extended make-up codes both colours share.
const HuffCode kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},
    {"1011", 4},         {"1100", 5},         {"1110", 6},         {"1111", 7},
    {"10011", 8},        {"10100", 9},        {"00111", 10},       {"01000", 11},
    {"001000", 12},      {"000011", 13},      {"110100", 14},      {"110101", 15},
    {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},
    {"0101000", 24},     {"0101011", 25},     {"0010011", 26},     {"0100100", 27},
    {"0011000", 28},     {"00000010", 29},    {"00000011", 30},    {"00011010", 31},
    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},    {"00010100", 35},
    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},
    {"00101101", 44},    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},
    {"00001011", 48},    {"01010010", 49},    {"01010011", 50},    {"01010100", 51},
    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},    {"01011000", 55},
    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},
    {"00110110", 320},   {"00110111", 384},   {"01100100", 448},   {"01100101", 512},
    {"01101000", 576},   {"01100111", 640},   {"011001100", 704},  {"011001101", 768},
    {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

const HuffCode kBlackCodes[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

const HuffCode kSharedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// Both marks are negative so that they cannot be mistaken for a run length, which is 0 or more.
// kInner means that the code goes on below this node.
constexpr int16_t kInner = -1;
constexpr int16_t kEol = -2;

// One decoding tree per colour. Built once from the constant tables above and
// never changed afterwards, so threads share it without locks; its nodes sit
// in the tree itself (a T.4 tree needs a few hundred), so building it takes
// nothing from the heap.
struct HuffTree {
    static constexpr size_t kMaxNodes = 1024;
    struct Node {
        int16_t child[2] = {0, 0};  // 0: none (the root is never a child)
        int16_t value = kInner;
    };
    std::array<Node, kMaxNodes> nodes{};
    size_t used = 1;  // the root

    // Walks the code from the root, making the nodes that are missing, and puts the value on the
    // last one. ReadCode stops at the first node with a value, so no code may be the beginning of
    // another.
    void Add(const char* bits, int16_t value) {
        size_t at = 0;
        for (const char* p = bits; *p; ++p) {
            int b = *p - '0';
            if (!nodes[at].child[b]) {
                if (used == kMaxNodes) std::abort();  // the tables above never get here
                nodes[at].child[b] = static_cast<int16_t>(used++);
            }
            at = static_cast<size_t>(nodes[at].child[b]);
        }
        nodes[at].value = value;
    }
};

HuffTree BuildTree(const HuffCode* codes, size_t n) {
    HuffTree tree;
    for (size_t i = 0; i < n; ++i) tree.Add(codes[i].bits, codes[i].run);
    for (const HuffCode& c : kSharedCodes) tree.Add(c.bits, c.run);
    // Eleven zeros and a one. Both trees hold it, since an end-of-line code can turn up while
    // either colour is expected.
    tree.Add("000000000001", kEol);
    return tree;
}

const HuffTree& Tree(bool black) {
    static const HuffTree white = BuildTree(kWhiteCodes, std::size(kWhiteCodes));
    static const HuffTree blackTree = BuildTree(kBlackCodes, std::size(kBlackCodes));
    return black ? blackTree : white;
}

// Bits of one strip, most significant first.
struct BitReader {
    // Bytes come from io one at a time, so a byte counts as consumed once its first bit is taken.
    // A new reader starts on a byte boundary, and bits left in the last byte go away with the old
    // one.
    BufIo& io;
    int byte = 0;
    int left = 0;  // bits of byte not yet taken

    int Bit() {
        if (!left) {
            byte = io.GetByte();
            if (byte < 0) return -1;
            left = 8;
        }
        --left;
        return (byte >> left) & 1;
    }
    void AlignToByte() { left = 0; }
};

// The rest of an end-of-line code once 11 zero bits were seen: more zero
// fill bits, then the one.
int FinishEol(BitReader& r) {
    for (;;) {
        int b = r.Bit();
        if (b < 0) return -1;
        if (b) return 0;
    }
}

// One code of the colour's tree: a run length, kEol, or -1 on a bad code.
int ReadCode(BitReader& r, const HuffTree& tree) {
    size_t at = 0;
    int zeros = 0;
    for (;;) {
        int b = r.Bit();
        if (b < 0) return -1;
        // Leading zeros add up here. The tree ends at eleven zeros, so a twelfth finds no child,
        // and this count is what tells an end-of-line code with fill from a bad code.
        zeros = b ? -1 : zeros + 1;
        int16_t next = tree.nodes[at].child[b];
        if (!next) {
            // Past the eleventh zero only fill bits of an end-of-line code
            // can follow.
            if (zeros >= 11 && b == 0) return FinishEol(r) < 0 ? -1 : kEol;
            return -1;
        }
        at = static_cast<size_t>(next);
        if (tree.nodes[at].value != kInner) return tree.nodes[at].value;
    }
}

void SetBlack(uint8_t* row, int from, int count) {
    int x = from, end = from + count;
    // Single bits up to a byte boundary, then whole bytes, then the remaining bits. With from 5
    // and count 12 this sets the low three bits of byte 0, all of byte 1 and the top bit of byte
    // 2.
    while (x < end && (x & 7)) {
        row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        ++x;
    }
    if (end - x >= 8) {
        std::memset(row + (x >> 3), 0xFF, static_cast<size_t>((end - x) >> 3));
        x += (end - x) & ~7;
    }
    while (x < end) {
        row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        ++x;
    }
}

}  // namespace

int CcittSkipEol(BufIo& io) {
    BitReader r{io};
    int zeros = 0;
    for (;;) {
        int b = r.Bit();
        if (b < 0) return -1;
        if (b) return zeros >= 11 ? 0 : -1;
        ++zeros;
    }
}

int CcittMhDecode(BufIo& io, uint8_t* dst, size_t rowBytes, size_t totalBytes, int width,
                  bool withEol) {
    // A width that fits in rowBytes, together with the check on each run below, keeps SetBlack
    // inside the row.
    if (rowBytes == 0 || width < 1 || static_cast<size_t>(width) > rowBytes * 8) return -1;
    if (totalBytes % rowBytes) return -2;
    const size_t rows = totalBytes / rowBytes;
    BitReader r{io};
    for (size_t y = 0; y < rows; ++y) {
        uint8_t* row = dst + y * rowBytes;
        // White is never drawn: cleared bytes already stand for it, and a row that an end-of-line
        // code cuts short stays white to its end.
        std::memset(row, 0, rowBytes);
        if (!withEol) r.AlignToByte();
        int x = 0;
        // Each row starts with a white run, which is 0 long when the first pixel is black.
        bool black = false;
        bool rowEnded = false;
        while (x < width && !rowEnded) {
            int run = 0;
            for (;;) {
                int code = ReadCode(r, Tree(black));
                if (code < 0 && code != kEol) return -1;
                if (code == kEol) {
                    // One that opens the row is the previous row's end (or the
                    // strip's opening code); inside a row it ends the row.
                    if (x == 0 && run == 0 && !black) continue;
                    rowEnded = true;
                    break;
                }
                // Make-up codes add up until a code below 64 closes the run: white 200 comes as
                // 010111 for 192 and 10011 for 8, and a run of exactly 64 still needs a closing 0.
                run += code;
                if (code < 64) break;
            }
            if (run > width - x) return -1;
            if (black && run) SetBlack(row, x, run);
            x += run;
            black = !black;
        }
    }
    return 0;
}

// ---- LZW ----

namespace {
constexpr int kLzwClear = 256;
constexpr int kLzwEnd = 257;
constexpr int kLzwFirstFree = 258;
constexpr int kLzwMaxCode = 4095;
}  // namespace

// One entry a code: the string is the prefix code's string plus suffix.
struct LzwEntry {
    // Following prefix from a code spells its string backwards, one suffix at a time, for length
    // steps.
    uint16_t prefix;
    uint16_t length;
    uint8_t suffix;
    uint8_t first;
};

struct LzwDecoder::Tables {
    LzwEntry entry[kLzwMaxCode + 1];
    // Holds one string that did not fit the caller's buffer. Each new entry is at most one byte
    // longer than an older one, so the 3838 entries from 258 to 4095 give at most 3839 bytes.
    uint8_t stack[kLzwMaxCode + 2];
};

// Constructor and destructor are defined here because unique_ptr needs the complete Tables to
// destroy it, and the header only declares that type.
LzwDecoder::LzwDecoder() = default;
LzwDecoder::~LzwDecoder() = default;

int LzwDecoder::Begin() {
    // The entries come uninitialised. Only the 256 single bytes are filled in below; a higher
    // entry is written in Decode before a code may refer to it.
    m_t.reset(new (std::nothrow) Tables);
    if (!m_t) return -1;
    for (int i = 0; i < 256; ++i)
        m_t->entry[i] = {0, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    m_bits = 0;
    m_bitCount = 0;
    m_ended = false;
    m_pendingAt = m_pendingEnd = 0;
    Reset();
    return 0;
}

void LzwDecoder::End() { m_t.reset(); }

void LzwDecoder::Reset() {
    // Only the dictionary goes back to its start, and bits already read stay valid. Decode does
    // the same to its local copies on a Clear code.
    m_width = 9;
    m_next = kLzwFirstFree;
    m_previous = -1;
}

long LzwDecoder::Decode(BufIo& io, uint8_t* dst, size_t n) {
    if (!m_t) return -1;
    Tables& t = *m_t;
    LzwEntry* table = t.entry;
    size_t out = 0;
    // What a string left over last time.
    while (m_pendingAt < m_pendingEnd && out < n) dst[out++] = t.stack[m_pendingAt++];
    // The hot state lives in locals for the loop and goes back at every exit.
    uint64_t bits = m_bits;
    int bitCount = m_bitCount;
    int width = m_width, next = m_next, previous = m_previous;
    long result = -1;
    while (out < n && !m_ended) {
        // At most 11 unused bits are left when a byte is added, so the 64-bit accumulator has
        // ample room. Used bits above bitCount are not cleared; the mask below drops them.
        while (bitCount < width) {
            const int b = io.GetByte();
            if (b < 0) goto done;
            bits = (bits << 8) | static_cast<uint64_t>(b);
            bitCount += 8;
        }
        bitCount -= width;
        // With a width of 9, the bytes 0x80 0x00 give 0x8000 and 16 bits; 7 stay behind and the
        // code is 0x8000 >> 7, or 256, the Clear code.
        const int code = static_cast<int>((bits >> bitCount) & ((1u << width) - 1));
        if (code == kLzwEnd) {
            m_ended = true;
            break;
        }
        if (code == kLzwClear) {
            width = 9;
            next = kLzwFirstFree;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            // The first code after Clear stands for a single byte.
            if (code > 255) goto done;
            dst[out++] = static_cast<uint8_t>(code);
            previous = code;
            continue;
        }
        // A code equal to next is the one about to be defined and is valid; a higher one has no
        // string yet. A full table accepts nothing but Clear or the end code, both handled above.
        if (code > next || next > kLzwMaxCode) goto done;
        // The new entry: the previous string and this one's first byte (for
        // the code being defined, the previous string's first byte).
        const LzwEntry& before = table[previous];
        // This has to come before table[code] is used. With previous 65 and both code and next at
        // 258, the new entry is prefix 65, length 2, suffix 65: the string AA, which this same
        // code then spells.
        table[next] = {static_cast<uint16_t>(previous), static_cast<uint16_t>(before.length + 1),
                       code < next ? table[code].first : before.first, before.first};
        ++next;
        // The width grows one entry early: once 510 is defined and next is 511, the following code
        // is read with 10 bits. From 2047 on it stays at 12.
        if (next == 511 || next == 1023 || next == 2047) ++width;
        previous = code;
        // Strings are spelt from their last byte back.
        const size_t len = table[code].length;
        if (len <= n - out) {
            uint8_t* p = dst + out + len;
            int c = code;
            for (size_t i = 0; i < len; ++i) {
                *--p = table[c].suffix;
                c = table[c].prefix;
            }
            out += len;
        } else {
            // Too long for what is left of dst: the string is spelt on the stack, as much as fits
            // goes out, and the next Decode begins with the rest.
            size_t at = len;
            int c = code;
            for (size_t i = 0; i < len; ++i) {
                t.stack[--at] = table[c].suffix;
                c = table[c].prefix;
            }
            m_pendingAt = 0;
            m_pendingEnd = len;
            while (m_pendingAt < m_pendingEnd && out < n) dst[out++] = t.stack[m_pendingAt++];
        }
    }
    result = static_cast<long>(out);
done:
    m_bits = bits;
    m_bitCount = bitCount;
    m_width = width;
    m_next = next;
    m_previous = previous;
    return result;
}

void UndoHorizontalPredictor(uint8_t* rows, size_t rowBytes, size_t rowCount, int samples) {
    const size_t step = samples == 1 ? 1 : samples == 4 ? 4 : 3;
    for (size_t y = 0; y < rowCount; ++y) {
        uint8_t* row = rows + y * rowBytes;
        // Runs left to right because each byte adds one that has already been restored. With 3
        // samples, 10 20 30 1 2 3 becomes 10 20 30 11 22 33; sums wrap at 256.
        for (size_t i = step; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
    }
}

// ---- PackBits ----

long PackBitsDecode(BufIo& io, uint8_t* dst, size_t rowBytes, size_t rows) {
    const size_t total = rowBytes * rows;
    size_t out = 0;
    while (out < total) {
        // The runs that lie whole in the window, straight from it: a call
        // and a bounds check a run would cost more than the copying does.
        size_t avail = 0;
        const uint8_t* p = io.Window(avail);
        size_t used = 0;
        while (out < total && used < avail) {
            // A count byte below 128 announces n + 1 literal bytes, one above 128 a byte repeated
            // 257 - n times: 2 means three literals, 254 means three copies.
            const int n = p[used];
            if (n < 128) {
                const size_t count = static_cast<size_t>(n) + 1;
                // used still points at the count byte, so the code after the loop reads this run
                // again from its start.
                if (count > avail - used - 1) break;
                if (count > total - out) {
                    io.Skip(used + 1);  // the run's count byte was taken
                    return -1;
                }
                std::memcpy(dst + out, p + used + 1, count);
                used += 1 + count;
                out += count;
            } else if (n > 128) {
                const size_t count = 257 - static_cast<size_t>(n);
                if (avail - used < 2) break;
                if (count > total - out) {
                    io.Skip(used + 1);
                    return -1;
                }
                std::memset(dst + out, p[used + 1], count);
                used += 2;
                out += count;
            } else {
                ++used;  // 128: no operation
            }
        }
        // The stream must learn of the bytes taken before GetByte is called, or it would hand them
        // out again.
        io.Skip(used);
        if (out >= total) break;
        // One run across the window's end (or an empty window) by the byte.
        int n = io.GetByte();
        if (n < 0) return -1;
        if (n < 128) {
            size_t count = static_cast<size_t>(n) + 1;
            if (count > total - out) return -1;
            if (io.Read(dst + out, count) < 0) return -1;
            out += count;
        } else if (n > 128) {
            size_t count = 257 - static_cast<size_t>(n);
            if (count > total - out) return -1;
            int value = io.GetByte();
            if (value < 0) return -1;
            std::memset(dst + out, value, count);
            out += count;
        }
    }
    return static_cast<long>(total);
}

namespace {

struct PackBitsWriter {
    BufIo& io;
    long written = 0;
    bool failed = false;

    void Put(uint8_t b) {
        if (io.PutByte(b) < 0) failed = true;
        ++written;
    }
    void Repeat(size_t count, uint8_t value) {
        Put(static_cast<uint8_t>(257 - count));  // 1 - count as a signed byte
        Put(value);
    }
    void Literal(const uint8_t* p, size_t count) {
        while (count) {
            size_t piece = std::min<size_t>(count, 128);
            Put(static_cast<uint8_t>(piece - 1));
            if (io.Write(p, piece) < 0) failed = true;
            written += static_cast<long>(piece);
            p += piece;
            count -= piece;
        }
    }
};

}  // namespace

long PackBitsEncode(BufIo& io, const uint8_t* src, size_t rowBytes, size_t rows) {
    PackBitsWriter w{io};
    for (size_t y = 0; y < rows && !w.failed; ++y) {
        const uint8_t* row = src + y * rowBytes;
        // In kLiteral and kPair the bytes from literalStart up to i are waiting and not yet
        // written.
        enum { kEmpty, kLiteral, kPair } state = kEmpty;
        size_t literalStart = 0;
        size_t i = 0;
        while (i < rowBytes) {
            // The row is taken one run of equal bytes at a time: 5 5 5 7 8 leaves as 254 5 for the
            // three fives and 1 7 8 for the literal.
            size_t run = 1;
            while (i + run < rowBytes && row[i + run] == row[i] && run < 127) ++run;
            switch (state) {
            case kEmpty:
                if (run == 1) {
                    state = kLiteral;
                    literalStart = i;
                } else if (run == 2) {
                    state = kPair;
                    literalStart = i;
                } else {
                    w.Repeat(run, row[i]);
                }
                break;
            case kLiteral:
                // A run of two stays in the literal: as a repeat it would take two bytes as well,
                // and what follows would need a new count byte.
                if (run >= 3) {
                    w.Literal(row + literalStart, i - literalStart);
                    w.Repeat(run, row[i]);
                    state = kEmpty;
                }
                break;
            // A pair waits for what comes next. A single byte joins it in one literal, while
            // another run makes the pair go out as a repeat of its own.
            case kPair:
                if (run == 1) {
                    state = kLiteral;  // the pair and this byte start a literal
                } else if (run == 2) {
                    w.Repeat(2, row[literalStart]);
                    literalStart = i;
                } else {
                    w.Repeat(2, row[literalStart]);
                    w.Repeat(run, row[i]);
                    state = kEmpty;
                }
                break;
            }
            i += run;
        }
        // Nothing is carried over a row's end, so a reader can decode each row by itself, as
        // ReadSequential does.
        if (state == kLiteral)
            w.Literal(row + literalStart, rowBytes - literalStart);
        else if (state == kPair)
            w.Repeat(2, row[literalStart]);
    }
    if (w.failed) return 0;
    return w.written;
}

}  // namespace QzTiff
