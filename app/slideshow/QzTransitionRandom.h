// The slide show's random choice of transition: a fixed table of 257
// pseudo-random bytes read by a cursor that goes round it, each byte scaled
// onto the seven kinds the show offers. The same choices come in the same
// order in every run, and the 258th choice starts the round again.
#pragma once

#include <cstdint>

class QzTransitionRandom
{
public:
    static constexpr int kTableSize = 257;

    // The kind a byte of the table stands for: the byte scaled onto
    // WipeDown, WipeUp, WipeLeft, WipeRight, HorzBlinds, VertBlinds and
    // RandomBlocks.
    static int KindForByte(uint8_t byte);
    static uint8_t TableByte(int index);

    // The kind at the cursor; moves the cursor on.
    int NextKind();
    int Cursor() const { return m_cursor; }

    // The process's own cursor, which the transition factory reads; it
    // starts at the table's first byte.
    static QzTransitionRandom& Process();

private:
    uint16_t m_cursor = 0;
};
