#include "netmap/net_report.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>

#include "common/output.h"
#include "common/prefetch.h"
#include "netmap/locator.h"
#include "parallel/parts.h"

namespace zorcheck {
namespace {

class Lines {
 public:
  explicit Lines(TextEncoding encoding) : encoding_(encoding) {}
  // Room for what will be written at most, which costs no memory where it is not used: a
  // text that grows copies itself.
  void Reserve(size_t bytes) { text_.reserve(bytes); }
  Lines& operator<<(TextView s) {
    text_.append(s);
    return *this;
  }
  Lines& operator<<(uint64_t n) {
    char digits[kMaxNumberLength];
    text_.append(digits, FormatNumber(static_cast<int64_t>(n), digits));
    return *this;
  }
  // Text of the data file.
  Lines& Data(TextView s) {
    AppendUtf8(text_, s, encoding_);
    return *this;
  }
  void End() { text_.append("\r\n"); }
  TextView View() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  TextEncoding encoding_;
  std::string text_;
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
  for (uint32_t k = 0; k < set.Named; ++k) {
    if (k > 0) lines << (k + 1 == set.Count ? " and " : ", ");
    lines << call(set.First[k]);
  }
  if (set.Count > set.Named) lines << " and " << uint64_t{set.Count - set.Named} << " more";
}

// A link's length as the report writes it: the nearest whole km, a half up.
uint64_t RoundedKm(double km) {
  return static_cast<uint64_t>(km + 0.5);
}

// A link's mark as the report writes it.
TextView MarkText(char mark, char* text) {
  if (mark == ' ') return "no mark";
  std::memcpy(text, "mark ", 5);
  text[5] = mark;
  return TextView(text, 6);
}

// Appends a list of count lines, line(out, k) making line k, the list made in parts side by
// side on the pool's workers and this thread.
template <typename Line>
void PutList(Lines& lines, size_t count, TextEncoding encoding, size_t parts, WorkerPool& pool,
             Line line) {
  std::vector<Lines> made(parts, Lines(encoding));
  pool.ParallelFor(parts, [&](size_t part) {
    Lines mine(encoding);  // apart from the other parts' until it is whole
    const size_t end = RangeStart(count, part + 1, parts);
    for (size_t k = RangeStart(count, part, parts); k < end; ++k) line(mine, k);
    made[part] = std::move(mine);
  });
  for (const Lines& m : made) lines << m.View();
}

// What the report says of the pairs of one part, in the order of the pairs.
struct PairFacts {
  uint64_t Answered = 0, OneWay = 0, Mismatched = 0;
  std::vector<uint32_t> FirstOneWay, FirstMismatched;  // the first kMostListed
  // The longest links between placed stations: their haversine, how many, the first few.
  double Longest = -1;
  uint64_t LongestCount = 0;
  std::vector<uint32_t> FirstLongest;  // the first kMostNamed
};

// How many one-way links and mismatched pairs the report lists.
constexpr size_t kMostListed = 20;

// The facts of pairs first to end - 1; place holds each station's position where it is placed.
PairFacts FindPairFacts(const std::vector<LinkPair>& pairs, const std::vector<Position>& place,
                        const std::vector<uint8_t>& placed, uint32_t first, uint32_t end) {
  PairFacts facts;
  for (uint32_t k = first; k < end; ++k) {
    const LinkPair& p = pairs[k];
    if (p.HasA && p.HasB) ++facts.Answered;
    if (p.State == PairState::kOneWay && facts.OneWay++ < kMostListed) {
      facts.FirstOneWay.push_back(k);
    }
    if (p.State == PairState::kWrongType && facts.Mismatched++ < kMostListed) {
      facts.FirstMismatched.push_back(k);
    }
    if (k + kPrefetchAhead < end) Prefetch(&place[pairs[k + kPrefetchAhead].B]);
    if (!placed[p.A] || !placed[p.B]) continue;
    const double h = Haversine(place[p.A], place[p.B]);
    if (h < facts.Longest) continue;
    if (h > facts.Longest) {
      facts.Longest = h;
      facts.LongestCount = 0;
      facts.FirstLongest.clear();
    }
    if (facts.LongestCount++ < kMostNamed) facts.FirstLongest.push_back(k);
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
    all.Answered += part.Answered;
    all.OneWay += part.OneWay;
    all.Mismatched += part.Mismatched;
    append(all.FirstOneWay, part.FirstOneWay, kMostListed);
    append(all.FirstMismatched, part.FirstMismatched, kMostListed);
    all.Longest = std::max(all.Longest, part.Longest);
  }
  for (const PairFacts& part : parts) {
    if (part.LongestCount == 0 || part.Longest != all.Longest) continue;
    all.LongestCount += part.LongestCount;
    append(all.FirstLongest, part.FirstLongest, kMostNamed);
  }
  return all;
}

std::string MakeReport(const Network& network, const std::vector<LinkPair>& pairs,
                       const NetworkShape& shape, TextEncoding encoding, size_t parts,
                       WorkerPool& pool) {
  const uint32_t station_count = network.StationCount();
  const auto station = [&](uint32_t s) -> const Station& { return network.At(s); };
  const auto call = [&](uint32_t s) { return station(s).Call.View(); };
  Lines lines(encoding);

  // What each station is and where it stands, found with the stations read as they are
  // stored, then the lists of those without a record and those not placed, in the order of
  // the numbers.
  enum Kind : uint8_t { kPlaced, kUnrecorded, kUnplaced };
  std::vector<uint8_t> kind(station_count);
  std::vector<Position> place(station_count);
  std::vector<uint64_t> part_links(parts, 0);  // entries of the link lists that name a station
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t first = RangeStart(station_count, part, parts);
    const uint32_t end = RangeStart(station_count, part + 1, parts);
    network.ForEachStored(first, end, [&](uint32_t s, const Station& stored) {
      const std::optional<Position> at = PlaceOf(stored);
      kind[s] = stored.EntryLine == 0 ? kUnrecorded : !at ? kUnplaced : kPlaced;
      if (at) place[s] = *at;
    });
    uint64_t links = 0;  // counted apart from the other parts', which lie beside it
    network.ForEachLink(first, end, [&](uint32_t, uint32_t, const LinkEntry& entry) {
      links += entry.Target != kNoRecord;
    });
    part_links[part] = links;
  });
  struct Found {
    std::vector<uint32_t> Unrecorded, Unplaced;
  };
  std::vector<Found> found(parts);
  std::vector<uint8_t> placed(station_count);
  pool.ParallelFor(parts, [&](size_t part) {
    Found mine;  // apart from the other parts' until it is whole
    const size_t end = RangeStart(station_count, part + 1, parts);
    for (size_t s = RangeStart(station_count, part, parts); s < end; ++s) {
      if (kind[s] == kUnrecorded) mine.Unrecorded.push_back(static_cast<uint32_t>(s));
      if (kind[s] == kUnplaced) mine.Unplaced.push_back(static_cast<uint32_t>(s));
      placed[s] = kind[s] == kPlaced;
    }
    found[part] = std::move(mine);
  });
  std::vector<uint32_t> unrecorded, unplaced;
  for (const Found& f : found) {
    unrecorded.insert(unrecorded.end(), f.Unrecorded.begin(), f.Unrecorded.end());
    unplaced.insert(unplaced.end(), f.Unplaced.begin(), f.Unplaced.end());
  }
  const uint64_t links = std::accumulate(part_links.begin(), part_links.end(), uint64_t{0});
  std::vector<PairFacts> part_facts(parts);
  pool.ParallelFor(parts, [&](size_t part) {
    part_facts[part] = FindPairFacts(pairs, place, placed, RangeStart(pairs.size(), part, parts),
                                     RangeStart(pairs.size(), part + 1, parts));
  });
  const PairFacts facts = JoinPairFacts(part_facts);
  part_facts = {};
  // Each list line of the report is shorter than kLineRoom, but for those that name
  // stations, shorter than kNamedRoom, and for the sizes of a relay's parts, which take at
  // most kSizeRoom each.
  constexpr size_t kLineRoom = 80, kNamedRoom = 100 + kMostNamed * 12, kSizeRoom = 12;
  lines.Reserve(kLineRoom * (32 + 2 * kMostListed + unplaced.size() + unrecorded.size()) +
                kNamedRoom * (shape.IslandSize.size() + shape.Cuts.size() + shape.Bridges.size()) +
                kSizeRoom * shape.PartSizes.size());

  // A link's length where both its ends are placed.
  const auto put_km = [&](Lines& out, const LinkPair& p) {
    if (placed[p.A] && placed[p.B]) {
      out << ", " << RoundedKm(DistanceKm(place[p.A], place[p.B])) << " km";
    }
  };
  lines << "Network report";
  lines.End();
  lines << "Stations: " << uint64_t{station_count - unrecorded.size()} << " with a record, "
        << uint64_t{unrecorded.size()} << " without";
  lines.End();
  lines << "Links: " << links << " in the link lists, " << uint64_t{pairs.size()}
        << " linked pairs, " << facts.Answered << " answered";
  lines.End();
  if (facts.LongestCount == 0) {
    lines << "Longest link: none between placed stations";
  } else {
    lines << (facts.LongestCount == 1 ? "Longest link, " : "Longest links, ")
          << RoundedKm(HaversineKm(facts.Longest)) << " km: ";
    for (size_t k = 0; k < facts.FirstLongest.size(); ++k) {
      const LinkPair& p = pairs[facts.FirstLongest[k]];
      if (k > 0) lines << (k + 1 == facts.LongestCount ? " and " : ", ");
      lines << call(p.A) << " - " << call(p.B);
    }
    if (facts.LongestCount > facts.FirstLongest.size()) {
      lines << " and " << uint64_t{facts.LongestCount - facts.FirstLongest.size()} << " more";
    }
  }
  lines.End();
  // The first pairs of a list, then how many more there are.
  const auto put_pairs = [&](const std::vector<uint32_t>& first, uint64_t count, auto line) {
    for (uint32_t k : first) {
      lines << "  ";
      line(pairs[k]);
      put_km(lines, pairs[k]);
      lines.End();
    }
    if (count > first.size()) {
      lines << "  and " << uint64_t{count - first.size()} << " more";
      lines.End();
    }
  };
  if (network.CrossChecked()) {
    char mark[6];
    lines << "One-way links: " << facts.OneWay;
    lines.End();
    put_pairs(facts.FirstOneWay, facts.OneWay, [&](const LinkPair& p) {
      const bool from_a = p.HasA;
      lines << call(from_a ? p.A : p.B) << " -> " << call(from_a ? p.B : p.A) << ", "
            << MarkText(from_a ? p.MarkA : p.MarkB, mark) << ", not linked back";
    });
    lines << "Mismatched pairs: " << facts.Mismatched;
    lines.End();
    put_pairs(facts.FirstMismatched, facts.Mismatched, [&](const LinkPair& p) {
      lines << call(p.A) << " -> " << call(p.B) << " " << MarkText(p.MarkA, mark) << ", "
            << call(p.B) << " -> " << call(p.A) << " ";
      lines << MarkText(p.MarkB, mark);
    });
  } else {
    lines << "One-way links and mismatched pairs: not checked, the file has format errors";
    lines.End();
  }

  // Islands, largest first, each named by its first stations. Stations are numbered in
  // callsign order: an island's first station is its first callsign, the end of a pair
  // numbered first comes first in callsign order, and pairs are in callsign order too.
  const size_t islands = shape.IslandSize.size();
  std::vector<FirstStations> island_stations(islands);
  for (uint32_t s = 0; s < station_count; ++s) {
    FirstStations& set = island_stations[shape.Island[s]];
    if (set.Named < kMostNamed) set.First[set.Named++] = s;
  }
  std::vector<uint32_t> island_order(islands);
  std::iota(island_order.begin(), island_order.end(), 0);
  for (uint32_t i = 0; i < islands; ++i) island_stations[i].Count = shape.IslandSize[i];
  std::ranges::sort(island_order, [&](uint32_t a, uint32_t b) {
    const FirstStations &x = island_stations[a], &y = island_stations[b];
    return x.Count != y.Count ? x.Count > y.Count : x.First[0] < y.First[0];
  });
  lines << "Islands: " << uint64_t{islands};
  lines.End();
  // The stations a list line names lie anywhere: those of the lines ahead are asked for, their
  // ids first.
  const auto prefetch_names = [&](const FirstStations& set, bool ids) {
    for (uint32_t k = 0; k < set.Named; ++k) {
      if (ids) {
        network.PrefetchId(set.First[k]);
      } else {
        Prefetch(&station(set.First[k]));
      }
    }
  };
  PutList(lines, islands, encoding, parts, pool, [&](Lines& out, size_t k) {
    if (k + 2 * kPrefetchAhead < islands) {
      prefetch_names(island_stations[island_order[k + 2 * kPrefetchAhead]], true);
    }
    if (k + kPrefetchAhead < islands) {
      prefetch_names(island_stations[island_order[k + kPrefetchAhead]], false);
    }
    const FirstStations& set = island_stations[island_order[k]];
    out << "  ";
    PutStations(out, set.Count);
    out << ": ";
    PutNames(out, set, call);
    out.End();
  });

  // What a relay's or a link's loss cuts off, after before.
  const auto put_cut_off = [&](Lines& out, TextView before, const FirstStations& cut_off) {
    out << before << "cuts off ";
    PutStations(out, cut_off.Count);
    out << ": ";
    PutNames(out, cut_off, call);
  };
  const auto prefetch_cut_off = [&](const auto& list, size_t k) {
    if (k + 2 * kPrefetchAhead < list.size()) {
      prefetch_names(list[k + 2 * kPrefetchAhead].CutOff, true);
    }
    if (k + kPrefetchAhead < list.size()) prefetch_names(list[k + kPrefetchAhead].CutOff, false);
  };
  std::vector<CutStation> cuts = shape.Cuts;
  std::ranges::sort(cuts, {}, &CutStation::Station);
  lines << "Relays whose loss splits an island: " << uint64_t{cuts.size()};
  lines.End();
  PutList(lines, cuts.size(), encoding, parts, pool, [&](Lines& out, size_t k) {
    if (k + 2 * kPrefetchAhead < cuts.size()) {
      network.PrefetchId(cuts[k + 2 * kPrefetchAhead].Station);
    }
    if (k + kPrefetchAhead < cuts.size()) Prefetch(&station(cuts[k + kPrefetchAhead].Station));
    prefetch_cut_off(cuts, k);
    const CutStation& cut = cuts[k];
    out << "  " << call(cut.Station) << ": ";
    PutSizes(out, std::span(shape.PartSizes).subspan(cut.FirstPart, cut.PartCount));
    put_cut_off(out, "; ", cut.CutOff);
    out.End();
  });

  std::vector<Bridge> bridges = shape.Bridges;
  std::ranges::sort(bridges, {}, &Bridge::Pair);
  lines << "Links whose loss splits an island: " << uint64_t{bridges.size()};
  lines.End();
  PutList(lines, bridges.size(), encoding, parts, pool, [&](Lines& out, size_t k) {
    if (k + 3 * kPrefetchAhead < bridges.size()) {
      Prefetch(&pairs[bridges[k + 3 * kPrefetchAhead].Pair]);
    }
    if (k + 2 * kPrefetchAhead < bridges.size()) {
      const LinkPair& ahead = pairs[bridges[k + 2 * kPrefetchAhead].Pair];
      network.PrefetchId(ahead.A);
      network.PrefetchId(ahead.B);
    }
    if (k + kPrefetchAhead < bridges.size()) {
      const LinkPair& ahead = pairs[bridges[k + kPrefetchAhead].Pair];
      Prefetch(&station(ahead.A));
      Prefetch(&station(ahead.B));
    }
    prefetch_cut_off(bridges, k);
    const LinkPair& p = pairs[bridges[k].Pair];
    out << "  " << call(p.A) << " - " << call(p.B);
    put_km(out, p);
    put_cut_off(out, ": ", bridges[k].CutOff);
    out.End();
  });

  lines << "Stations not placed: " << uint64_t{unplaced.size()};
  lines.End();
  PutList(lines, unplaced.size(), encoding, parts, pool, [&](Lines& out, size_t k) {
    if (k + kPrefetchAhead < unplaced.size()) Prefetch(&station(unplaced[k + kPrefetchAhead]));
    const Station& s = station(unplaced[k]);
    out << "  " << s.Call.View() << " (line " << uint64_t(s.EntryLine) << "): ";
    if (s.Fields.Locator.View().empty()) {
      out << "no locator";
    } else {
      out << "locator ";
      out.Data(s.Fields.Locator);
    }
    out.End();
  });
  lines << "Stations without a record: " << uint64_t{unrecorded.size()};
  lines.End();
  PutList(lines, unrecorded.size(), encoding, parts, pool, [&](Lines& out, size_t k) {
    if (k + kPrefetchAhead < unrecorded.size()) Prefetch(&station(unrecorded[k + kPrefetchAhead]));
    out << "  " << call(unrecorded[k]);
    out.End();
  });
  return lines.Take();
}

}  // namespace

std::string NetworkReport(const Network& network, const std::vector<LinkPair>& pairs,
                          const NetworkShape& shape, TextEncoding encoding, WorkerPool& pool) {
  return MakeReport(network, pairs, shape, encoding, PartsFor(pool), pool);
}

}  // namespace zorcheck
