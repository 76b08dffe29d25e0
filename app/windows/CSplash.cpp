/*
 * Shows a picture either as a start-up splash or as a modal about box, with m_splash telling the
 * two apart. For a splash, the first paint records the time and starts the timer, and OnTimer then
 * keeps checking until the minimum time has passed and the probe reports a visible main window.
 * Close only hides the splash; CloseSplash also deletes it. The about box lays out its picture,
 * button and text once and runs until it is dismissed.
 */
#include "app/windows/CSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <chrono>

namespace {

int64_t SplashSteadyMs() {
    using namespace std::chrono;
    // A steady clock does not follow changes to the system time, so these cannot shorten or
    // stretch the splash.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Space between the picture and the button and text of the about box.
constexpr int kAboutGap = 8;

}  // namespace

CSplash::CSplash(const QImage& picture)
    : QDialog(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_splash(true),
      m_picture(picture),
      m_clock(SplashSteadyMs) {
    m_pictureRect = QRect(QPoint(0, 0), m_picture.size());
    // A null picture measures 0 x 0; one pixel still leaves something to paint, and the first
    // paint is what starts the timer.
    setFixedSize(m_picture.isNull() ? QSize(1, 1) : m_picture.size());
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CSplash::CSplash(QWidget* owner, const QImage& picture, const QString& text)
    : QDialog(owner), m_splash(false), m_picture(picture), m_clock(SplashSteadyMs) {
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setDefault(true);
    QObject::connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    m_text = new QLabel(text, this);
    LayOutAbout();
}

CSplash::~CSplash() { m_timer.stop(); }

void CSplash::LayOutAbout() {
    m_pictureRect = QRect(QPoint(kAboutGap, kAboutGap), m_picture.size());
    m_ok->adjustSize();
    m_text->adjustSize();
    // QRect's bottom and right are the last pixel inside, hence the + 1. A 200 x 100 picture sits
    // at 8, 8 with bottom 107, so the row below starts at 116. An 80 wide button goes to x = 128,
    // ending at 208 like the picture, and with a short text the dialog is 216 wide.
    const int below = m_pictureRect.bottom() + 1 + kAboutGap;
    // The button's right edge under the picture's right edge, the text's
    // left edge under its left edge, whatever the picture's size.
    m_ok->move(m_pictureRect.right() + 1 - m_ok->width(), below);
    m_text->move(m_pictureRect.left(), below);
    const int width =
        std::max(m_pictureRect.right() + 1, m_text->x() + m_text->width()) + kAboutGap;
    const int height = below + std::max(m_ok->height(), m_text->height()) + kAboutGap;
    setFixedSize(width, height);
}

void CSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_picture.isNull()) painter.drawImage(m_pictureRect.topLeft(), m_picture);
    // Only the first paint counts, so time spent before the splash was visible is not taken off
    // its five seconds. The about box records the time but starts no timer.
    if (m_shownAt < 0) {
        m_shownAt = m_clock();
        if (m_splash) m_timer.start(kMinimumShownMs);
    }
}

bool CSplash::MainWindowVisible() const {
    // No probe, no window yet and a hidden window all count as not visible.
    QWidget* main = m_mainWindow ? m_mainWindow() : nullptr;
    return main && main->isVisible();
}

void CSplash::OnTimer() {
    m_timer.stop();
    if (!m_splash || m_closed) return;
    // The time is measured again because a timer may fire slightly early: at 4990 ms the check
    // fails and is repeated 500 ms later.
    if (m_shownAt >= 0 && m_clock() - m_shownAt >= kMinimumShownMs && MainWindowVisible()) {
        Close();
        return;
    }
    m_timer.start(kRetryMs);
}

void CSplash::mousePressEvent(QMouseEvent* event) {
    QDialog::mousePressEvent(event);
    // Clicks before the main window is up would leave the user with nothing.
    if (!m_splash || !MainWindowVisible()) return;
    // The probe has just returned a visible window, so the pointer is not null here.
    QWidget* main = m_mainWindow();
    Close();
    main->raise();
    main->activateWindow();
}

void CSplash::Close() {
    m_timer.stop();
    // m_closed makes a second call harmless. An about box stays open, as only its timer is
    // stopped.
    if (m_splash && !m_closed) {
        m_closed = true;
        hide();
    }
}

CSplash* CSplash::ShowSplash(const QImage& picture, MainWindowProbe probe, Clock clock) {
    auto* splash = new CSplash(picture);
    splash->SetMainWindowProbe(std::move(probe));
    // An empty clock leaves the steady clock from the constructor in place.
    if (clock) splash->SetClock(std::move(clock));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Half of the spare space goes on each side: on a 1920 wide screen at x = 0, a 600 wide
        // splash lands at 660.
        splash->move(area.x() + (area.width() - splash->width()) / 2,
                     area.y() + (area.height() - splash->height()) / 2);
    }
    splash->show();
    return splash;
}

void CSplash::CloseSplash(CSplash*& splash) {
    if (!splash) return;
    splash->Close();
    delete splash;
    // The caller's own pointer is cleared through the reference, so calling again does nothing.
    splash = nullptr;
}

void CSplash::RunAboutBox(QWidget* owner, const QImage& picture, const QString& text) {
    CSplash about(owner, picture, text);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        about.move(area.x() + (area.width() - about.width()) / 2,
                   area.y() + (area.height() - about.height()) / 2);
    }
    about.exec();
}
