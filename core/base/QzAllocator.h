// The core's heap allocator: every buffer of the base classes (strings, lists,
// movable memory blocks) comes from here, so that a test can make one chosen
// allocation fail and watch the "out of memory" path of the code under test.
#pragma once

#include <cstddef>

// Allocates bytes; answers null when the memory is not there (never throws).
// A request of 0 bytes answers a valid, unique block.
void* QzAllocate(std::size_t bytes) noexcept;

// Releases a block from QzAllocate; null is ignored.
void QzRelease(void* block) noexcept;

// Test hook: the n-th call of QzAllocate from now on (1 = the next one) answers
// null; 0 or a negative n disarms the hook. Process-wide: allocations on other
// threads count as well.
void QzFailNthAllocation(long n) noexcept;

// True while an armed failure has not yet happened. A test that walks every
// allocation of an operation arms 1, 2, 3, ... until the operation finishes
// with the failure still pending.
bool QzAllocationFailurePending() noexcept;

// Arms the hook for one scope and disarms it on leaving, so a failing test
// cannot leave a failure armed for the next one.
class QzAllocationFailure
{
public:
    explicit QzAllocationFailure(long n) noexcept { QzFailNthAllocation(n); }
    ~QzAllocationFailure() { QzFailNthAllocation(0); }
    QzAllocationFailure(const QzAllocationFailure&) = delete;
    QzAllocationFailure& operator=(const QzAllocationFailure&) = delete;
    bool Pending() const noexcept { return QzAllocationFailurePending(); }
};
