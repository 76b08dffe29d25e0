// What the slide show needs from its surroundings, kept behind small
// interfaces so the show's timing and navigation can run without a screen,
// a sound device or a real clock: the drawing surface, the sound players
// and the millisecond clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/base/QzRect.h"

class QzXImage;

// Where slides are painted: the full-screen window, or a test's recorder.
class QzSlideDisplay
{
public:
    virtual ~QzSlideDisplay();
    // Fills rect (screen coordinates) with the show's background colour.
    virtual void FillBackground(const QzRect& rect) = 0;
    // Paints source (picture coordinates) of picture at target's top-left.
    virtual void DrawPicture(QzXImage* picture, const QzRect& source, const QzRect& target) = 0;
    // One frame of a transition is painted: shows it and lets the sounds
    // and the window's own events run. frame counts from 0; frames is the
    // transition's whole count, so the display can pace them.
    virtual void EndFrame(int frame, int frames) = 0;
};

// One sound file at a time: the background list's player and the player of
// a picture's own sound.
class QzSlideSoundPlayer
{
public:
    virtual ~QzSlideSoundPlayer();
    // Non-zero when the file was loaded.
    virtual int Open(const char* path) = 0;
    virtual int Play(int looping) = 0;
    virtual void Stop() = 0;
    // Non-zero when nothing is loaded, it was stopped or reached its end.
    virtual int IsDone() = 0;
    virtual void Close() = 0;
};

// The program's player over the movie layer.
std::unique_ptr<QzSlideSoundPlayer> MakeMovieSoundPlayer();

using QzSlideClock = std::function<int64_t()>;  // milliseconds, never going back
using QzSlideSoundFactory = std::function<std::unique_ptr<QzSlideSoundPlayer>()>;

// Milliseconds of a steady clock.
int64_t QzSlideSteadyTicks();
