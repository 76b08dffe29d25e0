/*
 * Copies a rectangle between stored rows and a caller's buffer, in the direction put selects. Bit
 * rows go through InsertBits and ExtractBits, whole pixels stored back to back take one copy a
 * row, and other layouts move byte by byte at the positions ChannelOffsets finds. The rectangle is
 * not clipped, so it must lie inside the storage.
 */
#include "core/image/QzStorageRows.h"

#include <cstring>

#include "core/base/QzRect.h"
#include "core/image/QzPixelRows.h"

int QzStorageRows::Move(uint8_t* caller, size_t callerRowBytes, const QzRect& rect, int channels,
                        bool put) const {
    if (channels == 0) channels = ownChannels;
    const int left = rect.left, top = rect.top;
    const int w = int(rect.right) - left, h = int(rect.bottom) - top;
    // An empty rectangle succeeds before the channels are even checked.
    if (w <= 0 || h <= 0) return 0;

    if (bits) {
        if ((channels & ~ownChannels) != 0) return -1;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = base + size_t(top + y) * rowBytes;
            uint8_t* mine = caller + size_t(y) * callerRowBytes;
            if (put)
                InsertBits(row, left, left + w, mine);
            else
                ExtractBits(mine, row, left, left + w);
        }
        return 0;
    }

    int offsets[8];
    const int n = ChannelOffsets(ownChannels, channels, offsets);
    if (n < 0) return -1;
    if (n == 0) return 0;
    const int ownBytes = BytesPerPixel(ownChannels);
    // A pixelBytes of 0 means pixels take just their channels' bytes.
    const int stored = pixelBytes ? pixelBytes : ownBytes;

    if (n == ownBytes && stored == ownBytes && firstByte == 0) {
        // Whole pixels stored back to back: one copy a row.
        const size_t len = size_t(w) * size_t(n);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = base + size_t(top + y) * rowBytes + size_t(left) * stored;
            uint8_t* mine = caller + size_t(y) * callerRowBytes;
            if (put)
                std::memcpy(row, mine, len);
            else
                std::memcpy(mine, row, len);
        }
        return 0;
    }

    // Filler is zeroed only when every own channel is about to be written; on a partial put the
    // memset would wipe the channels not supplied. With 3 own bytes in 4 stored, a full put leaves
    // the spare byte 0.
    const bool clearFiller = put && n == ownBytes && stored > ownBytes;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = base + size_t(top + y) * rowBytes + size_t(left) * stored;
        uint8_t* mine = caller + size_t(y) * callerRowBytes;
        for (int x = 0; x < w; ++x, row += stored, mine += n) {
            if (put) {
                if (clearFiller) std::memset(row, 0, size_t(stored));
                for (int k = 0; k < n; ++k) row[firstByte + offsets[k]] = mine[k];
            } else {
                for (int k = 0; k < n; ++k) mine[k] = row[firstByte + offsets[k]];
            }
        }
    }
    return 0;
}
