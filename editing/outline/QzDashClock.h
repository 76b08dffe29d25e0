// The one clock that makes the selection outlines march: every 100 ms it
// moves the dash pattern a pixel, and every view draws its outline in the
// pattern as it stands. When each draw moved the pattern instead, two views
// idling side by side moved it twice as fast, and each new window sped the
// ants up further.
//
// The clock only runs while outlines are being drawn: an outline that
// draws its dashes wakes it, and after a few ticks with no outline drawn it
// stops, so a program without a selection on show sleeps.
#pragma once

class QzDashClock
{
public:
    static constexpr int kIntervalMs = 100;
    // Ticks without a dashed outline drawn before the clock stops. A view
    // redraws at most every 100 ms, so it may miss a tick now and then.
    static constexpr int kIdleTicks = 3;

    // Makes the application's clock (once; later calls change nothing),
    // stopped until an outline wakes it. Needs the application object,
    // whose child the timer becomes.
    static void Start();
    // Removes the clock; outlines then draw the pattern as it stands.
    static void Stop();
    static bool Exists();
    static bool IsRunning();
    // An outline drew its dashes: the clock runs (again).
    static void Wake();
    // What the timer does: the dash pattern moves a pixel.
    static void Tick();
};
