// The program's picture, in two modes: the splash window shown while the
// program starts (borderless, on top, closing itself once it has been up
// five seconds and the main window is visible, or on a click once the main
// window is visible), and the about box (the picture, a text and OK).
//
// The application makes the splash through ShowSplash and ends it with
// CloseSplash; it tells the splash whether its main window is up through
// SetMainWindowProbe. The clock can be injected.
#pragma once

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;

class CSplash : public QDialog
{
public:
    static constexpr int kMinimumShownMs = 5000;
    static constexpr int kRetryMs = 500;

    using Clock = std::function<int64_t()>;             // milliseconds, never going back
    using MainWindowProbe = std::function<QWidget*()>;  // the main window, or null

    // Splash mode: a borderless window on top of the others, no owner.
    explicit CSplash(const QImage& picture);
    // About mode: a dialog with the picture, text and an OK button.
    CSplash(QWidget* owner, const QImage& picture, const QString& text);
    ~CSplash() override;

    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void SetMainWindowProbe(MainWindowProbe probe) { m_mainWindow = std::move(probe); }
    bool IsSplash() const { return m_splash; }
    // Stops the timer; a splash closes its window.
    void Close();
    bool IsClosed() const { return m_closed; }
    // When the splash was first painted (the clock's time), -1 before.
    int64_t ShownAt() const { return m_shownAt; }
    // The timer's check: closes once five seconds have passed since the
    // first paint and the main window is visible, else looks again later.
    void OnTimer();
    // Where the picture, the button and the text sit.
    QRect PictureRect() const { return m_pictureRect; }
    QPushButton* OkButton() const { return m_ok; }
    QLabel* TextLabel() const { return m_text; }

    // ---- the application's hooks ----
    // Makes and shows the program's splash; the caller keeps it.
    static CSplash* ShowSplash(const QImage& picture, MainWindowProbe probe, Clock clock = {});
    // Ends a splash made by ShowSplash (null does nothing) and deletes it.
    static void CloseSplash(CSplash*& splash);
    // The about command: runs the about box modally.
    static void RunAboutBox(QWidget* owner, const QImage& picture, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool MainWindowVisible() const;
    void LayOutAbout();

    bool m_splash;
    QImage m_picture;
    QRect m_pictureRect;
    QPushButton* m_ok = nullptr;
    QLabel* m_text = nullptr;
    QTimer m_timer;
    Clock m_clock;
    MainWindowProbe m_mainWindow;
    int64_t m_shownAt = -1;
    bool m_closed = false;
};
