/*
 * Paints packed one-bit cells directly into a window's surface image. Begin fixes the surface,
 * operation and pattern for the pass and decides whether it can draw at all; Blit clips each cell
 * and applies that state pixel by pixel; End lets go of the surface. Blit does nothing before
 * Begin or after End.
 */
#include "editing/feedback/QzXMonoBlitter.h"

#include <algorithm>

#include "platform/ui/QzDC.h"

int QzXMonoBlitter::Begin(QzXView* view, const CellFormat& format, int rasterMode,
                          int patternMode) {
    return Begin(QzFeedbackSurface::Of(view), format, rasterMode, patternMode);
}

int QzXMonoBlitter::Begin(const QzFeedbackSurface& surface, const CellFormat& format,
                          int rasterMode, int patternMode) {
    End();
    surface_ = surface;
    format_ = format;
    rop_ = rasterMode == 2   ? kPatternWhereSet
           : rasterMode == 3 ? kSourceInvert
           : rasterMode == 4 ? kDestInvert
                             : kSourceCopy;
    if (patternMode == 2) {
        uint16_t rows[8];
        // The pattern as it stands: the application's dash clock moves it.
        MakeDashPattern(rows, 0);
        // Keeps the low byte of each 16-bit row, which is all that Blit's eight-column lookup
        // reads.
        for (int i = 0; i < 8; ++i) pattern_[i] = uint8_t(rows[i]);
    } else {
        std::fill(pattern_, pattern_ + 8, uint8_t(0));
    }
    // A row must hold enough bytes for its width: 30 pixels need 4 bytes, as 3 bytes give only 24
    // bits. On failure Begin still answers 0 and Blit ignores its cells.
    active_ = surface_.image && !surface_.image->isNull() && format_.bitsPerPixel == 1 &&
              format_.width > 0 && format_.height > 0 && format_.bytesPerRow * 8 >= format_.width;
    if (active_ && surface_.dc) surface_.dc->EndPainting();
    return 0;
}

void QzXMonoBlitter::Blit(const uint8_t* cell, int x, int y) {
    if (!active_ || !cell) return;
    const QRect target = QRect(x, y, format_.width, format_.height)
                             .intersected(surface_.clip)
                             .intersected(surface_.image->rect());
    if (target.isEmpty()) return;
    for (int py = target.top(); py <= target.bottom(); ++py) {
        // Rows count from the cell's own top, so clipping does not shift the bits: a cell at y =
        // -3 starts with its row 3 on surface row 0.
        const uint8_t* bits = cell + size_t(py - y) * size_t(format_.bytesPerRow);
        auto* row = reinterpret_cast<QRgb*>(surface_.image->scanLine(py));
        for (int px = target.left(); px <= target.right(); ++px) {
            const int bx = px - x;
            // Column 10 is read from byte 1 with mask 0x20.
            const bool set = bits[bx >> 3] & (0x80 >> (bx & 7));
            QRgb& p = row[px];
            switch (rop_) {
            // The pattern follows window coordinates, so dashes run on across neighbouring cells.
            case kPatternWhereSet:
                // The pattern's 1 bits are black dashes on white.
                if (set) p = (pattern_[py & 7] & (0x80 >> (px & 7))) ? 0xFF000000 : 0xFFFFFFFF;
                break;
            case kSourceInvert:
                if (set) p = ~p | 0xFF000000;
                break;
            case kDestInvert:
                p = ~p | 0xFF000000;
                break;
            default:
                p = set ? 0xFFFFFFFF : 0xFF000000;
                break;
            }
        }
    }
    surface_.Drawn(target);
}

// May run repeatedly: Begin calls it first and the destructor calls it last. format_ and pattern_
// keep old values, which the next Begin overwrites.
void QzXMonoBlitter::End() {
    active_ = false;
    surface_ = QzFeedbackSurface();
    rop_ = kSourceCopy;
}
