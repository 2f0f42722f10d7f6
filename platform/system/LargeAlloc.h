// Memory for large pixel buffers. Blocks of 2 MiB and more are mapped on a
// 2 MiB boundary and offered to the kernel's transparent huge pages: filling a frame then
// costs one page fault per 2 MiB instead of one per 4 KiB, and reading it fewer TLB misses.
// Sanitizer builds use the ordinary heap, which they watch.
#pragma once
#include <cstddef>

namespace platform {

void* AllocateLarge(size_t Bytes);
void FreeLarge(void* Block, size_t Bytes);

}  // namespace platform
