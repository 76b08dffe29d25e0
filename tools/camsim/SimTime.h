// Time on the simulator's clock: microseconds. In-process the clock is virtual
// and moves only when the host asks it to; on a pseudo-terminal it follows the
// monotonic clock.
#pragma once

#include <cstdint>
#include <limits>

namespace camsim {

using Micros = std::int64_t;

inline constexpr Micros kMicrosPerMs = 1000;
inline constexpr Micros kNever = std::numeric_limits<Micros>::max();

constexpr Micros Ms(std::int64_t ms) { return ms * kMicrosPerMs; }

}  // namespace camsim
