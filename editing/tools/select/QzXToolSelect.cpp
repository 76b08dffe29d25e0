/*
 * Runs a selection drag from press to release and keeps the inverted band on the window in step
 * with it. A press starts tracking and shows the band, a move takes it off and draws it anew, and
 * a release removes it before the document is touched, then commits a move, deselects, or hands
 * the box to the derived tool's MakeShape. Derived tools describe the band through BuildFigures,
 * and drawn_ remembers what was drawn. The document is looked up through the view on each use, so
 * the helpers cope with having none.
 */
#include "editing/tools/select/QzXToolSelect.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/QzList.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "editing/feedback/QzFeedbackDraw.h"
#include "editing/masks/QzXMaskSelect.h"
#include "editing/tools/QzToolPoints.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/drawing/QzCursor.h"
#include "framework/windows/QzXImageView.h"

QzXToolSelect::QzXToolSelect(int commandId, uint32_t kind) : QzXImageToolBase(commandId, kind) {}

QzXToolSelect::~QzXToolSelect() = default;

void QzXToolSelect::SetCursorCodes(const int16_t codes[3]) {
    shapeCursor_ = codes[0];
    moveCursor_ = codes[1];
    copyCursor_ = codes[2];
    currentCursor_ = shapeCursor_;
}

QzXImageView* QzXToolSelect::ImageView() const { return dynamic_cast<QzXImageView*>(GetView()); }

QzXImageDocument* QzXToolSelect::Document() const {
    QzXImageView* view = ImageView();
    return view ? view->GetImageDocument() : nullptr;
}

QzXImage* QzXToolSelect::TopImage() const {
    QzXImageDocument* document = Document();
    return document ? document->GetTopImage() : nullptr;
}

// ---- tracking ----

void QzXToolSelect::TrackPoint(QPoint point) {
    // Without an image view current_ keeps its last value.
    if (QzXImageView* view = ImageView()) current_ = qztools::ClientToImage(*view, point);
}

int QzXToolSelect::BeginTrack(QPoint point) {
    // A second press during a drag does not move current_; the call returns 1 either way.
    if (!tracking_) {
        tracking_ = true;
        TrackPoint(point);
    }
    return 1;
}

void QzXToolSelect::EndTrack(QPoint point) {
    if (!tracking_) return;
    TrackPoint(point);
    tracking_ = false;
}

// ---- the selection ----

void QzXToolSelect::ClearSelection() {
    QzXImageDocument* document = Document();
    if (!document) return;
    if (document->HasFloatingImage())
        document->DropFloatingItem();
    else if (QzXImage* top = document->GetTopImage())
        QzXMaskSelect().Deselect(top);
    // The top picture is asked for again, because dropping the floating picture puts another one
    // on top.
    document->ResetItemFeedback(document->GetTopImage());
}

void QzXToolSelect::ClearSelectionIfNew() {
    if (combineMode_ == QzXMaskSelect::kNew) return ClearSelection();
    // In the other modes the old mask has to survive, since the new shape is combined with it;
    // only the outline is reset.
    if (QzXImageDocument* document = Document())
        document->ResetItemFeedback(document->GetTopImage());
}

bool QzXToolSelect::IsPointInSelection(QzPoint point) const {
    QzXImageDocument* document = Document();
    QzXImage* top = document ? document->GetTopImage() : nullptr;
    if (!top) return false;
    if (document->HasFloatingImage()) {
        const QzRect base = document->GetImageItemRect(document->GetBaseImage());
        const QzRect floating = document->GetImageItemRect(top);
        // The point goes from base to floating coordinates: with the base item at (0, 0) and the
        // floating one at (30, 20), point (50, 60) becomes (20, 40).
        point.x = int16_t(point.x + base.left - floating.left);
        point.y = int16_t(point.y + base.top - floating.top);
    }
    return top->IsPointSelected(point) != 0;
}

QzPoint QzXToolSelect::KeepMoveOnPicture(QzPoint origin, QzPoint point) const {
    QzXImageView* view = ImageView();
    QzXImageDocument* document = Document();
    QzXImage* top = document ? document->GetTopImage() : nullptr;
    QzXImage* base = document ? document->GetBaseImage() : nullptr;
    if (!view || !top || !base) return point;
    int numerator = 1, denominator = 1;
    view->GetZoom(&numerator, &denominator);
    // An 8-pixel square of the screen in picture pixels, rounded up.
    const int strip = std::max(1, (kMoveStrip * denominator + numerator - 1) / numerator);
    // The selected part, not the whole picture item: a selection in the base
    // picture sits inside an item as large as the picture.
    QzRect selection;
    top->GetSelectionRect(selection);
    const QzRect item = document->GetImageItemRect(top);
    const int dx = point.x - origin.x, dy = point.y - origin.y;
    const int left = selection.left + item.left + dx, right = selection.right + item.left + dx;
    const int top_ = selection.top + item.top + dy, bottom = selection.bottom + item.top + dy;
    const int width = base->GetWidth(), height = base->GetHeight();
    int shiftX = 0, shiftY = 0;
    // With strip 8, a selection whose right edge was dragged to -10 is shifted by 18, so that edge
    // ends at 8. In a picture 100 wide, a left edge at 105 passes 92 and is shifted by -13.
    if (right < strip)
        shiftX = strip - right;
    else if (left > width - strip)
        shiftX = width - strip - left;
    // Each axis is corrected alone, so a drag stopped at one edge can still slide along it.
    if (bottom < strip)
        shiftY = strip - bottom;
    else if (top_ > height - strip)
        shiftY = height - strip - top_;
    return QzPoint{int16_t(point.x + shiftX), int16_t(point.y + shiftY)};
}

void QzXToolSelect::CommitMove(QzPoint origin, QzPoint point, bool copy) {
    QzXImageDocument* document = Document();
    if (!document) return;
    // Pushed before the lift, so that undo takes back the lift and the offset together.
    document->PushUndoSnapshot();
    // A picture that floats already is just offset, so copy has no effect on it.
    if (!document->HasFloatingImage()) document->FloatSelection(copy ? 0 : 1);
    // Tested again because the lift may have produced nothing; the top picture would then be the
    // base, which must not be offset.
    if (document->HasFloatingImage())
        document->OffsetImageItem(document->GetTopImage(), point.x - origin.x, point.y - origin.y);
}

void QzXToolSelect::SelectPolygon(QzList* points, int16_t smooth, int16_t feather) {
    QzXImageDocument* document = Document();
    if (!document) return;
    document->PushUndoSnapshot();
    ClearSelectionIfNew();
    // Read after the clearing, which may have dropped the picture that was on top.
    if (QzXImage* top = document->GetTopImage()) {
        // The mask builder's status is not shown: a shape it cannot make
        // leaves the cleared selection.
        QzXMaskSelect().MakeFromPolygon(top, points, combineMode_, smooth, feather);
        document->ResetItemFeedback(top);
    }
}

int16_t QzXToolSelect::PathFeather() const {
    QzXImage* top = TopImage();
    return top && top->GetPixelType() == kQzPixIndexed ? 0 : 1;
}

// ---- cursors ----

void QzXToolSelect::SetMoveCursor(int modifiers) {
    currentCursor_ = IsCopyModifier(modifiers) ? copyCursor_ : moveCursor_;
}

void QzXToolSelect::SetShapeCursor(int) { currentCursor_ = shapeCursor_; }

int QzXToolSelect::OnSetCursor(QzView*, QPoint point, int modifiers) {
    if (QzXImageView* view = ImageView()) {
        const QzPoint at = qztools::ClientToImage(*view, point);
        // The move cursor stays for a whole move, even when the pointer leaves the selection,
        // while a shape being drawn keeps its own cursor over the old selection. The point is held
        // in a local, so asking for a cursor does not disturb current_.
        if ((!tracking_ && combineMode_ == QzXMaskSelect::kNew && IsPointInSelection(at)) ||
            moving_)
            SetMoveCursor(modifiers);
        else
            SetShapeCursor(modifiers);
    } else {
        SetShapeCursor(modifiers);
    }
    QzSetCursor(currentCursor_);
    return 1;
}

// ---- life cycle ----

void QzXToolSelect::OnDoubleClick(QzView*, QPoint point, int) {
    if (!tracking_) TrackPoint(point);
}

void QzXToolSelect::Cancel(QzView*) {
    // This call also sets onScreen_ to false and empties drawn_, so neither is reset below.
    if (onScreen_) DrawShapeFeedback();
    tracking_ = false;
    feedbackShown_ = false;
    moving_ = false;
}

void QzXToolSelect::DrawFeedback() {
    // Of the two calls around a repaint, the first finds the band on the window and removes it;
    // the second draws it again because feedbackShown_ is still set.
    if (feedbackShown_ || onScreen_) DrawShapeFeedback();
}

void QzXToolSelect::Activate(QzView* view) {
    // Selected again in the middle of something: the band goes first, from
    // the window it is on.
    if (onScreen_) DrawShapeFeedback();
    QzXImageToolBase::Activate(view);
    tracking_ = false;
    feedbackShown_ = false;
    onScreen_ = false;
    drawn_.clear();
}

void QzXToolSelect::OnViewActivated(QzView* view) {
    // XorFigure draws through GetView(), so the old band has to go before the base class takes
    // note of the new view.
    if (onScreen_) DrawShapeFeedback();
    QzXImageToolBase::OnViewActivated(view);
    tracking_ = false;
    feedbackShown_ = false;
    onScreen_ = false;
    drawn_.clear();
}

void QzXToolSelect::OnViewDeactivated(QzView* view) { Cancel(view); }

void QzXToolSelect::OnViewDestroyed(QzView* view) {
    // The window and what was drawn on it go together.
    if (view == GetView()) {
        // Set before Cancel, which would otherwise draw on the window that is going away. When
        // another view is destroyed, Cancel takes the band off as usual.
        onScreen_ = false;
        drawn_.clear();
    }
    Cancel(view);
    QzXImageToolBase::OnViewDestroyed(view);
}

// ---- the rubber band ----

void QzXToolSelect::XorFigure(const Figure& figure) {
    QzXImageView* view = ImageView();
    if (!view) return;
    switch (figure.kind) {
    case Figure::kRect:
        DrawFeedbackRect(view, figure.rect, QzFeedback::kInvert, penWidth_);
        break;
    case Figure::kEllipse:
        DrawFeedbackEllipse(view, figure.rect, QzFeedback::kInvert, penWidth_);
        break;
    case Figure::kLine:
        DrawFeedbackLine(view, figure.a, figure.b, QzFeedback::kInvert, penWidth_);
        break;
    case Figure::kMove:
        // The figure holds two points but no picture, so the same picture must be on top when the
        // band is drawn and when it is removed.
        if (QzXImageDocument* document = view->GetImageDocument())
            document->DrawImageItemFeedbackAt(view, document->GetTopImage(), figure.a, figure.b);
        break;
    }
}

// Each call flips the band, so a refresh takes two calls with the state change between them.
// penWidth_ is not stored in the figures and must not change while the band is shown.
void QzXToolSelect::DrawShapeFeedback() {
    if (onScreen_) {
        for (const Figure& figure : drawn_) XorFigure(figure);
        drawn_.clear();
        onScreen_ = false;
        return;
    }
    drawn_.clear();
    BuildFigures(drawn_);
    for (const Figure& figure : drawn_) XorFigure(figure);
    onScreen_ = true;
}

void QzXToolSelect::AddMoveFigure(std::vector<Figure>& out, QzPoint origin, QzPoint point) const {
    Figure figure;
    figure.kind = Figure::kMove;
    figure.a = origin;
    figure.b = point;
    out.push_back(figure);
}

void QzXToolSelect::AddLineFigure(std::vector<Figure>& out, QzPoint from, QzPoint to) const {
    QzXImageView* view = ImageView();
    if (!view) return;
    Figure figure;
    figure.kind = Figure::kLine;
    // Converted once and stored as window points, so the erasing pass hits the same pixels even if
    // the zoom has changed since.
    figure.a = qztools::ImageToClient(*view, from);
    figure.b = qztools::ImageToClient(*view, to);
    out.push_back(figure);
}

void QzXToolSelect::XorSegment(QzPoint from, QzPoint to) {
    if (!onScreen_) return;
    std::vector<Figure> piece;
    AddLineFigure(piece, from, to);
    for (const Figure& figure : piece) {
        XorFigure(figure);
        // Recorded as well as drawn, or the next removal would leave this segment behind.
        drawn_.push_back(figure);
    }
}

// ---- shapes spanned by two corners ----

QzRect QzXToolSelectBox::SpannedRect() const {
    // Start (40, 10) and last (15, 30) give left 15, top 10, right 40, bottom 30, whichever way
    // the drag went.
    return QzRect(std::min(start_.x, last_.x), std::min(start_.y, last_.y),
                  std::max(start_.x, last_.x), std::max(start_.y, last_.y));
}

void QzXToolSelectBox::AddBoxFigure(std::vector<Figure>& out, Figure::Kind kind) const {
    QzXImageView* view = ImageView();
    if (!view) return;
    Figure figure;
    figure.kind = kind;
    figure.rect = qztools::ImageToClientRect(*view, SpannedRect());
    out.push_back(figure);
}

int QzXToolSelectBox::OnButtonDown(QzView*, QPoint point, int) {
    BeginTrack(point);
    // Both corners are set before the band is drawn, because the figures are built from them; the
    // first band is therefore a single point.
    start_ = last_ = current_;
    if (combineMode_ == QzXMaskSelect::kNew && IsPointInSelection(current_)) moving_ = true;
    feedbackShown_ = true;
    DrawShapeFeedback();
    return 1;
}

void QzXToolSelectBox::OnMouseMove(QzView*, QPoint point, int modifiers) {
    TrackPoint(point);
    if (tracking_) {
        const QzPoint next = moving_ ? KeepMoveOnPicture(start_, current_) : current_;
        // An unchanged point skips the redraw, which avoids flicker.
        if (next.x != last_.x || next.y != last_.y) {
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
    if (combineMode_ == QzXMaskSelect::kNew && IsPointInSelection(current_))
        SetMoveCursor(modifiers);
    else
        SetShapeCursor(modifiers);
}

void QzXToolSelectBox::OnButtonUp(QzView*, QPoint point, int modifiers) {
    if (!tracking_) return;
    EndTrack(point);
    // The band goes before the document changes, since a move figure is drawn from the current top
    // picture.
    if (IsFeedbackOnScreen()) DrawShapeFeedback();
    feedbackShown_ = false;
    // last_ is the point the band showed, already limited for a move; EndTrack has updated only
    // current_.
    end_ = last_;
    QzXImageDocument* document = Document();
    if (!document) {
        moving_ = false;
        return;
    }
    // Checked ahead of the click test, so a press that began a move does not end in a deselect,
    // however short it was.
    if (moving_) {
        CommitMove(start_, end_, IsCopyModifier(modifiers));
        moving_ = false;
        return;
    }
    // From (50, 50), a release at (52, 49) counts as a click, while one at (53, 50) makes a shape.
    if (std::abs(start_.x - last_.x) <= kClickSlop && std::abs(start_.y - last_.y) <= kClickSlop) {
        document->PushUndoSnapshot();
        ClearSelection();
        return;
    }
    // No snapshot is pushed on this path, so MakeShape has to see to it, as SelectPolygon does.
    MakeShape(SpannedRect());
}
