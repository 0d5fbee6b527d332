// Asks for the cache line holding p ahead of its use. A loop whose only work is asking may not
// be dropped by the compiler, so on x86 the request is an instruction the compiler must keep.
#ifndef ZORCHECK_COMMON_PREFETCH_H_
#define ZORCHECK_COMMON_PREFETCH_H_

#include <cstddef>

namespace zorcheck {

// How many items ahead a loop over records that lie anywhere in memory asks for them: far
// enough for them to arrive before their use, near enough to stay in the cache until then.
inline constexpr size_t kPrefetchAhead = 16;

inline void Prefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

}  // namespace zorcheck

#endif  // ZORCHECK_COMMON_PREFETCH_H_
