/*
 * Turns a frame of seven points with the pointer and rebuilds the turned picture in the document
 * at each release. A press picks the pivot and start angle, moves turn the unturned frame in
 * reference_ into handles_, and the release adds dragAngle_ to totalAngle_ and makes the preview.
 * Commit settles that preview and ClearState forgets it, in that order, since Commit still reads
 * hadMask_. The frame is drawn by inversion, so it must be hidden before handles_ or handlesShown_
 * change and shown again afterwards.
 */
#include "editing/tools/transform/QzXToolRotate.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/views/QzXResizedImage.h"
#include "core/views/QzXRotatedImage.h"
#include "core/views/QzXRotater.h"
#include "editing/feedback/QzFeedbackDraw.h"
#include "editing/tools/QzToolPoints.h"
#include "framework/documents/QzXDisplayList.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/drawing/QzCursor.h"
#include "framework/services/QzXToolManager.h"
#include "framework/windows/QzXImageView.h"

namespace {
// The pivot of each dragged handle: the opposite corner, or the centre for
// the spokes.
int PivotOf(int hit) {
    // Corners are numbered clockwise, so the opposite one is two further on: 0 pairs with 2 and 1
    // with 3.
    switch (hit) {
    case QzXToolRotate::kTopLeft:
        return 2;
    case QzXToolRotate::kTopRight:
        return 3;
    case QzXToolRotate::kBottomRight:
        return 0;
    case QzXToolRotate::kBottomLeft:
        return 1;
    default:
        return 6;
    }
}
}  // namespace

// The arctangent covers only half a turn, so the signs of dx and dy choose the offset. With dx and
// dy both 10, a is 450 and the answer -450; with dx -10 and dy 10, a is -450 and the answer -1350.
// The axes are answered first, which also keeps dx out of the division when it is 0.
int QzXToolRotate::AngleTo(QzPoint pivot, QzPoint point) {
    const int dx = point.x - pivot.x, dy = point.y - pivot.y;
    if (dy == 0) return dx < 0 ? -1800 : 0;
    if (dx == 0) return dy < 0 ? -2700 : -900;
    const int a = int(std::trunc(std::atan(double(dy) / double(dx)) * kTenthsPerRadian));
    if (dx > 0 && dy > 0) return -a;
    if (dx < 0) return -(a + 1800);
    return -(a + 3600);
}

QzXImageView* QzXToolRotate::ImageView() const { return dynamic_cast<QzXImageView*>(GetView()); }

QzXImageDocument* QzXToolRotate::Document() const {
    QzXImageView* view = ImageView();
    return view ? view->GetImageDocument() : nullptr;
}

// Leaves leaving_ alone: Finish calls this before it tests that flag, and clearing it here would
// let ToolFinished run during a tool switch.
void QzXToolRotate::ClearState() {
    dragging_ = feedbackShown_ = handlesShown_ = preview_ = hadMask_ = false;
    cursor_ = 0;
    current_ = last_ = pivot_ = QzPoint{0, 0};
    pivotHandle_ = 6;
    bounds_ = QzRect(0, 0, 0, 0);
    std::fill(std::begin(handles_), std::end(handles_), QzPoint{0, 0});
    std::fill(std::begin(reference_), std::end(reference_), QzPoint{0, 0});
    startAngle_ = dragAngle_ = totalAngle_ = 0;
}

// For a rectangle from (0, 0) to (100, 80) the centre is (50, 40) and the spokes end at (75, 40)
// and (50, 20). HitTest depends on the clockwise order of the corners.
void QzXToolRotate::SetHandles(const QzRect& r) {
    const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
    const int cx = (l + rt) / 2, cy = (t + b) / 2;
    handles_[0] = QzPoint{int16_t(l), int16_t(t)};
    handles_[1] = QzPoint{int16_t(rt), int16_t(t)};
    handles_[2] = QzPoint{int16_t(rt), int16_t(b)};
    handles_[3] = QzPoint{int16_t(l), int16_t(b)};
    handles_[6] = QzPoint{int16_t(cx), int16_t(cy)};
    handles_[4] = QzPoint{int16_t(cx + (rt - l) / 4), int16_t(cy)};
    handles_[5] = QzPoint{int16_t(cx), int16_t(cy - (b - t) / 4)};
}

void QzXToolRotate::Activate(QzView* view) {
    if (IsActive()) return;
    QzXImageToolBase::Activate(view);
    ClearState();
    QzXImageDocument* document = Document();
    QzXImage* top = document ? document->GetTopImage() : nullptr;
    if (!top) return;
    hadMask_ = top->HasMask() != 0;
    QzRect rect = top->GetBounds();
    if (hadMask_) top->GetSelectionRect(rect);
    const QzRect item = document->GetImageItemRect(top);
    // The rectangle is relative to the image, while the handles are in picture coordinates, so the
    // item's position is added.
    rect.Offset(item.left, item.top);
    SetHandles(rect);
    std::copy(std::begin(handles_), std::end(handles_), std::begin(reference_));
    handlesShown_ = true;
    ShowFeedback();
}

void QzXToolRotate::Deactivate() {
    // A switch to another tool fixes the rotation, but the manager is
    // already choosing the next tool: finishing here would activate the
    // remembered selection tool behind its back.
    leaving_ = true;
    QzXImageToolBase::Deactivate();
    leaving_ = false;
}

// Drawing the same shape twice restores the pixels, so this both shows and erases the frame. An
// erasing call needs the same handles_, handlesShown_ and view position as the drawing one, or
// traces remain.
void QzXToolRotate::XorDrawShape() {
    QzXImageView* view = ImageView();
    if (!view) return;
    QzPoint client[kHandles];
    for (int i = 0; i < kHandles; ++i) client[i] = view->ImageToClientPoint(handles_[i], false);
    static constexpr int kLines[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 6}, {5, 6}};
    for (const auto& line : kLines)
        DrawFeedbackLine(view, client[line[0]], client[line[1]], QzFeedback::kInvert, 1);
    if (handlesShown_) XorDrawHandles();
}

void QzXToolRotate::XorDrawHandles() {
    QzXImageView* view = ImageView();
    if (!view) return;
    const int half = kHandleSize / 2;
    for (int i = 0; i < 6; ++i) {
        const QzPoint c = view->ImageToClientPoint(handles_[i], false);
        const QzRect box(int16_t(c.x - half), int16_t(c.y - half), int16_t(c.x + half),
                         int16_t(c.y + half));
        DrawFeedbackRect(view, box, QzFeedback::kFillBlack | QzFeedback::kInvert, 1);
    }
}

void QzXToolRotate::HideFeedback() {
    if (!feedbackShown_) return;
    XorDrawShape();
    feedbackShown_ = false;
}

void QzXToolRotate::ShowFeedback() {
    if (feedbackShown_) return;
    feedbackShown_ = true;
    XorDrawShape();
}

// Draws without changing feedbackShown_, so it fits only where the frame's pixels have been
// painted over; otherwise it would erase them.
void QzXToolRotate::DrawFeedback() {
    if (feedbackShown_) XorDrawShape();
}

// Handles are tested first, in client pixels, up to 4 either way from their centre, so they win
// over the inside and keep their size at any zoom. The inside test then needs a positive cross
// product for all four edges, which holds for clockwise corners at any angle; a point exactly on
// an edge counts as outside.
int QzXToolRotate::HitTest(QPoint client) const {
    QzXImageView* view = ImageView();
    if (!view) return kOutside;
    const int half = kHandleSize / 2;
    static constexpr int kOrder[6] = {0, 1, 2, 3, 4, 5};
    for (int i : kOrder) {
        const QzPoint c = view->ImageToClientPoint(handles_[i], false);
        if (std::abs(client.x() - c.x) <= half && std::abs(client.y() - c.y) <= half)
            return i >= 4 ? int(kSpoke) : i;
    }
    const QzPoint p = qztools::ClientToImage(*view, client);
    for (int i = 0; i < 4; ++i) {
        const QzPoint s = handles_[i], e = handles_[(i + 1) % 4];
        const long cross = long(p.y - s.y) * long(e.x - s.x) - long(e.y - s.y) * long(p.x - s.x);
        if (cross <= 0) return kOutside;
    }
    return kInside;
}

int QzXToolRotate::OnSetCursor(QzView* view, QPoint, int) {
    QzSetCursor(view && view == GetView() ? cursor_ : 0);
    return 1;
}

int QzXToolRotate::OnButtonDown(QzView* view, QPoint point, int) {
    if (dragging_) return 1;
    QzXImageView* imageView = ImageView();
    if (!imageView || view != GetView()) return 0;
    current_ = qztools::ClientToImage(*imageView, point);
    const int hit = HitTest(point);
    if (hit == kOutside) return 0;
    if (hit == kInside) {
        if (totalAngle_ != 0) {
            HideFeedback();
            Commit();
            ClearState();
            if (QzXToolManager* tools = QzXToolManager::Get()) tools->ToolFinished(this);
        }
        return 0;
    }
    dragging_ = true;
    QzXImage* base = Document() ? Document()->GetBaseImage() : nullptr;
    if (base) bounds_ = QzRect(2, 2, int16_t(base->GetWidth() - 2), int16_t(base->GetHeight() - 2));
    HideFeedback();
    handlesShown_ = false;
    pivotHandle_ = PivotOf(hit);
    pivot_ = handles_[pivotHandle_];
    last_ = current_;
    const int dx = handles_[pivotHandle_].x - reference_[pivotHandle_].x;
    const int dy = handles_[pivotHandle_].y - reference_[pivotHandle_].y;
    // Moves the unturned frame so that its pivot lies on the pivot's present place; turning it by
    // totalAngle_ then gives the frame now shown. If corner 2 has gone from (100, 80) to (110,
    // 70), all seven points shift by (10, -10). Without this the frame would jump when a second
    // drag uses another pivot.
    for (QzPoint& r : reference_) r = QzPoint{int16_t(r.x + dx), int16_t(r.y + dy)};
    startAngle_ = AngleTo(pivot_, current_);
    dragAngle_ = 0;
    ShowFeedback();
    return 1;
}

void QzXToolRotate::OnMouseMove(QzView* view, QPoint point, int) {
    QzXImageView* imageView = ImageView();
    if (!imageView || view != GetView()) return;
    if (!dragging_) {
        const int hit = HitTest(point);
        cursor_ = hit >= 0 && hit <= kSpoke       ? kHandleCursor
                  : hit == kInside && totalAngle_ ? kInsideCursor
                                                  : 0;
        return;
    }
    const QzPoint at = qztools::ClientToImage(*imageView, point);
    if (at.x == last_.x && at.y == last_.y) return;
    HideFeedback();
    const int a = AngleTo(pivot_, at);
    QzPoint turned[kHandles];
    int inside = 0;
    for (int i = 0; i < kHandles; ++i) {
        // Each move turns reference_ afresh by the whole angle, so rounding does not build up from
        // move to move. A drag from right of the pivot, 0, to straight below it, -900, adds 0 -
        // (-900) = 900.
        RotatePoint(turned[i], reference_[i], pivot_, totalAngle_ + startAngle_ - a);
        if (i < 6 && turned[i].x >= bounds_.left && turned[i].x < bounds_.right &&
            turned[i].y >= bounds_.top && turned[i].y < bounds_.bottom)
            ++inside;
    }
    // A turn that would leave fewer than two handles on the picture is
    // refused: the frame stays at the last angle taken.
    if (inside >= 2) {
        std::copy(std::begin(turned), std::end(turned), std::begin(handles_));
        dragAngle_ = startAngle_ - a;
        last_ = at;
    }
    ShowFeedback();
}

void QzXToolRotate::OnButtonUp(QzView*, QPoint, int) {
    if (!dragging_) return;
    dragging_ = false;
    // The frame goes before the picture beneath it changes; inverting it over new pixels would
    // leave marks.
    HideFeedback();
    ApplyRotationPreview();
    handlesShown_ = true;
    ShowFeedback();
}

void QzXToolRotate::ApplyRotationPreview() {
    QzXImageDocument* document = Document();
    if (!document) return;
    // Taking back the earlier preview means the next one is turned once from the unturned pixels,
    // not from an already turned result. The new snapshot comes before the lift, so a single Undo
    // covers both.
    if (preview_) {
        document->Undo();
        preview_ = false;
    }
    document->PushUndoSnapshot();
    if (!document->HasFloatingImage()) document->FloatSelection(1);
    preview_ = true;
    int left = handles_[0].x, top = handles_[0].y;
    for (int i = 1; i < 4; ++i) {
        left = std::min<int>(left, handles_[i].x);
        top = std::min<int>(top, handles_[i].y);
    }
    totalAngle_ += dragAngle_;
    dragAngle_ = 0;
    // One correction is enough, as the old total is below a full turn and a drag adds at most one:
    // 3000 + 1000 becomes 400.
    if (totalAngle_ >= 3600) totalAngle_ -= 3600;
    if (totalAngle_ <= -3600) totalAngle_ += 3600;

    QzXImage* floating = document->GetTopImage();
    if (!floating || !document->HasFloatingImage()) return;
    // The rotation reads from a copy because floating is emptied and refilled with the result. The
    // copy is declared before rotated, so it outlives the object attached to it.
    std::unique_ptr<QzXImage> copy(floating->Clone());
    if (!copy) return;
    QzXRotatedImage rotated;
    if (rotated.Attach(copy.get(), totalAngle_) != kQzOk) return;
    floating->Release();
    if (floating->CopyFrom(&rotated, nullptr) != kQzOk) return;
    // The smallest corner coordinates place the turned picture's box. A 100 by 80 frame given a
    // quarter turn about its centre (50, 40) starts at (10, -10), so negative positions are
    // normal.
    document->SetImageItemRect(
        floating, QzRect(int16_t(left), int16_t(top), int16_t(left + floating->GetWidth()),
                         int16_t(top + floating->GetHeight())));
    document->UpdateAllViews();
}

// A masked selection stays floating with its mask switched on again; only a whole picture is
// dropped into the base. Both items are put at the origin before the drop so that they coincide.
// If the resize fails, the drop still happens.
void QzXToolRotate::Commit() {
    QzXImageDocument* document = Document();
    if (!document) return;
    QzXImage* floating = document->HasFloatingImage() ? document->GetTopImage() : nullptr;
    if (hadMask_) {
        if (floating) floating->SetHasMask(1);
    } else if (floating) {
        // The whole picture was turned: the canvas grows to the turned size
        // (the lifted picture left background behind), and the picture is
        // dropped at its origin.
        QzXImage* base = document->GetBaseImage();
        std::unique_ptr<QzXImage> copy(base->Clone());
        QzXResizedImage resized;
        if (copy &&
            resized.Attach(copy.get(), floating->GetWidth(), floating->GetHeight(), 1) == kQzOk) {
            base->Release();
            if (base->CopyFrom(&resized, nullptr) == kQzOk) {
                document->SetImageItemRect(floating, QzRect(0, 0, int16_t(floating->GetWidth()),
                                                            int16_t(floating->GetHeight())));
                document->SetImageItemRect(
                    base, QzRect(0, 0, int16_t(base->GetWidth()), int16_t(base->GetHeight())));
            }
        }
        document->DropFloatingItem();
        document->NotifyImageSizeChanged();
    }
    document->SetModified(true);
    document->UpdateAllViews();
}

void QzXToolRotate::Finish() {
    // Read before ClearState resets preview_. With nothing pending, the state is cleared and the
    // manager is not told.
    const bool pending = preview_;
    HideFeedback();
    if (pending) Commit();
    ClearState();
    if (pending && !leaving_)
        if (QzXToolManager* tools = QzXToolManager::Get()) tools->ToolFinished(this);
}

void QzXToolRotate::Cancel(QzView*) { Finish(); }

void QzXToolRotate::OnViewActivated(QzView* view) {
    QzXImageToolBase::OnViewActivated(view);
    if (!IsActive()) Activate(view);
}

void QzXToolRotate::OnViewDeactivated(QzView* view) {
    Cancel(view);
    // Needed because Finish tells the manager nothing when no preview was pending.
    if (QzXToolManager* tools = QzXToolManager::Get()) tools->ToolFinished(this);
}

void QzXToolRotate::OnViewDestroyed(QzView* view) {
    // Comes before the base class call because Finish reaches the document through the view.
    Cancel(view);
    QzXImageToolBase::OnViewDestroyed(view);
    if (QzXToolManager* tools = QzXToolManager::Get()) tools->ToolFinished(this);
}
