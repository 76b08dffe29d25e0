/*
 * Keeps the view's picture in a surface and copies it to the screen, and turns Qt's mouse events
 * into OnMouseMessage calls. Invalidate marks a part in the surface and asks Qt for a paint event;
 * paintEvent has OnPaint draw the marked parts again, then copies what Qt wants shown. A left
 * press that OnMouseMessage answers with true grabs the mouse until the button is released,
 * ReleaseCapture is called or the view is hidden.
 */
#include "platform/ui/QzView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzDocument.h"

int QzModifierCode(Qt::KeyboardModifiers modifiers) {
    int code = 0;
    if (modifiers & Qt::ShiftModifier) code |= kQzModShift;
    if (modifiers & Qt::ControlModifier) code |= kQzModControl;
    return code;
}

QzView::QzView(QWidget* parent) : QWidget(parent), QzWnd(this), surface_(this) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel comes from the surface: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QzView::~QzView() {
    if (document_ != nullptr) document_->RemoveView(this);
}

QzChildFrame* QzView::GetParentFrame() const {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* frame = dynamic_cast<QzChildFrame*>(w)) return frame;
    return nullptr;
}

// The first update runs through OnUpdate, so a view that overrides only OnUpdate gets it as well.
void QzView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void QzView::OnUpdate(QzView*, long, void*) { Invalidate(); }

void QzView::OnActivateView(bool, QzView*, QzView*) {}

void QzView::Invalidate(const QRect& rect) {
    const QRect part = rect.intersected(surface_.GetImage().rect());
    if (part.isEmpty()) return;
    surface_.Invalidate(part);
    update(part);
}

void QzView::Invalidate() { Invalidate(rect()); }

void QzView::UpdateWindow() {
    // repaint() paints before it returns, while Invalidate leaves the paint event to the event
    // loop.
    const QRegion invalid = surface_.GetInvalidRegion();
    if (!invalid.isEmpty()) repaint(invalid);
}

void QzView::OnPaint(const QRect&) {}

bool QzView::OnMouseMessage(int, const QPoint&, int) { return false; }

// captured_ alone is not enough, as another widget may have taken the grab since.
bool QzView::HasCapture() const { return captured_ && QWidget::mouseGrabber() == this; }

void QzView::ReleaseCapture() {
    if (!captured_) return;
    captured_ = false;
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

void QzView::OnSize(int, int) {}

bool QzView::OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) {
    if (QzCmdTarget::OnCmdMsg(id, code, cmdUI)) return true;
    return document_ != nullptr && document_->OnCmdMsg(id, code, cmdUI);
}

void QzView::paintEvent(QPaintEvent* e) {
    const QRegion invalid = surface_.TakeInvalidRegion();
    // OnPaint gets one rectangle round all invalid parts: two 10 by 10 marks in opposite corners
    // of a 100 by 100 view give the whole view. With nothing invalid the surface is only copied.
    if (!invalid.isEmpty()) OnPaint(invalid.boundingRect());
    QPainter painter(this);
    for (const QRect& part : e->region()) surface_.Paint(painter, part);
}

void QzView::resizeEvent(QResizeEvent*) {
    surface_.Resize();
    // A view is drawn again whole when its size changes.
    surface_.InvalidateAll();
    // Comes last so that an override finds the surface already resized.
    OnSize(width(), height());
}

void QzView::mousePressEvent(QMouseEvent* e) {
    const QPoint point = e->position().toPoint();
    const int modifiers = QzModifierCode(e->modifiers());
    if (e->button() == Qt::LeftButton) {
        QWidget* holder = QWidget::mouseGrabber();
        if (holder != nullptr && holder != this) holder->releaseMouse();
        if (OnMouseMessage(kQzLButtonDown, point, modifiers) && !captured_) {
            captured_ = true;
            grabMouse();
        }
    } else if (e->button() == Qt::RightButton) {
        OnMouseMessage(kQzRButtonDown, point, modifiers);
    }
    e->accept();
}

void QzView::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint point = e->position().toPoint();
    const int modifiers = QzModifierCode(e->modifiers());
    // Worked out before the capture ends: a release outside the view is heard only while the view
    // holds the mouse.
    const bool heard = HasCapture() || rect().contains(point);
    if (e->button() == Qt::LeftButton) {
        if (heard) OnMouseMessage(kQzLButtonUp, point, modifiers);
        // Follows the handler, which can thus still see HasCapture() true.
        ReleaseCapture();
    } else if (e->button() == Qt::RightButton && heard) {
        OnMouseMessage(kQzRButtonUp, point, modifiers);
    }
    e->accept();
}

void QzView::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint point = e->position().toPoint();
    const int modifiers = QzModifierCode(e->modifiers());
    // Qt sends this in place of the second press, so no capture starts here, and without one the
    // release that follows is heard only inside the view.
    if (e->button() == Qt::LeftButton)
        OnMouseMessage(kQzLButtonDblClk, point, modifiers);
    else if (e->button() == Qt::RightButton)
        OnMouseMessage(kQzRButtonDblClk, point, modifiers);
    e->accept();
}

void QzView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint point = e->position().toPoint();
    if (HasCapture() || rect().contains(point))
        OnMouseMessage(kQzMouseMove, point, QzModifierCode(e->modifiers()));
    e->accept();
}

void QzView::hideEvent(QHideEvent* e) {
    // This also clears captured_; left set, it would keep the next press from grabbing the mouse.
    ReleaseCapture();
    QWidget::hideEvent(e);
}
