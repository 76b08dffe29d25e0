// The pan tool: dragging scrolls the view by the mouse's movement, stopping
// exactly at the picture's edges. A picture that fits its window cannot pan,
// and a press on it does not even capture the mouse.
#pragma once

#include "core/base/QzRect.h"
#include "editing/tools/QzXImageToolBase.h"
#include "resources/QzCommandIds.h"

class QzXView;

class QzXToolPan : public QzXImageToolBase
{
public:
    static constexpr unsigned kCommand = QzToolCmd::kPan;
    static constexpr uint32_t kKind = 0x10000003;
    static constexpr int kCursor = 7;

    QzXToolPan() : QzXImageToolBase(int(kCommand), kKind) {}

    // The hand over a view that can pan, the default cursor elsewhere; 1.
    int OnSetCursor(QzView* view, QPoint point, int modifiers) override;
    // Starts a drag when the view can pan; answers whether it did.
    int OnButtonDown(QzView* view, QPoint point, int modifiers) override;
    void OnMouseMove(QzView* view, QPoint point, int modifiers) override;
    void OnButtonUp(QzView* view, QPoint point, int modifiers) override;
    virtual void InitDefaults();

    // A view can pan when it shows less than the whole zoomed picture.
    static bool CanPan(const QzXView* view);
    bool IsDragging() const { return dragging_; }

private:
    bool dragging_ = false;
    QzPoint last_{0, 0};  // client coordinates
};
