// One movie: loads a movie (or a sound) file, plays, stops, steps and
// positions it, reports its time and size, and keeps its host window's title
// equal to the movie's file name. The image views (a picture's sound), the
// movie document file and the slide show (background sound) use it, and
// the movie dialogs show movies through it.
//
// Playing runs on the movie player's own thread (platform/movies): the
// host's messages need no forwarding, so HandleWindowMessage keeps its
// answers and does no work. The end callback is called on the thread that
// owns this object, by a queued call from the player thread.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "platform/movies/QzMoviePlayer.h"

class QzMovieHost;

class CBaseQuickTime
{
public:
    using EndCallback = void (*)(void* reference);

    CBaseQuickTime();
    virtual ~CBaseQuickTime();
    CBaseQuickTime(const CBaseQuickTime&) = delete;
    CBaseQuickTime& operator=(const CBaseQuickTime&) = delete;

    // Loads the file without a controller; 1, or 0 for an empty path or a
    // file that is not a movie.
    int LoadMovieFile(const char* path);
    // Loads the file and gives the host window a controller of the movie's
    // size; non-zero on success.
    int OpenMovie(const char* path, int controllerVisible);
    // Starts at the normal rate; 1 on success.
    int Play(int looping);
    void Stop();
    // Non-zero when no movie is loaded, it was stopped or reached its end.
    int IsDone();
    // Ready to play from time 0.
    void Preroll();
    // One frame through the controller (nothing without one).
    void StepForward();
    void StepBackward();
    double GetCurrentSeconds();
    double GetDurationSeconds();
    // Goes to the time (truncated in the movie's scale); nothing without a
    // controller.
    void SetCurrentSeconds(float seconds);
    // The movie box; 0 x 0 without a movie.
    void GetMovieSize(int16_t* width, int16_t* height);
    // The picture at the current time; false without one.
    bool GetCurrentPicture(QzMovieFrame* out);
    QzMoviePlayer* GetMovie();
    // Releases callback, controller and movie; clears the path; updates the
    // title.
    void Close();
    // 0 with a controller; 1 while a movie without one is loaded and not at
    // its end; else 0. The player thread does the work.
    int HandleWindowMessage(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);
    void AttachWindow(QzMovieHost* window);
    void DetachWindow();
    virtual void SetEndCallback(EndCallback procedure, void* reference);
    // Whether VR panoramas can be shown: our own viewer, always there.
    static int IsVRAvailable();

    // Hands the host window the picture at the current time when it is not
    // the one it was last handed (the host calls it while the movie plays).
    void ShowPlayingPicture();

    const std::string& GetPath() const { return m_path; }
    bool HasController() const { return m_controller; }

protected:
    // The file name of the path (after the last '/' or '\'); empty without a
    // movie.
    QString TitleOf() const;
    void UpdateTitle();
    void ShowCurrentPicture();

    int m_open = 0;
    std::unique_ptr<QzMoviePlayer> m_movie;
    bool m_controller = false;
    std::string m_path;
    EndCallback m_endProc = nullptr;
    void* m_endReference = nullptr;
    QzMovieHost* m_window = nullptr;
    int m_shownPicture = -1;  // the number of the picture last handed to the window
    // Receives the player thread's end report on this object's thread; gone
    // with the callback, so a late report finds nothing.
    std::unique_ptr<QObject> m_endReceiver;
};
