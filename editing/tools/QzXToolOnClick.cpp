/*
 * Decides whether a click would be accepted and sets the cursor to match. OnSetCursor asks
 * IsClickAccepted, which has ViewToImagePoint convert the point and then tests it against the top
 * image's mask.
 */
#include "editing/tools/QzXToolOnClick.h"

#include "core/image/QzXImage.h"
#include "editing/tools/QzToolPoints.h"

#include "framework/documents/QzXDisplayList.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/drawing/QzCursor.h"
#include "framework/windows/QzXImageView.h"

// Uses the tool's own view and ignores the one passed in. Without a suitable view, out keeps the
// caller's value.
void QzXToolOnClick::ViewToImagePoint(QzView*, QzPoint& out, QPoint point) {
    QzView* view = GetView();
    auto* coordinates = dynamic_cast<QzXImageCoordinates*>(view);
    if (!view || !coordinates) return;
    if (auto* imageView = dynamic_cast<QzXImageView*>(view)) {
        // Worked out wide: a captured point far off the window must not wrap.
        out = qztools::ClientToImage(*imageView, point);
    } else {
        const QzPoint at = qztools::NarrowClientPoint(point);
        // The view converts rectangles, so the point goes in as one pixel and the corner is read
        // back.
        const QzRect image = coordinates->ClientToImageRect(
            QzRect(at.x, at.y, int16_t(at.x + 1), int16_t(at.y + 1)));
        out.x = image.left;
        out.y = image.top;
    }
    auto* document = dynamic_cast<QzXImageDocument*>(view->GetDocument());
    if (!document) return;
    QzXImage* base = document->GetBaseImage();
    QzXImage* top = document->GetTopImage();
    if (!base || !top || base == top) return;
    // Moves the point from the base image to the top one: with the top image 30 further right, x =
    // 50 becomes 20.
    const QzRect baseRect = document->GetImageItemRect(base);
    const QzRect topRect = document->GetImageItemRect(top);
    out.x = int16_t(out.x + baseRect.left - topRect.left);
    out.y = int16_t(out.y + baseRect.top - topRect.top);
}

int QzXToolOnClick::IsClickAccepted(QzView* view, QPoint point) {
    QzPoint at{0, 0};
    ViewToImagePoint(view, at, point);
    QzView* own = GetView();
    auto* document = own ? dynamic_cast<QzXImageDocument*>(own->GetDocument()) : nullptr;
    QzXImage* top = document ? document->GetTopImage() : nullptr;
    // The mask restricts clicks only if there is one; otherwise every point is accepted.
    if (top && top->HasMask()) return top->IsPointSelected(at);
    return 1;
}

int QzXToolOnClick::OnSetCursor(QzView* view, QPoint point, int) {
    QzSetCursor(IsClickAccepted(view, point) ? cursor_ : 0);
    return 1;
}
