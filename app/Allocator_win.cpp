#include "Allocator.h"

// The Windows heap returns what is freed by itself.
void KeepAllocatorThresholds()
{
}
