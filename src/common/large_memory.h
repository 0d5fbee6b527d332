// LargeMemory: the memory resource for the few large blocks that hold the directory and the
// keys the station order sorts. Blocks are mapped directly and marked for huge pages, because
// the checker reaches into them at random and ordinary pages would cost a TLB miss on nearly
// every access. A block's pages are zeroed by the kernel at their first touch, which is most
// of a plain run's kernel time; populating them up front would move that cost, not remove it,
// and would touch the unused end of the arena's last block too (see doc/performance.md).
//
// Exhaustion behaves like operator new: the new-handler runs (the driver's ends the run with
// a run-time error stop), and without one std::bad_alloc is thrown.
#ifndef ZORCHECK_COMMON_LARGE_MEMORY_H_
#define ZORCHECK_COMMON_LARGE_MEMORY_H_

#include <cstddef>
#include <memory_resource>

namespace zorcheck {

// Memory is exhausted: runs the new-handler, as a failed operator new would, and throws
// std::bad_alloc if there is none or it returns.
[[noreturn]] void OutOfMemory();

class LargeMemory : public std::pmr::memory_resource {
 public:
  // The one instance; it holds no state of its own.
  static LargeMemory* Get();
  // Whether a block of this size comes fresh from the system, every byte zero.
  static bool ComesZeroed(size_t bytes);

 private:
  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void* p, size_t bytes, size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
};

// A standard allocator of LargeMemory's blocks, for a container that holds one large array.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  explicit LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(size_t count) {
    return static_cast<T*>(LargeMemory::Get()->allocate(count * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, size_t count) {
    LargeMemory::Get()->deallocate(p, count * sizeof(T), alignof(T));
  }
  bool operator==(const LargeAllocator&) const = default;
};

}  // namespace zorcheck

#endif  // ZORCHECK_COMMON_LARGE_MEMORY_H_
