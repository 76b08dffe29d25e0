#include "core/base/QzMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/base/QzAllocator.h"

// The handle stays put while the bytes behind it are replaced on a resize.
// The lock count is atomic: the workers of a parallel copy lock one
// picture's block at the same time.
struct QzMovableBlock {
    void* bytes;
    std::size_t size;
    std::atomic<int> locks;
};

void* CopyBytes(void* dest, const void* src, std::size_t len) {
    if (len != 0) std::memcpy(dest, src, len);
    return dest;
}

void* FillBytes(void* dest, int value, std::size_t len) {
    if (len != 0) std::memset(dest, value, len);
    return dest;
}

void* MoveBytes(void* dest, const void* src, std::size_t len) {
    if (len != 0) std::memmove(dest, src, len);
    return dest;
}

int ReturnZero() { return 0; }

namespace {

// A large block (a picture) asks to be backed by the processor's 2 MB pages
// where the system allows it: the first writes into a new picture then take
// one page fault where they took 512, and those faults were most of the time
// of a filter into a new 24-megapixel picture. Only whole large pages inside
// the block are asked for; the advice changes no byte.
void AskForLargePages(void* bytes, std::size_t size) {
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    if (size < 4 * kLargePage) return;
    const auto from =
        (reinterpret_cast<std::uintptr_t>(bytes) + kLargePage - 1) & ~(kLargePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(kLargePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

QzMemHandle GlobalMemAlloc(std::size_t bytes, bool zeroFill) {
    auto* block = static_cast<QzMovableBlock*>(QzAllocate(sizeof(QzMovableBlock)));
    if (block == nullptr) return nullptr;
    block->bytes = QzAllocate(bytes);
    if (block->bytes == nullptr) {
        QzRelease(block);
        return nullptr;
    }
    block->size = bytes;
    AskForLargePages(block->bytes, bytes);
    new (&block->locks) std::atomic<int>(0);
    if (zeroFill) FillBytes(block->bytes, 0, bytes);
    return block;
}

void* GlobalMemLock(QzMemHandle handle) {
    if (handle == nullptr) return nullptr;
    handle->locks.fetch_add(1, std::memory_order_relaxed);
    return handle->bytes;
}

int GlobalMemUnlock(QzMemHandle handle) {
    if (handle == nullptr) return 0;
    int locks = handle->locks.load(std::memory_order_relaxed);
    while (locks != 0) {
        if (handle->locks.compare_exchange_weak(locks, locks - 1, std::memory_order_relaxed))
            return locks - 1 != 0;
    }
    return 0;
}

QzMemHandle GlobalMemFree(QzMemHandle handle) {
    if (handle != nullptr) {
        QzRelease(handle->bytes);
        QzRelease(handle);
    }
    return nullptr;
}

QzMemHandle GlobalMemReAlloc(QzMemHandle handle, std::size_t bytes) {
    if (handle == nullptr) return nullptr;
    void* moved = QzAllocate(bytes);
    if (moved == nullptr) return nullptr;
    AskForLargePages(moved, bytes);
    CopyBytes(moved, handle->bytes, bytes < handle->size ? bytes : handle->size);
    QzRelease(handle->bytes);
    handle->bytes = moved;
    handle->size = bytes;
    return handle;
}

std::size_t GlobalMemSize(QzMemHandle handle) { return handle != nullptr ? handle->size : 0; }

QzMemHandle LocalMemAlloc(std::size_t bytes) { return GlobalMemAlloc(bytes); }

void* LocalMemLock(QzMemHandle handle) { return GlobalMemLock(handle); }

int LocalMemUnlock(QzMemHandle handle) { return GlobalMemUnlock(handle); }

QzMemHandle LocalMemFree(QzMemHandle handle) { return GlobalMemFree(handle); }

void QzGlobalBlock::Clear() {
    handle = nullptr;
    locked = nullptr;
    mode = 4;
    param1 = 0;
    param2 = 0;
}

void QzGlobalBlock::Free() {
    if (handle == nullptr) return;
    if (locked != nullptr) GlobalMemUnlock(handle);
    GlobalMemFree(handle);
    handle = nullptr;
    locked = nullptr;
}
