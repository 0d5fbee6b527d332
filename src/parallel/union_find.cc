#include "parallel/union_find.h"

#include <atomic>
#include <numeric>
#include <utility>

#include "parallel/parts.h"

namespace zorcheck {
namespace {

uint32_t Load(uint32_t& x) {
  return std::atomic_ref(x).load(std::memory_order_relaxed);
}

}  // namespace

ConcurrentUnionFind::ConcurrentUnionFind(uint32_t n, WorkerPool& pool) : parent_(n) {
  const size_t parts = PartsFor(pool);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t begin = RangeStart(n, part, parts);
    std::iota(parent_.begin() + begin, parent_.begin() + RangeStart(n, part + 1, parts), begin);
  });
}

uint32_t ConcurrentUnionFind::Find(uint32_t x) {
  for (;;) {
    const uint32_t p = Load(parent_[x]);
    if (p == x) return x;
    const uint32_t g = Load(parent_[p]);
    if (g == p) return p;
    // Halving the path: x skips to its grandparent, still a smaller member of its set.
    uint32_t expected = p;
    std::atomic_ref(parent_[x]).compare_exchange_weak(expected, g, std::memory_order_relaxed);
    x = g;
  }
}

bool ConcurrentUnionFind::Union(uint32_t a, uint32_t b) {
  for (;;) {
    a = Find(a);
    b = Find(b);
    if (a == b) return false;
    if (a < b) std::swap(a, b);
    // The larger name goes under the smaller, unless another thread has just moved it.
    uint32_t expected = a;
    if (std::atomic_ref(parent_[a])
            .compare_exchange_strong(expected, b, std::memory_order_relaxed)) {
      return true;
    }
  }
}

}  // namespace zorcheck
