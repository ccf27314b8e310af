#pragma once

// The largest single allocation a piece of code makes, as the sanitizer's
// allocator reports it: a test shows that a reader stays within bounds
// whatever sizes its input claims.

#include <atomic>
#include <cstddef>

// The sanitizer's allocator calls this hook on every allocation; without a
// sanitizer it is missing and the sizes are not watched.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*)) __attribute__((weak));

namespace zw::testing {

// The largest single allocation made while one of these lives.
class LargestAllocation {
public:
    LargestAllocation()
    {
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
        watched_ = installed;
        largest_ = 0;
        watching_ = true;
    }
    ~LargestAllocation() { watching_ = false; }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;
    // False when no sanitizer reports the allocations.
    bool Watched() const { return watched_; }
    size_t Largest() const { return largest_; }

private:
    static void OnMalloc(const volatile void*, size_t size)
    {
        if (watching_ && size > largest_)
            largest_ = size;
    }
    static void OnFree(const volatile void*) {}

    static inline bool watched_ = false;
    static inline std::atomic<bool> watching_{false};
    static inline std::atomic<size_t> largest_{0};
};

} // namespace zw::testing
