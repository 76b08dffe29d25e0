// Waiting in tests for something to happen. A test waits for a positive
// marker (a file written, a window shown, a callback run) and never bounds
// how long the machine takes to get there: on a busy machine that would fail
// a correct program. A marker that never comes ends the run at its time-out.
#pragma once

#include <limits>

namespace test_wait {

// The time-out to give QTest::qWaitFor and the like: as long as it takes.
inline constexpr int kAsLongAsItTakes = std::numeric_limits<int>::max();

}  // namespace test_wait
