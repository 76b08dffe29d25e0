/*
 * Draws a selection's outline on a view and erases it again, keeping the costly parts between
 * calls. Draw has Prepare bring the runs up to date, then draws either a single frame, when
 * everything is selected, or the non-empty cells of a bitmap rendered for the visible part. What
 * it drew is recorded in client coordinates, and Erase goes by that record alone. Prepare compares
 * the zoom, the selection rectangle and whether there is a mask, but not the mask's content;
 * FreeBitmaps is what makes a mask edited within the same rectangle be read again.
 */
#include "editing/outline/QzXSelectionOutline.h"

#include <algorithm>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "editing/feedback/QzFeedbackDraw.h"
#include "editing/feedback/QzXMonoBlitter.h"
#include "editing/outline/QzDashClock.h"
#include "framework/windows/QzXView.h"

namespace {

// Plain division rounds towards zero, which would shift points left of or above the origin; this
// rounds down, so -7 / 2 gives -4. b must be positive.
int FloorDiv(int64_t a, int64_t b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); }
int CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

}  // namespace

void QzRegisterSelectionOutline() {
    // Each call of the factory makes a separate object, so cached runs and drawn cells are not
    // shared between outlines.
    QzXMaskOutline::SetFactory([]() -> QzXMaskOutline* { return new QzXSelectionOutline; });
}

// Rounds the near sides down and the far sides up, so partly covered pixels stay inside: at 2/3, a
// span from 1 to 5 becomes 0 to 4.
QzRect QzXSelectionOutline::ZoomedSelection(int16_t x, int16_t y) const {
    const int64_t n = numerator_, d = denominator_;
    return QzRect(int16_t(FloorDiv((x + selection_.left) * n, d)),
                  int16_t(FloorDiv((y + selection_.top) * n, d)),
                  int16_t(CeilDiv((x + selection_.right) * n, d)),
                  int16_t(CeilDiv((y + selection_.bottom) * n, d)));
}

int QzXSelectionOutline::Prepare(QzXView* view, QzXImage* picture, int mode) {
    int n = 1, d = 1;
    view->GetZoom(&n, &d);
    // Equal terms are reduced to 1 / 1, so that going from 1/1 to 2/2 does not count as a new zoom
    // and rebuild the runs.
    if (n <= 0 || d <= 0 || n == d) n = d = 1;
    const bool unmasked = !picture->HasMask();
    QzRect selection;
    if (unmasked)
        selection = picture->GetBounds();
    else
        picture->GetSelectionRect(selection);
    if (valid_ && n == numerator_ && d == denominator_ && unmasked == unmasked_ &&
        QzRect::IsEqual(selection, selection_))
        return kQzOk;
    // Has to come before the assignments, because it resets unmasked_.
    FreeBitmaps();
    numerator_ = n;
    denominator_ = d;
    selection_ = selection;
    unmasked_ = unmasked;
    // valid_ stays false here, so Draw stops and the next call looks at the selection afresh.
    if (selection.IsEmpty()) return kQzOk;
    // Without a mask no runs are needed: unmasked_ alone makes IsFullSelection true.
    if (!unmasked) {
        if (const int status = runs_.Build(picture, selection, n, d)) {
            FreeBitmaps();
            return status;
        }
    }
    (void)mode;
    valid_ = true;
    return kQzOk;
}

int QzXSelectionOutline::Draw(QzView* view, QzXImage* picture, int16_t x, int16_t y, int mode) {
    auto* xview = dynamic_cast<QzXView*>(view);
    if (!xview || !picture) return kQzOk;
    // A picture without a mask has no marching outline; in the other modes its bounds are framed.
    if (!picture->HasMask() && mode == 0) return kQzOk;
    if (const int status = Prepare(xview, picture, mode)) return status;
    drawnCells_.clear();
    drawnFrame_ = QzRect();
    if (!valid_ || selection_.IsEmpty()) return kQzOk;
    // Marching dashes keep the clock that moves them going.
    if (mode == 0) QzDashClock::Wake();
    const QzRect visible = xview->GetVisibleRect();

    if (IsFullSelection()) {
        QzRect frame = ZoomedSelection(x, y);
        if (!frame.Intersect(visible)) return kQzOk;
        // From zoomed document coordinates to client coordinates, which Erase relies on.
        frame.Offset(int16_t(-visible.left), int16_t(-visible.top));
        drawnFrame_ = frame;
        if (mode == 0)
            FrameFeedbackRect(xview, frame, 1, QzFeedback::kStyleDashes, nullptr);
        else
            FrameFeedbackRect(xview, frame, 3, QzFeedback::kStyleSolid, nullptr);
        return kQzOk;
    }

    // The visible part of the selection in mask pixels, relative to the
    // selection's corner, a little wider on the right for the last partial
    // outline pixel.
    const int64_t n = numerator_, d = denominator_;
    // At zoom 4 with the selection at 0, a visible span from 10 to 50 gives mask columns 2 to 15,
    // which are then cut to the selection.
    QzRect source(int16_t(FloorDiv(visible.left * d, n) - x - selection_.left),
                  int16_t(FloorDiv(visible.top * d, n) - y - selection_.top),
                  int16_t(CeilDiv(visible.right * d, n) - x - selection_.left + 2),
                  int16_t(CeilDiv(visible.bottom * d, n) - y - selection_.top));
    if (!source.Intersect(QzRect(0, 0, selection_.Width(), selection_.Height()))) return kQzOk;
    // The source rectangle is enough to compare, since a change of zoom has already emptied bits_
    // through FreeBitmaps.
    if (bits_.empty() || !QzRect::IsEqual(source, bitsSource_)) {
        bitsRowBytes_ =
            runs_.Render(source, numerator_, denominator_, &bits_, &bitsWidth_, &bitsHeight_);
        bitsSource_ = source;
        if (bitsRowBytes_ <= 0) {
            // Emptying the buffer makes the next draw render again, even for the same source.
            bits_.clear();
            return kQzOk;
        }
    }
    // Where the bitmap's first outline pixel lies in zoomed coordinates.
    const bool zoomedOut = numerator_ < denominator_;
    const int zoom = zoomedOut ? 1 : numerator_ / denominator_;
    const int baseX = FloorDiv((x + selection_.left) * n, d);
    const int baseY = FloorDiv((y + selection_.top) * n, d);
    const int left =
        baseX + (zoomedOut ? QzOutlineRuns::GroupIndex(source.left, numerator_, denominator_)
                           : source.left * zoom);
    const int top =
        baseY + (zoomedOut ? QzOutlineRuns::GroupIndex(source.top, numerator_, denominator_)
                           : source.top * zoom);

    QzXMonoBlitter blitter;
    QzXMonoBlitter::CellFormat format;
    blitter.Begin(xview, format, mode == 0 ? 2 : 3, mode == 0 ? 2 : 0);
    const int rows = int(bits_.size()) / bitsRowBytes_;
    uint8_t cell[kCellHeight * 4];
    // Both loops may start a cell that is only partly used, as the buffer is padded: 40 bits a row
    // take 8 bytes, and the second cell reads bytes 4 to 7.
    for (int cy = 0; cy * kCellHeight < std::min(rows, bitsHeight_); ++cy)
        for (int cx = 0; cx * kCellWidth < bitsWidth_; ++cx) {
            uint8_t any = 0;
            for (int r = 0; r < kCellHeight; ++r)
                for (int b = 0; b < 4; ++b) {
                    const uint8_t v = bits_[size_t(cy * kCellHeight + r) * size_t(bitsRowBytes_) +
                                            size_t(cx * 4 + b)];
                    cell[r * 4 + b] = v;
                    any |= v;
                }
            // Blank cells are neither blitted nor recorded, so Erase leaves the view alone there.
            if (!any) continue;
            const int px = left + kCellWidth * cx - visible.left;
            const int py = top + kCellHeight * cy - visible.top;
            blitter.Blit(cell, px, py);
            drawnCells_.push_back(QzRect(int16_t(px), int16_t(py), int16_t(px + kCellWidth),
                                         int16_t(py + kCellHeight)));
        }
    blitter.End();
    return kQzOk;
}

// Works from the last draw's record, not from x and y, and does nothing once FreeBitmaps has run.
// Erasing therefore comes before freeing, and before the view scrolls.
void QzXSelectionOutline::Erase(QzView* view, QzXImage* picture, int16_t x, int16_t y) {
    (void)picture;
    (void)x;
    (void)y;
    auto* xview = dynamic_cast<QzXView*>(view);
    if (!xview || !valid_) return;
    if (IsFullSelection()) {
        const QzRect& f = drawnFrame_;
        if (f.IsEmpty()) return;
        // The frame's strips, with room for the wider right and bottom.
        const QzRect strips[] = {
            QzRect(f.left, f.top, f.right, int16_t(f.top + 1)),
            QzRect(f.left, int16_t(f.bottom - 2), f.right, f.bottom),
            QzRect(f.left, f.top, int16_t(f.left + 1), f.bottom),
            QzRect(int16_t(f.right - 2), f.top, f.right, f.bottom),
        };
        for (const QzRect& strip : strips) xview->Draw(nullptr, strip);
        return;
    }
    for (const QzRect& cell : drawnCells_) xview->Draw(nullptr, cell);
}

void QzXSelectionOutline::FreeBitmaps() {
    // A fresh object also clears the full flag, so IsFullSelection answers false until the next
    // Prepare.
    runs_ = QzOutlineRuns();
    valid_ = false;
    unmasked_ = false;
    bits_.clear();
    bitsSource_ = QzRect();
    bitsRowBytes_ = bitsWidth_ = bitsHeight_ = 0;
    drawnCells_.clear();
    drawnFrame_ = QzRect();
}
