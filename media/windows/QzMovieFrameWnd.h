// A movie window inside a one-pixel frame. The frame is one pixel larger on
// every side than the rectangle it is given, so that the movie itself has
// that rectangle; the movie operations are those of its movie window.
//
// (Named ...Wnd because QzMovieFrame is the movie layer's decoded picture.)
#pragma once

#include <QWidget>

#include "media/windows/QzMovieWindow.h"

class QzMovieFrameWnd : public QWidget
{
    Q_OBJECT
public:
    explicit QzMovieFrameWnd(QWidget* parent = nullptr);

    // The frame on rect grown by 1 on each side, the movie window on rect.
    bool Create(const QRect& rect, QWidget* parent, int id);

    // Moves and sizes the movie area (the frame around it follows).
    void SetMovieRect(const QRect& rect);
    QRect MovieRect() const;

    QzMovieWindow* MovieWindow() const { return m_movie; }
    int Open(const char* path) { return m_movie->Open(path); }
    int Play(int looping) { return m_movie->Play(looping); }
    void Stop() { m_movie->Stop(); }
    void Pause() { m_movie->Pause(); }
    void StepForward() { m_movie->StepForward(); }
    void StepBackward() { m_movie->StepBackward(); }
    double GetCurrentSeconds() { return m_movie->GetCurrentSeconds(); }
    double GetDurationSeconds() { return m_movie->GetDurationSeconds(); }
    void SetCurrentSeconds(float seconds) { m_movie->SetCurrentSeconds(seconds); }
    void GetMovieSize(int16_t* width, int16_t* height) { m_movie->GetMovieSize(width, height); }
    int IsDone() { return m_movie->IsDone(); }
    QImage GetCurrentPicture() { return m_movie->GetCurrentPicture(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QzMovieWindow* m_movie;  // a child
};
