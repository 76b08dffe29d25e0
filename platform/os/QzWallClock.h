#pragma once
// Setting the wall clock wakes every timer armed with
// TFD_TIMER_CANCEL_ON_SET, however small the change. Some hosts nudge the
// clock by a fraction of a millisecond several times a second; only a set
// that moves it by a second or more against the steady clock is news to
// windows that show times in seconds.

#include <cstdint>
#include <ctime>

// The wall clock minus the steady clock, in nanoseconds.
inline int64_t QzWallClockOffsetNs() {
    timespec wall{};
    timespec steady{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &steady);
    return (static_cast<int64_t>(wall.tv_sec) - steady.tv_sec) * 1000000000LL +
           (static_cast<int64_t>(wall.tv_nsec) - steady.tv_nsec);
}

// True when the offset moved by at least a second from before to now.
inline bool QzIsWallClockStep(int64_t before, int64_t now) {
    const int64_t moved = now - before;
    return moved >= 1000000000LL || moved <= -1000000000LL;
}
