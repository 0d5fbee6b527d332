// SparseTable: the combination of any run of a sequence's elements in two look-ups, for a
// combination that may take an element twice without harm (a least value, the first members
// of a set): for each power of two, the combination of every run of as many elements, made
// level by level in parts side by side on a pool.
#ifndef ZORCHECK_PARALLEL_SPARSE_TABLE_H_
#define ZORCHECK_PARALLEL_SPARSE_TABLE_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "parallel/parts.h"
#include "parallel/worker_pool.h"

namespace zorcheck {

// Combine is a function object: Combine()(a, b) is the combination of the runs a and b.
template <typename T, typename Combine>
class SparseTable {
 public:
  // Takes the elements over; the pool's workers and this thread make the levels.
  SparseTable(std::vector<T> elements, WorkerPool& pool) {
    const size_t n = elements.size();
    levels_.push_back(std::move(elements));
    const size_t parts = PartsFor(pool);
    for (size_t half = 1; 2 * half <= n; half *= 2) {
      std::vector<T> level(n - 2 * half + 1);
      const std::vector<T>& below = levels_.back();
      pool.ParallelFor(parts, [&](size_t part) {
        const uint32_t end = RangeStart(level.size(), part + 1, parts);
        for (uint32_t k = RangeStart(level.size(), part, parts); k < end; ++k) {
          level[k] = Combine()(below[k], below[k + half]);
        }
      });
      levels_.push_back(std::move(level));
    }
  }

  // The combination of the elements first to end - 1; first < end.
  T Of(size_t first, size_t end) const {
    const int l = std::bit_width(end - first) - 1;
    return Combine()(levels_[l][first], levels_[l][end - (size_t{1} << l)]);
  }

 private:
  std::vector<std::vector<T>> levels_;  // levels_[l][k]: elements k to k + 2^l - 1
};

}  // namespace zorcheck

#endif  // ZORCHECK_PARALLEL_SPARSE_TABLE_H_
