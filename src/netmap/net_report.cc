#include "netmap/net_report.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <numeric>
#include <span>
#include <string>
#include <utility>

#include "common/output.h"
#include "common/prefetch.h"
#include "netmap/locator.h"
#include "parallel/in_order.h"
#include "parallel/parts.h"
#include "parallel/unset_vector.h"

namespace zorcheck {
namespace {

// Lines appended to a text, each gathered in a buffer and appended at its end (or whenever
// the buffer fills): most lines are a dozen short parts.
class Lines {
 public:
  Lines(TextEncoding encoding, std::string& text) : encoding_(encoding), text_(text) {}
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  Lines& operator<<(TextView s) {
    Put(s.data(), s.size());
    return *this;
  }
  Lines& operator<<(uint64_t n) {
    if (kRoom - used_ < kMaxNumberLength) Append();
    used_ += FormatNumber(static_cast<int64_t>(n), line_ + used_);
    return *this;
  }
  // Text of the data file.
  Lines& Data(TextView s) {
    Append();
    AppendUtf8(text_, s, encoding_);
    return *this;
  }
  void End() {
    Put("\r\n", 2);
    Append();
  }

 private:
  static constexpr size_t kRoom = 256;

  void Put(const char* s, size_t size) {
    if (size > kRoom - used_) {  // what the buffer holds, then s, go as they are
      Append();
      text_.append(s, size);
      return;
    }
    std::memcpy(line_ + used_, s, size);
    used_ += size;
  }
  // Appends what the buffer holds.
  void Append() {
    text_.append(line_, used_);
    used_ = 0;
  }

  TextEncoding encoding_;
  std::string& text_;
  size_t used_ = 0;
  char line_[kRoom];
};

// "1 station", "2 stations".
void PutStations(Lines& lines, uint64_t count) {
  lines << count << (count == 1 ? " station" : " stations");
}

// The sizes of the two or more parts an island falls into, largest first.
void PutSizes(Lines& lines, std::span<const uint32_t> sizes) {
  lines << "parts of ";
  for (size_t k = 0; k < sizes.size(); ++k) {
    if (k > 0) lines << ", ";
    lines << uint64_t{sizes[k]};
  }
}

// "A, B and C"; past the first few, "A, B, C, D, E and 12 more".
template <typename Call>
void PutNames(Lines& lines, const FirstStations& set, Call call) {
  for (uint32_t k = 0; k < set.named; ++k) {
    if (k > 0) lines << (k + 1 == set.count ? " and " : ", ");
    lines << call(set.first[k]);
  }
  if (set.count > set.named) lines << " and " << uint64_t{set.count - set.named} << " more";
}

// A link's mark as the report writes it.
TextView MarkText(char mark, char* text) {
  if (mark == ' ') return "no mark";
  std::memcpy(text, "mark ", 5);
  text[5] = mark;
  return TextView(text, 6);
}

// What the report says of the pairs of one part, in the order of the pairs.
struct PairFacts {
  uint64_t answered = 0, one_way = 0, mismatched = 0;
  std::vector<uint32_t> first_one_way, first_mismatched;  // the first kMostListed
  // The longest links between placed stations: their haversine, how many, the first few.
  double longest = -1;
  uint64_t longest_count = 0;
  std::vector<uint32_t> first_longest;  // the first kMostNamed
};

// How many one-way links and mismatched pairs the report lists.
constexpr size_t kMostListed = 20;

// The facts of pairs first to end - 1; cell holds each station's cell, kNoCell where it is not
// placed.
PairFacts FindPairFacts(const std::vector<LinkPair>& pairs, std::span<const LocatorCell> cell,
                        const CellCentres& centres, uint32_t first, uint32_t end) {
  PairFacts facts;
  for (uint32_t k = first; k < end; ++k) {
    const LinkPair& p = pairs[k];
    if (p.has_a && p.has_b) ++facts.answered;
    if (p.state == PairState::kOneWay && facts.one_way++ < kMostListed) {
      facts.first_one_way.push_back(k);
    }
    if (p.state == PairState::kWrongType && facts.mismatched++ < kMostListed) {
      facts.first_mismatched.push_back(k);
    }
    if (k + kPrefetchAhead < end) Prefetch(&cell[pairs[k + kPrefetchAhead].b]);
    if (cell[p.a] == kNoCell || cell[p.b] == kNoCell) continue;
    const double h = centres.Haversine(cell[p.a], cell[p.b]);
    if (h < facts.longest) continue;
    if (h > facts.longest) {
      facts.longest = h;
      facts.longest_count = 0;
      facts.first_longest.clear();
    }
    if (facts.longest_count++ < kMostNamed) facts.first_longest.push_back(k);
  }
  return facts;
}

// The facts of all pairs from those of consecutive parts, in their order.
PairFacts JoinPairFacts(const std::vector<PairFacts>& parts) {
  PairFacts all;
  const auto append = [](std::vector<uint32_t>& to, const std::vector<uint32_t>& from,
                         size_t most) {
    for (uint32_t k : from) {
      if (to.size() < most) to.push_back(k);
    }
  };
  for (const PairFacts& part : parts) {
    all.answered += part.answered;
    all.one_way += part.one_way;
    all.mismatched += part.mismatched;
    append(all.first_one_way, part.first_one_way, kMostListed);
    append(all.first_mismatched, part.first_mismatched, kMostListed);
    all.longest = std::max(all.longest, part.longest);
  }
  for (const PairFacts& part : parts) {
    if (part.longest_count == 0 || part.longest != all.longest) continue;
    all.longest_count += part.longest_count;
    append(all.first_longest, part.first_longest, kMostNamed);
  }
  return all;
}

// What the report says of the stations: the cells of the placed ones, the entries of the link
// lists that name a station, and the stations without a record and those not placed, each list
// in the order of the numbers.
struct StationFacts {
  UnsetVector<LocatorCell> cell;  // of each station; kNoCell where it is not placed
  uint64_t links = 0;
  std::vector<uint32_t> unrecorded, unplaced;
};

// Found with the stations read as they are stored, then listed in the order of the numbers.
StationFacts FindStationFacts(const Network& network, size_t parts, WorkerPool& pool) {
  const uint32_t station_count = network.StationCount();
  StationFacts facts;
  // Until the lists are made, the cell of a station without a record.
  constexpr LocatorCell kNoRecord = kNoCell - 1;
  facts.cell.resize(station_count);  // every station's written below, by the part that reads it
  std::vector<uint64_t> part_links(parts, 0);
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t first = RangeStart(station_count, part, parts);
    const uint32_t end = RangeStart(station_count, part + 1, parts);
    network.ForEachStored(first, end, [&](uint32_t s, const Station& stored) {
      facts.cell[s] = stored.EntryLine == 0 ? kNoRecord : CellOf(stored.Fields.Locator);
    });
    uint64_t links = 0;  // counted apart from the other parts', which lie beside it
    network.ForEachLink(first, end, [&](uint32_t, const LinkEntry& entry) {
      links += entry.Target != StationId::kNone;
    });
    part_links[part] = links;
  });
  facts.links = std::accumulate(part_links.begin(), part_links.end(), uint64_t{0});
  struct Found {
    std::vector<uint32_t> unrecorded, unplaced;
  };
  std::vector<Found> found(parts);
  pool.ParallelFor(parts, [&](size_t part) {
    Found mine;  // apart from the other parts' until it is whole
    const uint32_t end = RangeStart(station_count, part + 1, parts);
    for (uint32_t s = RangeStart(station_count, part, parts); s < end; ++s) {
      if (facts.cell[s] == kNoRecord) {
        mine.unrecorded.push_back(s);
        facts.cell[s] = kNoCell;
      } else if (facts.cell[s] == kNoCell) {
        mine.unplaced.push_back(s);
      }
    }
    found[part] = std::move(mine);
  });
  for (const Found& f : found) {
    facts.unrecorded.insert(facts.unrecorded.end(), f.unrecorded.begin(), f.unrecorded.end());
    facts.unplaced.insert(facts.unplaced.end(), f.unplaced.begin(), f.unplaced.end());
  }
  return facts;
}

// The first stations of each island, their counts left at 0; island: of each station, its
// island. Islands are numbered in the order of their first stations. With workers, in parts
// side by side: a part names the stations of the islands that begin in it, then the stations
// of the islands begun before, where those are still short of names, are named part by part.
std::vector<FirstStations> IslandStations(const std::vector<uint32_t>& island, size_t islands,
                                          size_t parts, WorkerPool& pool) {
  std::vector<FirstStations> sets(islands);
  const auto name = [&](uint32_t s) {
    FirstStations& set = sets[island[s]];
    if (set.named < kMostNamed) set.first[set.named++] = s;
  };
  const uint32_t n = static_cast<uint32_t>(island.size());
  if (pool.Threads() == 0) {
    for (uint32_t s = 0; s < n; ++s) name(s);
    return sets;
  }
  // The islands begun before part p are those numbered below begun[p]: one more than the
  // largest number before the part. Each part names the stations of its own islands alone.
  std::vector<uint32_t> begun(parts + 1, 0);
  pool.ParallelFor(parts, [&](size_t part) {
    uint32_t after = 0;
    const uint32_t end = RangeStart(n, part + 1, parts);
    for (uint32_t s = RangeStart(n, part, parts); s < end; ++s) {
      after = std::max(after, island[s] + 1);
    }
    begun[part + 1] = after;
  });
  for (size_t part = 0; part < parts; ++part) {
    begun[part + 1] = std::max(begun[part + 1], begun[part]);
  }
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t end = RangeStart(n, part + 1, parts);
    for (uint32_t s = RangeStart(n, part, parts); s < end; ++s) {
      if (island[s] >= begun[part]) name(s);
    }
  });
  std::vector<std::vector<uint32_t>> later(parts);  // of each part, the stations still to name
  pool.ParallelFor(parts, [&](size_t part) {
    std::vector<uint32_t> mine;  // apart from the other parts' until it is whole
    const uint32_t end = RangeStart(n, part + 1, parts);
    for (uint32_t s = RangeStart(n, part, parts); s < end; ++s) {
      if (island[s] < begun[part] && sets[island[s]].named < kMostNamed) mine.push_back(s);
    }
    later[part] = std::move(mine);
  });
  for (const std::vector<uint32_t>& stations : later) {
    for (uint32_t s : stations) name(s);
  }
  return sets;
}

// The islands largest first, those of one size in the order of their numbers, which is that of
// their first stations; size: of each island, its stations. With workers, a counting sort of
// the sizes below kCounted, the few islands that large or larger sorted apart.
std::vector<uint32_t> LargestFirst(const std::vector<uint32_t>& size, WorkerPool& pool) {
  std::vector<uint32_t> order(size.size());
  if (pool.Threads() == 0) {
    std::iota(order.begin(), order.end(), 0);
    std::ranges::sort(order, [&](uint32_t a, uint32_t b) {
      return size[a] != size[b] ? size[a] > size[b] : a < b;
    });
    return order;
  }
  constexpr uint32_t kCounted = 1024;
  std::vector<uint32_t> large;
  std::vector<size_t> at(kCounted + 1, 0);  // of each size below kCounted, where its islands go
  for (uint32_t i = 0; i < size.size(); ++i) {
    if (size[i] >= kCounted) {
      large.push_back(i);
    } else {
      ++at[size[i]];
    }
  }
  std::ranges::stable_sort(large, [&](uint32_t a, uint32_t b) { return size[a] > size[b]; });
  std::ranges::copy(large, order.begin());
  size_t next = large.size();
  for (uint32_t k = kCounted; k-- > 0;) next += std::exchange(at[k], next);
  for (uint32_t i = 0; i < size.size(); ++i) {
    if (size[i] < kCounted) order[at[size[i]]++] = i;
  }
  return order;
}

// items in the order of their keys (key an item's member), which no two share and all lie
// below bound: the items themselves stay where they are.
template <typename T>
class InKeyOrder {
 public:
  // On this thread, the keys sorted with the items' places. With workers, a bit is set at each
  // item's key in a table of bound bits, each word of the table given the count of bits set
  // before it, and each item's place written at the count of keys below its own; each step is
  // made in parts side by side, and no part waits for the one before, as the rounds of a sort
  // would. The table takes a bit and a half for each key below bound.
  InKeyOrder(const std::vector<T>& items, uint32_t T::*key, size_t bound, size_t parts,
             WorkerPool& pool)
      : items_(items), place_(items.size()) {
    if (pool.Threads() == 0) {
      std::vector<std::pair<uint32_t, uint32_t>> keyed(items.size());
      for (uint32_t k = 0; k < items.size(); ++k) keyed[k] = {items[k].*key, k};
      std::ranges::sort(keyed);
      for (uint32_t k = 0; k < items.size(); ++k) place_[k] = keyed[k].second;
      return;
    }
    const size_t words = (bound + 63) / 64;
    std::vector<uint64_t> keys(words, 0);
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(items.size(), part + 1, parts);
      for (uint32_t k = RangeStart(items.size(), part, parts); k < end; ++k) {
        const uint32_t at = items[k].*key;
        std::atomic_ref(keys[at / 64])
            .fetch_or(uint64_t{1} << (at % 64), std::memory_order_relaxed);
      }
    });
    std::vector<uint32_t> below(words);  // of each word, the keys below its first
    std::vector<uint32_t> part_below(parts + 1, 0);
    pool.ParallelFor(parts, [&](size_t part) {
      uint32_t count = 0;
      const uint32_t end = RangeStart(words, part + 1, parts);
      for (uint32_t w = RangeStart(words, part, parts); w < end; ++w) {
        count += static_cast<uint32_t>(std::popcount(keys[w]));
      }
      part_below[part + 1] = count;
    });
    std::partial_sum(part_below.begin(), part_below.end(), part_below.begin());
    pool.ParallelFor(parts, [&](size_t part) {
      uint32_t count = part_below[part];
      const uint32_t end = RangeStart(words, part + 1, parts);
      for (uint32_t w = RangeStart(words, part, parts); w < end; ++w) {
        below[w] = count;
        count += static_cast<uint32_t>(std::popcount(keys[w]));
      }
    });
    pool.ParallelFor(parts, [&](size_t part) {
      const uint32_t end = RangeStart(items.size(), part + 1, parts);
      for (uint32_t k = RangeStart(items.size(), part, parts); k < end; ++k) {
        const uint32_t at = items[k].*key;
        const uint64_t before = keys[at / 64] & ((uint64_t{1} << (at % 64)) - 1);
        place_[below[at / 64] + static_cast<uint32_t>(std::popcount(before))] = k;
      }
    });
  }

  size_t Count() const { return place_.size(); }
  const T& operator[](size_t k) const { return items_[place_[k]]; }

 private:
  const std::vector<T>& items_;
  UnsetVector<uint32_t> place_;  // of each item in key order, its place among items_
};

// Asks for the cache lines of x, which may span two.
template <typename T>
void PrefetchWhole(const T& x) {
  Prefetch(&x);
  Prefetch(reinterpret_cast<const char*>(&x) + sizeof(T) - 1);
}

// Asks for what line k of a list of count lines will read kPrefetchAhead lines ahead, in two
// stages: ask(j, true) for the ids of line j's stations, ask(j, false) for the stations.
template <typename Ask>
void PrefetchLines(size_t k, size_t count, Ask ask) {
  if (k + 2 * kPrefetchAhead < count) ask(k + 2 * kPrefetchAhead, true);
  if (k + kPrefetchAhead < count) ask(k + kPrefetchAhead, false);
}

// The report's text, one section after the other, handed over in pieces or kept whole in
// them; each long list is made in pieces of kPieceLines lines, side by side. The shape's
// tables and the stations' cells are let go once the last list that reads them is made.
class ReportWriter {
 public:
  ReportWriter(const Network& network, const std::vector<LinkPair>& pairs, NetworkShape shape,
               TextEncoding encoding, WorkerPool& pool)
      : network_(network),
        pairs_(pairs),
        shape_(std::move(shape)),
        encoding_(encoding),
        pool_(pool),
        parts_(PartsFor(pool)),
        stations_(FindStationFacts(network, parts_, pool)),
        lines_(encoding, head_) {}

  // Hands the pieces to put, in order: a window of them made at a time.
  void Write(const std::function<void(TextView)>& put) {
    put_ = &put;
    WriteSections();
  }
  // The pieces, each kept in memory of its own size.
  std::vector<std::string> WriteWhole() {
    std::vector<std::string> pieces;
    whole_ = &pieces;
    WriteSections();
    return pieces;
  }

 private:
  void WriteSections() {
    std::vector<PairFacts> part_facts(parts_);
    pool_.ParallelFor(parts_, [&](size_t part) {
      part_facts[part] =
          FindPairFacts(pairs_, stations_.cell, centres_, RangeStart(pairs_.size(), part, parts_),
                        RangeStart(pairs_.size(), part + 1, parts_));
    });
    const PairFacts facts = JoinPairFacts(part_facts);
    LetGo(part_facts);
    PutCounts(facts);
    PutFaults(facts);
    PutIslands();
    LetGo(shape_.island);
    LetGo(shape_.island_size);
    PutRelays();
    LetGo(shape_.cuts);
    LetGo(shape_.part_sizes);
    PutBridges();
    LetGo(shape_.bridges);
    LetGo(stations_.cell);
    PutStationLists();
    Flush();
  }

  TextView Call(uint32_t s) const { return network_.At(s).Call.View(); }
  // Asks for station s's callsign, or for its id first.
  void PrefetchStation(uint32_t s, bool id) const {
    if (id) {
      network_.PrefetchId(s);
    } else {
      Prefetch(&network_.At(s).Call);  // half the stations span two cache lines
    }
  }
  void PrefetchNames(const FirstStations& set, bool ids) const {
    for (uint32_t k = 0; k < set.named; ++k) PrefetchStation(set.first[k], ids);
  }
  // Hands over the lines written so far.
  void Flush() {
    if (head_.empty()) return;
    if (whole_ != nullptr) {
      whole_->push_back(head_);
    } else {
      (*put_)(head_);
    }
    head_.clear();
  }
  // Hands over count lines after those written so far, line(out, k) making line k.
  template <typename Line>
  void PutList(size_t count, Line line) {
    Flush();
    constexpr size_t kPieceLines = 4096;
    const size_t pieces = (count + kPieceLines - 1) / kPieceLines;
    const auto make = [&](size_t piece, std::string& text) {
      Lines out(encoding_, text);
      const size_t end = std::min(count, (piece + 1) * kPieceLines);
      for (size_t k = piece * kPieceLines; k < end; ++k) line(out, k);
    };
    if (whole_ != nullptr) {
      const size_t first = whole_->size();
      whole_->resize(first + pieces);
      pool_.ParallelFor(pieces, [&](size_t piece) {
        std::string& text = (*whole_)[first + piece];
        make(piece, text);
        text.shrink_to_fit();  // grown by doubling
      });
      return;
    }
    const size_t workers = static_cast<size_t>(pool_.Threads());
    MakeInOrder(pool_, pieces, 2 * workers, workers, make,
                [&](size_t, const std::string& text) { (*put_)(text); });
  }
  void PutNamesOf(Lines& out, const FirstStations& set) const {
    PutNames(out, set, [this](uint32_t s) { return Call(s); });
  }
  // A link's length where both its ends are placed.
  void PutKm(Lines& out, const LinkPair& p) const {
    const LocatorCell a = stations_.cell[p.a], b = stations_.cell[p.b];
    if (a != kNoCell && b != kNoCell) {
      out << ", " << RoundedKm(HaversineKm(centres_.Haversine(a, b))) << " km";
    }
  }
  // What a relay's or a link's loss cuts off, after before.
  void PutCutOff(Lines& out, TextView before, const FirstStations& cut_off) const {
    out << before << "cuts off ";
    PutStations(out, cut_off.count);
    out << ": ";
    PutNamesOf(out, cut_off);
  }

  void PutCounts(const PairFacts& facts) {
    const uint64_t unrecorded = stations_.unrecorded.size();
    lines_ << "Network report";
    lines_.End();
    lines_ << "Stations: " << uint64_t{network_.StationCount() - unrecorded} << " with a record, "
           << unrecorded << " without";
    lines_.End();
    lines_ << "Links: " << stations_.links << " in the link lists, " << uint64_t{pairs_.size()}
           << " linked pairs, " << facts.answered << " answered";
    lines_.End();
    if (facts.longest_count == 0) {
      lines_ << "Longest link: none between placed stations";
    } else {
      lines_ << (facts.longest_count == 1 ? "Longest link, " : "Longest links, ")
             << RoundedKm(HaversineKm(facts.longest)) << " km: ";
      for (size_t k = 0; k < facts.first_longest.size(); ++k) {
        const LinkPair& p = pairs_[facts.first_longest[k]];
        if (k > 0) lines_ << (k + 1 == facts.longest_count ? " and " : ", ");
        lines_ << Call(p.a) << " - " << Call(p.b);
      }
      if (facts.longest_count > facts.first_longest.size()) {
        lines_ << " and " << uint64_t{facts.longest_count - facts.first_longest.size()} << " more";
      }
    }
    lines_.End();
  }

  // The first pairs of a list, line(p) writing each, then how many more there are.
  template <typename Line>
  void PutPairs(const std::vector<uint32_t>& first, uint64_t count, Line line) {
    for (uint32_t k : first) {
      lines_ << "  ";
      line(pairs_[k]);
      PutKm(lines_, pairs_[k]);
      lines_.End();
    }
    if (count > first.size()) {
      lines_ << "  and " << uint64_t{count - first.size()} << " more";
      lines_.End();
    }
  }

  void PutFaults(const PairFacts& facts) {
    if (!network_.CrossChecked()) {
      lines_ << "One-way links and mismatched pairs: not checked, the file has format errors";
      lines_.End();
      return;
    }
    char mark[6];
    lines_ << "One-way links: " << facts.one_way;
    lines_.End();
    PutPairs(facts.first_one_way, facts.one_way, [&](const LinkPair& p) {
      const bool from_a = p.has_a;
      lines_ << Call(from_a ? p.a : p.b) << " -> " << Call(from_a ? p.b : p.a) << ", "
             << MarkText(from_a ? p.mark_a : p.mark_b, mark) << ", not linked back";
    });
    lines_ << "Mismatched pairs: " << facts.mismatched;
    lines_.End();
    PutPairs(facts.first_mismatched, facts.mismatched, [&](const LinkPair& p) {
      lines_ << Call(p.a) << " -> " << Call(p.b) << " " << MarkText(p.mark_a, mark) << ", "
             << Call(p.b) << " -> " << Call(p.a) << " ";
      lines_ << MarkText(p.mark_b, mark);
    });
  }

  // Islands, largest first, each named by its first stations. Stations are numbered in
  // callsign order: an island's first station is its first callsign, the end of a pair
  // numbered first comes first in callsign order, and pairs are in callsign order too.
  void PutIslands() {
    const size_t islands = shape_.island_size.size();
    std::vector<FirstStations> island_stations =
        IslandStations(shape_.island, islands, parts_, pool_);
    for (uint32_t i = 0; i < islands; ++i) island_stations[i].count = shape_.island_size[i];
    const std::vector<uint32_t> island_order = LargestFirst(shape_.island_size, pool_);
    lines_ << "Islands: " << uint64_t{islands};
    lines_.End();
    PutList(islands, [&](Lines& out, size_t k) {
      PrefetchLines(k, islands, [&](size_t j, bool ids) {
        PrefetchNames(island_stations[island_order[j]], ids);
      });
      const FirstStations& set = island_stations[island_order[k]];
      out << "  ";
      PutStations(out, set.count);
      out << ": ";
      PutNamesOf(out, set);
      out.End();
    });
  }

  void PutRelays() {
    const InKeyOrder<CutStation> cuts(shape_.cuts, &CutStation::station, network_.StationCount(),
                                      parts_, pool_);
    lines_ << "Relays whose loss splits an island: " << uint64_t{cuts.Count()};
    lines_.End();
    PutList(cuts.Count(), [&](Lines& out, size_t k) {
      // The relay is asked for a stage before its stations' ids and its parts' sizes.
      if (k + 3 * kPrefetchAhead < cuts.Count()) PrefetchWhole(cuts[k + 3 * kPrefetchAhead]);
      PrefetchLines(k, cuts.Count(), [&](size_t j, bool ids) {
        if (ids) Prefetch(&shape_.part_sizes[cuts[j].first_part]);
        PrefetchStation(cuts[j].station, ids);
        PrefetchNames(cuts[j].cut_off, ids);
      });
      const CutStation& cut = cuts[k];
      out << "  " << Call(cut.station) << ": ";
      PutSizes(out, std::span(shape_.part_sizes).subspan(cut.first_part, cut.part_count));
      PutCutOff(out, "; ", cut.cut_off);
      out.End();
    });
  }

  void PutBridges() {
    const InKeyOrder<Bridge> bridges(shape_.bridges, &Bridge::pair, pairs_.size(), parts_, pool_);
    lines_ << "Links whose loss splits an island: " << uint64_t{bridges.Count()};
    lines_.End();
    PutList(bridges.Count(), [&](Lines& out, size_t k) {
      // The link is asked for a stage before its pair, the pair a stage before its stations'
      // ids and cells.
      if (k + 4 * kPrefetchAhead < bridges.Count()) PrefetchWhole(bridges[k + 4 * kPrefetchAhead]);
      if (k + 3 * kPrefetchAhead < bridges.Count()) {
        PrefetchWhole(pairs_[bridges[k + 3 * kPrefetchAhead].pair]);
      }
      PrefetchLines(k, bridges.Count(), [&](size_t j, bool ids) {
        const LinkPair& ahead = pairs_[bridges[j].pair];
        if (ids) {
          Prefetch(&stations_.cell[ahead.a]);
          Prefetch(&stations_.cell[ahead.b]);
        }
        PrefetchStation(ahead.a, ids);
        PrefetchStation(ahead.b, ids);
        PrefetchNames(bridges[j].cut_off, ids);
      });
      const LinkPair& p = pairs_[bridges[k].pair];
      out << "  " << Call(p.a) << " - " << Call(p.b);
      PutKm(out, p);
      PutCutOff(out, ": ", bridges[k].cut_off);
      out.End();
    });
  }

  void PutStationLists() {
    const std::vector<uint32_t>& unplaced = stations_.unplaced;
    lines_ << "Stations not placed: " << uint64_t{unplaced.size()};
    lines_.End();
    PutList(unplaced.size(), [&](Lines& out, size_t k) {
      if (k + kPrefetchAhead < unplaced.size()) {
        Prefetch(&network_.At(unplaced[k + kPrefetchAhead]));  // its line and locator
        PrefetchStation(unplaced[k + kPrefetchAhead], false);
      }
      const Station& s = network_.At(unplaced[k]);
      out << "  " << s.Call.View() << " (line " << uint64_t(s.EntryLine) << "): ";
      if (s.Fields.Locator.View().empty()) {
        out << "no locator";
      } else {
        out << "locator ";
        out.Data(s.Fields.Locator);
      }
      out.End();
    });
    const std::vector<uint32_t>& unrecorded = stations_.unrecorded;
    lines_ << "Stations without a record: " << uint64_t{unrecorded.size()};
    lines_.End();
    PutList(unrecorded.size(), [&](Lines& out, size_t k) {
      if (k + kPrefetchAhead < unrecorded.size()) {
        PrefetchStation(unrecorded[k + kPrefetchAhead], false);
      }
      out << "  " << Call(unrecorded[k]);
      out.End();
    });
  }

  const Network& network_;
  const std::vector<LinkPair>& pairs_;
  NetworkShape shape_;
  TextEncoding encoding_;
  WorkerPool& pool_;
  size_t parts_;
  StationFacts stations_;
  CellCentres centres_;
  std::string head_;                                    // the lines not yet handed over
  Lines lines_;                                         // into head_
  const std::function<void(TextView)>* put_ = nullptr;  // where the pieces go
  std::vector<std::string>* whole_ = nullptr;           // or where they are kept
};

}  // namespace

void WriteNetworkReport(const Network& network, const std::vector<LinkPair>& pairs,
                        NetworkShape shape, TextEncoding encoding, WorkerPool& pool,
                        const std::function<void(TextView)>& put) {
  ReportWriter(network, pairs, std::move(shape), encoding, pool).Write(put);
}

std::vector<std::string> NetworkReport(const Network& network, const std::vector<LinkPair>& pairs,
                                       NetworkShape shape, TextEncoding encoding,
                                       WorkerPool& pool) {
  return ReportWriter(network, pairs, std::move(shape), encoding, pool).WriteWhole();
}

}  // namespace zorcheck
