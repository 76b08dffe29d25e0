// Row routines and their tables. The tables are built once at compile time so
// every thread can read them without a lock.
#include "core/image/QzPixelRows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/base/QzRect.h"

namespace {

constexpr std::array<uint8_t, 256> MakeBitCounts() {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int n = 0;
        for (int b = v; b != 0; b >>= 1) n += b & 1;
        t[v] = static_cast<uint8_t>(n);
    }
    return t;
}

// Weights m and 255 - m add up to 256 for every mask byte: 127 stays 127 and 128 becomes 129.
// Blending with an inverted mask and the opposite flag therefore gives the same result.
constexpr std::array<uint16_t, 256> MakeBlendWeights() {
    std::array<uint16_t, 256> t{};
    for (int m = 0; m < 256; ++m) t[m] = static_cast<uint16_t>(m < 128 ? m : m + 1);
    return t;
}

// 256 zeros, then 0..255, then 256 entries of 255.
constexpr std::array<uint8_t, 768> MakeClamp() {
    // The first 256 entries keep the zeros of the initialisation; the loop only writes from entry
    // 256 on.
    std::array<uint8_t, 768> t{};
    for (int i = 0; i < 512; ++i) t[256 + i] = static_cast<uint8_t>(i < 256 ? i : 255);
    return t;
}

constexpr auto kBitCounts = MakeBitCounts();
constexpr auto kBlendWeights = MakeBlendWeights();
constexpr auto kClamp = MakeClamp();

int RectWidth(const QzRect& r) { return std::max(0, r.right - r.left); }
int RectHeight(const QzRect& r) { return std::max(0, r.bottom - r.top); }

// The pixel size b is a template argument for the common sizes, so their
// inner loops unroll, and a plain argument for the rest.
template <int B>
void BlendFixed(uint8_t* dest, const uint8_t* src, const uint8_t* mask, int count, int flag,
                int b = B) {
    const uint16_t* w = kBlendWeights.data();
    // B = 0 selects the size passed at run time; for any other B the step is a constant the
    // compiler can unroll.
    const size_t step = size_t(B > 0 ? B : b);
    if (flag) {
        for (int i = 0; i < count; ++i) {
            const unsigned wt = w[mask[i]];
            for (size_t k = 0; k < step; ++k) {
                unsigned d = dest[i * step + k], s = src[i * step + k];
                // Rounds down. With d = 100, s = 200 and mask byte 128 the weight is 129, so (127
                // * 100 + 129 * 200) >> 8 = 38500 >> 8 = 150. The two weights add up to 256, so
                // the result cannot exceed 255.
                dest[i * step + k] = static_cast<uint8_t>(((256 - wt) * d + wt * s) >> 8);
            }
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const unsigned wt = w[mask[i]];
            for (size_t k = 0; k < step; ++k) {
                unsigned d = dest[i * step + k], s = src[i * step + k];
                dest[i * step + k] = static_cast<uint8_t>(((256 - wt) * s + wt * d) >> 8);
            }
        }
    }
}

}  // namespace

int BitCount(uint8_t value) { return kBitCounts[value]; }

int BytesPerPixel(int channels) {
    return kBitCounts[channels & 0xFF] + kBitCounts[(channels >> 8) & 0xFF];
}

int ChannelOffsets(int ownChannels, int channels, int* offsets) {
    // Only bits 0..7 take part here, although BytesPerPixel also counts bits 8..15.
    ownChannels &= 0xFF;
    channels &= 0xFF;
    // Tested before anything is written, so offsets is untouched when the answer is -1.
    if ((channels & ~ownChannels) != 0) return -1;
    // The order of bytes inside a pixel. With ownChannels 0x8F and channels 0x05, the own
    // positions are 0x80 at 0, 0x01 at 1, 0x02 at 2, 0x04 at 3 and 0x08 at 4, so offsets becomes
    // 1, 3 and the answer is 2.
    static constexpr int kOrder[8] = {0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};
    int ownPos[8] = {};
    for (int i = 0, pos = 0; i < 8; ++i)
        if (ownChannels & kOrder[i]) ownPos[i] = pos++;
    int n = 0;
    for (int i = 0; i < 8; ++i)
        if (channels & kOrder[i]) offsets[n++] = ownPos[i];
    return n;
}

const uint16_t* GetBlendWeights() { return kBlendWeights.data(); }

const uint8_t* GetClampTable() { return kClamp.data() + 256; }

void BlendRows(uint8_t* dest, const uint8_t* src, const uint8_t* mask, int count, int channels,
               int flag) {
    if (count <= 0) return;
    switch (BytesPerPixel(channels)) {
    case 1:
        BlendFixed<1>(dest, src, mask, count, flag);
        break;
    case 2:
        BlendFixed<2>(dest, src, mask, count, flag);
        break;
    case 3:
        BlendFixed<3>(dest, src, mask, count, flag);
        break;
    case 4:
        BlendFixed<4>(dest, src, mask, count, flag);
        break;
    case 0:
        break;
    default:  // the mask with four colour channels (0x8F), or more
        BlendFixed<0>(dest, src, mask, count, flag, BytesPerPixel(channels));
        break;
    }
}

void BlendBits(uint8_t* dest, const uint8_t* src, const uint8_t* mask, int count, int /*channels*/,
               int flag) {
    if (count <= 0) return;
    const int full = count / 8, rest = count % 8;
    // The extra pass at i == full handles the partial last byte; when the count is a multiple of 8
    // it ends before touching a byte beyond the row.
    for (int i = 0; i <= full; ++i) {
        if (i == full && rest == 0) break;
        uint8_t take = flag ? mask[i] : static_cast<uint8_t>(~mask[i]);
        // Limits the change to the pixels that belong to the row. For count 11, rest is 3 and the
        // mask is 0xE0, so the low five bits of the last byte stay as they were.
        if (i == full) take &= static_cast<uint8_t>(0xFF << (8 - rest));
        dest[i] = static_cast<uint8_t>((dest[i] & ~take) | (src[i] & take));
    }
}

void ExtractBits(uint8_t* dest, const uint8_t* src, int from, int to) {
    if (to <= from || from < 0) return;
    const int n = to - from, full = n / 8, rest = n % 8, s = from & 7;
    const uint8_t* p = src + (from >> 3);
    if (s == 0) {
        std::memcpy(dest, p, static_cast<size_t>(full));
    } else {
        // Each output byte straddles two source bytes, both inside the copied bits.
        for (int i = 0; i < full; ++i)
            dest[i] = static_cast<uint8_t>((p[i] << s) | (p[i + 1] >> (8 - s)));
    }
    if (rest != 0) {
        // For bits 6..12, s is 6 and rest is 7: two bits come from p[0] and the others from p[1].
        // The shifted byte also brings in one bit too many, which keep (0x01) shuts out below.
        unsigned v = static_cast<unsigned>(p[full] << s) & 0xFF;
        // The second byte is read only when the wanted bits reach into it, so nothing past the
        // last copied bit's byte is loaded.
        if (s + rest > 8) v |= p[full + 1] >> (8 - s);
        const uint8_t keep = static_cast<uint8_t>(0xFF >> rest);
        dest[full] = static_cast<uint8_t>((dest[full] & keep) | (v & ~keep));
    }
}

void InsertBits(uint8_t* row, int from, int to, const uint8_t* src) {
    if (to <= from || from < 0) return;
    const int s = from & 7;
    uint8_t* p = row + (from >> 3);
    // Each source byte lands on at most two row bytes, split at bit s; only the last one can carry
    // fewer than 8 bits.
    for (int k = 0, pos = from; pos < to; ++k, pos += 8) {
        const int nb = std::min(8, to - pos);
        const unsigned m = (0xFFu << (8 - nb)) & 0xFF;  // the top nb bits of a source byte
        const unsigned v = src[k] & m;
        p[k] = static_cast<uint8_t>((p[k] & ~(m >> s)) | (v >> s));
        // The next row byte is touched only if bits cross into it, which keeps writes inside the
        // range. For bits 6..12, m is 0xFE: m >> 6 = 0x03 covers two bits of p[0], and m2 = 0xF8
        // covers the other five in p[1].
        if (s + nb > 8) {
            const unsigned m2 = (m << (8 - s)) & 0xFF, v2 = (v << (8 - s)) & 0xFF;
            p[k + 1] = static_cast<uint8_t>((p[k + 1] & ~m2) | v2);
        }
    }
}

namespace {

template <int B>
void PickFixed(uint8_t* dst, const uint8_t* src, const int32_t* xs, int count, int origin) {
    // Each column must be at or right of origin, because the difference is converted to an
    // unsigned offset.
    for (int i = 0; i < count; ++i, dst += B) std::memcpy(dst, src + size_t(xs[i] - origin) * B, B);
}

}  // namespace

void PickPixels(uint8_t* dst, const uint8_t* src, const int32_t* xs, int count, int origin,
                int bytes) {
    switch (bytes) {
    case 1:
        for (int i = 0; i < count; ++i) dst[i] = src[xs[i] - origin];
        return;
    case 2:
        return PickFixed<2>(dst, src, xs, count, origin);
    case 3:
        return PickFixed<3>(dst, src, xs, count, origin);
    case 4:
        return PickFixed<4>(dst, src, xs, count, origin);
    default:
        for (int i = 0; i < count; ++i, dst += bytes)
            std::memcpy(dst, src + size_t(xs[i] - origin) * size_t(bytes), size_t(bytes));
    }
}

namespace {

// Reads exactly three bytes, so it also suits the last pixel of a row.
uint32_t OpaqueWord(const uint8_t* rgb) {
    return 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

// The same from a load of four bytes, the pixel's and one after it: for a
// pixel that is not the last of its row.
uint32_t OpaqueWordOfFour(const uint8_t* rgb) {
    // The load's first byte is R: the lowest on this processor.
    static_assert(std::endian::native == std::endian::little);
    uint32_t v;
    std::memcpy(&v, rgb, 4);
    // Bytes 11 22 33 44 (hex) load as 0x44332211; the swap gives 0x11223344, and the shift drops
    // the neighbour's 0x44, leaving 0xFF112233 once the top byte is set.
    return 0xFF000000u | __builtin_bswap32(v) >> 8;
}

}  // namespace

void RgbToOpaqueWords(uint32_t* dst, const uint8_t* src, int count) {
    if (count <= 0) return;
    // Stops one pixel short, since a four-byte load of the last pixel would read past the source.
    for (int i = 0; i < count - 1; ++i, src += 3) dst[i] = OpaqueWordOfFour(src);
    dst[count - 1] = OpaqueWord(src);
}

void PickPixelsAsWords(uint32_t* dst, const uint8_t* src, const int32_t* xs, int count,
                       int origin) {
    if (count <= 0) return;
    // A pixel left of the last one picked has at least one byte of the row
    // after it; the rest (the last pixel, picked once or repeated) are read
    // byte by byte.
    const int32_t last = xs[count - 1];
    // For columns 3, 5, 7, 7 the first two take the four-byte load and both 7s the three-byte one.
    // A list that is not ascending still comes out right, because the second loop takes over at
    // the first column not below last.
    int i = 0;
    for (; i < count && xs[i] < last; ++i)
        dst[i] = OpaqueWordOfFour(src + size_t(xs[i] - origin) * 3);
    for (; i < count; ++i) dst[i] = OpaqueWord(src + size_t(xs[i] - origin) * 3);
}

void PrefetchBytes(const uint8_t* from, size_t length) {
    constexpr size_t kLine = 64;
    // Rounded down to a line start so that a run crossing a line boundary has both lines fetched:
    // 10 bytes starting at offset 60 of a line need two prefetches.
    const uintptr_t first = reinterpret_cast<uintptr_t>(from) & ~uintptr_t(kLine - 1);
    // The start of a long run is enough: the processor follows a run once
    // it has seen it begin, and asking for more only queues behind it.
    constexpr size_t kMostBytes = 1024;
    const uintptr_t end = reinterpret_cast<uintptr_t>(from) + std::min(length, kMostBytes);
    for (uintptr_t at = first; at < end; at += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(at));
}

// Equal neighbours pass, and so do lists of no or one value.
bool IsAscending(const int32_t* values, int count) {
    for (int i = 1; i < count; ++i)
        if (values[i] < values[i - 1]) return false;
    return true;
}

void SwapRedBlue(uint8_t* row, size_t /*rowBytes*/, int count, int channels) {
    const int b = BytesPerPixel(channels);
    if (b < 3) return;
    for (int i = 0; i < count; ++i) std::swap(row[i * b], row[i * b + 2]);
}

void ReversePixels(uint8_t* row, size_t /*rowBytes*/, int count, int channels) {
    const int b = BytesPerPixel(channels);
    if (b <= 0 || count <= 1) return;
    if (b == 1) {
        std::reverse(row, row + count);
        return;
    }
    // The middle pixel of an odd count stays where it is. Bytes move as whole pixels, so their
    // order within a pixel is kept.
    for (int i = 0, j = count - 1; i < j; ++i, --j)
        std::swap_ranges(row + i * b, row + (i + 1) * b, row + j * b);
}

void ReverseEachRow(uint8_t* block, size_t rowBytes, const QzRect& rect, int channels) {
    const int w = RectWidth(rect), h = RectHeight(rect);
    for (int y = 0; y < h; ++y) ReversePixels(block + y * rowBytes, rowBytes, w, channels);
}

void FlipRowsInPlace(uint8_t* block, size_t rowBytes, const QzRect& rect, int channels) {
    // Swapping in place needs no temporary row, so the flip cannot fail for
    // want of memory.
    const int h = RectHeight(rect);
    const size_t n = static_cast<size_t>(RectWidth(rect)) * BytesPerPixel(channels);
    // i < j keeps the two rows distinct, as swap_ranges needs ranges that do not overlap. Bytes
    // between the end of the pixels and rowBytes are not moved.
    for (int i = 0, j = h - 1; i < j; ++i, --j)
        std::swap_ranges(block + i * rowBytes, block + i * rowBytes + n, block + j * rowBytes);
}

void RotateRowsHalf(uint8_t* block, size_t rowBytes, const QzRect& rect, int channels) {
    // Mirroring each row and then reversing the row order is a half turn: rows AB, CD become BA,
    // DC and then DC, BA.
    ReverseEachRow(block, rowBytes, rect, channels);
    FlipRowsInPlace(block, rowBytes, rect, channels);
}

void RotateRowsClockwise(uint8_t* dest, size_t destRowBytes, const uint8_t* src, size_t srcRowBytes,
                         const QzRect& rect, int channels) {
    const int w = RectWidth(rect), h = RectHeight(rect), b = BytesPerPixel(channels);
    // Every source row fills one destination column, so dest must be a separate block whose rows
    // hold at least h pixels. In a block 3 wide and 2 high, pixel 2 of row 0 goes to row 2, pixel
    // 1.
    for (int r = 0; r < h; ++r) {
        const uint8_t* s = src + r * srcRowBytes;
        const size_t col = static_cast<size_t>(h - 1 - r) * b;
        for (int x = 0; x < w; ++x) std::memcpy(dest + x * destRowBytes + col, s + x * b, b);
    }
}

void RotateRowsCounterClockwise(uint8_t* dest, size_t destRowBytes, const uint8_t* src,
                                size_t srcRowBytes, const QzRect& rect, int channels) {
    const int w = RectWidth(rect), h = RectHeight(rect), b = BytesPerPixel(channels);
    // As in the clockwise turn, dest must not overlap src. In a block 3 wide and 2 high, pixel 2
    // of row 0 goes to row 0, pixel 0, and pixel 0 of row 0 goes to row 2, pixel 0.
    for (int r = 0; r < h; ++r) {
        const uint8_t* s = src + r * srcRowBytes;
        const size_t col = static_cast<size_t>(r) * b;
        for (int x = 0; x < w; ++x)
            std::memcpy(dest + (w - 1 - x) * destRowBytes + col, s + x * b, b);
    }
}
