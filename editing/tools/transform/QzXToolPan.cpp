/*
 * Scrolls a view by the pointer's movement between a press and a release. A press on a view that
 * can pan sets dragging_ and stores the pointer in last_; moves then scroll by the difference from
 * last_ and replace it, and the release clears dragging_. Without that flag a move does nothing.
 */
#include "editing/tools/transform/QzXToolPan.h"

#include "editing/tools/QzToolPoints.h"
#include "framework/drawing/QzCursor.h"
#include "framework/windows/QzXView.h"

bool QzXToolPan::CanPan(const QzXView* view) {
    return view && !QzRect::IsEqual(view->GetVisibleRect(), view->GetDocRect());
}

void QzXToolPan::InitDefaults() {
    dragging_ = false;
    last_ = QzPoint{0, 0};
}

int QzXToolPan::OnSetCursor(QzView* view, QPoint, int) {
    QzSetCursor(CanPan(dynamic_cast<QzXView*>(view)) ? kCursor : 0);
    return 1;
}

int QzXToolPan::OnButtonDown(QzView* view, QPoint point, int) {
    if (CanPan(dynamic_cast<QzXView*>(view))) {
        dragging_ = true;
        last_ = qztools::NarrowClientPoint(point);
    }
    return dragging_ ? 1 : 0;
}

void QzXToolPan::OnMouseMove(QzView* view, QPoint point, int) {
    auto* xview = dynamic_cast<QzXView*>(view);
    if (!dragging_ || !xview) return;
    const QzPoint at = qztools::NarrowClientPoint(point);
    // The step is cut at the edges: with visible.left at 20, document.left at 0 and the pointer 30
    // further right, dx goes from -30 to -20.
    int dx = last_.x - at.x, dy = last_.y - at.y;
    const QzRect& visible = xview->GetVisibleRect();
    const QzRect& document = xview->GetDocRect();
    if (visible.left + dx < document.left) dx = document.left - visible.left;
    if (visible.right + dx >= document.right) dx = document.right - visible.right;
    if (visible.top + dy < document.top) dy = document.top - visible.top;
    if (visible.bottom + dy >= document.bottom) dy = document.bottom - visible.bottom;
    if (dx != 0 || dy != 0) xview->ScrollBy(dx, dy);
    last_ = at;
}

void QzXToolPan::OnButtonUp(QzView*, QPoint, int) { dragging_ = false; }
