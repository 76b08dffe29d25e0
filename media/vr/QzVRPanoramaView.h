// Our viewer of VR panorama movies: shows a view of the movie's cylinder
// and lets the user turn it. A drag pans and tilts by the cursor's offset
// from where the button went down (the farther, the faster, while the
// button is held); the wheel zooms, as do Shift (in) and Ctrl (out); the
// arrow keys pan and tilt a step. At rest the view is drawn bilinearly;
// while the user drags, by nearest neighbour so that it keeps up.
//
// Turning while the button is held runs on timer 1 of the view, on an
// injectable clock, so a test can drive it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "media/vr/QzVRPanorama.h"
#include "platform/ui/QzWnd.h"

class QzVRPanoramaView : public QWidget, public QzWnd
{
    Q_OBJECT
public:
    static constexpr int kTurnTimerId = 1;
    static constexpr int kTurnTimerMilliseconds = 20;
    // Degrees a second of pan (or tilt) for a cursor one view-height from
    // the press point; and the keys' steps.
    static constexpr double kDegreesPerSecondPerHeight = 90.0;
    static constexpr float kKeyPanStep = 5.0f;
    static constexpr float kZoomStep = 1.1f;  // the field of view's factor a step

    // Milliseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    explicit QzVRPanoramaView(QWidget* parent = nullptr);

    // Reads the movie at path; a status of QzVRPanorama (0 success).
    int Open(const std::string& path);
    // Shows a panorama given directly (tests, benchmarks).
    void SetPanorama(QzVRPanorama panorama);
    const QzVRPanorama& Panorama() const { return m_panorama; }
    bool HasPanorama() const { return m_panorama.IsLoaded(); }
    int GetStatus() const { return m_status; }

    // The view, held to the panorama's limits for this widget's height.
    QzVRView GetView() const { return m_view; }
    void SetView(const QzVRView& view);
    void Pan(float degrees);
    void Tilt(float degrees);
    // Multiplies the field of view by factor (below 1 zooms in).
    void Zoom(float factor);

    void SetClock(Clock clock) { m_clock = std::move(clock); }
    bool IsDragging() const { return m_dragging; }
    // The picture drawn last, and whether it was drawn bilinearly.
    const QImage& Rendered() const { return m_rendered; }
    bool RenderedBilinear() const { return m_renderedBilinear; }
    // Renders the view at its size now (what painting does).
    void RenderNow();

    void OnTimer(int id) override;
    QSize sizeHint() const override { return QSize(320, 240); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Changed();

    QzVRPanorama m_panorama;
    int m_status = QzVRPanorama::kNotAMovie;
    QzVRView m_view;
    Clock m_clock;
    bool m_dragging = false;
    QPoint m_pressPoint, m_cursor;
    int64_t m_lastTurn = 0;
    QImage m_rendered;
    bool m_renderedBilinear = false;
    bool m_dirty = true;
};
