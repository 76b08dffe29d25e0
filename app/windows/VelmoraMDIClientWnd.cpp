/*
 * An event filter on the MDI area's viewport that takes over its drag, drop and wheel events and
 * leaves the rest to Qt. Drags and drops share one test, that no child window lies under the
 * cursor, before the drop target is consulted. Wheel turns go the other way and need a child
 * window to act on.
 */
#include "app/windows/VelmoraMDIClientWnd.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>

#include "framework/windows/QzXView.h"

VelmoraMDIClientWnd::VelmoraMDIClientWnd(QMdiArea* area, QzWorkspaceDropTarget::Hooks hooks)
    : QObject(area), m_viewport(area->viewport()), m_target(std::move(hooks)) {
    // Qt sends drag events only to widgets that accept drops, so without this the filter would see
    // none.
    m_viewport->setAcceptDrops(true);
    m_viewport->installEventFilter(this);
}

QWidget* VelmoraMDIClientWnd::WindowAt(QPoint point) const { return m_viewport->childAt(point); }

bool VelmoraMDIClientWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_viewport) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        OnDrag(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::Drop:
        OnDrop(static_cast<QDropEvent*>(event));
        return true;
    case QEvent::Wheel:
        OnWheel(static_cast<QWheelEvent*>(event));
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void VelmoraMDIClientWnd::OnDrag(QDragMoveEvent* drag) {
    // A drag reaches the workspace over a child window only when nothing
    // there takes drops: that window refuses it, the workspace does not
    // answer in its place.
    const QMimeData* data = drag->mimeData();
    // Tested apart from Accepts(), which looks only for URLs. source() is null for a drag from
    // another program, so a foreign marker does not count.
    const bool indexSelection =
        drag->source() && data && data->hasFormat(QzWorkspaceDropTarget::kIndexSelectionMime);
    if (!WindowAt(drag->position().toPoint()) &&
        (indexSelection || QzWorkspaceDropTarget::Accepts(data))) {
        // Set before accepting, so that a drag proposing a move is answered as a copy.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
    } else {
        drag->ignore();
    }
}

void VelmoraMDIClientWnd::OnDrop(QDropEvent* drop) {
    // A drag that started in this program has a source widget here.
    if (!WindowAt(drop->position().toPoint()) &&
        m_target.Drop(drop->mimeData(), drop->source() != nullptr)) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
    } else {
        drop->ignore();
    }
}

void VelmoraMDIClientWnd::OnWheel(QWheelEvent* wheel) {
    // Taken in every case: the workspace does not scroll by the wheel.
    wheel->accept();
    const int delta = wheel->angleDelta().y();
    // A purely horizontal turn has no vertical part.
    if (delta == 0) return;
    const bool down = delta < 0;
    // Climbs from the deepest child towards the viewport and stops at the first window that can
    // scroll, so a plain widget inside a scroll area moves that area. Only the sign of delta
    // counts: -120 and -15 both move one line down.
    for (QWidget* window = WindowAt(wheel->position().toPoint()); window && window != m_viewport;
         window = window->parentWidget()) {
        if (auto* view = dynamic_cast<QzXView*>(window)) {
            view->OnScroll(Qt::Vertical, down ? QzXView::kLineDown : QzXView::kLineUp, 0);
            return;
        }
        if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(window)) {
            scrolled->verticalScrollBar()->triggerAction(
                down ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
            return;
        }
    }
}
