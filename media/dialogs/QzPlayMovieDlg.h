// Plays a movie file with the player bar under it; the current frame can be
// exported as a new picture. The dialog sizes itself to the movie (never
// narrower than the bar) and keeps itself on the screen.
//
// Keys: left and right arrows pause and step (on the slider they move the
// slider), releasing space on the movie plays. Timer 1 follows the movie
// while it plays; a test may fire it.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>
#include <string>

#include "media/windows/QzPlayerControl.h"
#include "platform/ui/QzWnd.h"

class QzMovieFrameWnd;
class QzXImage;

class QzPlayMovieDlg : public QDialog, public QzWnd, public QzPlayerControl::Owner
{
    Q_OBJECT
public:
    static constexpr int kIdMovieFrame = 1022;
    static constexpr int kIdPlayerBar = 101;
    static constexpr int kTimerId = 1;
    static constexpr int kTimerMilliseconds = 250;
    static constexpr int kBarWidth = 323;
    static constexpr int kMargin = 7;

    // Receives an exported frame; the default opens it as a new picture.
    using ExportHandler = std::function<void(const QImage&)>;

    explicit QzPlayMovieDlg(const std::string& path, QWidget* parent = nullptr);

    // Builds, lays out and starts playing; false for an empty path.
    bool Start();
    int exec() override;

    void SetExportHandler(ExportHandler handler) { m_export = std::move(handler); }

    // The dialog's client size for a movie of w x h: 7 around it sideways,
    // the bar under it and 10 above and below, at least the bar's width
    // plus 14.
    static QSize ClientSizeFor(int movieWidth, int movieHeight);
    // Where a window of that frame rectangle goes so that its top-left
    // corner is on the screen area.
    static QPoint KeptOnScreen(const QRect& frame, const QRect& screen);

    // The frame as a new RGB tiled-memory picture (the caller's), or null.
    static QzXImage* PictureFromFrame(const QImage& frame);
    // Opens the frame as a new picture document; false when none opened
    // (the picture is then deleted).
    static bool OpenAsNewPicture(const QImage& frame);

    // The commands and the slider.
    bool OnPlayerCommand(int id) override;
    void OnPlayerSlider(int position) override;
    void OnTimer(int id) override;

    QzPlayerControl* Bar() const { return m_bar; }
    QzMovieFrameWnd* Frame() const { return m_frame; }
    bool IsPlaying() const { return m_playing; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void done(int result) override;

private:
    void Play();
    void Pause();
    void Stop();
    void Export();
    void UpdateControls();
    QString TimeText(double seconds) const;

    std::string m_path;
    QzPlayerControl* m_bar = nullptr;
    QzMovieFrameWnd* m_frame = nullptr;
    double m_duration = 0;
    QString m_total;  // the duration as the time text shows it
    bool m_playing = false;
    bool m_started = false;
    ExportHandler m_export;
};
