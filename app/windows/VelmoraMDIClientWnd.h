// The main frame's workspace, the MDI area in which the index and picture
// windows live. Files and folders dropped on its bare part open through the
// drop target. A drag over a child window belongs to that window: a view
// that takes drops answers for itself, and the workspace refuses for any
// other. A wheel turn that the window under the cursor left alone moves that
// window by one line; the workspace itself never scrolls by the wheel.
#pragma once

#include <QObject>
#include <QPoint>

#include "app/windows/QzWorkspaceDropTarget.h"

class QDragMoveEvent;
class QDropEvent;
class QMdiArea;
class QWheelEvent;
class QWidget;

class VelmoraMDIClientWnd : public QObject
{
public:
    // Watches area's drags and wheel turns; lives as long as the area.
    VelmoraMDIClientWnd(QMdiArea* area, QzWorkspaceDropTarget::Hooks hooks);

    QzWorkspaceDropTarget& GetDropTarget() { return m_target; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The deepest window under point (the viewport's co-ordinates); null
    // over the bare workspace.
    QWidget* WindowAt(QPoint point) const;
    void OnDrag(QDragMoveEvent* drag);
    void OnDrop(QDropEvent* drop);
    void OnWheel(QWheelEvent* wheel);

    // The area's viewport, where the child windows live; kept apart from
    // the area so that events during the area's destruction find it.
    QWidget* m_viewport;
    QzWorkspaceDropTarget m_target;
};
