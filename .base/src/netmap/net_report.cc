#include "netmap/net_report.h"

#include <algorithm>
#include <numeric>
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

// The sizes of the two or more parts an island falls into.
void PutSizes(Lines& lines, std::span<const uint32_t> sizes) {
  for (size_t k = 0; k < sizes.size(); ++k) {
    if (k > 0) lines << ", ";
    lines << uint64_t{sizes[k]};
  }
  lines << " stations";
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

std::string MakeReport(const Network& network, const std::vector<LinkPair>& pairs,
                       const NetworkShape& shape, TextEncoding encoding, size_t parts,
                       WorkerPool& pool) {
  const uint32_t station_count = network.StationCount();
  const auto station = [&](uint32_t s) -> const Station& { return network.At(s); };
  const auto call = [&](uint32_t s) { return station(s).Call.View(); };
  Lines lines(encoding);

  // What each station is, found with the stations read as they are stored, then the lists
  // of those without a record and those not placed, in the order of the numbers.
  enum Kind : uint8_t { kPlaced, kUnrecorded, kUnplaced };
  std::vector<uint8_t> kind(station_count);
  std::vector<uint64_t> part_links(parts, 0);  // entries of the link lists that name a station
  pool.ParallelFor(parts, [&](size_t part) {
    const uint32_t first = RangeStart(station_count, part, parts);
    const uint32_t end = RangeStart(station_count, part + 1, parts);
    network.ForEachStored(first, end, [&](uint32_t s, const Station& stored) {
      kind[s] = stored.EntryLine == 0                   ? kUnrecorded
                : !DecodeLocator(stored.Fields.Locator) ? kUnplaced
                                                        : kPlaced;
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
  pool.ParallelFor(parts, [&](size_t part) {
    Found mine;  // apart from the other parts' until it is whole
    const size_t end = RangeStart(station_count, part + 1, parts);
    for (size_t s = RangeStart(station_count, part, parts); s < end; ++s) {
      if (kind[s] == kUnrecorded) mine.Unrecorded.push_back(static_cast<uint32_t>(s));
      if (kind[s] == kUnplaced) mine.Unplaced.push_back(static_cast<uint32_t>(s));
    }
    found[part] = std::move(mine);
  });
  std::vector<uint32_t> unrecorded, unplaced;
  for (const Found& f : found) {
    unrecorded.insert(unrecorded.end(), f.Unrecorded.begin(), f.Unrecorded.end());
    unplaced.insert(unplaced.end(), f.Unplaced.begin(), f.Unplaced.end());
  }
  const uint64_t links = std::accumulate(part_links.begin(), part_links.end(), uint64_t{0});
  // Each list line of the report is shorter than kLineRoom, but for the sizes of a relay's
  // parts, which take at most kSizeRoom each.
  constexpr size_t kLineRoom = 80, kSizeRoom = 12;
  lines.Reserve(kLineRoom * (16 + shape.IslandSize.size() + shape.Cuts.size() +
                             shape.Bridges.size() + unplaced.size() + unrecorded.size()) +
                kSizeRoom * shape.PartSizes.size());
  uint64_t answered = 0, one_way = 0, mismatched = 0;
  for (const LinkPair& p : pairs) {
    if (p.HasA && p.HasB) ++answered;
    if (p.State == PairState::kOneWay) ++one_way;
    if (p.State == PairState::kWrongType) ++mismatched;
  }

  lines << "Network report";
  lines.End();
  lines << "Stations: " << uint64_t{station_count - unrecorded.size()} << " with a record, "
        << uint64_t{unrecorded.size()} << " without";
  lines.End();
  lines << "Links: " << links << " in the link lists, " << uint64_t{pairs.size()}
        << " linked pairs, " << answered << " answered";
  lines.End();
  if (network.CrossChecked()) {
    lines << "One-way links: " << one_way;
    lines.End();
    lines << "Mismatched pairs: " << mismatched;
    lines.End();
  } else {
    lines << "One-way links and mismatched pairs: not checked, the file has format errors";
    lines.End();
  }

  // Islands, largest first, each named by its first callsign. Stations are numbered in
  // callsign order: an island's first station is its first callsign, the end of a pair
  // numbered first comes first in callsign order, and pairs are in callsign order too.
  const size_t islands = shape.IslandSize.size();
  struct Island {
    uint32_t Size;
    uint32_t First;
  };
  std::vector<Island> island_order(islands);
  for (uint32_t s = station_count; s-- > 0;) {
    island_order[shape.Island[s]] = {shape.IslandSize[shape.Island[s]], s};
  }
  std::sort(island_order.begin(), island_order.end(), [](const Island& a, const Island& b) {
    return a.Size != b.Size ? a.Size > b.Size : a.First < b.First;
  });
  lines << "Islands: " << uint64_t{islands};
  lines.End();
  PutList(lines, islands, encoding, parts, pool, [&](Lines& out, size_t k) {
    if (k + kPrefetchAhead < islands) Prefetch(&station(island_order[k + kPrefetchAhead].First));
    const Island& i = island_order[k];
    out << "  " << uint64_t{i.Size} << (i.Size == 1 ? " station: " : " stations: ")
        << call(i.First);
    if (i.Size > 1) out << " ...";
    out.End();
  });

  std::vector<CutStation> cuts = shape.Cuts;
  std::ranges::sort(cuts, {}, &CutStation::Station);
  lines << "Relays whose loss splits an island: " << uint64_t{cuts.size()};
  lines.End();
  PutList(lines, cuts.size(), encoding, parts, pool, [&](Lines& out, size_t k) {
    if (k + 2 * kPrefetchAhead < cuts.size()) {
      network.PrefetchId(cuts[k + 2 * kPrefetchAhead].Station);
    }
    if (k + kPrefetchAhead < cuts.size()) Prefetch(&station(cuts[k + kPrefetchAhead].Station));
    const CutStation& cut = cuts[k];
    out << "  " << call(cut.Station) << ": parts of ";
    PutSizes(out, std::span(shape.PartSizes).subspan(cut.FirstPart, cut.PartCount));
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
    const Bridge& b = bridges[k];
    const LinkPair& p = pairs[b.Pair];
    const uint32_t sizes[] = {b.SizeA, b.SizeB};
    out << "  " << call(p.A) << " - " << call(p.B) << ": parts of ";
    PutSizes(out, sizes);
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
                          const NetworkShape& shape, TextEncoding encoding) {
  WorkerPool none(0);  // every part on this thread
  return MakeReport(network, pairs, shape, encoding, 1, none);
}

std::string NetworkReportInParallel(const Network& network, const std::vector<LinkPair>& pairs,
                                    const NetworkShape& shape, TextEncoding encoding,
                                    WorkerPool& pool) {
  return MakeReport(network, pairs, shape, encoding, PartsFor(pool), pool);
}

}  // namespace zorcheck
