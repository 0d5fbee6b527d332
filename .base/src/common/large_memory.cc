#include "common/large_memory.h"

#include <sys/mman.h>

#include <new>

namespace zorcheck {
namespace {

// Small blocks gain nothing from mapping; they come from the ordinary heap.
constexpr size_t kMapFrom = 256 << 10;

}  // namespace

void OutOfMemory() {
  if (std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

LargeMemory* LargeMemory::Get() {
  static LargeMemory instance;
  return &instance;
}

bool LargeMemory::ComesZeroed(size_t bytes) {
  return bytes >= kMapFrom;
}

void* LargeMemory::do_allocate(size_t bytes, size_t alignment) {
  if (bytes < kMapFrom) return ::operator new(bytes, std::align_val_t(alignment));
  for (;;) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      madvise(p, bytes, MADV_HUGEPAGE);  // a block smaller than a huge page gets none
      return p;
    }
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();  // may free memory; then the mapping is tried again
  }
}

void LargeMemory::do_deallocate(void* p, size_t bytes, size_t alignment) {
  if (bytes < kMapFrom) {
    ::operator delete(p, std::align_val_t(alignment));
    return;
  }
  munmap(p, bytes);
}

}  // namespace zorcheck
