// Seam, defined by the backend (backends/README.md): memory for large pixel buffers (frames,
// backgrounds), where a system has a better source than the heap for them: huge pages on
// Linux (backends/shared/LargeAllocMmap.cpp), the heap elsewhere.
#pragma once
#include <cstddef>

namespace platform::backend {

void* AllocateLarge(size_t Bytes);
void FreeLarge(void* Block, size_t Bytes);

}  // namespace platform::backend
