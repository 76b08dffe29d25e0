// The pattern of the selection outline: diagonal stripes four pixels wide,
// eight rows of eight pixels, that move by one pixel each time the outline
// is redrawn with advance set, so the outline seems to crawl.
//
// Each row is a word holding its eight pixels in the low byte, most
// significant bit leftmost; each row is the one above rotated right by one
// bit. The process keeps the first row (0xF0 at start); UI thread only.
#pragma once

#include <cstdint>

// The eight rows that start with first.
void QzMarchingAntsRows(uint8_t first, uint16_t rows[8]);
// The current pattern into rows; with advance set, the first row is rotated
// right by one bit first, and kept.
void QzMarchingAntsPattern(uint16_t rows[8], int advance);
