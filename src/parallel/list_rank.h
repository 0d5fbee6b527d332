// RankList: the place of each element on a linked list, found on a pool's workers and the
// calling thread side by side. The list is cut into stretches at elements picked by a hash of
// their number, each stretch walked by one thread, a few at once so that their reads overlap:
// once for its length, after which the stretches are put in order on the calling thread, and
// once more to write each element's place, its stretch's place plus its own in it, over the
// element after it. A long list costs about as much on each thread as a short one on one,
// whatever its order in memory, and little memory beside the list's.
#ifndef ZORCHECK_PARALLEL_LIST_RANK_H_
#define ZORCHECK_PARALLEL_LIST_RANK_H_

#include <cstdint>

#include "parallel/unset_vector.h"
#include "parallel/worker_pool.h"

namespace zorcheck {

constexpr uint32_t kListEnd = UINT32_MAX;

// next[e] is the element after e, kListEnd after the last. Every element 0 to next.size() - 1
// must lie on the one list that begins at head. The place of each element, head's 0, in next's
// memory, which the walk has read by then.
UnsetVector<uint32_t> RankList(UnsetVector<uint32_t> next, uint32_t head, WorkerPool& pool);

}  // namespace zorcheck

#endif  // ZORCHECK_PARALLEL_LIST_RANK_H_
