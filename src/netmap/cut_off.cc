#include "netmap/cut_off.h"

#include <algorithm>
#include <numeric>

#include "common/prefetch.h"

namespace zorcheck {
namespace {

constexpr uint32_t kNone = UINT32_MAX;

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

FirstStations One(uint32_t station) {
  FirstStations set;
  Add(set, station);
  return set;
}

// Neighbours of each station, with the pair that joins them and where the neighbour's own
// neighbours lie: those of station v are List[Start[v]] to List[Start[v + 1] - 1], in the
// order of their pairs. A station reached is searched at once, so its neighbours are asked
// for ahead, found in the entry that leads to it.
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

Neighbours FindNeighbours(uint32_t n, const std::vector<LinkPair>& pairs) {
  Neighbours found;
  std::vector<uint32_t>& start = found.Start;
  start.assign(n + 1, 0);
  for (const LinkPair& p : pairs) ++start[p.A + 1], ++start[p.B + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  found.List.resize(start[n]);
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  for (uint32_t k = 0; k < pairs.size(); ++k) {
    const uint32_t a = pairs[k].A, b = pairs[k].B;
    found.List[next[a]++] = {b, k, start[b], start[b + 1]};
    found.List[next[b]++] = {a, k, start[a], start[a + 1]};
  }
  return found;
}

// What the search leaves of a station that has parts cut off below it, and of a link whose
// loss splits its island, until the island's size is known. Order and Size give the station's
// subtree: the stations discovered from Order to Order + Size - 1.
struct Relay {
  uint32_t Station, Order, Size;
  uint32_t Parts;            // its children whose subtrees are cut off from above it
  uint32_t PartsSize;        // their stations
  uint32_t LargestSize;      // the largest of those subtrees
  FirstStations Largest;     // its stations
  FirstStations Others;      // those of the other subtrees cut off
  FirstStations Joined;      // those of its children's subtrees joined to what is above it
  uint32_t Outside = kNone;  // where the stations outside its subtree are asked for
};
struct Link {
  uint32_t Pair, Order, Size;  // Order and Size: the subtree below the link
  FirstStations Below;
  uint32_t Outside = kNone;
};

// The first stations outside one subtree of an island: those discovered before it, and those
// after it.
struct Outside {
  uint32_t Begin, End;  // the subtree's times
  FirstStations Before, After;
};

// Fills in the Outside lists of an island whose stations were discovered from first to
// end - 1 (by_order holds the station discovered at each time), in one sweep each way.
void FindOutside(const std::vector<uint32_t>& by_order, uint32_t first, uint32_t end,
                 std::vector<Outside>& asked) {
  std::vector<uint32_t> order(asked.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::sort(order, {}, [&](uint32_t k) { return asked[k].Begin; });
  FirstStations seen;
  uint32_t t = first;
  for (uint32_t k : order) {
    for (; t < asked[k].Begin; ++t) Add(seen, by_order[t]);
    asked[k].Before = seen;
  }
  std::ranges::sort(order, std::greater<>(), [&](uint32_t k) { return asked[k].End; });
  seen = {};
  t = end;
  for (uint32_t k : order) {
    for (; t > asked[k].End; --t) Add(seen, by_order[t - 1]);
    asked[k].After = seen;
  }
}

}  // namespace

CutOffs FindCutOffs(uint32_t n, const std::vector<LinkPair>& pairs) {
  const Neighbours found = FindNeighbours(n, pairs);
  const std::vector<Neighbour>& neighbours = found.List;
  std::vector<uint32_t> order(n, kNone), by_order(n);

  struct Frame {
    uint32_t Station, Order;
    uint32_t Low;  // lowest discovery time reachable from its subtree by one link back
    uint32_t Size, TreePair, Next, End;
    uint32_t Children;  // its children left so far, on top of children
  };
  // A search may go as deep as the network is large: room for that much is taken at once,
  // which costs no memory where it is not used.
  std::vector<Frame> stack;
  stack.reserve(n);
  // The subtrees of the children left so far of the stations on the stack: a station's own
  // lie on top when it is left, as its children's were taken off when they were left.
  struct Child {
    uint32_t Size;
    bool CutOff;  // nothing in it reaches above its parent
    FirstStations Stations;
  };
  std::vector<Child> children;
  CutOffs cut_offs;
  std::vector<Relay> relays;  // of the current island
  std::vector<Link> links;
  std::vector<Outside> outside;

  uint32_t time = 0;
  for (uint32_t root = 0; root < n; ++root) {
    if (order[root] != kNone) continue;
    // The root is the island's first station in callsign order.
    relays.clear();
    links.clear();
    outside.clear();
    const auto enter = [&](uint32_t v, uint32_t pair, uint32_t begin, uint32_t end) {
      by_order[time] = v;
      order[v] = time;
      stack.push_back({v, time, time, 1, pair, begin, end, 0});
      ++time;
      // Its neighbours are looked at next, and those not yet reached are searched: their
      // times and neighbours are asked for at once.
      for (uint32_t i = begin; i < end; ++i) {
        Prefetch(&order[neighbours[i].Station]);
        Prefetch(&neighbours[neighbours[i].Begin]);
      }
    };
    enter(root, kNone, found.Start[root], found.Start[root + 1]);
    while (!stack.empty()) {
      Frame& s = stack.back();
      if (s.Next < s.End) {
        const Neighbour w = neighbours[s.Next++];
        if (w.Pair == s.TreePair) continue;
        if (order[w.Station] == kNone) {
          enter(w.Station, w.Pair, w.Begin, w.End);  // s is no longer valid
        } else {
          s.Low = std::min(s.Low, order[w.Station]);
        }
        continue;
      }
      const Frame f = stack.back();
      stack.pop_back();
      FirstStations subtree = One(f.Station);
      if (f.Children > 0) {
        Relay r{f.Station, f.Order, f.Size, 0, 0, 0, {}, {}, {}};
        for (auto c = children.end() - f.Children; c != children.end(); ++c) {
          subtree = Merge(subtree, c->Stations);
          if (!c->CutOff) {
            r.Joined = Merge(r.Joined, c->Stations);
            continue;
          }
          ++r.Parts;
          r.PartsSize += c->Size;
          if (c->Size > r.LargestSize ||
              (c->Size == r.LargestSize && c->Stations.First[0] < r.Largest.First[0])) {
            r.Others = Merge(r.Others, r.Largest);
            r.Largest = c->Stations;
            r.LargestSize = c->Size;
          } else {
            r.Others = Merge(r.Others, c->Stations);
          }
        }
        children.resize(children.size() - f.Children);
        if (r.Parts > 0) relays.push_back(r);
      }
      if (stack.empty()) break;
      Frame& u = stack.back();
      u.Low = std::min(u.Low, f.Low);
      u.Size += f.Size;
      ++u.Children;
      children.push_back({f.Size, f.Low >= u.Order, subtree});
      if (f.Low > u.Order) links.push_back({f.TreePair, f.Order, f.Size, subtree});
    }

    // The island is whole. What lies outside a subtree holds the root, the island's first
    // station: of two parts as large, that one stays.
    const uint32_t first = order[root], total = time - first;
    const auto ask_outside = [&](uint32_t begin, uint32_t size) {
      outside.push_back({begin, begin + size, {}, {}});
      return static_cast<uint32_t>(outside.size() - 1);
    };
    for (Link& l : links) {
      if (l.Size > total - l.Size) l.Outside = ask_outside(l.Order, l.Size);
    }
    std::erase_if(relays, [&](const Relay& r) {
      const uint32_t rest = total - 1 - r.PartsSize;  // what stays joined above the relay
      return r.Parts + (rest > 0) < 2;                // a single part: its loss splits nothing
    });
    for (Relay& r : relays) {
      if (total - 1 - r.PartsSize < r.LargestSize) r.Outside = ask_outside(r.Order, r.Size);
    }
    FindOutside(by_order, first, time, outside);
    const auto outside_of = [&](uint32_t k) { return Merge(outside[k].Before, outside[k].After); };
    for (const Link& l : links) {
      cut_offs.ByLinks.push_back({l.Pair, l.Outside == kNone ? l.Below : outside_of(l.Outside)});
    }
    for (const Relay& r : relays) {
      cut_offs.ByRelays.push_back({r.Station, r.Outside == kNone ? Merge(r.Largest, r.Others)
                                                                 : Merge(Merge(r.Others, r.Joined),
                                                                         outside_of(r.Outside))});
    }
  }
  std::ranges::sort(cut_offs.ByRelays, {}, &CutOff::Key);
  std::ranges::sort(cut_offs.ByLinks, {}, &CutOff::Key);
  return cut_offs;
}

}  // namespace zorcheck
