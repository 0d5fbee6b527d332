#include "netmap/analysis.h"

#include <algorithm>
#include <functional>

#include "common/prefetch.h"

namespace zorcheck {

NetworkShape AnalyseNetwork(uint32_t station_count, const std::vector<LinkPair>& pairs) {
  const uint32_t n = station_count;
  constexpr uint32_t kNone = UINT32_MAX;

  // Neighbours of each station, with the pair that joins them.
  struct Neighbour {
    uint32_t Station;
    uint32_t Pair;
  };
  std::vector<uint32_t> start(n + 1, 0);
  for (const LinkPair& p : pairs) {
    ++start[p.A + 1];
    ++start[p.B + 1];
  }
  for (uint32_t i = 0; i < n; ++i) start[i + 1] += start[i];
  std::vector<Neighbour> neighbours(start[n]);
  {
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (uint32_t k = 0; k < pairs.size(); ++k) {
      neighbours[next[pairs[k].A]++] = {pairs[k].B, k};
      neighbours[next[pairs[k].B]++] = {pairs[k].A, k};
    }
  }

  // What the search keeps of a station, in one place: on large networks nearly every visit
  // is a cache miss.
  struct Visit {
    uint32_t Order = kNone;  // discovery time
    uint32_t Low;            // lowest discovery time reachable from its tree by one back link
    uint32_t Size;           // stations of its search tree, itself included
    uint32_t TreePair;       // the pair it was reached by
    uint32_t Next;           // its next neighbour to look at
    uint32_t End;            // past its last neighbour
    uint32_t Parts;          // parts cut off below it found so far
    uint32_t PartsSum;       // their stations
  };
  std::vector<Visit> visit(n);
  for (uint32_t v = 0; v < n; ++v) {
    visit[v].Next = start[v];
    visit[v].End = start[v + 1];
  }
  std::vector<uint32_t> stack;
  // Sizes of the parts cut off below the stations on the stack: a station's own lie on top
  // when it is left, as its children's were taken off when they were left.
  std::vector<uint32_t> parts;
  NetworkShape shape;
  shape.Island.resize(n);
  // The cuts of the current island, before its size is known: the station and its parts.
  std::vector<uint32_t> island_cut_parts;
  std::vector<std::pair<uint32_t, uint32_t>> island_cuts;  // station, parts in island_cut_parts

  uint32_t time = 0;
  for (uint32_t root = 0; root < n; ++root) {
    if (visit[root].Order != kNone) continue;
    const uint32_t island = static_cast<uint32_t>(shape.IslandSize.size());
    const size_t first_bridge = shape.Bridges.size();
    island_cuts.clear();
    island_cut_parts.clear();
    const auto enter = [&](uint32_t v, uint32_t pair) {
      Visit& s = visit[v];
      s.Order = s.Low = time++;
      s.Size = 1;
      s.TreePair = pair;
      s.Parts = s.PartsSum = 0;
      shape.Island[v] = island;
      stack.push_back(v);
      // Its neighbours are looked at next, one after the other: their states are asked for
      // at once.
      for (uint32_t i = s.Next; i < s.End; ++i) Prefetch(&visit[neighbours[i].Station]);
    };
    enter(root, kNone);
    while (!stack.empty()) {
      const uint32_t v = stack.back();
      Visit& s = visit[v];
      if (s.Next < s.End) {
        const Neighbour w = neighbours[s.Next++];
        if (w.Pair == s.TreePair) continue;
        if (visit[w.Station].Order == kNone) {
          enter(w.Station, w.Pair);
        } else {
          s.Low = std::min(s.Low, visit[w.Station].Order);
        }
        continue;
      }
      stack.pop_back();
      if (s.Parts > 0) {
        island_cuts.emplace_back(v, s.Parts);
        island_cut_parts.insert(island_cut_parts.end(), parts.end() - s.Parts, parts.end());
        parts.resize(parts.size() - s.Parts);
      }
      if (stack.empty()) break;
      Visit& u = visit[stack.back()];
      u.Low = std::min(u.Low, s.Low);
      u.Size += s.Size;
      if (s.Low >= u.Order) {  // nothing below v reaches above its parent: v's tree is cut off
        parts.push_back(s.Size);
        ++u.Parts;
        u.PartsSum += s.Size;
      }
      if (s.Low > u.Order) {  // nor the parent itself: the pair is a bridge
        const bool v_is_b = pairs[s.TreePair].B == v;
        // The other side is filled in when the island's size is known.
        shape.Bridges.push_back({s.TreePair, v_is_b ? 0 : s.Size, v_is_b ? s.Size : 0});
      }
    }
    const uint32_t total = visit[root].Size;
    shape.IslandSize.push_back(total);
    for (size_t k = first_bridge; k < shape.Bridges.size(); ++k) {
      Bridge& b = shape.Bridges[k];
      if (b.SizeA == 0) b.SizeA = total - b.SizeB;
      if (b.SizeB == 0) b.SizeB = total - b.SizeA;
    }
    size_t at = 0;
    for (const auto& [v, count] : island_cuts) {
      const uint32_t first = static_cast<uint32_t>(shape.PartSizes.size());
      shape.PartSizes.insert(shape.PartSizes.end(), island_cut_parts.begin() + at,
                             island_cut_parts.begin() + at + count);
      at += count;
      // The rest of the island stays on the side the search came from.
      const uint32_t rest = total - 1 - visit[v].PartsSum;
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

}  // namespace zorcheck
