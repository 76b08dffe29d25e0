/*
 * Runs a slide show in a borderless window, from taking mouse and keyboard to giving them back.
 * RunShow fits the show to the screen and Exec blocks in an event loop, where timer ticks, keys
 * and clicks call the show's navigation. The show draws back through FillBackground and
 * DrawPicture into m_surface, and EndFrame puts that surface on the screen and lets a little time
 * pass. m_drawing keeps ticks and navigation out while EndFrame waits. Anything that may stop the
 * show ends with CheckStopped, which makes Exec return.
 */
#include "app/slideshow/QzXSlideShowWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "app/slideshow/QzXSlideShow.h"
#include "core/image/QzDCImage.h"
#include "core/image/QzImageTypes.h"
#include "framework/drawing/QzPainterDrawTarget.h"

namespace {

enum class SlideKeyAction { None, Advance, Back, First, Last, Stop };

// Keys of the numeric pad count as their digits when Num Lock is on and as
// the arrows and page keys otherwise, which the table below already holds.
SlideKeyAction ActionForKey(int key, bool keypad) {
    if (keypad) {
        switch (key) {
        case Qt::Key_2:
        case Qt::Key_3:
        case Qt::Key_6:
            return SlideKeyAction::Advance;
        case Qt::Key_4:
        case Qt::Key_8:
        case Qt::Key_9:
            return SlideKeyAction::Back;
        case Qt::Key_7:
            return SlideKeyAction::First;
        case Qt::Key_1:
            return SlideKeyAction::Last;
        // Keypad Enter and, with Num Lock off, the keypad's arrows leave this switch and are
        // looked up in the general table. A digit from the main row never gets here, so it does
        // nothing.
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return SlideKeyAction::Advance;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
        return SlideKeyAction::Back;
    case Qt::Key_Home:
        return SlideKeyAction::First;
    case Qt::Key_End:
        return SlideKeyAction::Last;
    case Qt::Key_Escape:
        return SlideKeyAction::Stop;
    default:
        return SlideKeyAction::None;
    }
}

}  // namespace

QzXSlideShowWindow::QzXSlideShowWindow(QzXSlideShow& show)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_show(show) {
    // paintEvent covers the window from m_surface, so Qt need not erase it first, which could
    // flicker between frames.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::BlankCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_timer.setInterval(kTickMilliseconds);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    m_show.SetDisplay(this);
}

QzXSlideShowWindow::~QzXSlideShowWindow() {
    m_timer.stop();
    // Another window may have registered itself since, and its registration must stay.
    if (m_show.GetDisplay() == this) m_show.SetDisplay(nullptr);
    m_show.SetRunning(false);
}

int QzXSlideShowWindow::RunShow(QzXSlideShow& show, const QRect& screen, int frameMs) {
    QRect area = screen;
    if (area.isEmpty()) {
        QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary) return kQzNothingDone;
        area = primary->geometry();
    }
    // The rectangle starts at 0, 0 because slides draw in window coordinates; the screen's own
    // offset goes into setGeometry below. Its sides are 16-bit, so a width of 40000 is held at
    // 32767 instead of wrapping to a negative number.
    show.SetScreenRect(QzRect(0, 0, static_cast<int16_t>(std::min(area.width(), 32767)),
                              static_cast<int16_t>(std::min(area.height(), 32767))));
    QzXSlideShowWindow window(show);
    window.SetFrameMilliseconds(frameMs);
    window.setGeometry(area);
    window.show();
    window.raise();
    window.activateWindow();
    window.grabMouse();
    window.grabKeyboard();
    const int code = window.Exec();
    window.releaseKeyboard();
    window.releaseMouse();
    return code;
}

int QzXSlideShowWindow::Exec() {
    // The show must already be running on entry; otherwise there is nothing to wait for and the
    // loop is not entered.
    if (!m_show.IsRunning()) return 0;
    m_timer.start();
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    // The loop lives on this stack frame, so the pointer is cleared before CheckStopped could
    // reach a loop that is gone.
    m_loop = nullptr;
    m_timer.stop();
    return 0;
}

void QzXSlideShowWindow::CheckStopped() {
    // m_loop is null when Tick or an input event arrives outside Exec; then only the show's state
    // changes.
    if (!m_show.IsRunning() && m_loop) m_loop->quit();
}

void QzXSlideShowWindow::Tick() {
    // A tick while a transition paints waits for the next one, so a slide
    // never starts inside another's transition.
    if (m_drawing) return;
    m_show.PumpSounds();
    // OnTick may paint a whole transition before it returns, running nested event loops in
    // EndFrame on the way.
    if (m_show.IsRunning()) m_show.OnTick();
    CheckStopped();
}

void QzXSlideShowWindow::resizeEvent(QResizeEvent*) {
    // The old picture is kept at the top left and the rest starts black, so a slide already drawn
    // survives a change of size. Until the first resize the surface is null, which the drawing
    // methods check.
    QImage surface(size(), QImage::Format_RGB32);
    surface.fill(Qt::black);
    if (!m_surface.isNull()) {
        QPainter painter(&surface);
        painter.drawImage(0, 0, m_surface);
    }
    m_surface = surface;
}

void QzXSlideShowWindow::FillBackground(const QzRect& rect) {
    if (m_surface.isNull()) return;
    QPainter painter(&m_surface);
    painter.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), Qt::black);
}

void QzXSlideShowWindow::DrawPicture(QzXImage* picture, const QzRect& source,
                                     const QzRect& target) {
    if (m_surface.isNull() || !picture) return;
    QPainter painter(&m_surface);
    QzPainterDrawTarget drawTarget(painter);
    QzDCImage sink;
    sink.Draw(&drawTarget, target, picture, source, nullptr);
}

void QzXSlideShowWindow::EndFrame(int, int) {
    m_drawing = true;
    // repaint paints at once, where update would only queue a paint, so each frame is visible
    // before the wait starts.
    repaint();
    // Sounds and timers go on during a transition; keys and clicks wait in
    // the queue until it is over.
    QEventLoop pause;
    if (m_frameMs > 0) {
        QTimer::singleShot(m_frameMs, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        // With no frame time, pending events are handled once without waiting, so a transition
        // runs as fast as it can paint.
        pause.processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    m_show.PumpSounds();
    m_drawing = false;
}

void QzXSlideShowWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, m_surface);
}

void QzXSlideShowWindow::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (!m_show.IsRunning() || m_drawing) return;
    switch (ActionForKey(event->key(), event->modifiers() & Qt::KeypadModifier)) {
    case SlideKeyAction::Advance:
        m_show.Advance();
        break;
    case SlideKeyAction::Back:
        m_show.Back();
        break;
    case SlideKeyAction::First:
        m_show.ShowFirst();
        break;
    case SlideKeyAction::Last:
        m_show.ShowLast();
        break;
    case SlideKeyAction::Stop:
        m_show.SetRunning(false);
        break;
    case SlideKeyAction::None:
        break;
    }
    CheckStopped();
}

void QzXSlideShowWindow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!m_show.IsRunning() || m_drawing) return;
    if (event->button() == Qt::LeftButton)
        m_show.Advance();
    else if (event->button() == Qt::RightButton)
        m_show.Back();
    CheckStopped();
}

void QzXSlideShowWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    // Qt delivers the first press of a double click to mousePressEvent, so the show advances one
    // slide before this stops it.
    if (event->button() == Qt::LeftButton && m_show.IsRunning()) m_show.SetRunning(false);
    CheckStopped();
}

void QzXSlideShowWindow::closeEvent(QCloseEvent* event) {
    m_show.SetRunning(false);
    // If the close arrives while EndFrame waits, quit marks only Exec's loop, which returns after
    // the drawing calls above it have unwound.
    CheckStopped();
    event->accept();
}
