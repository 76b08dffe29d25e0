// The player of a picture's sound clip, as the views use it. Movies and
// sound supply the player (SetFactory); without one there is no sound
// device and nothing plays.
#pragma once

#include <QString>
#include <functional>

class QEvent;
class QWidget;

class QzXSoundPlayer
{
public:
    using Factory = std::function<QzXSoundPlayer*()>;

    virtual ~QzXSoundPlayer() = default;
    // Closes what is open and opens the file; non-zero when it can play.
    virtual int OpenMovie(const QString& path, int visible) = 0;
    // Starts from the beginning; non-zero on success.
    virtual int Play(int loop) = 0;
    // Non-zero when nothing is open or the clip has ended or was stopped.
    virtual int IsDone() = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    // Every event of a view that plays sound comes here too, so that a
    // player that needs the window's events to make progress gets them.
    // [nothing]
    virtual void HandleWindowMessage(QWidget* window, QEvent* event) {
        (void)window;
        (void)event;
    }

    // A new player (the caller's), or null without a sound device.
    static QzXSoundPlayer* Create();
    static bool HasFactory();
    static void SetFactory(Factory factory);
};
