#include "netmap/net_report.h"

#include <algorithm>
#include <span>

#include "common/output.h"
#include "common/prefetch.h"
#include "netmap/locator.h"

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

}  // namespace

std::string NetworkReport(const Network& network, const std::vector<LinkPair>& pairs,
                          const NetworkShape& shape, TextEncoding encoding) {
  const uint32_t station_count = network.StationCount();
  const auto station = [&](uint32_t s) -> const Station& { return network.At(s); };
  const auto call = [&](uint32_t s) { return station(s).Call.View(); };
  Lines lines(encoding);

  std::vector<uint32_t> unrecorded, unplaced;
  // Stations lie anywhere in memory, in no order of their numbers: those a loop reads are
  // asked for ahead.
  constexpr size_t kAhead = 16;
  for (uint32_t s = 0; s < station_count; ++s) {
    if (s + kAhead < station_count) Prefetch(&station(s + kAhead));
    if (station(s).EntryLine == 0) {
      unrecorded.push_back(s);
    } else if (!DecodeLocator(station(s).Fields.Locator)) {
      unplaced.push_back(s);
    }
  }
  uint64_t links = 0;  // entries of the link lists that name a station
  network.ForEachLink(0, station_count, [&](uint32_t, uint32_t, const LinkEntry& entry) {
    links += entry.Target != kNoRecord;
  });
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
  std::vector<Island> island_order(islands, Island{0, 0});
  for (uint32_t s = station_count; s-- > 0;) {
    island_order[shape.Island[s]] = {shape.IslandSize[shape.Island[s]], s};
  }
  std::sort(island_order.begin(), island_order.end(), [](const Island& a, const Island& b) {
    return a.Size != b.Size ? a.Size > b.Size : a.First < b.First;
  });
  lines << "Islands: " << uint64_t{islands};
  lines.End();
  for (size_t k = 0; k < islands; ++k) {
    if (k + kAhead < islands) Prefetch(&station(island_order[k + kAhead].First));
    const Island& i = island_order[k];
    lines << "  " << uint64_t{i.Size} << (i.Size == 1 ? " station: " : " stations: ")
          << call(i.First);
    if (i.Size > 1) lines << " ...";
    lines.End();
  }

  std::vector<CutStation> cuts = shape.Cuts;
  std::sort(cuts.begin(), cuts.end(),
            [](const CutStation& a, const CutStation& b) { return a.Station < b.Station; });
  lines << "Relays whose loss splits an island: " << uint64_t{cuts.size()};
  lines.End();
  for (size_t k = 0; k < cuts.size(); ++k) {
    if (k + kAhead < cuts.size()) Prefetch(&station(cuts[k + kAhead].Station));
    const CutStation& cut = cuts[k];
    lines << "  " << call(cut.Station) << ": parts of ";
    PutSizes(lines, std::span(shape.PartSizes).subspan(cut.FirstPart, cut.PartCount));
    lines.End();
  }

  std::vector<Bridge> bridges = shape.Bridges;
  std::sort(bridges.begin(), bridges.end(),
            [](const Bridge& a, const Bridge& b) { return a.Pair < b.Pair; });
  lines << "Links whose loss splits an island: " << uint64_t{bridges.size()};
  lines.End();
  for (size_t k = 0; k < bridges.size(); ++k) {
    if (k + 2 * kAhead < bridges.size()) Prefetch(&pairs[bridges[k + 2 * kAhead].Pair]);
    if (k + kAhead < bridges.size()) {
      const LinkPair& ahead = pairs[bridges[k + kAhead].Pair];
      Prefetch(&station(ahead.A));
      Prefetch(&station(ahead.B));
    }
    const Bridge& b = bridges[k];
    const LinkPair& p = pairs[b.Pair];
    const uint32_t sizes[] = {b.SizeA, b.SizeB};
    lines << "  " << call(p.A) << " - " << call(p.B) << ": parts of ";
    PutSizes(lines, sizes);
    lines.End();
  }

  lines << "Stations not placed: " << uint64_t{unplaced.size()};
  lines.End();
  for (uint32_t s : unplaced) {
    lines << "  " << call(s) << " (line " << uint64_t(station(s).EntryLine) << "): ";
    if (station(s).Fields.Locator.View().empty()) {
      lines << "no locator";
    } else {
      lines << "locator ";
      lines.Data(station(s).Fields.Locator);
    }
    lines.End();
  }
  lines << "Stations without a record: " << uint64_t{unrecorded.size()};
  lines.End();
  for (uint32_t s : unrecorded) {
    lines << "  " << call(s);
    lines.End();
  }
  return lines.Take();
}

}  // namespace zorcheck
