// Loops cut into parts, run side by side on the workers of a WorkerPool and the calling
// thread: how many parts, and where each begins.
#ifndef ZORCHECK_PARALLEL_PARTS_H_
#define ZORCHECK_PARALLEL_PARTS_H_

#include <cstddef>
#include <cstdint>

#include "parallel/worker_pool.h"

namespace zorcheck {

// Parts of unequal cost even out among several for each thread; a pool without workers runs
// one part, the whole loop, on the calling thread.
inline size_t PartsFor(const WorkerPool& pool) {
  return pool.Threads() == 0 ? 1 : 4 * (static_cast<size_t>(pool.Threads()) + 1);
}

// Where part of parts equal ranges of [0, count) begins, for a count below 2^32; it ends where
// part + 1 begins.
inline uint32_t RangeStart(uint64_t count, size_t part, size_t parts) {
  return static_cast<uint32_t>(count * part / parts);
}

}  // namespace zorcheck

#endif  // ZORCHECK_PARALLEL_PARTS_H_
