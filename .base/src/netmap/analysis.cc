#include "netmap/analysis.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>

#include "common/group_sort.h"
#include "common/prefetch.h"
#include "parallel/parts.h"

namespace zorcheck {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// Neighbours of each station, with the pair that joins them and where the neighbour's own
// neighbours lie: those of station v are List[Start[v]] to List[Start[v + 1] - 1], in the
// order of their pairs. A station reached is searched at once, so its neighbours are asked
// for ahead together with its discovery time, both found in the entry that leads to it.
struct Neighbour {
  uint32_t Station;
  uint32_t Pair;
  uint32_t Begin;  // of the neighbour's neighbours
  uint32_t End;
};
struct Neighbours {
  std::vector<uint32_t> Start;
  std::vector<Neighbour> List;
};

// In a counting sort of the pairs by each of their stations, parts of the pairs side by side
// on the pool (and this thread).
Neighbours FindNeighbours(uint32_t n, const std::vector<LinkPair>& pairs, size_t parts,
                          WorkerPool& pool) {
  Neighbours found;
  std::vector<uint32_t>& start = found.Start;
  start.assign(n + 1, 0);
  const auto count_up = [](uint32_t& counter) {
    return std::atomic_ref(counter).fetch_add(1, std::memory_order_relaxed);
  };
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(pairs.size(), part + 1, parts);
    for (uint32_t k = RangeStart(pairs.size(), part, parts); k < end; ++k) {
      count_up(start[pairs[k].A + 1]);
      count_up(start[pairs[k].B + 1]);
    }
  });
  std::partial_sum(start.begin(), start.end(), start.begin());
  found.List.resize(start[n]);
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(pairs.size(), part + 1, parts);
    for (uint32_t k = RangeStart(pairs.size(), part, parts); k < end; ++k) {
      const uint32_t a = pairs[k].A, b = pairs[k].B;
      found.List[count_up(next[a])] = {b, k, start[b], start[b + 1]};
      found.List[count_up(next[b])] = {a, k, start[a], start[a + 1]};
    }
  });
  if (parts == 1) return found;  // placed in the order of the pairs
  // Parts placed side by side into the same lists: each is put in the order of its pairs.
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(n, part + 1, parts);
    for (uint32_t v = RangeStart(n, part, parts); v < end; ++v) {
      const auto first = found.List.begin() + start[v], last = found.List.begin() + start[v + 1];
      const auto by_pair = [](const Neighbour& x, const Neighbour& y) { return x.Pair < y.Pair; };
      SortGroup(first, last, by_pair);
    }
  });
  return found;
}

// One depth-first search from each station not yet reached, in their order.
NetworkShape Search(uint32_t n, const Neighbours& found) {
  const std::vector<uint32_t>& start = found.Start;
  const std::vector<Neighbour>& neighbours = found.List;
  // Discovery times: on large networks nearly every look at a neighbour's is a cache miss,
  // so they lie apart from the rest of a station's state, which lives in its frame on the
  // stack while it is searched.
  std::vector<uint32_t> order(n, kNone);

  struct Frame {
    uint32_t Station;
    uint32_t Order;
    uint32_t Low;       // lowest discovery time reachable from its tree by one back link
    uint32_t Size;      // stations of its search tree, itself included
    uint32_t TreePair;  // the pair it was reached by
    uint32_t Next;      // its next neighbour to look at
    uint32_t End;       // past its last neighbour
    uint32_t Parts;     // parts cut off below it found so far
    uint32_t PartsSum;  // their stations
  };
  // A search may go as deep as the network is large. Room for that much is taken at once,
  // which costs no memory where it is not used; a stack that grows copies itself.
  std::vector<Frame> stack;
  stack.reserve(n);
  // Sizes of the parts cut off below the stations on the stack: a station's own lie on top
  // when it is left, as its children's were taken off when they were left.
  std::vector<uint32_t> parts;
  parts.reserve(n);
  NetworkShape shape;
  shape.Island.resize(n);
  // The cuts of the current island, before its size is known: the station, its parts in
  // island_cut_parts and their stations.
  struct IslandCut {
    uint32_t Station;
    uint32_t Parts;
    uint32_t PartsSum;
  };
  std::vector<uint32_t> island_cut_parts;
  std::vector<IslandCut> island_cuts;

  uint32_t time = 0;
  for (uint32_t root = 0; root < n; ++root) {
    if (order[root] != kNone) continue;
    const uint32_t island = static_cast<uint32_t>(shape.IslandSize.size());
    const size_t first_bridge = shape.Bridges.size();
    island_cuts.clear();
    island_cut_parts.clear();
    const auto enter = [&](uint32_t v, uint32_t pair, uint32_t begin, uint32_t end) {
      const uint32_t discovered = time++;
      order[v] = discovered;
      stack.push_back({v, discovered, discovered, 1, pair, begin, end, 0, 0});
      shape.Island[v] = island;
      // Its neighbours are looked at next, one after the other, and those not yet reached
      // are searched: their times and neighbours are asked for at once.
      for (uint32_t i = begin; i < end; ++i) {
        Prefetch(&order[neighbours[i].Station]);
        Prefetch(&neighbours[neighbours[i].Begin]);
      }
    };
    enter(root, kNone, start[root], start[root + 1]);
    while (!stack.empty()) {
      Frame& s = stack.back();
      if (s.Next < s.End) {
        const Neighbour w = neighbours[s.Next++];
        if (w.Pair == s.TreePair) continue;
        const uint32_t discovered = order[w.Station];
        if (discovered == kNone) {
          enter(w.Station, w.Pair, w.Begin, w.End);  // s is no longer valid
        } else {
          s.Low = std::min(s.Low, discovered);
        }
        continue;
      }
      const Frame f = s;
      stack.pop_back();
      if (f.Parts > 0) {
        island_cuts.push_back({f.Station, f.Parts, f.PartsSum});
        island_cut_parts.insert(island_cut_parts.end(), parts.end() - f.Parts, parts.end());
        parts.resize(parts.size() - f.Parts);
      }
      if (stack.empty()) break;
      Frame& u = stack.back();
      u.Low = std::min(u.Low, f.Low);
      u.Size += f.Size;
      if (f.Low >= u.Order) {  // nothing below v reaches above its parent: v's tree is cut off
        parts.push_back(f.Size);
        ++u.Parts;
        u.PartsSum += f.Size;
      }
      if (f.Low > u.Order) {  // nor the parent itself: the pair is a bridge
        // A pair's A is numbered before its B: no need to look the pair up.
        const bool v_is_b = f.Station > u.Station;
        // The other side is filled in when the island's size is known.
        shape.Bridges.push_back({f.TreePair, v_is_b ? 0 : f.Size, v_is_b ? f.Size : 0});
      }
    }
    const uint32_t total = time - order[root];  // the stations found from its root
    shape.IslandSize.push_back(total);
    for (size_t k = first_bridge; k < shape.Bridges.size(); ++k) {
      Bridge& b = shape.Bridges[k];
      if (b.SizeA == 0) b.SizeA = total - b.SizeB;
      if (b.SizeB == 0) b.SizeB = total - b.SizeA;
    }
    size_t at = 0;
    for (const auto& [v, count, parts_sum] : island_cuts) {
      const uint32_t first = static_cast<uint32_t>(shape.PartSizes.size());
      shape.PartSizes.insert(shape.PartSizes.end(), island_cut_parts.begin() + at,
                             island_cut_parts.begin() + at + count);
      at += count;
      // The rest of the island stays on the side the search came from.
      const uint32_t rest = total - 1 - parts_sum;
      if (rest > 0) shape.PartSizes.push_back(rest);
      const uint32_t part_count = static_cast<uint32_t>(shape.PartSizes.size()) - first;
      if (part_count < 2) {  // a single part: v's loss splits nothing
        shape.PartSizes.resize(first);
        continue;
      }
      std::sort(shape.PartSizes.begin() + first, shape.PartSizes.end(), std::greater<>());
      shape.Cuts.push_back({v, first, part_count});
    }
  }
  return shape;
}

}  // namespace

NetworkShape AnalyseNetwork(uint32_t station_count, const std::vector<LinkPair>& pairs) {
  WorkerPool none(0);  // every part on this thread
  return Search(station_count, FindNeighbours(station_count, pairs, 1, none));
}

NetworkShape AnalyseNetworkInParallel(uint32_t station_count, const std::vector<LinkPair>& pairs,
                                      WorkerPool& pool) {
  return Search(station_count, FindNeighbours(station_count, pairs, PartsFor(pool), pool));
}

}  // namespace zorcheck
