#include "netmap/network.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>
#include <utility>

#include "common/large_memory.h"
#include "common/prefetch.h"
#include "netmap/call_key.h"
#include "netmap/group_sort.h"
#include "parallel/parts.h"
#include "parallel/unset_vector.h"

namespace zorcheck {
namespace {

// The sort's two arrays of keys, 16 bytes a station, each written once, in huge pages, whose
// first touch and release cost far less than those of as many ordinary pages.
using KeyArray = std::vector<CallKey, LeaveUnset<CallKey, LargeAllocator<CallKey>>>;

// The keys of the stations of shard k from local id first to end - 1, written from at on.
void MakeKeys(const DirectoryShards& directory, int k, uint32_t first, uint32_t end, CallKey* at) {
  const Directory& shard = directory.Shard(k);
  for (uint32_t local = first; local < end; ++local) {
    *at++ = KeyOf(shard.At(StationId{local}).Call, directory.GlobalId(k, StationId{local}));
  }
}

// Where each shard's stations begin among all, the sentinels left out, as the directory
// keeps them; the last entry is the station count.
std::vector<uint32_t> ShardStarts(const DirectoryShards& directory) {
  std::vector<uint32_t> starts(directory.Count() + 1, 0);
  for (int k = 0; k < directory.Count(); ++k) {
    starts[k + 1] = starts[k] + directory.Shard(k).StationCount() - 1;
  }
  return starts;
}

size_t IdCount(const DirectoryShards& directory) {
  uint32_t last = 0;
  for (int k = 0; k < directory.Count(); ++k) {
    const StationId local{directory.Shard(k).StationCount() - 1};
    last = std::max(last, Index(directory.GlobalId(k, local)));
  }
  return size_t{last} + 1;
}

}  // namespace

StationOrder OrderStations(const DirectoryShards& directory, WorkerPool& pool) {
  // A sample sort: the keys go into buckets between splitters drawn from them, in parts side
  // by side, and each bucket is sorted on its own.
  const size_t parts = PartsFor(pool);
  const std::vector<uint32_t> starts = ShardStarts(directory);
  const size_t n = starts.back();
  KeyArray keys(n);  // each written once below, by the part that reads its shard
  pool.ParallelFor(directory.Count() * parts, [&](size_t i) {
    const int k = static_cast<int>(i / parts);
    const uint64_t count = directory.Shard(k).StationCount() - 1;
    const size_t part = i % parts;
    const uint32_t first = RangeStart(count, part, parts);
    const uint32_t end = RangeStart(count, part + 1, parts);
    MakeKeys(directory, k, first + 1, end + 1, keys.data() + starts[k] + first);
  });
  // Splitters: every kOversample-th of a sample spread evenly over the keys, for four buckets
  // a part, which even out among the threads, 256 at most (a key's bucket is kept in a byte);
  // one part, one bucket.
  constexpr size_t kOversample = 32;
  const size_t most_buckets = parts == 1 ? 1 : std::min<size_t>(4 * parts, 256);
  std::vector<CallKey> sample;
  const size_t sample_size = std::min(n, most_buckets * kOversample);
  for (size_t s = 0; s < sample_size; ++s) sample.push_back(keys[n * s / sample_size]);
  std::sort(sample.begin(), sample.end());
  std::vector<CallKey> splitters;
  for (size_t b = 1; b * kOversample < sample.size(); ++b) {
    splitters.push_back(sample[b * kOversample]);
  }
  const size_t buckets = splitters.size() + 1;
  // Each part of the keys counts its keys of each bucket, then places them after those of
  // the buckets before and of the parts before in the same bucket.
  UnsetVector<uint8_t> bucket_of(n);
  std::vector<size_t> place(parts * buckets + 1, 0);  // by bucket, then part
  const SplitterSearch search(splitters);
  pool.ParallelFor(parts, [&](size_t part) {
    // Counted apart from the other parts', whose counts lie beside them.
    std::vector<size_t> count(buckets, 0);
    for (size_t i = RangeStart(n, part, parts); i < RangeStart(n, part + 1, parts); ++i) {
      const auto b = static_cast<uint8_t>(search.BucketOf(keys[i]));
      bucket_of[i] = b;
      ++count[b];
    }
    for (size_t b = 0; b < buckets; ++b) place[b * parts + part + 1] = count[b];
  });
  std::partial_sum(place.begin(), place.end(), place.begin());
  KeyArray sorted(n);  // each written once below, by the part that places it
  pool.ParallelFor(parts, [&](size_t part) {
    std::vector<size_t> next(buckets);
    for (size_t b = 0; b < buckets; ++b) next[b] = place[b * parts + part];
    for (size_t i = RangeStart(n, part, parts); i < RangeStart(n, part + 1, parts); ++i) {
      sorted[next[bucket_of[i]]++] = keys[i];
    }
  });
  // Each bucket is sorted with the keys' memory, which they have left, as its scratch.
  pool.ParallelFor(buckets, [&](size_t b) {
    const size_t first = place[b * parts], end = place[(b + 1) * parts];
    SortKeys(sorted.data() + first, keys.data() + first, end - first);
  });
  LetGo(keys);
  StationOrder order{UnsetVector<StationId>(n),  // each written once below
                     Filled<StationNumber>(IdCount(directory), kNoStation, pool)};
  pool.ParallelFor(parts, [&](size_t part) {
    for (size_t s = RangeStart(n, part, parts); s < RangeStart(n, part + 1, parts); ++s) {
      order.ids[s] = sorted[s].id;
      order.numbers[Index(sorted[s].id)] = static_cast<StationNumber>(s);
    }
  });
  return order;
}

std::optional<uint64_t> PairLengthKm(const Network& network, const LinkPair& pair) {
  const std::optional<Position> a = PlaceOf(network.At(pair.a)), b = PlaceOf(network.At(pair.b));
  if (!a || !b) return std::nullopt;
  return RoundedKm(DistanceKm(*a, *b));
}

std::optional<Position> PlaceOf(const Station& s) {
  if (s.EntryLine == 0) return std::nullopt;
  return DecodeLocator(s.Fields.Locator);
}

Network::Network(const DirectoryShards& directory, StationOrder order,
                 const std::vector<LinkFault>* faults)
    : directory_(directory),
      order_(std::move(order)),
      stored_starts_(ShardStarts(directory)),
      cross_checked_(faults != nullptr) {
  if (faults == nullptr) return;
  faults_.reserve(faults->size());
  for (const LinkFault& f : *faults) {
    FaultKind kind = f.code == ErrorCode::NoEntry         ? FaultKind::kNoRecord
                     : f.code == ErrorCode::NotInLinklist ? FaultKind::kOneWay
                                                          : FaultKind::kWrongType;
    const StationId target = kind == FaultKind::kNoRecord ? f.station : f.target;
    faults_.push_back({kind, order_.numbers[Index(f.station)], order_.numbers[Index(target)]});
  }
}

namespace {

// A link entry as the pair of its two stations sees it, from the lower-numbered one: the
// higher station, the mark, and which of the two lists holds it. 5 bytes, as there are tens
// of millions: the marks (a blank or one of kLinkTypeChars) leave the top bit of their byte
// for the side.
struct [[gnu::packed]] End {
  uint32_t high;
  uint8_t mark_side;  // the mark, with kFromLow when the lower station's list holds it

  static constexpr uint8_t kFromLow = 0x80;
  char Mark() const { return static_cast<char>(mark_side & ~kFromLow); }
  bool FromLow() const { return (mark_side & kFromLow) != 0; }
};
static_assert(sizeof(End) == 5);
static_assert(std::ranges::all_of(kLinkTypeChars, [](char c) { return (c & 0x80) == 0; }) &&
              (' ' & 0x80) == 0);

// The link entries grouped by the lower station of their pair: those of station v are
// ends[start[v]] to ends[start[v + 1] - 1]. Among those of one list, the order of that list.
struct EndGroups {
  UnsetVector<uint32_t> start;
  UnsetVector<End> ends;
};

// Where part of parts of [0, count) begins and ends.
std::pair<uint32_t, uint32_t> PartRange(uint64_t count, size_t part, size_t parts) {
  return std::pair(RangeStart(count, part, parts), RangeStart(count, part + 1, parts));
}

// Steps a counter and returns its value before; shared: parts that run side by side count
// into it.
uint32_t CountUp(uint32_t& counter, bool shared) {
  return shared ? std::atomic_ref(counter).fetch_add(1, std::memory_order_relaxed) : counter++;
}

// Calls step(counter_of(from, to), from, to, entry) for each entry of the lists of the
// stations stored at first to end - 1 that names another station, in the lists' order, to
// being the station it names. The entries are taken in batches: the targets of a batch are
// asked for together, then the counters they step, so that a batch's misses overlap.
template <typename CounterOf, typename Step>
void ForEachLinkToAnother(const Network& network, uint32_t first, uint32_t end,
                          CounterOf counter_of, Step step) {
  constexpr size_t kBatch = 32;
  struct Pending {
    uint32_t from;
    uint32_t to;
    const LinkEntry* entry;
    uint32_t* counter;
  };
  std::array<Pending, kBatch> batch;
  size_t size = 0;
  const auto take = [&] {
    for (size_t k = 0; k < size; ++k) {
      Pending& p = batch[k];
      p.to = network.TargetOf(*p.entry);
      p.counter = p.to == p.from ? nullptr : &counter_of(p.from, p.to);
      if (p.counter != nullptr) Prefetch(p.counter);
    }
    for (size_t k = 0; k < size; ++k) {
      const Pending& p = batch[k];
      if (p.counter != nullptr) step(*p.counter, p.from, p.to, *p.entry);
    }
    size = 0;
  };
  network.ForEachLink(first, end, [&](uint32_t from, const LinkEntry& entry) {
    if (entry.Target == StationId::kNone) return;
    network.PrefetchTargetOf(entry);
    batch[size++] = {from, kNoStation, &entry, nullptr};
    if (size == kBatch) take();
  });
  take();
}

EndGroups GroupEnds(const Network& network, size_t parts, WorkerPool& pool) {
  const uint32_t n = network.StationCount();
  const bool shared = parts > 1;
  // A counting sort by the lower station, its counts kept two places on, so that the placing,
  // which steps each group's next free place (one place on) as it fills it, leaves start[v]
  // where group v begins. Each list is walked by one part, in order, and the places its
  // entries take in a group are counted up one after the other: however the parts' placings
  // interleave, the ends of one list keep its order in their group. The target of an entry
  // is looked up in each pass: kept between them, the targets would take more memory than
  // the ends.
  EndGroups groups;
  UnsetVector<uint32_t>& start = groups.start;
  start = Filled<uint32_t>(size_t{n} + 2, 0, pool);
  pool.ParallelFor(parts, [&](size_t part) {
    const auto [first, end] = PartRange(n, part, parts);
    ForEachLinkToAnother(
        network, first, end,
        [&](uint32_t from, uint32_t to) -> uint32_t& { return start[std::min(from, to) + 2]; },
        [&](uint32_t& count, uint32_t, uint32_t, const LinkEntry&) { CountUp(count, shared); });
  });
  std::partial_sum(start.begin(), start.end(), start.begin());
  UnsetVector<End>& ends = groups.ends;
  ends.resize(start[n + 1]);  // each written once below
  pool.ParallelFor(parts, [&](size_t part) {
    const auto [first, end] = PartRange(n, part, parts);
    ForEachLinkToAnother(
        network, first, end,
        [&](uint32_t from, uint32_t to) -> uint32_t& { return start[std::min(from, to) + 1]; },
        [&](uint32_t& next, uint32_t from, uint32_t to, const LinkEntry& entry) {
          const auto mark = static_cast<uint8_t>(entry.LinkType);
          ends[CountUp(next, shared)] =
              from < to ? End{to, static_cast<uint8_t>(mark | End::kFromLow)} : End{from, mark};
        });
  });
  return groups;
}

// The pairs of each part's groups are counted, then written after those of the parts before.
std::vector<LinkPair> PairsOfGroups(const Network& network, EndGroups& groups, size_t parts,
                                    WorkerPool& pool) {
  const uint32_t n = network.StationCount();
  const UnsetVector<uint32_t>& start = groups.start;
  UnsetVector<End>& ends = groups.ends;
  std::vector<uint64_t> first_pair(parts + 1, 0);
  pool.ParallelFor(parts, [&](size_t part) {
    const auto [first_low, end_low] = PartRange(n, part, parts);
    uint64_t count = 0;
    for (uint32_t low = first_low; low < end_low; ++low) {
      const auto first = ends.begin() + start[low], last = ends.begin() + start[low + 1];
      // By the higher station alone, stably: the ends of each side of a pair then stay in the
      // order of their list, its first link first.
      SortGroup(first, last, [](const End& a, const End& b) { return a.high < b.high; });
      for (auto e = first; e != last; ++e) count += e == first || e->high != (e - 1)->high;
    }
    first_pair[part + 1] = count;
  });
  std::partial_sum(first_pair.begin(), first_pair.end(), first_pair.begin());
  std::vector<LinkPair> pairs(first_pair[parts]);
  const PairState unknown = network.CrossChecked() ? PairState::kOk : PairState::kUnchecked;
  pool.ParallelFor(parts, [&](size_t part) {
    const auto [first_low, end_low] = PartRange(n, part, parts);
    size_t at = first_pair[part];
    for (uint32_t low = first_low; low < end_low; ++low) {
      const auto first = ends.begin() + start[low], last = ends.begin() + start[low + 1];
      for (auto e = first; e != last; ++e) {
        if (e == first || e->high != (e - 1)->high) {
          pairs[at++] = {low, e->high, ' ', ' ', false, false, unknown};
        }
        LinkPair& p = pairs[at - 1];
        // The first link of each side gives its mark (the flags are bits: no reference).
        if (e->FromLow() && !p.has_a) {
          p.has_a = true;
          p.mark_a = e->Mark();
        } else if (!e->FromLow() && !p.has_b) {
          p.has_b = true;
          p.mark_b = e->Mark();
        }
      }
    }
  });
  return pairs;
}

// The pairs' states, from the cross-check's faults and the stations without a record.
void SetStates(const Network& network, std::vector<LinkPair>& pairs, size_t parts,
               WorkerPool& pool) {
  const uint32_t n = network.StationCount();
  const auto find = [&](uint32_t a, uint32_t b) {
    const LinkPair key{std::min(a, b), std::max(a, b), ' ', ' ', false, false, PairState::kOk};
    return std::lower_bound(pairs.begin(), pairs.end(), key,
                            [](const LinkPair& x, const LinkPair& y) {
                              return std::pair(x.a, x.b) < std::pair(y.a, y.b);
                            });
  };
  // Every fault of a link but one to itself is about a pair: one of the two links to the other.
  // The pairs are looked up in parts side by side, then given their states in the faults'
  // order, as a later fault of the same pair decides.
  const std::vector<NetFault>& faults = network.Faults();
  std::vector<LinkPair*> about(faults.size());
  pool.ParallelFor(parts, [&](size_t part) {
    const auto [first, end] = PartRange(faults.size(), part, parts);
    for (uint32_t k = first; k < end; ++k) {
      const NetFault& f = faults[k];
      const bool of_pair = f.kind != FaultKind::kNoRecord && f.station != f.target;
      about[k] = of_pair ? &*find(f.station, f.target) : nullptr;
    }
  });
  for (size_t k = 0; k < faults.size(); ++k) {
    if (about[k] == nullptr) continue;
    about[k]->state =
        faults[k].kind == FaultKind::kOneWay ? PairState::kOneWay : PairState::kWrongType;
  }
  // Whether each station has a record, a byte apiece: the far ends of the pairs lie anywhere
  // among the stations, whose records are much larger.
  std::vector<uint8_t> recorded(n);
  pool.ParallelFor(parts, [&](size_t part) {
    const auto [first, end] = PartRange(n, part, parts);
    network.ForEachStored(first, end, [&](uint32_t station, const Station& s) {
      recorded[station] = s.EntryLine != 0;
    });
  });
  pool.ParallelFor(parts, [&](size_t part) {
    const auto [first, end] = PartRange(pairs.size(), part, parts);
    for (uint32_t k = first; k < end; ++k) {
      LinkPair& p = pairs[k];
      if (!recorded[p.a] || !recorded[p.b]) p.state = PairState::kNoRecord;
    }
  });
}

}  // namespace

std::vector<LinkPair> LinkPairs(const Network& network, WorkerPool& pool) {
  const size_t parts = PartsFor(pool);
  std::vector<LinkPair> pairs;
  {
    EndGroups groups = GroupEnds(network, parts, pool);
    pairs = PairsOfGroups(network, groups, parts, pool);
  }
  if (network.CrossChecked()) SetStates(network, pairs, parts, pool);
  return pairs;
}

}  // namespace zorcheck
