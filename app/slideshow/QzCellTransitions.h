// The transitions that paint the area cell by cell: the checkerboards
// (cells of 32 pixels, first those whose row plus column is even, then the
// others, row by row or column by column) and the dissolves (cells of 4, 2
// or 16 pixels in a scattered order).
//
// The dissolves walk a maximal-length shift register of as many bits as the
// cell's row and column numbers need together (Graphics Gems, 1990, "A
// Digital Dissolve Effect"): it runs through every value but 0 once, and each
// value that names a cell inside the area paints that cell. Cell 0, 0 is the
// first rectangle, since the register never holds 0.
#pragma once

#include <cstdint>

#include "app/slideshow/QzXTransition.h"

class QzCheckerBoardTransition final : public QzXTransition
{
public:
    static constexpr int kCell = 32;
    // across: column by column; else row by row.
    explicit QzCheckerBoardTransition(bool across) : m_across(across) {}
    int First(QzRect& rect) override;
    int Next(QzRect& rect) override;

private:
    bool m_across;
    int m_pass = 1;   // 1: cells with row + column even, 2: the others
    int m_outer = 0;  // the row (down) or column (across) being painted
    int m_inner = 0;  // the cell within it
    int m_outerCount = 0;
    int m_innerCount = 0;
};

// The dissolves' shift register.
class QzDissolveRegister
{
public:
    // The feedback mask that gives a register of that many bits (0..32) its
    // full period 2^bits - 1; 0 for 0 and 1 bit, which have none.
    static uint32_t FeedbackMask(int bits);
    // The register's next value: shifted right by one, the mask added when
    // the bit shifted out was set.
    static uint32_t Step(uint32_t value, uint32_t mask) {
        return (value >> 1) ^ ((value & 1) ? mask : 0);
    }
    // The bits needed to write n: 0 for 0, 1 for 1, 2 for 2 and 3, ...
    static int BitsFor(uint32_t n);
};

class QzDissolveTransition final : public QzXTransition
{
public:
    // The side of a cell: 4 for the quick dissolve, 2 for the fine one, 16
    // for random blocks.
    explicit QzDissolveTransition(int cell) : m_cell(cell) {}
    int First(QzRect& rect) override;
    int Next(QzRect& rect) override;

private:
    int m_cell;
    int32_t m_rows = 0;
    int32_t m_columns = 0;
    int m_columnBits = 0;
    uint32_t m_mask = 0;
    uint32_t m_columnMask = 0;
    uint32_t m_register = 1;
    bool m_finished = false;
};
