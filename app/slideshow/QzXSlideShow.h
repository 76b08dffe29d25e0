// The slide show: a list of pictures shown one at a time on the whole
// screen, advanced by time or by keys and clicks, optionally looping, with a
// list of background sounds played one after the other and each picture's
// own sound clip. Only the previous, current and next slides keep prepared
// pictures once the show has more than three.
//
// The controller holds no window of its own: Run hands it to a runner (the
// full-screen window) that calls the navigation below and returns when the
// show has stopped. Clock, display and sound players can be injected.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/slideshow/QzSlideShowParts.h"
#include "core/base/QzRect.h"
#include "core/base/QzString.h"

class QzXImageDocFile;
class QzXSlide;

class QzXSlideShow
{
public:
    static constexpr int kMaxBackgroundSounds = 10;
    static constexpr uint32_t kDocKindMovie = 0x200002;

    QzXSlideShow();
    ~QzXSlideShow();
    QzXSlideShow(const QzXSlideShow&) = delete;
    QzXSlideShow& operator=(const QzXSlideShow&) = delete;

    // 0, or 11 (nothing kept) for a transition other than 1, 2, 3, 4, 7, 8,
    // 13 and -1.
    int SetOptions(int looping, int16_t interval, int transition);
    // 0; 11 for no file; 2 out of memory.
    int AddSlide(QzXImageDocFile* file);
    void SetPlayBackgroundSound(int play) { m_playBackground = play; }
    // Paths separated by '*'; the existing files (at most ten) are kept and
    // the first opened. 1 for an empty list or when the first opened, else 0.
    int SetBackgroundSound(const QzString& list);
    // Whether a picture's own sound plays when it is shown (the program's
    // "PlayLinkedSound" setting, given by the caller).
    void SetPlayLinkedSound(bool play) { m_playLinked = play; }

    // The window that runs a show: shows it full screen, calls the
    // navigation and returns once the show has stopped. Answers 0 or a code.
    using Runner = std::function<int(QzXSlideShow&)>;
    void SetRunner(Runner runner) { m_runner = std::move(runner); }
    void SetClock(QzSlideClock clock) { m_clock = std::move(clock); }
    void SetSoundFactory(QzSlideSoundFactory factory) { m_soundFactory = std::move(factory); }
    // The screen the pictures are fitted to.
    void SetScreenRect(const QzRect& rect) { m_screen = rect; }
    const QzRect& GetScreenRect() const { return m_screen; }

    // 0 after a show; 11 without slides or without a runner; else the
    // runner's code. The background sound plays while the runner runs.
    int Run();

    // ---- called by the window ----
    // Sets up the first step of a run: nothing shown, the first tick shows
    // the first slide.
    void Start();
    void Advance();
    void Back();
    void ShowFirst();
    void ShowLast();
    void OnTick();
    // Starts the next background file once the current one has ended.
    void PumpSounds();
    int IsBackgroundSoundPlaying();
    void NextBackgroundSound();
    bool IsRunning() const { return m_running; }
    void SetRunning(bool running) { m_running = running; }
    void SetDisplay(QzSlideDisplay* display) { m_display = display; }
    QzSlideDisplay* GetDisplay() const { return m_display; }

    // ---- state, for slides and tests ----
    int GetTransition() const { return m_transition; }
    int16_t GetInterval() const { return m_interval; }
    int GetLooping() const { return m_looping; }
    int GetSlideCount() const { return m_count; }
    QzXSlide* GetFirst() const { return m_first; }
    QzXSlide* GetLast() const { return m_last; }
    QzXSlide* GetPrevious() const { return m_previous; }
    QzXSlide* GetCurrent() const { return m_current; }
    QzXSlide* GetNextSlide() const { return m_nextSlide; }
    int GetBackgroundSoundCount() const { return static_cast<int>(m_soundPaths.size()); }
    int GetBackgroundSoundIndex() const { return m_soundIndex; }
    const std::string& GetBackgroundSoundPath(int index) const { return m_soundPaths.at(index); }
    QzSlideSoundPlayer* GetBackgroundPlayer() const { return m_backgroundPlayer.get(); }
    QzSlideSoundPlayer* GetLinkedPlayer() const { return m_linkedPlayer.get(); }
    int64_t Now() const { return m_clock(); }
    // Whole seconds since the current slide was drawn, by second marks.
    int64_t GetElapsedSeconds() const;
    const QzRect& GetLastDrawn() const { return m_lastDrawn; }
    // Called by a slide when its drawing is done.
    void SetDrawn(const QzRect& pictureRect);
    QzXSlide* PrevOf(QzXSlide* slide) const;
    QzXSlide* NextOf(QzXSlide* slide) const;

private:
    void RemoveAllSlides();
    void ShowCurrent();
    void PlayBackgroundSound(int loop);
    void StopBackgroundSound();
    int IsLinkedSoundPlaying();
    void StopLinkedSound();
    void PlayLinkedSound(QzXSlide* slide);
    std::unique_ptr<QzSlideSoundPlayer> MakePlayer() const;

    QzXSlide* m_first = nullptr;  // owns the list
    QzXSlide* m_last = nullptr;
    int m_count = 0;
    std::vector<std::string> m_soundPaths;
    int m_soundIndex = 0;
    QzString m_soundList;
    int m_transition = -2;
    int16_t m_interval = 0;
    int m_looping = 0;
    QzRect m_screen;
    QzXSlide* m_previous = nullptr;
    QzXSlide* m_current = nullptr;
    QzXSlide* m_nextSlide = nullptr;
    int m_playBackground = 0;  // kept only: an opened list is what plays
    bool m_playLinked = false;
    QzSlideDisplay* m_display = nullptr;  // the window's; not owned
    bool m_running = false;
    bool m_firstTick = true;
    int m_direction = 1;  // 1 forward, 0 backward
    int64_t m_drawnAt = 0;
    QzRect m_lastDrawn;
    std::unique_ptr<QzSlideSoundPlayer> m_backgroundPlayer;
    std::unique_ptr<QzSlideSoundPlayer> m_linkedPlayer;
    Runner m_runner;
    QzSlideClock m_clock;
    QzSlideSoundFactory m_soundFactory;
};
