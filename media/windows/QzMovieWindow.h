// The window a movie plays in: owns the movie object, hosts it (the movie
// hands it every new picture) and draws the current picture scaled to the
// window. While the movie plays, the window looks at its time every few
// milliseconds and shows each new picture as its time comes. Clicks and moves are taken here and go
// no further, so that the window's parent never treats them as its own.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "media/movie/QzMovieHost.h"

class CQuickTime;

class QzMovieWindow : public QWidget, public QzMovieHost
{
    Q_OBJECT
public:
    explicit QzMovieWindow(QWidget* parent = nullptr);
    // Detaches from the movie, then deletes it.
    ~QzMovieWindow() override;

    // Places the window at rect in parent and makes its movie object.
    bool Create(const QRect& rect, QWidget* parent, int id);

    // Opens the movie without a visible controller, ready to play from 0.
    int Open(const char* path);
    // Redraws, then plays; 0 without a movie object.
    int Play(int looping);
    // Stops and goes back to time 0.
    void Stop();
    // Stops where it is.
    void Pause();
    void StepForward();
    void StepBackward();
    double GetCurrentSeconds();
    double GetDurationSeconds();
    void SetCurrentSeconds(float seconds);
    void GetMovieSize(int16_t* width, int16_t* height);
    int IsDone();
    // The picture at the current time as RGB; a null image without one.
    QImage GetCurrentPicture();
    CQuickTime* GetMovie() const { return m_movie.get(); }
    // The picture drawn now.
    const QImage& ShownPicture() const { return m_picture; }

    // QzMovieHost
    void SetMovieTitle(const QString& title) override;
    void SizeToMovie(int width, int height) override;
    void ShowController(bool) override {}
    void ShowPicture(const QzMovieFrame& frame) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // While playing: the picture of the moment; at the end, the last one.
    void OnPlayingTick();

    std::unique_ptr<CQuickTime> m_movie;
    QTimer m_playing;
    QImage m_picture;  // the movie's last picture
};
