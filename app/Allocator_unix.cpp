#include "Allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepAllocatorThresholds()
{
#if defined(__GLIBC__)
    // glibc's own starting values; set, they no longer move.
    constexpr int Threshold = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, Threshold);
    mallopt(M_TRIM_THRESHOLD, Threshold);
#endif
}
