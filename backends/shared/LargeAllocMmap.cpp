// Blocks of 2 MiB and more are mapped on a 2 MiB boundary and offered to the kernel's
// transparent huge pages: filling a frame then costs one page fault per 2 MiB instead of one
// per 4 KiB, and reading it fewer TLB misses. Sanitizer builds use the ordinary heap, which
// they watch.
#include "platform/system/LargeAlloc.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WV_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WV_PLAIN_HEAP 1
#endif
#endif

namespace platform {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t RoundedUp(size_t Bytes) {
  return (Bytes + kHugePage - 1) / kHugePage * kHugePage;
}

bool Large(size_t Bytes) {
#ifdef WV_PLAIN_HEAP
  (void)Bytes;
  return false;
#else
  return Bytes >= kHugePage;
#endif
}

}  // namespace

void* backend::AllocateLarge(size_t Bytes) {
  if (!Large(Bytes)) return ::operator new(Bytes);
  const size_t Size = RoundedUp(Bytes);
  // One huge page more than needed, then the unaligned head and the tail are given back.
  void* Mapped =
      mmap(nullptr, Size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Mapped == MAP_FAILED) throw std::bad_alloc();
  char* const Base = static_cast<char*>(Mapped);
  const size_t Head = (kHugePage - reinterpret_cast<uintptr_t>(Base) % kHugePage) % kHugePage;
  char* const Block = Base + Head;
  if (Head > 0) munmap(Base, Head);
  munmap(Block + Size, kHugePage - Head);  // never empty: Head < kHugePage
  madvise(Block, Size, MADV_HUGEPAGE);     // advice only: without it, ordinary pages
  return Block;
}

void backend::FreeLarge(void* Block, size_t Bytes) {
  if (Block == nullptr) return;
  if (!Large(Bytes)) {
    ::operator delete(Block);
    return;
  }
  munmap(Block, RoundedUp(Bytes));
}

}  // namespace platform
