#include "parallel/list_rank.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "parallel/parts.h"

namespace zorcheck {
namespace {

// One element in about 128 begins a stretch, and the head; the hash spreads the picks along
// lists that run through memory in order as well as those that jump about.
bool BeginsStretch(uint32_t e, uint32_t head) {
  uint32_t h = e * 0x9E3779B1u;
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  return e == head || (h >> 25) == 0;
}

// Stretches handed to a thread at a time.
constexpr size_t kStretchesPerTask = 64;

}  // namespace

UnsetVector<uint32_t> RankList(UnsetVector<uint32_t> next, uint32_t head, WorkerPool& pool) {
  const uint32_t n = static_cast<uint32_t>(next.size());
  if (n == 0) return {};
  const size_t parts = PartsFor(pool);
  std::vector<std::vector<uint32_t>> found(parts);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(n, part + 1, parts);
    for (uint32_t e = RangeStart(n, part, parts); e < end; ++e) {
      if (BeginsStretch(e, head)) found[part].push_back(e);
    }
  });
  std::vector<uint32_t> starts;
  for (const std::vector<uint32_t>& f : found) starts.insert(starts.end(), f.begin(), f.end());
  LetGo(found);

  // Each element's stretch and its place in it, side by side: the walk writes one line of
  // memory for each element it reaches.
  struct Where {
    uint32_t stretch;
    uint32_t place;
  };
  UnsetVector<Where> where(n);
  struct Stretch {
    uint32_t length;
    uint32_t following;  // the element that begins the next stretch, or kListEnd
  };
  std::vector<Stretch> stretches(starts.size());
  const size_t tasks = (starts.size() + kStretchesPerTask - 1) / kStretchesPerTask;
  pool.ParallelFor(tasks, [&](size_t task) {
    const size_t end = std::min(starts.size(), (task + 1) * kStretchesPerTask);
    for (size_t s = task * kStretchesPerTask; s < end; ++s) {
      uint32_t e = starts[s], length = 0;
      do {
        where[e] = {static_cast<uint32_t>(s), length++};
        e = next[e];
      } while (e != kListEnd && !BeginsStretch(e, head));
      stretches[s] = {length, e};
    }
  });

  // The stretches in list order: where each begins.
  std::vector<uint32_t> stretch_start(starts.size());
  uint32_t at = 0;
  for (uint32_t s = where[head].stretch;;) {
    stretch_start[s] = at;
    at += stretches[s].length;
    if (stretches[s].following == kListEnd) break;
    s = where[stretches[s].following].stretch;
  }
  // Each element's place takes the slot of the element after it, read by now.
  UnsetVector<uint32_t> place = std::move(next);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(n, part + 1, parts);
    for (uint32_t e = RangeStart(n, part, parts); e < end; ++e) {
      place[e] = stretch_start[where[e].stretch] + where[e].place;
    }
  });
  return place;
}

}  // namespace zorcheck
