// UnsetVector: a std::vector whose elements are left unset when it grows, for large arrays
// that the threads of a pool then write side by side. Their memory is first touched there,
// where the system finds its pages, rather than once over by the thread that makes them.
// LetGo gives a large array's memory back as soon as it has been read.
#ifndef ZORCHECK_PARALLEL_UNSET_VECTOR_H_
#define ZORCHECK_PARALLEL_UNSET_VECTOR_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "parallel/parts.h"
#include "parallel/worker_pool.h"

namespace zorcheck {

// An allocator whose value-initialisation leaves the element unset; Base gives the memory.
template <typename T, typename Base = std::allocator<T>>
struct LeaveUnset : Base {
  template <typename U>
  struct rebind {
    using other = LeaveUnset<U, typename std::allocator_traits<Base>::template rebind_alloc<U>>;
  };
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <typename T>
using UnsetVector = std::vector<T, LeaveUnset<T>>;

// count copies of value, written in parts on the pool's workers and the calling thread.
template <typename T>
UnsetVector<T> Filled(size_t count, T value, WorkerPool& pool) {
  UnsetVector<T> v(count);
  const size_t parts = PartsFor(pool);
  pool.ParallelFor(parts, [&](size_t part) {
    std::fill(v.begin() + RangeStart(count, part, parts),
              v.begin() + RangeStart(count, part + 1, parts), value);
  });
  return v;
}

// Gives a vector's memory back at once; `v = {}` would only empty it and keep its capacity.
template <typename Vector>
void LetGo(Vector& v) {
  Vector().swap(v);
}

}  // namespace zorcheck

#endif  // ZORCHECK_PARALLEL_UNSET_VECTOR_H_
