// A scratch block from the core's allocator, freed when it goes out of
// scope. Views take one per read or write for the rows they rearrange or
// resample; a block that cannot be had is null and the caller answers
// kQzOutOfMemory. Sizes are checked for overflow, so a huge request is a
// failed allocation rather than a short block. Converters that read a few
// bytes past a row's end ask for spare bytes, and for a zeroed block where
// a conversion may leave bytes unwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/QzAllocator.h"

class QzScratchBlock
{
public:
    QzScratchBlock() = default;
    enum Fill { kUninitialised, kZeroed };

    QzScratchBlock(size_t rowBytes, size_t rows, size_t spare = 0, Fill fill = kUninitialised) {
        Allocate(rowBytes, rows, spare, fill);
    }
    ~QzScratchBlock() { QzRelease(p_); }
    QzScratchBlock(const QzScratchBlock&) = delete;
    QzScratchBlock& operator=(const QzScratchBlock&) = delete;

    // Replaces the block by one of rowBytes x rows + spare bytes; false when
    // out of memory.
    bool Allocate(size_t rowBytes, size_t rows, size_t spare = 0, Fill fill = kUninitialised) {
        QzRelease(p_);
        p_ = nullptr;
        size_t n = 0;
        if (__builtin_mul_overflow(rowBytes, rows, &n) || __builtin_add_overflow(n, spare, &n))
            return false;
        p_ = static_cast<uint8_t*>(QzAllocate(n));
        if (p_ && fill == kZeroed) std::memset(p_, 0, n);
        return p_ != nullptr;
    }
    uint8_t* get() const { return p_; }

private:
    uint8_t* p_ = nullptr;
};
