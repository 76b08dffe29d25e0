// The free-rotation tool: the selection (or the whole picture) gets a frame
// with six handles; dragging a corner turns the frame about the opposite
// corner, dragging one of the two spokes turns it about the centre. Each
// release lifts the selection into a floating picture turned by the angle
// so far (the previous preview undone first, so one undo step holds the
// whole rotation); a click inside the frame, a cancel, another tool or
// leaving the view fixes the result and ends the tool.
//
// Angles are tenths of a degree, counter-clockwise on the screen positive.
#pragma once

#include "core/base/QzRect.h"
#include "editing/tools/QzXImageToolBase.h"
#include "resources/QzCommandIds.h"

class QzXImageDocument;
class QzXImageView;

class QzXToolRotate : public QzXImageToolBase
{
public:
    static constexpr unsigned kCommand = QzToolCmd::kRotate;
    static constexpr uint32_t kKind = 0x10000000;
    static constexpr int kHandleCursor = 46;
    static constexpr int kInsideCursor = 17;
    static constexpr int kHandleSize = 9;
    // Tenths of a degree per radian as the tool has always counted it
    // (1800 / 3.14159, not 1800 / pi).
    static constexpr double kTenthsPerRadian = 572.9582790879778;

    enum Hit {
        kOutside = -1,
        kTopLeft = 0,
        kTopRight = 1,
        kBottomRight = 2,
        kBottomLeft = 3,
        kSpoke = 4,
        kInside = 7
    };
    static constexpr int kHandles = 7;  // 0..3 corners, 4 and 5 spokes, 6 the centre

    QzXToolRotate() : QzXImageToolBase(int(kCommand), kKind) {}

    // The angle from pivot to point in tenths of a degree, -3600 < angle <= 0
    // (y grows downwards).
    static int AngleTo(QzPoint pivot, QzPoint point);

    void Activate(QzView* view) override;
    void Deactivate() override;
    int OnSetCursor(QzView* view, QPoint point, int modifiers) override;
    int OnButtonDown(QzView* view, QPoint point, int modifiers) override;
    void OnMouseMove(QzView* view, QPoint point, int modifiers) override;
    void OnButtonUp(QzView* view, QPoint point, int modifiers) override;
    void Cancel(QzView* view) override;
    void DrawFeedback() override;
    void OnViewActivated(QzView* view) override;
    void OnViewDeactivated(QzView* view) override;
    void OnViewDestroyed(QzView* view) override;

    virtual void XorDrawShape();
    virtual void XorDrawHandles();

    // What a client point hits: a corner, a spoke, the inside or nothing.
    int HitTest(QPoint client) const;
    int GetTotalAngle() const { return totalAngle_; }
    bool HasPreview() const { return preview_; }
    bool IsDragging() const { return dragging_; }
    QzPoint GetHandle(int i) const { return handles_[i]; }
    QzPoint GetPivot() const { return pivot_; }

private:
    QzXImageView* ImageView() const;
    QzXImageDocument* Document() const;
    void ClearState();
    void SetHandles(const QzRect& rect);
    void HideFeedback();
    void ShowFeedback();
    // Undoes the last preview and makes a new one at the total angle.
    void ApplyRotationPreview();
    void Commit();
    // Fixes a pending preview and ends the tool.
    void Finish();

    bool dragging_ = false;
    bool feedbackShown_ = false;
    bool handlesShown_ = false;
    bool preview_ = false;
    bool hadMask_ = false;
    bool leaving_ = false;  // the manager is switching to another tool
    int cursor_ = 0;
    QzPoint current_{0, 0}, last_{0, 0};  // picture coordinates
    QzPoint pivot_{0, 0};
    int pivotHandle_ = 6;
    QzRect bounds_{0, 0, 0, 0};
    QzPoint handles_[kHandles] = {};
    QzPoint reference_[kHandles] = {};
    int startAngle_ = 0;
    int dragAngle_ = 0;
    int totalAngle_ = 0;
};
