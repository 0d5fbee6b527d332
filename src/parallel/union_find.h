// ConcurrentUnionFind: disjoint sets of the numbers 0 to n - 1, joined from several threads at
// once without a lock. Whatever order the joins come in, each set is named by its smallest
// member, so what the sets are and what they are named does not depend on the threads.
#ifndef ZORCHECK_PARALLEL_UNION_FIND_H_
#define ZORCHECK_PARALLEL_UNION_FIND_H_

#include <cstdint>

#include "parallel/unset_vector.h"
#include "parallel/worker_pool.h"

namespace zorcheck {

class ConcurrentUnionFind {
 public:
  // Each number a set of its own, set up in parts on the pool.
  ConcurrentUnionFind(uint32_t n, WorkerPool& pool);

  // Joins the sets of a and b; true if they were two. Safe alongside other Unions and Finds.
  bool Union(uint32_t a, uint32_t b);
  // The smallest member of x's set, once the Unions that join it have returned.
  uint32_t Find(uint32_t x);

 private:
  // Each number's parent is itself (it names its set) or a smaller member of its set.
  UnsetVector<uint32_t> parent_;
};

}  // namespace zorcheck

#endif  // ZORCHECK_PARALLEL_UNION_FIND_H_
