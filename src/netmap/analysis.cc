#include "netmap/analysis.h"

#include <algorithm>
#include <functional>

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

  NetworkShape shape;
  shape.Island.assign(n, kNone);
  std::vector<uint32_t> order(n, kNone);  // discovery time
  std::vector<uint32_t> low(n);
  std::vector<uint32_t> size(n);       // stations of the search tree below and with it
  std::vector<uint32_t> tree_pair(n);  // the pair it was reached by
  std::vector<uint32_t> next_neighbour(n);
  std::vector<uint32_t> stack;
  // Parts cut off below a station: (station, size), and their sum by station.
  struct Part {
    uint32_t Station;
    uint32_t Size;
  };
  std::vector<Part> below;
  std::vector<uint32_t> below_sum(n, 0);
  // Bridges as found: the pair and the size of the side below it.
  std::vector<Bridge> bridges;

  uint32_t time = 0;
  for (uint32_t root = 0; root < n; ++root) {
    if (order[root] != kNone) continue;
    const uint32_t island = static_cast<uint32_t>(shape.IslandSize.size());
    const auto enter = [&](uint32_t v, uint32_t pair) {
      order[v] = low[v] = time++;
      size[v] = 1;
      tree_pair[v] = pair;
      next_neighbour[v] = start[v];
      shape.Island[v] = island;
      stack.push_back(v);
    };
    enter(root, kNone);
    while (!stack.empty()) {
      const uint32_t v = stack.back();
      if (next_neighbour[v] < start[v + 1]) {
        const Neighbour w = neighbours[next_neighbour[v]++];
        if (w.Pair == tree_pair[v]) continue;
        if (order[w.Station] == kNone) {
          enter(w.Station, w.Pair);
        } else {
          low[v] = std::min(low[v], order[w.Station]);
        }
        continue;
      }
      stack.pop_back();
      if (stack.empty()) break;
      const uint32_t u = stack.back();
      low[u] = std::min(low[u], low[v]);
      size[u] += size[v];
      if (low[v] >= order[u]) {  // nothing below v reaches above u: v's tree is cut off
        below.push_back({u, size[v]});
        below_sum[u] += size[v];
      }
      if (low[v] > order[u]) {  // nor u itself: the pair is a bridge
        const bool v_is_b = pairs[tree_pair[v]].B == v;
        bridges.push_back({tree_pair[v], v_is_b ? 0 : size[v], v_is_b ? size[v] : 0});
      }
    }
    shape.IslandSize.push_back(size[root]);
  }

  for (Bridge& b : bridges) {
    const uint32_t total = shape.IslandSize[shape.Island[pairs[b.Pair].A]];
    if (b.SizeA == 0) b.SizeA = total - b.SizeB;
    if (b.SizeB == 0) b.SizeB = total - b.SizeA;
  }
  std::sort(bridges.begin(), bridges.end(),
            [](const Bridge& x, const Bridge& y) { return x.Pair < y.Pair; });
  shape.Bridges = std::move(bridges);

  std::stable_sort(below.begin(), below.end(),
                   [](const Part& x, const Part& y) { return x.Station < y.Station; });
  for (size_t k = 0; k < below.size();) {
    const uint32_t v = below[k].Station;
    const uint32_t first = static_cast<uint32_t>(shape.PartSizes.size());
    for (; k < below.size() && below[k].Station == v; ++k) {
      shape.PartSizes.push_back(below[k].Size);
    }
    // The rest of the island stays on the side the search came from.
    const uint32_t rest = shape.IslandSize[shape.Island[v]] - 1 - below_sum[v];
    if (rest > 0) shape.PartSizes.push_back(rest);
    const uint32_t count = static_cast<uint32_t>(shape.PartSizes.size()) - first;
    if (count < 2) {  // a single part: v's loss splits nothing
      shape.PartSizes.resize(first);
      continue;
    }
    std::sort(shape.PartSizes.begin() + first, shape.PartSizes.end(), std::greater<>());
    shape.Cuts.push_back({v, first, count});
  }
  return shape;
}

}  // namespace zorcheck
