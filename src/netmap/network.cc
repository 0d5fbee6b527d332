#include "netmap/network.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>
#include <utility>

namespace zorcheck {

Network::Network(const Directory& directory, const std::vector<LinkFault>* faults)
    : directory_(directory),
      station_count_(directory.StationCount() - 1),  // all but the sentinel
      cross_checked_(faults != nullptr) {
  if (faults == nullptr) return;
  const auto index = [](StationId id) { return id - 1; };
  faults_.reserve(faults->size());
  for (const LinkFault& f : *faults) {
    FaultKind kind = f.code == ErrorCode::NoEntry         ? FaultKind::kNoRecord
                     : f.code == ErrorCode::NotInLinklist ? FaultKind::kOneWay
                                                          : FaultKind::kWrongType;
    const StationId target = kind == FaultKind::kNoRecord ? f.station : f.target;
    faults_.push_back({kind, index(f.station), index(target)});
  }
}

namespace {

// Runs body(part) for each part in [0, parts), in any order, and returns when all have run.
using PartRunner = std::function<void(size_t parts, const std::function<void(size_t)>& body)>;

// Where part of parts equal ranges of [0, count) begins; it ends where part + 1 begins.
uint32_t RangeStart(uint64_t count, size_t part, size_t parts) {
  return static_cast<uint32_t>(count * part / parts);
}

// A link as the pair of its two stations sees it, from the lower-numbered one.
struct End {
  uint32_t High;
  uint32_t Position;  // in the link list it is written in
  char Mark;
  bool FromLow;  // written in the lower-numbered station's list
};

// The pairs, each step in parts of the stations, of the links or of the pairs, run by run.
std::vector<LinkPair> MakeLinkPairs(const Network& network, size_t parts, const PartRunner& run) {
  const uint32_t n = network.StationCount();
  const auto range = [&](uint64_t count, size_t part) {
    return std::pair(RangeStart(count, part, parts), RangeStart(count, part + 1, parts));
  };
  // Each link to another station of the part's stations: body(from, position, to, mark).
  const auto for_each_link = [&](size_t part, auto&& body) {
    const auto [first, end] = range(n, part);
    network.ForEachLink(first, end, [&](uint32_t from, uint32_t position, const LinkEntry& entry) {
      const uint32_t to = Network::TargetOf(entry);
      if (to != kNoRecord && to != from) body(from, position, to, entry.LinkType);
    });
  };
  // The links grouped by their lower end in a counting sort. Parts that run side by side
  // count and place into the same groups, so a group's order is that of the placing: each
  // group is then sorted by the higher end, and the links of one side by their position, so
  // that the first link of each side of a pair comes first.
  std::vector<uint32_t> start(n + 1, 0);
  run(parts, [&](size_t part) {
    for_each_link(part, [&](uint32_t from, uint32_t, uint32_t to, char) {
      std::atomic_ref(start[std::min(from, to) + 1]).fetch_add(1, std::memory_order_relaxed);
    });
  });
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<End> ends(start[n]);
  {
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    run(parts, [&](size_t part) {
      for_each_link(part, [&](uint32_t from, uint32_t position, uint32_t to, char mark) {
        const uint32_t low = std::min(from, to);
        const uint32_t at = std::atomic_ref(next[low]).fetch_add(1, std::memory_order_relaxed);
        ends[at] = {std::max(from, to), position, mark, from == low};
      });
    });
  }
  // The pairs of each part's groups are counted, then written after those of the parts
  // before.
  std::vector<uint64_t> first_pair(parts + 1, 0);
  run(parts, [&](size_t part) {
    const auto [first_low, end_low] = range(n, part);
    uint64_t count = 0;
    for (uint32_t low = first_low; low < end_low; ++low) {
      const auto first = ends.begin() + start[low], last = ends.begin() + start[low + 1];
      const auto before = [](const End& a, const End& b) {
        return std::pair(a.High, a.Position) < std::pair(b.High, b.Position);
      };
      if (last - first <= 16) {
        // Most groups are a few links: an insertion sort.
        for (auto e = first + 1; e < last; ++e) {
          const End moved = *e;
          auto to = e;
          for (; to != first && before(moved, *(to - 1)); --to) *to = *(to - 1);
          *to = moved;
        }
      } else {
        std::sort(first, last, before);
      }
      for (auto e = first; e != last; ++e) count += e == first || e->High != (e - 1)->High;
    }
    first_pair[part + 1] = count;
  });
  std::partial_sum(first_pair.begin(), first_pair.end(), first_pair.begin());
  std::vector<LinkPair> pairs(first_pair[parts]);
  const PairState unknown = network.CrossChecked() ? PairState::kOk : PairState::kUnchecked;
  run(parts, [&](size_t part) {
    const auto [first_low, end_low] = range(n, part);
    size_t at = first_pair[part];
    for (uint32_t low = first_low; low < end_low; ++low) {
      const auto first = ends.begin() + start[low], last = ends.begin() + start[low + 1];
      for (auto e = first; e != last; ++e) {
        if (e == first || e->High != (e - 1)->High) {
          pairs[at++] = {low, e->High, ' ', ' ', false, false, unknown};
        }
        LinkPair& p = pairs[at - 1];
        bool& has = e->FromLow ? p.HasA : p.HasB;
        if (!has) {
          has = true;
          (e->FromLow ? p.MarkA : p.MarkB) = e->Mark;
        }
      }
    }
  });
  if (!network.CrossChecked()) return pairs;
  const auto find = [&](uint32_t a, uint32_t b) {
    const LinkPair key{std::min(a, b), std::max(a, b), ' ', ' ', false, false, PairState::kOk};
    return std::lower_bound(pairs.begin(), pairs.end(), key,
                            [](const LinkPair& x, const LinkPair& y) {
                              return std::pair(x.A, x.B) < std::pair(y.A, y.B);
                            });
  };
  for (const NetFault& f : network.Faults()) {
    if (f.Kind == FaultKind::kNoRecord || f.Station == f.Target) continue;
    auto p = find(f.Station, f.Target);
    if (p == pairs.end() || p->A != std::min(f.Station, f.Target)) continue;
    p->State = f.Kind == FaultKind::kOneWay ? PairState::kOneWay : PairState::kWrongType;
  }
  // Whether each station has a record, a byte apiece: the far ends of the pairs lie anywhere
  // among the stations, whose records are much larger.
  std::vector<uint8_t> recorded(n);
  run(parts, [&](size_t part) {
    const auto [first, end] = range(n, part);
    for (uint32_t s = first; s < end; ++s) recorded[s] = network.At(s).EntryLine != 0;
  });
  run(parts, [&](size_t part) {
    const auto [first, end] = range(pairs.size(), part);
    for (uint32_t k = first; k < end; ++k) {
      LinkPair& p = pairs[k];
      if (!recorded[p.A] || !recorded[p.B]) p.State = PairState::kNoRecord;
    }
  });
  return pairs;
}

}  // namespace

std::vector<LinkPair> LinkPairs(const Network& network) {
  return MakeLinkPairs(network, 1, [](size_t parts, const std::function<void(size_t)>& body) {
    for (size_t part = 0; part < parts; ++part) body(part);
  });
}

std::vector<LinkPair> LinkPairsInParallel(const Network& network, WorkerPool& pool) {
  // Parts of unequal cost even out among several for each thread.
  const size_t parts = 4 * (static_cast<size_t>(pool.Threads()) + 1);
  return MakeLinkPairs(network, parts,
                       [&pool](size_t count, const std::function<void(size_t)>& body) {
                         pool.ParallelFor(count, body);
                       });
}

}  // namespace zorcheck
