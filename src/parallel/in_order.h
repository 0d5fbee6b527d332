// MakeInOrder: pieces of text made side by side on a pool's workers, each into a buffer of its
// own, and handed one after the other in order to the calling thread, such as the slices of a
// large output file that one writer writes. Only a window of pieces is made ahead of the one
// handed over, so the memory taken stays the same however many pieces there are.
#ifndef ZORCHECK_PARALLEL_IN_ORDER_H_
#define ZORCHECK_PARALLEL_IN_ORDER_H_

#include <cstddef>
#include <functional>
#include <string>

#include "parallel/worker_pool.h"

namespace zorcheck {

// Calls make(k, text) for every k in [0, count), with text empty, on at most makers of the
// pool's workers, and use(k, text) on the calling thread, k = 0 first; at most window pieces
// are made or waiting at a time. The makers are asked for ahead of the tasks waiting in the
// pool, and each keeps its worker, waiting while the window is full, until every piece is
// begun: other work on the pool (a report made meanwhile, say) gets the other workers, and
// does not hold the pieces up. Without a worker every piece is made on the calling thread. If
// a make throws, no piece is begun after it, and the first such exception is thrown here once
// every piece begun has ended; the pieces before it have been used.
void MakeInOrder(WorkerPool& pool, size_t count, size_t window, size_t makers,
                 const std::function<void(size_t, std::string&)>& make,
                 const std::function<void(size_t, const std::string&)>& use);

}  // namespace zorcheck

#endif  // ZORCHECK_PARALLEL_IN_ORDER_H_
