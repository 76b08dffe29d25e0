// Puts one-bit cells on a view's window: the selection outline is cut into
// 32 x 8 cells and only the cells with bits are blitted. The raster
// operation is chosen once for a drawing pass:
//
//   kPatternWhereSet  the dash pattern where the cell's bits are 1, the
//                     screen left as it is where they are 0;
//   kSourceInvert     the screen inverted under 1 bits;
//   kDestInvert       the screen inverted over the whole cell;
//   kSourceCopy       white for 1 bits, black for 0 bits.
//
// One blitter lives on the stack for one pass: Begin, Blit per cell, End.
#pragma once

#include <cstdint>

#include "editing/feedback/QzFeedbackDraw.h"

class QzXView;

class QzXMonoBlitter
{
public:
    static constexpr uint32_t kPatternWhereSet = 0xE20746;
    static constexpr uint32_t kSourceInvert = 0x660046;
    static constexpr uint32_t kDestInvert = 0x550009;
    static constexpr uint32_t kSourceCopy = 0xCC0020;

    struct CellFormat {
        int width = 32;
        int height = 8;
        int bytesPerRow = 4;
        int bitsPerPixel = 1;
    };

    QzXMonoBlitter() = default;
    ~QzXMonoBlitter() { End(); }
    QzXMonoBlitter(const QzXMonoBlitter&) = delete;
    QzXMonoBlitter& operator=(const QzXMonoBlitter&) = delete;

    // Raster mode 2 patterns where set, 3 inverts under the source, 4 inverts
    // the destination, others copy. Pattern mode 2 takes the dash pattern
    // as it stands. 0; a view without a surface draws nothing.
    int Begin(QzXView* view, const CellFormat& format, int rasterMode, int patternMode);
    int Begin(const QzFeedbackSurface& surface, const CellFormat& format, int rasterMode,
              int patternMode);
    // The cell's bits (height rows of bytesPerRow, most significant bit
    // leftmost) at (x, y) of the window.
    void Blit(const uint8_t* cell, int x, int y);
    void End();

    uint32_t GetRasterOperation() const { return rop_; }

private:
    QzFeedbackSurface surface_;
    CellFormat format_;
    uint32_t rop_ = kSourceCopy;
    uint8_t pattern_[8] = {};
    bool active_ = false;
};
