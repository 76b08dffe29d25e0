/*
 * Collects points from mouse events and turns them into a selection, or moves the selection that
 * is already there. In new-selection mode a press inside the selection starts a move; otherwise
 * the press begins or continues a shape. The drag tools add a point whenever the tracked position
 * changes and hand the list to Finish() on release, while the polygon tool keeps its state across
 * several presses and ends on the double click. BuildFigures makes the outline from the same
 * fields the handlers change, so they redraw or extend it as those fields change.
 */
#include "editing/tools/select/QzXToolSelectPaths.h"

#include <cstdlib>
#include <cstring>

#include "core/base/QzList.h"
#include "core/image/QzXImage.h"
#include "editing/masks/QzXMaskSelect.h"
#include "editing/masks/QzXWandSelect.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/drawing/QzCursor.h"

namespace {

bool SamePoint(QzPoint a, QzPoint b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// ---- point lists ----

QzToolPointList::QzToolPointList() : list_(new QzList(100, 50)) {}

QzToolPointList::~QzToolPointList() {
    Clear();
    delete list_;
}

// Each point gets a heap record of its own, so equal points still have different addresses;
// RemoveAt depends on that.
void QzToolPointList::Append(QzPoint point) { list_->Add(new QzPoint(point)); }

void QzToolPointList::Clear() {
    // The records go first: once RemoveAll has emptied the list, nothing would point to them any
    // more.
    for (int i = 0; i < list_->GetCount(); ++i) delete static_cast<QzPoint*>(list_->GetAt(i));
    list_->RemoveAll();
}

int QzToolPointList::Count() const { return list_->GetCount(); }

QzPoint QzToolPointList::At(int index) const {
    const auto* point = static_cast<const QzPoint*>(list_->GetAt(index));
    // A null record reads as (0, 0), which looks like a real point. Last() on an empty list asks
    // for index -1, so callers test Count() first.
    return point ? *point : QzPoint{0, 0};
}

void QzToolPointList::RemoveAt(int index) {
    auto* point = static_cast<QzPoint*>(list_->GetAt(index));
    // The list finds the entry by its address, so it is taken out before the record is freed.
    // RemoveIf walks from the end, which keeps the indices still to be visited unchanged.
    list_->Remove(point);
    delete point;
}

// ---- paths dragged with the button down ----

void QzXToolSelectPath::Activate(QzView* view) {
    QzXToolSelect::Activate(view);
    points_.Clear();
}

void QzXToolSelectPath::Deactivate() {
    QzXToolSelect::Deactivate();
    points_.Clear();
}

int QzXToolSelectPath::OnButtonDown(QzView*, QPoint point, int) {
    BeginTrack(point);
    start_ = last_ = current_;
    // Only new-selection mode moves the selection. In the other modes a press inside it starts a
    // path, so that an area can be combined with it.
    if (combineMode_ == QzXMaskSelect::kNew && IsPointInSelection(current_))
        moving_ = true;
    else
        points_.Append(start_);
    feedbackShown_ = true;
    // A path shows nothing until it has two points; a move shows the
    // selection where it is.
    DrawShapeFeedback();
    return 1;
}

void QzXToolSelectPath::OnMouseMove(QzView*, QPoint point, int modifiers) {
    TrackPoint(point);
    if (tracking_) {
        if (moving_) {
            // The point kept by KeepMoveOnPicture, not the raw mouse position, goes into last_;
            // the outline and the committed move both use it.
            const QzPoint next = KeepMoveOnPicture(start_, current_);
            if (!SamePoint(next, last_)) {
                // The outline still on screen belongs to the old last_, so this call has to come
                // before the assignment and the second call after it.
                if (IsFeedbackOnScreen()) DrawShapeFeedback();
                last_ = next;
                DrawShapeFeedback();
            }
            SetMoveCursor(modifiers);
        } else {
            // Repeated positions are skipped: (5,5), (5,5), (6,5) gives two points. Only the new
            // segment is drawn, and last_ has to stay equal to the last point appended for it to
            // join the path.
            if (!SamePoint(current_, last_)) {
                points_.Append(current_);
                XorSegment(last_, current_);
                last_ = current_;
            }
            SetShapeCursor(modifiers);
        }
        return;
    }
    if (combineMode_ == QzXMaskSelect::kNew && IsPointInSelection(current_))
        SetMoveCursor(modifiers);
    else
        SetShapeCursor(modifiers);
}

void QzXToolSelectPath::OnButtonUp(QzView*, QPoint point, int modifiers) {
    if (!tracking_) return;
    EndTrack(point);
    if (IsFeedbackOnScreen()) DrawShapeFeedback();
    feedbackShown_ = false;
    // The end is the last point the mouse moves recorded. The release position itself is not
    // appended to the path.
    end_ = last_;
    if (moving_) {
        // The move flag is reset only after the outline was handled above, because BuildFigures
        // chooses between the move figure and the path by it.
        CommitMove(start_, end_, IsCopyModifier(modifiers));
        moving_ = false;
    } else if (Document()) {
        Finish();
    }
    points_.Clear();
}

void QzXToolSelectPath::BuildFigures(std::vector<Figure>& out) {
    if (moving_) return AddMoveFigure(out, start_, last_);
    // Starting at 1 pairs each point with the one before it: n points give n - 1 segments, and a
    // single point gives none.
    for (int i = 1; i < points_.Count(); ++i) AddLineFigure(out, points_.At(i - 1), points_.At(i));
}

// ---- free-hand ----

QzXToolSelectLasso::QzXToolSelectLasso() : QzXToolSelectPath(kCommand, kKind) {
    shapeCursor_ = currentCursor_ = 8;
}

int QzXToolSelectLasso::GetParameters(void* out) const {
    // With a null buffer only the size is reported, so a caller can ask for it before allocating.
    if (out) std::memcpy(out, &parameters_, sizeof parameters_);
    return int(sizeof parameters_);
}

int QzXToolSelectLasso::SetParameters(const void* record) {
    if (record) std::memcpy(&parameters_, record, sizeof parameters_);
    return 1;
}

void QzXToolSelectLasso::Finish() {
    // Document() is used unchecked below; OnButtonUp calls Finish() only when there is one.
    if (points_.Count() > 1) {
        // Two points enclose nothing: the selection is only cleared.
        parameters_.feather = PathFeather();
        SelectPolygon(points_.GetList(), parameters_.smooth, parameters_.feather);
        return;
    }
    // The snapshot precedes the clearing, so that undo brings the old selection back.
    Document()->PushUndoSnapshot();
    ClearSelection();
}

// ---- magic wand ----

QzXToolSelectWand::QzXToolSelectWand() : QzXToolSelectPath(kCommand, kKind) {
    shapeCursor_ = currentCursor_ = 11;
}

int QzXToolSelectWand::GetParameters(void* out) const {
    if (out) std::memcpy(out, &parameters_, sizeof parameters_);
    return int(sizeof parameters_);
}

int QzXToolSelectWand::SetParameters(const void* record) {
    if (record) std::memcpy(&parameters_, record, sizeof parameters_);
    return 1;
}

void QzXToolSelectWand::GetParameters(int16_t tolerances[6]) const {
    // The size comes from the member array, 12 bytes. The argument is really a pointer, and its
    // sizeof would be the size of a pointer.
    std::memcpy(tolerances, parameters_.tolerances, sizeof parameters_.tolerances);
}

void QzXToolSelectWand::SetParameters(const int16_t tolerances[6]) {
    std::memcpy(parameters_.tolerances, tolerances, sizeof parameters_.tolerances);
}

void QzXToolSelectWand::Finish() {
    QzXImageDocument* document = Document();
    document->PushUndoSnapshot();
    ClearSelection();
    QzXImage* top = document->GetTopImage();
    if (!top || points_.Count() == 0) return;
    const int width = top->GetWidth(), height = top->GetHeight();
    // Seeds dragged past the edge are dropped before the image is searched. In a picture 100 wide,
    // x = 99 stays and x = 100 goes.
    points_.RemoveIf(
        [&](QzPoint p) { return p.x < 0 || p.y < 0 || p.x >= width || p.y >= height; });
    const int16_t* t = parameters_.tolerances;
    QzXWandSelect wand;
    wand.SetTolerances(t[0], t[1], t[2], t[3], t[4], t[5]);
    // The region is made with kNew whatever combineMode_ says, which fits the selection having
    // been cleared above.
    wand.MakeRegion(top, points_.GetList(), QzXMaskSelect::kNew, parameters_.smooth,
                    parameters_.feather);
    document->ResetItemFeedback(top);
}

// ---- polygon ----

QzXToolSelectPolygon::QzXToolSelectPolygon() : QzXToolSelect(kCommand, kKind) {
    shapeCursor_ = currentCursor_ = 73;
}

int QzXToolSelectPolygon::GetParameters(void* out) const {
    if (out) std::memcpy(out, &parameters_, sizeof parameters_);
    return int(sizeof parameters_);
}

int QzXToolSelectPolygon::SetParameters(const void* record) {
    if (record) std::memcpy(&parameters_, record, sizeof parameters_);
    return 1;
}

void QzXToolSelectPolygon::Activate(QzView* view) {
    // Activating the tool again while it is active must not throw away the vertices collected so
    // far.
    if (IsActive()) return;
    QzXToolSelect::Activate(view);
    ClearVertices();
    inProgress_ = false;
}

void QzXToolSelectPolygon::Deactivate() {
    QzXToolSelect::Deactivate();
    ClearVertices();
}

void QzXToolSelectPolygon::Cancel(QzView* view) {
    QzXToolSelect::Cancel(view);
    ClearVertices();
    inProgress_ = false;
}

void QzXToolSelectPolygon::OnViewActivated(QzView* view) {
    QzXToolSelect::OnViewActivated(view);
    ClearVertices();
    inProgress_ = false;
}

int QzXToolSelectPolygon::OnSetCursor(QzView* view, QPoint point, int modifiers) {
    // No move of the selection while vertices are being collected.
    if (!inProgress_) return QzXToolSelect::OnSetCursor(view, point, modifiers);
    SetShapeCursor(modifiers);
    QzSetCursor(currentCursor_);
    return 1;
}

int QzXToolSelectPolygon::OnButtonDown(QzView*, QPoint point, int) {
    BeginTrack(point);
    // A move can start only between polygons: once one is in progress, a press inside the
    // selection is a vertex like any other.
    if (!inProgress_ && combineMode_ == QzXMaskSelect::kNew && IsPointInSelection(current_)) {
        moveStart_ = last_ = current_;
        moving_ = true;
        feedbackShown_ = true;
        DrawShapeFeedback();
        return 1;
    }
    if (IsFeedbackOnScreen()) DrawShapeFeedback();
    inProgress_ = true;
    // The first press makes all three points equal, so the test below falls to the empty list and
    // stores the press as the first vertex.
    if (vertices_.Count() == 0) pending_ = previous_ = current_;
    last_ = current_;
    // A released point becomes a vertex only at the next press. Drag from A to B: the press stores
    // A, the release sets previous_ to A and pending_ to B, and the next press stores B.
    if (vertices_.Count() == 0 || !SamePoint(pending_, previous_)) {
        // A double click's second press may bring the same vertex again.
        if (vertices_.Count() == 0 || !SamePoint(vertices_.Last(), pending_))
            vertices_.Append(pending_);
    }
    feedbackShown_ = true;
    DrawShapeFeedback();
    return 1;
}

void QzXToolSelectPolygon::OnMouseMove(QzView*, QPoint point, int modifiers) {
    TrackPoint(point);
    if (tracking_) {
        // Only a move is kept on the picture; the free end of an edge follows the mouse as it is.
        const QzPoint next = moving_ ? KeepMoveOnPicture(moveStart_, current_) : current_;
        if (!SamePoint(next, last_)) {
            if (IsFeedbackOnScreen()) DrawShapeFeedback();
            last_ = next;
            DrawShapeFeedback();
        }
        if (moving_)
            SetMoveCursor(modifiers);
        else
            SetShapeCursor(modifiers);
        return;
    }
    if (!inProgress_ && combineMode_ == QzXMaskSelect::kNew && IsPointInSelection(current_))
        SetMoveCursor(modifiers);
    else
        SetShapeCursor(modifiers);
}

void QzXToolSelectPolygon::OnButtonUp(QzView*, QPoint point, int modifiers) {
    if (!tracking_) return;
    EndTrack(point);
    QzXImageDocument* document = Document();
    if (moving_) {
        if (IsFeedbackOnScreen()) DrawShapeFeedback();
        feedbackShown_ = false;
        moveEnd_ = last_;
        CommitMove(moveStart_, moveEnd_, IsCopyModifier(modifiers));
        moving_ = false;
        return;
    }
    if (IsFeedbackOnScreen()) DrawShapeFeedback();
    // Applies to the first edge alone, when pending_ is still the press position. The second press
    // stores a second vertex, so later clicks without a drag pass and set corners.
    if (vertices_.Count() <= 1 && std::abs(current_.x - pending_.x) <= kClickSlop &&
        std::abs(current_.y - pending_.y) <= kClickSlop) {
        // The first edge has to be dragged: a click deselects.
        feedbackShown_ = false;
        inProgress_ = false;
        ClearVertices();
        if (document) {
            document->PushUndoSnapshot();
            ClearSelection();
        }
        return;
    }
    previous_ = pending_;
    // With last_ equal to pending_ there is no loose segment until the mouse is dragged again.
    pending_ = last_ = current_;
    DrawShapeFeedback();
}

void QzXToolSelectPolygon::OnDoubleClick(QzView*, QPoint point, int) {
    if (!tracking_) TrackPoint(point);
    // The press that came with the double click ends here; its release
    // must not count as a click of its own.
    tracking_ = false;
    if (IsFeedbackOnScreen()) DrawShapeFeedback();
    if (moving_) {
        // The second press started a move of its own: dropped.
        moving_ = false;
        feedbackShown_ = false;
        return;
    }
    // The released point may not be stored yet. If the second press already stored it, the
    // comparison with the last vertex prevents a duplicate.
    if (vertices_.Count() == 0 || !SamePoint(pending_, previous_))
        if (vertices_.Count() == 0 || !SamePoint(vertices_.Last(), pending_))
            vertices_.Append(pending_);
    feedbackShown_ = false;
    inProgress_ = false;
    moveEnd_ = last_;
    if (QzXImageDocument* document = Document()) {
        if (vertices_.Count() > 1) {
            parameters_.feather = PathFeather();
            SelectPolygon(vertices_.GetList(), parameters_.smooth, parameters_.feather);
        } else {
            document->PushUndoSnapshot();
            ClearSelection();
        }
    }
    ClearVertices();
}

void QzXToolSelectPolygon::BuildFigures(std::vector<Figure>& out) {
    if (moving_) return AddMoveFigure(out, moveStart_, last_);
    const int count = vertices_.Count();
    for (int i = 1; i < count; ++i) AddLineFigure(out, vertices_.At(i - 1), vertices_.At(i));
    // With vertices A and B, pending_ at C and the mouse held at D, the figures are AB, BC and CD.
    // The closing edge back to A is not drawn.
    if (count > 0 && !SamePoint(vertices_.Last(), pending_))
        AddLineFigure(out, vertices_.Last(), pending_);
    if (tracking_ && inProgress_ && !SamePoint(pending_, last_))
        AddLineFigure(out, pending_, last_);
}
