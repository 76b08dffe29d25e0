// The loops that move pixels from a layer's tiles into caller rows, shared by
// the picture table (which makes each tile current as it comes to it) and by
// held rows (whose tiles stay in memory while several threads read them), so
// that both read exactly the same bytes.
//
// A loop asks tileAt(index, &data, &byte) for the tile at a row-major grid
// index: kTmmOk with its bytes, or with data null and the one byte a fill
// marker reads as everywhere; any other answer ends the loop with it.
#pragma once

#include "core/image/QzPixelRows.h"
#include "core/tiled/QzTmmConstants.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A layer's tile grid.
struct QzTmmTileGrid {
    int tileWidth = 0;  // pixels of a tile row
    int tileHeight = 0;
    int pixelBytes = 1;
    int tilesAcross = 0;
};

// The layer's pixel bytes [firstByte, firstByte + count) against the caller
// pixel bytes [callerOffset, callerOffset + count) of pixels callerStride
// bytes apart.
struct QzTmmRowMove {
    int firstByte = 0;
    int count = 0;
    int callerStride = 0;
    int callerOffset = 0;
};

// Rows top .. bottom - 1, columns left .. right - 1 of the layer into buffer.
template <typename TileAt>
int QzTmmReadTiles(const QzTmmTileGrid& grid, const QzTmmRowMove& move, int left, int top,
                   int right, int bottom, uint8_t* buffer, size_t rowBytes, TileAt&& tileAt) {
    const int tw = grid.tileWidth;
    const int th = grid.tileHeight;
    const int n = grid.pixelBytes;
    const std::size_t tileRow = std::size_t(tw) * n;
    for (int ty = top / th; ty * th < bottom; ++ty) {
        const int y0 = std::max(top, ty * th);
        const int y1 = std::min(bottom, (ty + 1) * th);
        for (int tx = left / tw; tx * tw < right; ++tx) {
            const int x0 = std::max(left, tx * tw);
            const int x1 = std::min(right, (tx + 1) * tw);
            const std::size_t index = std::size_t(ty) * grid.tilesAcross + tx;
            uint8_t* dest = buffer + std::size_t(y0 - top) * rowBytes +
                            std::size_t(x0 - left) * move.callerStride + move.callerOffset;
            const int count = x1 - x0;
            const uint8_t* data = nullptr;
            uint8_t byte = 0;
            const int rc = tileAt(index, &data, &byte);
            if (rc != kTmmOk) return rc;
            if (data == nullptr) {
                for (int y = y0; y < y1; ++y, dest += rowBytes) {
                    if (move.callerStride == move.count) {
                        std::memset(dest, byte, std::size_t(count) * move.count);
                    } else {
                        for (int x = 0; x < count; ++x)
                            std::memset(dest + std::size_t(x) * move.callerStride, byte,
                                        move.count);
                    }
                }
                continue;
            }
            const uint8_t* src = data + std::size_t(y0 - ty * th) * tileRow +
                                 std::size_t(x0 - tx * tw) * n + move.firstByte;
            for (int y = y0; y < y1; ++y, dest += rowBytes, src += tileRow) {
                if (move.callerStride == n && move.count == n) {
                    std::memcpy(dest, src, std::size_t(count) * n);
                } else if (move.count == 1) {
                    for (int x = 0; x < count; ++x)
                        dest[std::size_t(x) * move.callerStride] = src[std::size_t(x) * n];
                } else {
                    for (int x = 0; x < count; ++x)
                        std::memcpy(dest + std::size_t(x) * move.callerStride,
                                    src + std::size_t(x) * n, move.count);
                }
            }
        }
    }
    return kTmmOk;
}

// How sampled pixels land in the caller's rows: as the layer's bytes, or as
// the opaque words 0xFFRRGGBB of a window surface (a layer of R, G, B bytes
// read whole only).
enum class QzTmmSampleInto { kBytes, kOpaqueWords };

// The pixels where the columns xs[i] + dx and rows ys[r] + dy cross (both
// ascending, inside the layer), row r of buffer holding those of row ys[r] + dy.
template <typename TileAt>
int QzTmmSampleTiles(const QzTmmTileGrid& grid, const QzTmmRowMove& move, const int32_t* xs,
                     int count, const int32_t* ys, int rows, int dx, int dy, uint8_t* buffer,
                     size_t rowBytes, QzTmmSampleInto into, TileAt&& tileAt) {
    // Rows a sampled read asks the processor for ahead of the one it picks from.
    constexpr int kPrefetchRows = 8;
    const int tw = grid.tileWidth;
    const int th = grid.tileHeight;
    const int n = grid.pixelBytes;
    const std::size_t tileRow = std::size_t(tw) * n;
    const bool whole = move.callerStride == n && move.count == n && move.callerOffset == 0;
    const bool words = into == QzTmmSampleInto::kOpaqueWords;
    if (words && !(whole && n == 3)) return kTmmErrBadArgument;
    // Bytes of one caller pixel, and where its bytes start.
    const std::size_t stride = words ? 4 : std::size_t(move.callerStride);
    const std::size_t offset = words ? 0 : std::size_t(move.callerOffset);
    // Tile by tile, as the rows are read: each tile is asked for once for
    // every row and column of the caller's that falls into it.
    for (int r0 = 0; r0 < rows;) {
        const int ty = (ys[r0] + dy) / th;
        int r1 = r0 + 1;
        while (r1 < rows && (ys[r1] + dy) / th == ty) ++r1;
        for (int i0 = 0; i0 < count;) {
            const int tx = (xs[i0] + dx) / tw;
            int i1 = i0 + 1;
            while (i1 < count && (xs[i1] + dx) / tw == tx) ++i1;
            const int pixels = i1 - i0;
            const uint8_t* data = nullptr;
            uint8_t byte = 0;
            const int rc = tileAt(std::size_t(ty) * grid.tilesAcross + tx, &data, &byte);
            if (rc != kTmmOk) return rc;
            if (data == nullptr) {
                for (int r = r0; r < r1; ++r) {
                    uint8_t* dest =
                        buffer + std::size_t(r) * rowBytes + std::size_t(i0) * stride + offset;
                    if (words) {
                        std::fill_n(reinterpret_cast<uint32_t*>(dest), pixels,
                                    0xFF000000u | uint32_t(byte) * 0x010101u);
                        continue;
                    }
                    if (whole) {
                        std::memset(dest, byte, std::size_t(pixels) * n);
                        continue;
                    }
                    for (int x = 0; x < pixels; ++x)
                        std::memset(dest + std::size_t(x) * move.callerStride, byte, move.count);
                }
                i0 = i1;
                continue;
            }
            // Columns counted from the tile's left edge.
            const int origin = tx * tw - dx;
            const std::size_t spanStart = std::size_t(xs[i0] - origin) * n;
            const std::size_t span = std::size_t(xs[i1 - 1] - xs[i0] + 1) * n;
            // Rows of one tile are far apart when a view reduces a lot; the
            // processor is told of the next few while it picks from this one.
            const auto prefetch = [&](int r) {
                if (r < r1)
                    PrefetchBytes(data + std::size_t(ys[r] + dy - ty * th) * tileRow + spanStart,
                                  span);
            };
            for (int r = r0; r < r0 + kPrefetchRows; ++r) prefetch(r);
            for (int r = r0; r < r1; ++r) {
                const uint8_t* src =
                    data + std::size_t(ys[r] + dy - ty * th) * tileRow + move.firstByte;
                prefetch(r + kPrefetchRows);
                uint8_t* dest =
                    buffer + std::size_t(r) * rowBytes + std::size_t(i0) * stride + offset;
                if (words) {
                    PickPixelsAsWords(reinterpret_cast<uint32_t*>(dest), src, xs + i0, pixels,
                                      origin);
                    continue;
                }
                if (whole) {
                    PickPixels(dest, src, xs + i0, pixels, origin, n);
                    continue;
                }
                for (int x = 0; x < pixels; ++x)
                    std::memcpy(dest + std::size_t(x) * move.callerStride,
                                src + std::size_t(xs[i0 + x] - origin) * n, move.count);
            }
            i0 = i1;
        }
        r0 = r1;
    }
    return kTmmOk;
}
