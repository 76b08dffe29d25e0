/*
 * Turns the box of a finished drag into a polygon and passes it to SelectPolygon with the tool's
 * own smooth and feather settings. The rectangle uses its four corners; the ellipse is traced row
 * by row for one quarter and mirrored twice. During the drag both show a figure built from the
 * same two corners, or a move figure when the selection is being dragged.
 */
#include "editing/tools/select/QzXToolSelectBoxes.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/QzList.h"
#include "editing/tools/QzToolPoints.h"
#include "framework/windows/QzXImageView.h"

namespace {

// Deletes the points BuildEllipsePolygon allocated; the cast gives delete the type it needs, and
// emptying the list leaves no dangling pointers in it.
void FreeEllipsePoints(QzList& list) {
    for (int i = 0; i < list.GetCount(); ++i) delete static_cast<QzPoint*>(list.GetAt(i));
    list.RemoveAll();
}

}  // namespace

// ---- rectangle ----

QzXToolSelectRectangle::QzXToolSelectRectangle() : QzXToolSelectBox(kCommand, kKind) {
    shapeCursor_ = currentCursor_ = 73;
}

int QzXToolSelectRectangle::GetParameters(void* out) const {
    if (out) std::memcpy(out, &parameters_, sizeof parameters_);
    return int(sizeof parameters_);
}

int QzXToolSelectRectangle::SetParameters(const void* record) {
    if (record) std::memcpy(&parameters_, record, sizeof parameters_);
    return 1;
}

void QzXToolSelectRectangle::BuildFigures(std::vector<Figure>& out) {
    if (moving_) return AddMoveFigure(out, start_, last_);
    AddBoxFigure(out, Figure::kRect);
}

void QzXToolSelectRectangle::MakeShape(const QzRect& r) {
    QzPoint corners[4] = {
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    QzList polygon(4, 4);
    // These are addresses of local corners, so they must not be deleted and hold good only until
    // this method returns.
    for (QzPoint& corner : corners) polygon.Add(&corner);
    SelectPolygon(&polygon, parameters_.smooth, int16_t(parameters_.feather & 0xFFFF));
}

// ---- ellipse ----

QzXToolSelectEllipse::QzXToolSelectEllipse() : QzXToolSelectBox(kCommand, kKind) {
    shapeCursor_ = currentCursor_ = 73;
}

int QzXToolSelectEllipse::GetParameters(void* out) const {
    if (out) std::memcpy(out, &parameters_, sizeof parameters_);
    return int(sizeof parameters_);
}

int QzXToolSelectEllipse::SetParameters(const void* record) {
    if (record) std::memcpy(&parameters_, record, sizeof parameters_);
    return 1;
}

void QzXToolSelectEllipse::BuildFigures(std::vector<Figure>& out) {
    if (moving_) return AddMoveFigure(out, start_, last_);
    AddBoxFigure(out, Figure::kEllipse);
}

void QzXToolSelectEllipse::BuildEllipsePolygon(const QzRect& box, QzList* list) {
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    const double w = r - l + 1, h = b - t + 1;
    const int hw = (r - l + 1) >> 1, hh = (b - t + 1) >> 1;
    // The ellipse equation multiplied out: a point is inside while 4h²x² + 4w²y² is at most w²h²,
    // with x and y measured from the centre.
    const double limit = w * w * h * h;
    auto append = [list](int x, int y) { list->Add(new QzPoint{int16_t(x), int16_t(y)}); };
    // The top-left quarter: on each row the first column inside the
    // ellipse, a point wherever it changes.
    int previous = -1;
    for (int i = 0; i <= hh; ++i) {
        const double dy = i - hh;
        const double room = (limit - 4.0 * w * w * dy * dy) / (4.0 * h * h);
        // The square root gives an estimate, started one column early against rounding; the loop
        // then settles it by the exact test. In a 10 x 10 box row 1 has room 9, so j starts at 5 -
        // 3 - 1 = 1 and moves on to 2.
        int j = room > 0 ? std::max(0, int(std::floor(hw - std::sqrt(room))) - 1) : hw;
        while (j < hw &&
               4.0 * h * h * double(j - hw) * double(j - hw) + 4.0 * w * w * dy * dy > limit)
            ++j;
        if (j != previous) append(l + j, t + i);
        previous = j;
        // The left edge is reached, so further rows of this quarter could add nothing.
        if (j == 0) break;
    }
    // The count is fixed first because append lengthens the list being read. Going backwards keeps
    // the points in order round the outline: 4 points become 8, then 16.
    const int quarter = list->GetCount();
    for (int k = quarter - 1; k >= 0; --k) {
        const QzPoint p = *static_cast<QzPoint*>(list->GetAt(k));
        append(p.x, b + t - p.y);
    }
    const int half = list->GetCount();
    for (int k = half - 1; k >= 0; --k) {
        const QzPoint p = *static_cast<QzPoint*>(list->GetAt(k));
        append(l + r - p.x, p.y);
    }
}

void QzXToolSelectEllipse::MakeShape(const QzRect& spanned) {
    QzList polygon(100, 50);
    BuildEllipsePolygon(spanned, &polygon);
    SelectPolygon(&polygon, parameters_.smooth, parameters_.feather);
    // Freed only after SelectPolygon has used them, and also when it returned early for want of a
    // document.
    FreeEllipsePoints(polygon);
}
