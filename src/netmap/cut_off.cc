#include "netmap/cut_off.h"

#include <algorithm>
#include <functional>

namespace zorcheck {
namespace {

// The first stations of two sets without a station in common.
FirstStations Merge(const FirstStations& a, const FirstStations& b) {
  FirstStations m;
  m.Count = a.Count + b.Count;
  uint32_t i = 0, j = 0;
  while (m.Named < kMostNamed && (i < a.Named || j < b.Named)) {
    const bool from_a = j == b.Named || (i < a.Named && a.First[i] < b.First[j]);
    m.First[m.Named++] = from_a ? a.First[i++] : b.First[j++];
  }
  return m;
}

// Adds a station not in the set.
void Add(FirstStations& set, uint32_t station) {
  ++set.Count;
  if (set.Named == kMostNamed && station > set.First[kMostNamed - 1]) return;
  uint32_t at = std::min(set.Named, kMostNamed - 1);
  for (; at > 0 && set.First[at - 1] > station; --at) set.First[at] = set.First[at - 1];
  set.First[at] = station;
  set.Named = std::min(set.Named + 1, kMostNamed);
}

// The first stations of each subtree, merged up the forest from its last preorder number: a
// subtree's children follow its root, each after the subtree of the one before.
std::vector<FirstStations> SubtreeStations(const SpanningForest& forest) {
  const uint32_t numbered = static_cast<uint32_t>(forest.station.size());
  std::vector<FirstStations> below(numbered);
  for (uint32_t t = numbered; t-- > 0;) {
    FirstStations set;
    Add(set, forest.station[t]);
    for (uint32_t c = t + 1; c < t + forest.size[t]; c += forest.size[c])
      set = Merge(set, below[c]);
    below[t] = set;
  }
  return below;
}

// A set that also holds the stations of an island outside one of its subtrees, the subtree
// numbered begin to end - 1.
struct Outside {
  uint32_t begin, end;
  FirstStations* into;
  FirstStations before;  // those numbered before begin
};

// Merges into each asked set the stations of the island numbered first to end - 1 that lie
// outside its subtree, in one sweep each way.
void AddOutside(const std::vector<uint32_t>& station, uint32_t first, uint32_t end,
                std::vector<Outside>& asked) {
  std::ranges::sort(asked, {}, &Outside::begin);
  FirstStations seen;
  uint32_t t = first;
  for (Outside& a : asked) {
    for (; t < a.begin; ++t) Add(seen, station[t]);
    a.before = seen;
  }
  std::ranges::sort(asked, std::greater<>(), &Outside::end);
  seen = {};
  t = end;
  for (Outside& a : asked) {
    for (; t > a.end; --t) Add(seen, station[t - 1]);
    *a.into = Merge(*a.into, Merge(a.before, seen));
  }
}

}  // namespace

void FindCutOffs(const SpanningForest& forest, const std::vector<LinkPair>& pairs,
                 NetworkShape& shape) {
  const std::vector<FirstStations> below = SubtreeStations(forest);
  const uint32_t numbered = static_cast<uint32_t>(forest.station.size());
  // Of each island in the forest, its root's number: the island is numbered from there on.
  std::vector<uint32_t> island_start(shape.IslandSize.size());
  for (uint32_t t = 0; t < numbered; t += forest.size[t]) {
    island_start[shape.Island[forest.station[t]]] = t;
  }
  // The sets that take in what lies outside a subtree, by island.
  std::vector<std::pair<uint32_t, Outside>> outside;
  const auto add_outside = [&](uint32_t island, uint32_t t, FirstStations* into) {
    outside.push_back({island, {t, t + forest.size[t], into, {}}});
  };

  // A bridge's side below it is its lower end's subtree; the other side holds the root, the
  // island's first station: of two sides as large, that one stays.
  for (Bridge& b : shape.Bridges) {
    const LinkPair& p = pairs[b.Pair];
    const uint32_t t = std::max(forest.order[p.A], forest.order[p.B]);
    const uint32_t island = shape.Island[p.A], size = forest.size[t];
    if (size <= shape.IslandSize[island] - size) {
      b.CutOff = below[t];
    } else {
      b.CutOff = {};
      add_outside(island, t, &b.CutOff);
    }
  }

  // A relay's parts are those of its children's subtrees cut off below it; the rest of the
  // island, its other children's subtrees and what lies outside its own, stays together.
  struct Part {
    uint32_t key, size;
    FirstStations stations;
  };
  std::vector<Part> parts;
  for (CutStation& cut : shape.Cuts) {
    const uint32_t t = forest.order[cut.Station];
    const uint32_t island = shape.Island[cut.Station];
    FirstStations joined;
    parts.clear();
    for (uint32_t c = t + 1; c < t + forest.size[t]; c += forest.size[c]) {
      if (forest.part[c] == kJoinedAbove) {
        joined = Merge(joined, below[c]);
      } else {
        parts.push_back({forest.part[c], forest.size[c], below[c]});
      }
    }
    std::ranges::sort(parts, {}, &Part::key);
    // The largest part, of parts as large the one with the first station; the others.
    Part largest{0, 0, {}};
    FirstStations others;
    uint32_t parts_size = 0;
    for (size_t k = 0; k < parts.size();) {
      Part part = parts[k];
      for (++k; k < parts.size() && parts[k].key == part.key; ++k) {
        part.size += parts[k].size;
        part.stations = Merge(part.stations, parts[k].stations);
      }
      parts_size += part.size;
      if (part.size > largest.size ||
          (part.size == largest.size && part.stations.First[0] < largest.stations.First[0])) {
        others = Merge(others, largest.stations);
        largest = part;
      } else {
        others = Merge(others, part.stations);
      }
    }
    // The rest holds the island's first station, unless the relay is it.
    const uint32_t rest = shape.IslandSize[island] - 1 - parts_size;
    if (rest >= largest.size) {
      cut.CutOff = Merge(largest.stations, others);
    } else {
      cut.CutOff = Merge(others, joined);
      if (rest > joined.Count) add_outside(island, t, &cut.CutOff);
    }
  }

  std::ranges::sort(outside, {}, [](const auto& o) { return o.first; });
  std::vector<Outside> asked;
  for (size_t k = 0; k < outside.size();) {
    const uint32_t island = outside[k].first;
    asked.clear();
    for (; k < outside.size() && outside[k].first == island; ++k) {
      asked.push_back(outside[k].second);
    }
    const uint32_t first = island_start[island];
    AddOutside(forest.station, first, first + shape.IslandSize[island], asked);
  }
}

}  // namespace zorcheck
