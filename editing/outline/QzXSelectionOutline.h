// The marching outline of a picture item's selection on an image view. The
// boundary is built once per zoom (QzOutlineRuns); the visible part becomes
// a one-bit picture cut into 32 x 8 cells, kept while the view does not
// scroll, and only cells with bits are blitted: in the dash pattern as the
// application's dash clock has moved it (QzDashClock), so every view marches
// in step, or inverted while the selection is dragged. A selection that fills its whole rectangle
// is drawn as a marching frame without cells.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/QzRect.h"
#include "editing/outline/QzOutlineRuns.h"
#include "framework/services/QzXMaskOutline.h"

class QzXView;

class QzXSelectionOutline : public QzXMaskOutline
{
public:
    static constexpr int kCellWidth = 32;
    static constexpr int kCellHeight = 8;

    int Draw(QzView* view, QzXImage* picture, int16_t x, int16_t y, int mode) override;
    void Erase(QzView* view, QzXImage* picture, int16_t x, int16_t y) override;
    void FreeBitmaps() override;

    // The client rectangles of the cells the last draw blitted (for tests).
    const std::vector<QzRect>& GetDrawnCells() const { return drawnCells_; }
    bool IsFullSelection() const { return runs_.IsFull() || unmasked_; }

private:
    // Builds the runs for the picture at the view's zoom when needed; 0 or
    // a status.
    int Prepare(QzXView* view, QzXImage* picture, int mode);
    // The selection rectangle moved to origin, in the view's zoomed
    // document coordinates.
    QzRect ZoomedSelection(int16_t x, int16_t y) const;

    QzOutlineRuns runs_;
    bool valid_ = false;
    bool unmasked_ = false;  // drawn for a picture without a mask
    int numerator_ = 1;
    int denominator_ = 1;
    QzRect selection_;
    // The cell picture and what it was made from.
    std::vector<uint8_t> bits_;
    QzRect bitsSource_;
    int bitsRowBytes_ = 0;
    int bitsWidth_ = 0;
    int bitsHeight_ = 0;
    std::vector<QzRect> drawnCells_;
    QzRect drawnFrame_;
};

// Makes the image views' picture items draw their selections with
// QzXSelectionOutline.
void QzRegisterSelectionOutline();
