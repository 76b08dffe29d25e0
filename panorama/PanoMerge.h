// Joining two pictures whose translation is known: A's columns up to a seam,
// a cross-fade over the middle of the overlap, then B's columns, with an
// optional tone correction measured in the overlap.
#pragma once

#include "panorama/PanoBuffer.h"

// B's row 0 lies on A's row dy and B's column 0 on A's column
// a.width - overlap. verticalMode 1 keeps the union of the rows, 2 their
// intersection, 3 A's rows. toneMode 0 moves both to their average, 1 only
// B, 2 only A; toneChannel 0-2 measures that channel for all three, 3 each
// channel by itself, 4 and above no tone correction. 0, kPanoNoMemory or
// kPanoBadVerticalMode; out's old data is not touched (size is not set).
int MergePair(const PanoBuffer& a, const PanoBuffer& b, PanoBuffer* out, int dy, int overlap,
              int blend, int verticalMode, int toneMode, int toneChannel);
