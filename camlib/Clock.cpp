/*
 * Reads and waits on CLOCK_MONOTONIC in nanoseconds; SystemClock is a thin millisecond layer over
 * the two free functions, so its ticks and its sleeps share one time base.
 */
#include "camlib/Clock.h"

#include <cerrno>
#include <ctime>

uint64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

void SleepNs(uint64_t nanoseconds) {
    // An absolute deadline, so a signal that interrupts the sleep does not stretch it.
    const uint64_t end = MonotonicNs() + nanoseconds;
    timespec until{};
    until.tv_sec = static_cast<time_t>(end / 1000000000u);
    until.tv_nsec = static_cast<long>(end % 1000000000u);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

uint64_t SystemClock::NowMs() { return MonotonicNs() / 1000000u; }

void SystemClock::SleepMs(uint32_t milliseconds) {
    // Widened before the multiplication: in 32 bits, 5000 ms would already wrap.
    SleepNs(static_cast<uint64_t>(milliseconds) * 1000000u);
}
