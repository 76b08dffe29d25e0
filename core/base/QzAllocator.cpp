/*
 * Routes heap requests through a process-wide atomic countdown, so that one chosen request can be
 * refused before the heap is asked.
 */
#include "core/base/QzAllocator.h"

#include <atomic>
#include <new>

namespace {
// Allocations left before the armed failure; 0 when nothing is armed.
std::atomic<long> g_countdown{0};

bool ShouldFail() noexcept {
    long left = g_countdown.load(std::memory_order_relaxed);
    while (left > 0) {
        // A failed exchange reloads left, so callers on several threads take different counts and
        // the one that moves 1 to 0 fails.
        if (g_countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return left == 1;
    }
    return false;
}
}  // namespace

void* QzAllocate(std::size_t bytes) noexcept {
    if (ShouldFail()) return nullptr;
    return ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
}

void QzRelease(void* block) noexcept { ::operator delete(block); }

void QzFailNthAllocation(long n) noexcept {
    g_countdown.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

bool QzAllocationFailurePending() noexcept {
    return g_countdown.load(std::memory_order_relaxed) > 0;
}
