// The slide show's full-screen window: borderless, without a cursor, holding
// mouse and keyboard, ticking every 500 ms, and turning keys and clicks into
// the show's navigation. Slides paint into the window's own surface, which
// each paint event puts on the screen. The window waits for events between
// ticks; nothing runs while the show stands still.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "app/slideshow/QzSlideShowParts.h"

class QEventLoop;
class QzXSlideShow;

class QzXSlideShowWindow : public QWidget, public QzSlideDisplay
{
public:
    static constexpr int kTickMilliseconds = 500;
    // A transition frame is shown this long, so a transition takes about
    // 45 frames x 16 ms, three quarters of a second.
    static constexpr int kFrameMilliseconds = 16;

    explicit QzXSlideShowWindow(QzXSlideShow& show);
    ~QzXSlideShowWindow() override;

    // The show's runner: shows a window over screen (the primary screen when
    // empty) and returns when the show has stopped.
    static int RunShow(QzXSlideShow& show, const QRect& screen = QRect(),
                       int frameMs = kFrameMilliseconds);

    // Runs until the show stops (Escape, double click, the end of a list
    // without looping, the window closed).
    int Exec();
    // What the screen shows.
    const QImage& Surface() const { return m_surface; }
    void SetFrameMilliseconds(int ms) { m_frameMs = ms; }
    // The tick the timer gives; tests call it in place of waiting.
    void Tick();

    // QzSlideDisplay
    void FillBackground(const QzRect& rect) override;
    void DrawPicture(QzXImage* picture, const QzRect& source, const QzRect& target) override;
    void EndFrame(int frame, int frames) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Ends the event loop once the show has stopped.
    void CheckStopped();

    QzXSlideShow& m_show;
    QImage m_surface;
    QTimer m_timer;
    QEventLoop* m_loop = nullptr;  // Exec's, while it runs
    int m_frameMs = kFrameMilliseconds;
    bool m_drawing = false;  // a transition is being painted
};
