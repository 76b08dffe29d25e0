// A scratch block from the core's allocator, freed when it goes out of
// scope. Views take one per read or write for the rows they rearrange or
// resample; a block that cannot be had is null and the caller answers
// kQzOutOfMemory. Sizes are checked for overflow, so a huge request is a
// failed allocation rather than a short block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/QzAllocator.h"

class QzScratchBlock
{
public:
    QzScratchBlock() = default;
    QzScratchBlock(size_t rowBytes, size_t rows) { Allocate(rowBytes, rows); }
    ~QzScratchBlock() { QzRelease(p_); }
    QzScratchBlock(const QzScratchBlock&) = delete;
    QzScratchBlock& operator=(const QzScratchBlock&) = delete;

    // Replaces the block by one of rowBytes x rows bytes; false when out of memory.
    bool Allocate(size_t rowBytes, size_t rows) {
        QzRelease(p_);
        p_ = nullptr;
        size_t n = 0;
        if (__builtin_mul_overflow(rowBytes, rows, &n)) return false;
        p_ = static_cast<uint8_t*>(QzAllocate(n));
        return p_ != nullptr;
    }
    uint8_t* get() const { return p_; }

private:
    uint8_t* p_ = nullptr;
};
