// The scan-line seed fill of the mask builders: from a seed, every byte
// reachable through fillable bytes (those with a bit of the fill mask set)
// takes the new value, row span by row span. Rows come and go through two
// callbacks, so the bytes may live in any picture storage; a row is read
// once per span segment and written back before the next read.
//
// Segments wait on a stack that starts with room for 1000 and grows as the
// region needs.
#pragma once

#include <cstdint>

#include "core/base/QzRect.h"

struct QzSpanFiller {
    // The bytes of row y, indexed by x over the window's columns.
    using ReadRow = uint8_t* (*)(int16_t y, void* user);
    // Row y's bytes as changed; non-zero ends the fill with that status.
    using WriteRow = int (*)(int16_t y, void* user);

    static constexpr int kMaxSegments = 1000;  // the stack's first size

    // Fills from seed within window (right and bottom exclusive). 0, 2 when
    // the segment stack cannot be had or grown, or the status of a failed
    // write.
    static int Fill(ReadRow read, WriteRow write, void* user, QzPoint seed, const QzRect& window,
                    uint8_t fillMask, uint8_t newValue);
};
