#pragma once
// The time the link and the session keep: the tick count behind action
// deadlines and poll intervals, and their waits. The library runs on the
// monotonic system clock; tests run every time-out on a virtual one.

#include <cstdint>

class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds on a clock that never goes back.
    virtual uint64_t NowMs() = 0;
    virtual void SleepMs(uint32_t milliseconds) = 0;
};

class SystemClock final : public Clock
{
public:
    uint64_t NowMs() override;
    void SleepMs(uint32_t milliseconds) override;
};

// Nanoseconds on CLOCK_MONOTONIC; the port layer's read deadlines use it too.
uint64_t MonotonicNs();
void SleepNs(uint64_t nanoseconds);
