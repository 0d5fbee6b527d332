#include "netmap/cut_off.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "parallel/parts.h"
#include "parallel/sparse_table.h"

namespace zorcheck {
namespace {

// The first stations of two sets without a station in common.
FirstStations Merge(const FirstStations& a, const FirstStations& b) {
  FirstStations m;
  m.count = a.count + b.count;
  uint32_t i = 0, j = 0;
  while (m.named < kMostNamed && (i < a.named || j < b.named)) {
    const bool from_a = j == b.named || (i < a.named && a.first[i] < b.first[j]);
    m.first[m.named++] = from_a ? a.first[i++] : b.first[j++];
  }
  return m;
}

// Adds a station not in the set.
void Add(FirstStations& set, uint32_t station) {
  ++set.count;
  if (set.named == kMostNamed && station > set.first[kMostNamed - 1]) return;
  uint32_t at = std::min(set.named, kMostNamed - 1);
  for (; at > 0 && set.first[at - 1] > station; --at) set.first[at] = set.first[at - 1];
  set.first[at] = station;
  set.named = std::min(set.named + 1, kMostNamed);
}

// The first stations of two sets that may share stations; the count is not kept.
FirstStations MergeDistinct(const FirstStations& a, const FirstStations& b) {
  FirstStations m;
  uint32_t i = 0, j = 0;
  while (m.named < kMostNamed && (i < a.named || j < b.named)) {
    if (i < a.named && j < b.named && a.first[i] == b.first[j]) ++j;
    const bool from_a = j == b.named || (i < a.named && a.first[i] < b.first[j]);
    m.first[m.named++] = from_a ? a.first[i++] : b.first[j++];
  }
  return m;
}

// The first stations of any run of preorder numbers: those of blocks of kBlock numbers, of the
// blocks of a span of kSpan blocks from its start to each and from each to its end, and for
// each power of two of spans, of every run of as many spans.
class RunStations {
 public:
  RunStations(const UnsetVector<uint32_t>& station, size_t parts, WorkerPool& pool)
      : station_(station) {
    const size_t blocks = (station.size() + kBlock - 1) / kBlock;
    const size_t spans = (blocks + kSpan - 1) / kSpan;
    blocks_.resize(blocks);
    to_end_.resize(blocks);
    from_start_.resize(blocks);
    std::vector<FirstStations> whole_spans(spans);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(spans, part + 1, parts);
      for (uint32_t s = RangeStart(spans, part, parts); s < end; ++s) {
        const uint32_t first = s * kSpan, stop = std::min<uint32_t>(blocks, first + kSpan);
        for (uint32_t b = first; b < stop; ++b) {
          blocks_[b] = Scan(b * kBlock, std::min<uint32_t>(station.size(), (b + 1) * kBlock));
          from_start_[b] = b == first ? blocks_[b] : Merge(from_start_[b - 1], blocks_[b]);
        }
        for (uint32_t b = stop; b-- > first;) {
          to_end_[b] = b + 1 == stop ? blocks_[b] : Merge(blocks_[b], to_end_[b + 1]);
        }
        whole_spans[s] = to_end_[first];
      }
    });
    spans_.emplace(std::move(whole_spans), pool);
  }

  // The first stations numbered first to end - 1, counted.
  FirstStations Of(uint32_t first, uint32_t end) const {
    if (first == end) return {};
    const uint32_t first_block = first / kBlock, last_block = (end - 1) / kBlock;
    if (last_block - first_block < 2) return Scan(first, end);
    FirstStations set =
        Merge(Scan(first, (first_block + 1) * kBlock), Scan(last_block * kBlock, end));
    const uint32_t from = first_block + 1, to = last_block;  // the whole blocks between
    const uint32_t from_span = from / kSpan, last_span = (to - 1) / kSpan;
    if (from_span == last_span) {
      for (uint32_t b = from; b < to; ++b) set = Merge(set, blocks_[b]);
    } else {
      set = Merge(set, Merge(to_end_[from], from_start_[to - 1]));
      if (from_span + 1 < last_span) set = Merge(set, spans_->Of(from_span + 1, last_span));
    }
    set.count = end - first;
    return set;
  }

 private:
  static constexpr uint32_t kBlock = 64;
  static constexpr uint32_t kSpan = 4;

  FirstStations Scan(uint32_t first, uint32_t end) const {
    FirstStations set;
    for (uint32_t t = first; t < end; ++t) Add(set, station_[t]);
    return set;
  }

  struct CombineDistinct {
    FirstStations operator()(const FirstStations& a, const FirstStations& b) const {
      return MergeDistinct(a, b);
    }
  };

  const UnsetVector<uint32_t>& station_;
  std::vector<FirstStations> blocks_, to_end_, from_start_;
  std::optional<SparseTable<FirstStations, CombineDistinct>> spans_;  // of whole spans
};

// The first stations of each subtree. Without workers, merged up the forest from its last
// preorder number: a subtree's children follow its root, each after the subtree of the one
// before. With workers, read from the first stations of runs, found in parts side by side.
class SubtreeStations {
 public:
  SubtreeStations(const SpanningForest& forest, size_t parts, WorkerPool& pool) : forest_(forest) {
    if (pool.Threads() > 0) {
      runs_.emplace(forest.station, parts, pool);
      return;
    }
    const uint32_t numbered = static_cast<uint32_t>(forest.station.size());
    merged_.resize(numbered);
    for (uint32_t t = numbered; t-- > 0;) {
      FirstStations set;
      Add(set, forest.station[t]);
      for (uint32_t c = t + 1; c < t + forest.size[t]; c += forest.size[c]) {
        set = Merge(set, merged_[c]);
      }
      merged_[t] = set;
    }
  }

  // Of the subtree of the station numbered t.
  FirstStations Of(uint32_t t) const {
    return runs_ ? runs_->Of(t, t + forest_.size[t]) : merged_[t];
  }
  // With workers, the first stations of every run of preorder numbers; none without.
  const RunStations* Runs() const { return runs_ ? &*runs_ : nullptr; }

 private:
  const SpanningForest& forest_;
  std::vector<FirstStations> merged_;  // of each preorder number, without workers
  std::optional<RunStations> runs_;    // with workers
};

// A set that also holds the stations of an island outside one of its subtrees, the subtree
// numbered begin to end - 1.
struct Outside {
  uint32_t begin, end;
  FirstStations* into;
  FirstStations before;  // those numbered before begin
};

// Merges into each asked set the stations of the island numbered first to end - 1 that lie
// outside its subtree, in one sweep each way.
void AddOutside(const UnsetVector<uint32_t>& station, uint32_t first, uint32_t end,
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
                 NetworkShape& shape, WorkerPool& pool) {
  const size_t slices = PartsFor(pool);
  const SubtreeStations below(forest, slices, pool);
  const uint32_t numbered = static_cast<uint32_t>(forest.station.size());
  // Of each island in the forest, its root's number: the island is numbered from there on.
  std::vector<uint32_t> island_start(shape.island_size.size());
  for (uint32_t t = 0; t < numbered; t += forest.size[t]) {
    island_start[shape.island[forest.station[t]]] = t;
  }
  // The sets that take in what lies outside a subtree, by island; each part of the bridges
  // and relays, which are found side by side, asks for its own.
  std::vector<std::vector<std::pair<uint32_t, Outside>>> asked_by(2 * slices);

  // A bridge's side below it is its lower end's subtree; the other side holds the root, the
  // island's first station: of two sides as large, that one stays.
  pool.ParallelFor(slices, [&](size_t slice) {
    std::vector<std::pair<uint32_t, Outside>>& outside = asked_by[slice];
    const size_t end = RangeStart(shape.bridges.size(), slice + 1, slices);
    for (size_t k = RangeStart(shape.bridges.size(), slice, slices); k < end; ++k) {
      Bridge& b = shape.bridges[k];
      const LinkPair& p = pairs[b.pair];
      const uint32_t t = std::max(forest.order[p.a], forest.order[p.b]);
      const uint32_t island = shape.island[p.a], size = forest.size[t];
      if (size <= shape.island_size[island] - size) {
        b.cut_off = below.Of(t);
      } else {
        b.cut_off = {};
        outside.push_back({island, {t, t + size, &b.cut_off, {}}});
      }
    }
  });

  // A relay's parts are those of its children's subtrees cut off below it; the rest of the
  // island, its other children's subtrees and what lies outside its own, stays together.
  struct Part {
    uint32_t key, size;
    FirstStations stations;
  };
  pool.ParallelFor(slices, [&](size_t slice) {
    std::vector<std::pair<uint32_t, Outside>>& outside = asked_by[slices + slice];
    std::vector<Part> parts;
    const size_t end = RangeStart(shape.cuts.size(), slice + 1, slices);
    for (size_t k = RangeStart(shape.cuts.size(), slice, slices); k < end; ++k) {
      CutStation& cut = shape.cuts[k];
      const uint32_t t = forest.order[cut.station];
      const uint32_t island = shape.island[cut.station];
      FirstStations joined;
      parts.clear();
      for (uint32_t c = t + 1; c < t + forest.size[t]; c += forest.size[c]) {
        if (forest.part[c] == kJoinedAbove) {
          joined = Merge(joined, below.Of(c));
        } else {
          parts.push_back({forest.part[c], forest.size[c], below.Of(c)});
        }
      }
      std::ranges::sort(parts, {}, &Part::key);
      // The largest part, of parts as large the one with the first station; the others.
      Part largest{0, 0, {}};
      FirstStations others;
      uint32_t parts_size = 0;
      for (size_t i = 0; i < parts.size();) {
        Part part = parts[i];
        for (++i; i < parts.size() && parts[i].key == part.key; ++i) {
          part.size += parts[i].size;
          part.stations = Merge(part.stations, parts[i].stations);
        }
        parts_size += part.size;
        if (part.size > largest.size ||
            (part.size == largest.size && part.stations.first[0] < largest.stations.first[0])) {
          others = Merge(others, largest.stations);
          largest = part;
        } else {
          others = Merge(others, part.stations);
        }
      }
      // The rest holds the island's first station, unless the relay is it.
      const uint32_t rest = shape.island_size[island] - 1 - parts_size;
      if (rest >= largest.size) {
        cut.cut_off = Merge(largest.stations, others);
      } else {
        cut.cut_off = Merge(others, joined);
        if (rest > joined.count) {
          outside.push_back({island, {t, t + forest.size[t], &cut.cut_off, {}}});
        }
      }
    }
  });

  if (const RunStations* runs = below.Runs()) {
    // What lies outside a subtree is the runs of its island before and after it.
    pool.ParallelFor(asked_by.size(), [&](size_t k) {
      for (const auto& [island, o] : asked_by[k]) {
        const uint32_t first = island_start[island], end = first + shape.island_size[island];
        *o.into = Merge(*o.into, Merge(runs->Of(first, o.begin), runs->Of(o.end, end)));
      }
    });
    return;
  }
  std::vector<std::pair<uint32_t, Outside>> outside;
  for (const auto& asked : asked_by) outside.insert(outside.end(), asked.begin(), asked.end());
  std::ranges::sort(outside, {}, [](const auto& o) { return o.first; });
  std::vector<Outside> asked;
  for (size_t k = 0; k < outside.size();) {
    const uint32_t island = outside[k].first;
    asked.clear();
    for (; k < outside.size() && outside[k].first == island; ++k) {
      asked.push_back(outside[k].second);
    }
    const uint32_t first = island_start[island];
    AddOutside(forest.station, first, first + shape.island_size[island], asked);
  }
}

}  // namespace zorcheck
