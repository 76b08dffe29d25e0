#include "app/slideshow/QzCellTransitions.h"

namespace {

// A count of cells of that side needed to cover a length; none for a length
// that is not positive.
int CellsFor(int length, int cell) { return length > 0 ? (length + cell - 1) / cell : 0; }

}  // namespace

int QzCheckerBoardTransition::First(QzRect& rect) {
    m_area = rect;
    const int columns = CellsFor(m_area.right - m_area.left, kCell);
    const int rows = CellsFor(m_area.bottom - m_area.top, kCell);
    m_outerCount = m_across ? columns : rows;
    m_innerCount = m_across ? rows : columns;
    m_pass = 1;
    m_outer = 0;
    m_inner = 0;
    rect = MakeRect(m_area.left, m_area.top, m_area.left + kCell, m_area.top + kCell);
    return 1;
}

int QzCheckerBoardTransition::Next(QzRect& rect) {
    m_inner += 2;
    // "Reached" is "at or past": an area without cells must end too.
    if (m_inner >= m_innerCount) {
        m_inner = 0;
        if (++m_outer >= m_outerCount) {
            if (++m_pass > 2) return 0;
            m_outer = 0;
        }
        // A new row (or column) starts on the first cell of this pass's
        // colour: row + column even in pass 1, odd in pass 2.
        if ((m_outer % 2 == 1) == (m_pass == 1)) ++m_inner;
    }
    const int row = m_across ? m_inner : m_outer;
    const int column = m_across ? m_outer : m_inner;
    const int left = m_area.left + column * kCell;
    const int top = m_area.top + row * kCell;
    rect = MakeRect(left, top, left + kCell, top + kCell);
    return 1;
}

uint32_t QzDissolveRegister::FeedbackMask(int bits) {
    // 23 bits take taps 23 and 18 (0x420000): the lone top tap printed in
    // some copies of the table gives a period of only 23, and the dissolve
    // then ends with most of the area unpainted.
    static constexpr uint32_t kMasks[33] = {
        0,         0,          0x3,        0x6,        0xC,        0x14,      0x30,
        0x60,      0xB8,       0x110,      0x240,      0x500,      0xCA0,     0x1B00,
        0x3500,    0x6000,     0xB400,     0x12000,    0x20400,    0x72000,   0x90000,
        0x140000,  0x300000,   0x420000,   0xD80000,   0x1200000,  0x3880000, 0x7200000,
        0x9000000, 0x14000000, 0x32800000, 0x48000000, 0xA3000000,
    };
    return bits >= 0 && bits <= 32 ? kMasks[bits] : 0;
}

int QzDissolveRegister::BitsFor(uint32_t n) {
    int bits = 0;
    for (; n != 0; n >>= 1) ++bits;
    return bits;
}

int QzDissolveTransition::First(QzRect& rect) {
    m_area = rect;
    m_columns = CellsFor(m_area.right - m_area.left, m_cell);
    m_rows = CellsFor(m_area.bottom - m_area.top, m_cell);
    m_columnBits = QzDissolveRegister::BitsFor(uint32_t(m_columns));
    const int rowBits = QzDissolveRegister::BitsFor(uint32_t(m_rows));
    m_mask = QzDissolveRegister::FeedbackMask(rowBits + m_columnBits);
    m_columnMask = (uint32_t(1) << m_columnBits) - 1;
    m_register = 1;
    m_finished = false;
    rect = MakeRect(0, 0, m_cell, m_cell);
    return 1;
}

int QzDissolveTransition::Next(QzRect& rect) {
    while (!m_finished) {
        const uint32_t value = m_register;
        const uint32_t row = value >> m_columnBits;
        const uint32_t column = value & m_columnMask;
        m_register = QzDissolveRegister::Step(value, m_mask);
        // Back at 1, every value has had its turn. A register of fewer than
        // two bits has no feedback and falls to 0 (an area of at most one
        // cell, or none): it is over as well.
        m_finished = m_register <= 1;
        if (row < uint32_t(m_rows) && column < uint32_t(m_columns)) {
            const int left = int(column) * m_cell;
            const int top = int(row) * m_cell;
            rect = MakeRect(left, top, left + m_cell, top + m_cell);
            return 1;
        }
    }
    return 0;
}
