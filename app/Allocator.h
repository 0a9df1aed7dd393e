#pragma once

// Keeps the C library's allocator from holding on to memory the program has
// given back. glibc raises its thresholds for returning memory to the system
// each time a large block is freed, so that over a day of transfers the
// freed memory stays with the process and its resident size creeps up
// although what it holds does not. Fixing the thresholds at their usual
// values stops that. Called once at start, before the window is made; does
// nothing where the allocator has no such thresholds.
void KeepAllocatorThresholds();
