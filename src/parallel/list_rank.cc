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

// Stretches handed to a thread at a time, and walked by it side by side: a walk waits on each
// element it reads, so that several at once keep more loads from memory under way.
constexpr size_t kStretchesPerTask = 64;
constexpr size_t kLanes = 8;

// Walks the stretches first to end - 1 side by side, kLanes at a time: step(s, e, i) is
// called for the i-th element e of stretch s, in each stretch's order, and returns the element
// after it, or kListEnd once the stretch is through.
template <typename Step>
void WalkSide(size_t first, size_t end, const std::vector<uint32_t>& starts, Step step) {
  struct Lane {
    size_t stretch;
    uint32_t element, place;
  };
  Lane lanes[kLanes];
  size_t active = 0, taken = first;
  for (; active < kLanes && taken < end; ++taken) lanes[active++] = {taken, starts[taken], 0};
  while (active > 0) {
    for (size_t l = 0; l < active;) {
      Lane& lane = lanes[l];
      const uint32_t after = step(lane.stretch, lane.element, lane.place++);
      if (after != kListEnd) {
        lane.element = after;
        ++l;
      } else if (taken < end) {
        lane = {taken, starts[taken], 0};
        ++taken;
        ++l;
      } else {
        lane = lanes[--active];
      }
    }
  }
}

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

  // Each stretch's length, and the stretch that begins where it ends, walked once; the
  // starts are in order, so the stretch an element begins is found among them.
  constexpr uint32_t kNoStretch = UINT32_MAX;
  struct Stretch {
    uint32_t length;
    uint32_t following;  // the stretch after it, or kNoStretch
  };
  std::vector<Stretch> stretches(starts.size());
  const size_t tasks = (starts.size() + kStretchesPerTask - 1) / kStretchesPerTask;
  const auto stretch_of = [&](uint32_t e) {
    return static_cast<uint32_t>(std::lower_bound(starts.begin(), starts.end(), e) -
                                 starts.begin());
  };
  pool.ParallelFor(tasks, [&](size_t task) {
    const size_t first = task * kStretchesPerTask;
    WalkSide(first, std::min(starts.size(), first + kStretchesPerTask), starts,
             [&](size_t s, uint32_t e, uint32_t i) {
               const uint32_t after = next[e];
               if (after != kListEnd && !BeginsStretch(after, head)) return after;
               stretches[s] = {i + 1, after == kListEnd ? kNoStretch : stretch_of(after)};
               return kListEnd;
             });
  });

  // The stretches in list order: where each begins.
  std::vector<uint32_t> stretch_start(starts.size());
  uint32_t at = 0;
  for (uint32_t s = stretch_of(head); s != kNoStretch; s = stretches[s].following) {
    stretch_start[s] = at;
    at += stretches[s].length;
  }
  // Walked again, each element's place takes the slot of the element after it, once read.
  UnsetVector<uint32_t> place = std::move(next);
  pool.ParallelFor(tasks, [&](size_t task) {
    const size_t first = task * kStretchesPerTask;
    WalkSide(first, std::min(starts.size(), first + kStretchesPerTask), starts,
             [&](size_t s, uint32_t e, uint32_t i) {
               const uint32_t after = place[e];
               place[e] = stretch_start[s] + i;
               return i + 1 < stretches[s].length ? after : kListEnd;
             });
  });
  return place;
}

}  // namespace zorcheck
