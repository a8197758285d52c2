#pragma once

// Bytes the program's heap holds, as its allocator counts them: shows what a
// prepare or a load allocates without replacing operator new.

#if defined(__SANITIZE_ADDRESS__)
#define LW_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LW_HEAP_FROM_SANITIZER 1
#endif
#endif

#if defined(LW_HEAP_FROM_SANITIZER)
#include <cstddef>
// The sanitizer runtime's count; gcc ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace lwtest
{
// The main thread's heap (glibc counts only the main arena): call it from the
// thread that allocates.
inline double heapBytes()
{
#if defined(LW_HEAP_FROM_SANITIZER)
    return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
#endif
}
} // namespace lwtest
