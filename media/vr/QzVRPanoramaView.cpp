/*
 * Turns drags, wheel steps and keys into changes of one view of the panorama and paints the
 * picture seen from it. Pan, Tilt, Zoom and the drag timer go through SetView, which clamps the
 * view for the widget's height and calls Changed. Changed only marks the picture stale and asks
 * for a repaint; rendering waits for paintEvent, so several changes between two paints cost one
 * rendering. In a drag, mouse moves just record the cursor, and the timer does the turning.
 */
#include "media/vr/QzVRPanoramaView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

int64_t VRSteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

QzVRPanoramaView::QzVRPanoramaView(QWidget* parent)
    : QWidget(parent), QzWnd(this), m_clock(VRSteadyMilliseconds) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt then skips erasing the background, which holds because paintEvent covers the whole widget
    // with a picture of its size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
}

int QzVRPanoramaView::Open(const std::string& path) {
    // Loading goes into a local object, so a failed load changes the status but leaves the
    // panorama and view shown before.
    QzVRPanorama panorama;
    m_status = panorama.LoadFile(path.c_str());
    if (m_status == QzVRPanorama::kOk)
        SetPanorama(std::move(panorama));
    else
        Changed();
    return m_status;
}

void QzVRPanoramaView::SetPanorama(QzVRPanorama panorama) {
    m_panorama = std::move(panorama);
    m_status = m_panorama.IsLoaded() ? QzVRPanorama::kOk : m_status;
    m_view = m_panorama.Clamp(m_panorama.DefaultView(), std::max(height(), 1));
    Changed();
}

void QzVRPanoramaView::SetView(const QzVRView& view) {
    m_view = m_panorama.Clamp(view, std::max(height(), 1));
    Changed();
}

void QzVRPanoramaView::Pan(float degrees) {
    QzVRView v = m_view;
    v.pan += degrees;
    SetView(v);
}

void QzVRPanoramaView::Tilt(float degrees) {
    QzVRView v = m_view;
    v.tilt += degrees;
    SetView(v);
}

void QzVRPanoramaView::Zoom(float factor) {
    QzVRView v = m_view;
    v.fieldOfView *= factor;
    SetView(v);
}

void QzVRPanoramaView::Changed() {
    m_dirty = true;
    update();
}

void QzVRPanoramaView::RenderNow() {
    const QSize size = this->size();
    if (m_rendered.size() != size) m_rendered = QImage(size, QImage::Format_RGB32);
    if (m_rendered.isNull()) return;
    // Render draws nothing without a panorama; the fill makes that case black instead of leftover
    // memory.
    m_rendered.fill(Qt::black);
    m_renderedBilinear = !m_dragging;
    m_panorama.Render(m_view, reinterpret_cast<uint32_t*>(m_rendered.bits()), size.width(),
                      size.height(), size_t(m_rendered.bytesPerLine()), m_renderedBilinear);
    m_dirty = false;
}

void QzVRPanoramaView::paintEvent(QPaintEvent*) {
    // The last test is true when the picture's quality no longer fits: bilinear during a drag, or
    // nearest neighbour at rest.
    if (m_dirty || m_rendered.size() != size() || m_renderedBilinear == m_dragging) RenderNow();
    QPainter painter(this);
    painter.drawImage(0, 0, m_rendered);
}

void QzVRPanoramaView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The limits on tilt and zoom depend on the view's height.
    if (HasPanorama()) m_view = m_panorama.Clamp(m_view, std::max(height(), 1));
    Changed();
}

void QzVRPanoramaView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !HasPanorama()) return;
    m_dragging = true;
    // Both points start equal, so the view stands still until the cursor moves away.
    m_pressPoint = m_cursor = event->position().toPoint();
    m_lastTurn = m_clock();
    setCursor(Qt::ClosedHandCursor);
    SetTimer(kTurnTimerId, kTurnTimerMilliseconds);
    Changed();
}

void QzVRPanoramaView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) m_cursor = event->position().toPoint();
}

void QzVRPanoramaView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) return;
    // Must run before m_dragging is cleared, since OnTimer ignores ticks outside a drag.
    OnTimer(kTurnTimerId);  // the turn up to the release
    m_dragging = false;
    KillTimer(kTurnTimerId);
    setCursor(Qt::OpenHandCursor);
    Changed();
}

void QzVRPanoramaView::OnTimer(int id) {
    if (id != kTurnTimerId || !m_dragging) return;
    const int64_t now = m_clock();
    const double seconds = double(now - m_lastTurn) / 1000.0;
    m_lastTurn = now;
    if (seconds <= 0) return;
    // The cursor's offset in view heights sets the speed; right turns the
    // view right (smaller pans), up tilts it up.
    const double scale = kDegreesPerSecondPerHeight * seconds / std::max(height(), 1);
    QzVRView v = m_view;
    v.pan -= float((m_cursor.x() - m_pressPoint.x()) * scale);
    v.tilt -= float((m_cursor.y() - m_pressPoint.y()) * scale);
    SetView(v);
}

void QzVRPanoramaView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    // A delta of 240 is two steps and multiplies the field of view by 1.1 to the power -2, about
    // 0.83, which zooms in.
    if (steps != 0) Zoom(float(std::pow(kZoomStep, -steps)));
    event->accept();
}

void QzVRPanoramaView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        Pan(kKeyPanStep);
        break;
    case Qt::Key_Right:
        Pan(-kKeyPanStep);
        break;
    case Qt::Key_Up:
        Tilt(kKeyPanStep);
        break;
    case Qt::Key_Down:
        Tilt(-kKeyPanStep);
        break;
    case Qt::Key_Shift:
        Zoom(1.0f / kZoomStep);
        break;
    case Qt::Key_Control:
        Zoom(kZoomStep);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
