/*
 * Converts blocks of pixel rows between RGB, grey, HSV, YCbCr, indexed and bilevel form, stepping
 * rows by the caller's strides. The byte-per-channel converters hand a small per-pixel function to
 * one shared walker, so they differ only in their arithmetic; the YCbCr pair reads constant tables
 * computed at compile time. The bilevel pair packs and unpacks bits in its own loops. The two
 * dithering functions restart the caller's ditherer, feed it rows and answer a result code, while
 * the plain conversions answer nothing. A block without rows or columns writes no pixels.
 */
#include "core/convert/QzConvertRows.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "core/base/QzAllocator.h"
#include "core/convert/QzDither.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzPalette.h"
#include "core/image/QzPixelRows.h"

namespace {

// Calls fn(srcPixel, dstPixel) for every pixel of the block. The common pixel
// steps get their own instantiation so the compiler sees constant strides.
template <int SP, int DP, class Fn>
inline void LoopFixed(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                      size_t dstStride, Fn fn) {
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = src + static_cast<size_t>(r) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(r) * dstStride;
        for (int x = 0; x < cols; ++x)
            fn(s + static_cast<size_t>(x) * SP, d + static_cast<size_t>(x) * DP);
    }
}

// Steps of 3 to 1, 1 to 3 and 3 to 3 bytes take the fixed loops; others, such as 4-byte pixels,
// take the loop with run-time steps. fn gets the first byte of each pixel, and target bytes it
// does not write keep their old value, so a fourth byte is neither copied nor set.
template <class Fn>
inline void ForEachPixel(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                         size_t dstStride, int sp, int dp, Fn fn) {
    if (rows <= 0 || cols <= 0) return;
    if (sp == 3 && dp == 1) return LoopFixed<3, 1>(src, dst, rows, cols, srcStride, dstStride, fn);
    if (sp == 1 && dp == 3) return LoopFixed<1, 3>(src, dst, rows, cols, srcStride, dstStride, fn);
    if (sp == 3 && dp == 3) return LoopFixed<3, 3>(src, dst, rows, cols, srcStride, dstStride, fn);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = src + static_cast<size_t>(r) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(r) * dstStride;
        for (int x = 0; x < cols; ++x, s += sp, d += dp) fn(s, d);
    }
}

// YCbCr tables, 16.16 fixed point. The Y row's constant 32768 rounds; the
// chroma rows' 8421375 is 128 << 16 plus 32767.
struct YccForward {
    // cbB_crR serves two sums, blue's share of Cb and red's share of Cr, because both weights are
    // one half (32768 of 65536). It also carries the offset and rounding for both, so each chroma
    // sum must include it exactly once.
    std::array<int32_t, 256> yR, yG, yB, cbR, cbG, cbB_crR, crG, crB;
};
// The Y weights add up to 65536, so a grey pixel keeps its value as Y. The chroma weights add up
// to 2, too little to move a grey off 128. Pure blue gives Cb = (8421375 + 32768 * 255) >> 16 =
// 16777215 >> 16 = 255; a rounding term one larger would give 256, which the byte cast turns into
// 0.
constexpr YccForward MakeYccForward() {
    YccForward t{};
    for (int i = 0; i < 256; ++i) {
        t.yR[i] = 19595 * i;
        t.yG[i] = 38470 * i;
        t.yB[i] = 32768 + 7471 * i;
        t.cbR[i] = -11058 * i;
        t.cbG[i] = -21708 * i;
        t.cbB_crR[i] = 8421375 + 32768 * i;
        t.crG[i] = -27438 * i;
        t.crB[i] = -5328 * i;
    }
    return t;
}
constexpr YccForward kYccForward = MakeYccForward();

// crR and cbB are whole numbers, already shifted, since red and blue each need a single chroma
// term. Green needs two, so cbG and crG keep their 16 fraction bits and are shifted once after
// being added; cbG alone carries the rounding 32768.
struct YccInverse {
    std::array<int32_t, 256> crR, cbG, crG, cbB;
};
constexpr YccInverse MakeYccInverse() {
    YccInverse t{};
    for (int i = 0; i < 256; ++i) {
        // Chroma is stored with 128 as its zero: at i = 128 the terms add nothing, and at i = 255
        // crR is (91881 * 127 + 32768) >> 16 = 178.
        const int c = i - 128;
        t.crR[i] = (91881 * c + 32768) >> 16;  // arithmetic shift of negatives
        t.cbG[i] = -22553 * c + 32768;
        t.crG[i] = -46801 * c;
        t.cbB[i] = (116130 * c + 32768) >> 16;
    }
    return t;
}
constexpr YccInverse kYccInverse = MakeYccInverse();

// Hue runs 0..251, six sectors of 42 steps, so that it fits a byte; saturation is 0..255 and value
// is the largest channel. For (200, 100, 50), d is 150, s is 38350 / 200 = 191 and h is (2100 +
// 75) / 150 = 14, giving (14, 191, 200). HsvToRgb turns that back into (200, 100, 50).
inline void RgbToHsv(int r, int g, int b, uint8_t* out) {
    const int mx = std::max(r, std::max(g, b));
    const int mn = std::min(r, std::min(g, b));
    const int d = mx - mn;
    // Black has no saturation to compute, and mx is the divisor below.
    if (mx == 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const int s = (255 * d + mx / 2) / mx;
    int h = 0;
    // mx is at most 255, so a d of 1 or more always gives s of at least 1. Hence s is 0 exactly
    // when d is 0, and this test also keeps div from dividing by zero.
    if (s != 0) {
        // Round half away from zero: add half the divisor with the numerator's
        // sign, then divide truncating toward zero.
        const int half = d / 2;
        auto div = [&](int num) { return (num + (num < 0 ? -half : half)) / d; };
        if (r == mx) {
            h = div(42 * (g - b));
            // With red largest the hue lies in -42..42, and the negative half wraps to 210..251.
            // The green and blue branches give 42..126 and 126..210, so they need no wrap.
            if (h < 0) h += 252;
        } else if (g == mx) {
            h = div(42 * (b - r)) + 84;
        } else {
            h = div(42 * (r - g)) + 168;
        }
    }
    out[0] = static_cast<uint8_t>(h);
    out[1] = static_cast<uint8_t>(s);
    out[2] = static_cast<uint8_t>(mx);
}

inline void HsvToRgb(int h, int s, int v, uint8_t* out) {
    if (s == 0) {
        out[0] = out[1] = out[2] = static_cast<uint8_t>(v);
        return;
    }
    // A hue byte can hold 252..255, which RgbToHsv does not produce; they wrap to 0..3. This keeps
    // sector within 0..5, so the default case below is sector 5.
    if (h >= 252) h -= 252;
    const int sector = h / 42;
    const int f = h % 42;
    // p is the smallest channel; q falls from v and t rises towards v as f moves through the
    // sector. The divisor 10710 is 42 * 255, the product of the hue and saturation scales, and
    // 5355 is half of it for rounding. For h = 14, s = 191, v = 200, p is 50 and t is (5362 * 200
    // + 5355) / 10710 = 100.
    const int p = ((255 - s) * v + 128) / 255;
    const int q = ((10710 - f * s) * v + 5355) / 10710;
    const int t = ((10710 - (42 - f) * s) * v + 5355) / 10710;
    int r, g, b;
    switch (sector) {
    case 0:
        r = v;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = v;
        b = p;
        break;
    case 2:
        r = p;
        g = v;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = v;
        break;
    case 4:
        r = t;
        g = p;
        b = v;
        break;
    default:
        r = v;
        g = p;
        b = q;
        break;
    }
    out[0] = static_cast<uint8_t>(r);
    out[1] = static_cast<uint8_t>(g);
    out[2] = static_cast<uint8_t>(b);
}

}  // namespace

void ConvertRgbToGrayRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                          size_t dstStride, int srcPixelBytes, int dstPixelBytes) {
    ForEachPixel(src, dst, rows, cols, srcStride, dstStride, srcPixelBytes, dstPixelBytes,
                 [](const uint8_t* s, uint8_t* d) {
                     // The weights add up to 256, so white stays 255. The shift truncates, unlike
                     // the rounded Y of ConvertRgbToYccRows: pure blue gives 7395 >> 8 = 28 here
                     // but 29 there, so the two greys are not interchangeable.
                     d[0] = static_cast<uint8_t>((77 * s[0] + 150 * s[1] + 29 * s[2]) >> 8);
                 });
}

void ConvertGrayToRgbRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                          size_t dstStride, int srcPixelBytes, int dstPixelBytes) {
    ForEachPixel(src, dst, rows, cols, srcStride, dstStride, srcPixelBytes, dstPixelBytes,
                 [](const uint8_t* s, uint8_t* d) { d[0] = d[1] = d[2] = s[0]; });
}

void ConvertRgbToHsvRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                         size_t dstStride, int srcPixelBytes, int dstPixelBytes) {
    ForEachPixel(src, dst, rows, cols, srcStride, dstStride, srcPixelBytes, dstPixelBytes,
                 [](const uint8_t* s, uint8_t* d) { RgbToHsv(s[0], s[1], s[2], d); });
}

void ConvertHsvToRgbRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                         size_t dstStride, int srcPixelBytes, int dstPixelBytes) {
    ForEachPixel(src, dst, rows, cols, srcStride, dstStride, srcPixelBytes, dstPixelBytes,
                 [](const uint8_t* s, uint8_t* d) { HsvToRgb(s[0], s[1], s[2], d); });
}

void ConvertRgbToYccRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                         size_t dstStride, int srcPixelBytes, int dstPixelBytes) {
    const YccForward& t = kYccForward;
    ForEachPixel(src, dst, rows, cols, srcStride, dstStride, srcPixelBytes, dstPixelBytes,
                 [&](const uint8_t* s, uint8_t* d) {
                     const int r = s[0], g = s[1], b = s[2];
                     // Every sum is non-negative, so the shifts are plain divisions.
                     d[0] = static_cast<uint8_t>((t.yR[r] + t.yG[g] + t.yB[b]) >> 16);
                     d[1] = static_cast<uint8_t>((t.cbR[r] + t.cbG[g] + t.cbB_crR[b]) >> 16);
                     d[2] = static_cast<uint8_t>((t.cbB_crR[r] + t.crG[g] + t.crB[b]) >> 16);
                 });
}

void ConvertYccToRgbRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                         size_t dstStride, int srcPixelBytes, int dstPixelBytes) {
    const YccInverse& t = kYccInverse;
    // y plus a chroma term of at most 1.772 x 128 lies in -227..480, inside
    // the clamp table's reach.
    const uint8_t* clamp = GetClampTable();
    ForEachPixel(src, dst, rows, cols, srcStride, dstStride, srcPixelBytes, dstPixelBytes,
                 [&](const uint8_t* s, uint8_t* d) {
                     const int y = s[0], cb = s[1], cr = s[2];
                     d[0] = clamp[y + t.crR[cr]];
                     // The two green terms must be added before the shift, since only their sum is
                     // rounded. The result can be negative, as can the other two indexes, so clamp
                     // is read on both sides of its pointer.
                     d[1] = clamp[y + ((t.cbG[cb] + t.crG[cr]) >> 16)];
                     d[2] = clamp[y + t.cbB[cb]];
                 });
}

void SwapRedBlueRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                     size_t dstStride, int srcPixelBytes, int dstPixelBytes) {
    ForEachPixel(src, dst, rows, cols, srcStride, dstStride, srcPixelBytes, dstPixelBytes,
                 [](const uint8_t* s, uint8_t* d) {
                     // All three channels are read before any is written, so the swap also works
                     // in place, with src and dst the same block and equal steps.
                     const uint8_t r = s[0], g = s[1], b = s[2];
                     d[0] = b;
                     d[1] = g;
                     d[2] = r;
                 });
}

void ConvertIndexedToRgbRows(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                             size_t dstStride, const QzPalette* palette, int srcPixelBytes,
                             int dstPixelBytes) {
    // A flat copy of the colours keeps the inner loop free of palette calls, and
    // indexes past the palette's count read black instead of stray memory.
    uint8_t rgb[256][3] = {};
    // Without a palette the table stays zero and every pixel comes out black. Entries past 256 are
    // ignored, as an index byte cannot reach them.
    if (palette) {
        const int n = std::min(256, std::max(0, static_cast<int>(palette->GetCount())));
        for (int i = 0; i < n; ++i) {
            const QzColorEntry& e = palette->Entry(i);
            rgb[i][0] = e.red;
            rgb[i][1] = e.green;
            rgb[i][2] = e.blue;
        }
    }
    ForEachPixel(src, dst, rows, cols, srcStride, dstStride, srcPixelBytes, dstPixelBytes,
                 [&rgb](const uint8_t* s, uint8_t* d) {
                     const uint8_t* c = rgb[s[0]];
                     d[0] = c[0];
                     d[1] = c[1];
                     d[2] = c[2];
                 });
}

// The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1, bit 5. The target needs
// its own memory, because writing the first grey byte over the source would destroy the bits of
// the pixels after it.
void ConvertBilevelToGrayRowsStep(const uint8_t* src, uint8_t* dst, int rows, int cols,
                                  size_t srcStride, size_t dstStride, int dstPixelBytes) {
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = src + static_cast<size_t>(r) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(r) * dstStride;
        for (int x = 0; x < cols; ++x, d += dstPixelBytes)
            *d = ((s[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
    }
}

void ConvertGrayToBilevelRowsStep(const uint8_t* src, uint8_t* dst, int rows, int cols,
                                  size_t srcStride, size_t dstStride, int srcPixelBytes) {
    // A negative width would skip the loop but still reach the tail write: cols = -1 has cols & 7
    // = 7 and would write d[-1], before the row.
    if (cols <= 0) return;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = src + static_cast<size_t>(r) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(r) * dstStride;
        uint8_t bits = 0;
        int x = 0;
        for (; x < cols; ++x, s += srcPixelBytes) {
            // Only values above 128 become 1; 128 itself becomes 0. Bits enter from the right, so
            // after eight pixels the first one is the highest bit. A byte is stored only after its
            // eight source pixels are read, so a row can be packed over itself.
            bits = static_cast<uint8_t>((bits << 1) | (*s > 128 ? 1 : 0));
            if ((x & 7) == 7) {
                d[x >> 3] = bits;
                bits = 0;
            }
        }
        // A partial last byte is moved up to the high bits: with cols = 10, two bits shift left by
        // 6 into byte 1. The whole byte is overwritten, so its bits past the row's end become 0.
        if (cols & 7) d[(cols - 1) >> 3] = static_cast<uint8_t>(bits << (8 - (cols & 7)));
    }
}

void ConvertBilevelToGrayRows(const uint8_t* src, uint8_t* dst, int rows, int cols,
                              size_t srcStride, size_t dstStride) {
    ConvertBilevelToGrayRowsStep(src, dst, rows, cols, srcStride, dstStride, 1);
}

void ConvertGrayToBilevelRows(const uint8_t* src, uint8_t* dst, int rows, int cols,
                              size_t srcStride, size_t dstStride) {
    ConvertGrayToBilevelRowsStep(src, dst, rows, cols, srcStride, dstStride, 1);
}

int DitherGrayRowsToBlackWhite(const uint8_t* src, uint8_t* dst, int rows, int cols,
                               size_t srcStride, size_t dstStride, QzDither* ditherer, int y) {
    if (!ditherer) return kQzNotSupported;
    if (rows <= 0 || cols <= 0) return kQzOk;
    // Any earlier run is ended before Begin starts one for this width. The new run is not ended on
    // return, so the ditherer stays begun until the next call here or the caller ends it.
    ditherer->End();
    if (!ditherer->Begin(cols, nullptr, nullptr)) return kQzOutOfMemory;
    for (int r = 0; r < rows; ++r) {
        uint8_t* d = dst + static_cast<size_t>(r) * dstStride;
        const uint8_t* s = src + static_cast<size_t>(r) * srcStride;
        // The ditherer works in place, so the grey rows are first copied to the target, unless
        // source and target are the same row. memmove allows the two to overlap partly.
        if (s != d) std::memmove(d, s, static_cast<size_t>(cols));
    }
    ditherer->DitherGrayRows(dst, cols, dstStride, y, rows);
    return kQzOk;
}

int DitherRgbRowsToIndexed(const uint8_t* src, uint8_t* dst, int rows, int cols, size_t srcStride,
                           size_t dstStride, QzDither* ditherer, QzPalette* palette,
                           int srcPixelBytes, int dstPixelBytes, int y) {
    if (!ditherer || !palette) return kQzNotSupported;
    if (rows <= 0 || cols <= 0) return kQzOk;
    ditherer->End();
    // The map is built only when the palette has none, and asking for it again is how a failed
    // build is noticed.
    if (!palette->GetInverseMap()) palette->BuildInverseMap();
    if (!palette->GetInverseMap()) return kQzOutOfMemory;
    if (!ditherer->Begin(cols, palette->GetInverseMap(), &palette->Entry(0))) return kQzOutOfMemory;
    const size_t rowBytes = static_cast<size_t>(cols) * 3;
    // One row of packed RGB: it drops any extra source bytes and keeps the source unchanged, as
    // the ditherer overwrites what it is given.
    uint8_t* scratch = static_cast<uint8_t*>(QzAllocate(rowBytes));
    if (!scratch) return kQzOutOfMemory;
    int result = kQzOk;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = src + static_cast<size_t>(r) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(r) * dstStride;
        uint8_t* p = scratch;
        for (int x = 0; x < cols; ++x, s += srcPixelBytes, p += 3) {
            p[0] = s[0];
            p[1] = s[1];
            p[2] = s[2];
        }
        // A ditherer that cannot work leaves the target as it was.
        if (!ditherer->DitherColorRows(scratch, cols, static_cast<size_t>(cols), rowBytes, y + r,
                                       1)) {
            // Rows finished before this one stay written. The loop is left with break, not return,
            // so that scratch is still released.
            result = kQzOutOfMemory;
            break;
        }
        // The ditherer has left one index per pixel in the first cols bytes of scratch. Only the
        // first byte of each target pixel is written.
        for (int x = 0; x < cols; ++x, d += dstPixelBytes) *d = scratch[x];
    }
    QzRelease(scratch);
    return result;
}
