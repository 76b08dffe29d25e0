#pragma once
// What the fuzz targets share: a check that stops the run naming the condition
// that failed, and a count of the bytes the fuzzing thread holds, so a target
// can show that an input left nothing allocated behind (even what stays
// reachable, which the leak checker does not report).

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

// Counted per thread: libFuzzer's own threads allocate while an input runs.
inline thread_local long long tHeldBytes = 0;

inline void CountMalloc(const volatile void* /*block*/, size_t size) {
    tHeldBytes += static_cast<long long>(size);
}
inline void CountFree(const volatile void* block) {
    if (block != nullptr)
        tHeldBytes -= static_cast<long long>(__sanitizer_get_allocated_size(block));
}

// Call once from LLVMFuzzerInitialize, before anything is counted.
inline void CountHeldBytes() { __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree); }
inline long long HeldBytes() { return tHeldBytes; }

}  // namespace fuzzsupport

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : fuzzsupport::Fail(__FILE__, __LINE__, #cond))
