// The browser has no huge pages and no partial unmapping: large blocks come from the
// ordinary heap.
#include <new>

#include "platform/system/LargeAlloc.h"

namespace platform {

void* backend::AllocateLarge(size_t Bytes) {
  return ::operator new(Bytes);
}

void backend::FreeLarge(void* Block, size_t /*Bytes*/) {
  ::operator delete(Block);
}

}  // namespace platform
