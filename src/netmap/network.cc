#include "netmap/network.h"

#include <algorithm>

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

std::vector<LinkPair> LinkPairs(const Network& network) {
  const uint32_t n = network.StationCount();
  // The links by their lower end, in a stable counting sort, then each group by the higher
  // end: the first link of each side of a pair comes first.
  struct End {
    uint32_t High;
    char Mark;
    bool FromLow;
  };
  // Each link to another station: body(from, to, mark).
  const auto for_each_link = [&](auto&& body) {
    network.ForEachLink([&](uint32_t from, const LinkEntry& entry) {
      const uint32_t to = Network::TargetOf(entry);
      if (to != kNoRecord && to != from) body(from, to, entry.LinkType);
    });
  };
  std::vector<uint32_t> start(n + 1, 0);
  for_each_link([&](uint32_t from, uint32_t to, char) { ++start[std::min(from, to) + 1]; });
  for (uint32_t i = 0; i < n; ++i) start[i + 1] += start[i];
  std::vector<End> ends(start[n]);
  {
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for_each_link([&](uint32_t from, uint32_t to, char mark) {
      const uint32_t low = std::min(from, to);
      ends[next[low]++] = {std::max(from, to), mark, from == low};
    });
  }
  // As many pairs as links at most: room that is never used costs no memory, a vector that
  // grows copies itself.
  std::vector<LinkPair> pairs;
  pairs.reserve(ends.size());
  for (uint32_t low = 0; low < n; ++low) {
    auto first = ends.begin() + start[low], last = ends.begin() + start[low + 1];
    const auto by_high = [](const End& a, const End& b) { return a.High < b.High; };
    if (last - first <= 16) {
      // Most groups are a few links: an insertion sort, stable too, needs no buffer.
      for (auto e = first + 1; e < last; ++e) {
        const End moved = *e;
        auto to = e;
        for (; to != first && by_high(moved, *(to - 1)); --to) *to = *(to - 1);
        *to = moved;
      }
    } else {
      std::stable_sort(first, last, by_high);
    }
    for (auto e = first; e != last; ++e) {
      if (e == first || e->High != (e - 1)->High) {
        pairs.push_back({low, e->High, ' ', ' ', false, false,
                         network.CrossChecked() ? PairState::kOk : PairState::kUnchecked});
      }
      LinkPair& p = pairs.back();
      bool& has = e->FromLow ? p.HasA : p.HasB;
      if (!has) {
        has = true;
        (e->FromLow ? p.MarkA : p.MarkB) = e->Mark;
      }
    }
  }
  if (!network.CrossChecked()) return pairs;
  const auto find = [&](uint32_t a, uint32_t b) {
    const LinkPair key{std::min(a, b), std::max(a, b), ' ', ' ', false, false, PairState::kOk};
    return std::lower_bound(
        pairs.begin(), pairs.end(), key,
        [](const LinkPair& x, const LinkPair& y) { return x.A != y.A ? x.A < y.A : x.B < y.B; });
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
  for (uint32_t s = 0; s < n; ++s) recorded[s] = network.At(s).EntryLine != 0;
  for (LinkPair& p : pairs) {
    if (!recorded[p.A] || !recorded[p.B]) p.State = PairState::kNoRecord;
  }
  return pairs;
}

}  // namespace zorcheck
