/*
 * Builds the eight stripe rows by repeated one-bit rotation and keeps the phase between calls.
 */
#include "framework/drawing/QzMarchingAnts.h"

namespace {

uint16_t g_antsState = 0x00F0;

// The lowest bit wraps to the top: 0x0F becomes 0x87.
uint8_t RotateRight(uint8_t bits) { return uint8_t(bits >> 1 | bits << 7); }

}  // namespace

void QzMarchingAntsRows(uint8_t first, uint16_t rows[8]) {
    uint8_t row = first;
    for (int i = 0; i < 8; ++i) {
        rows[i] = row;
        row = RotateRight(row);
    }
}

void QzMarchingAntsPattern(uint16_t rows[8], int advance) {
    if (advance) g_antsState = RotateRight(uint8_t(g_antsState));
    QzMarchingAntsRows(uint8_t(g_antsState), rows);
}
