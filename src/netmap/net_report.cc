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

// The stations ordered by callsign (unsigned codes, a prefix first), as indexes. Sorted on
// copies of the callsigns, which lie together in memory.
std::vector<uint32_t> ByCallsign(const Network& network, std::vector<uint32_t> stations) {
  struct Key {
    ShortText<9> Call;
    uint32_t Station;
  };
  std::vector<Key> keys(stations.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    keys[k] = {network.At(stations[k]).Call, stations[k]};
  }
  std::sort(keys.begin(), keys.end(),
            [](const Key& a, const Key& b) { return a.Call.View() < b.Call.View(); });
  for (size_t k = 0; k < keys.size(); ++k) stations[k] = keys[k].Station;
  return stations;
}

}  // namespace

std::string NetworkReport(const Network& network, const std::vector<LinkPair>& pairs,
                          const NetworkShape& shape, TextEncoding encoding) {
  const uint32_t station_count = network.StationCount();
  const auto station = [&](uint32_t s) -> const Station& { return network.At(s); };
  const auto call = [&](uint32_t s) { return station(s).Call.View(); };
  Lines lines(encoding);

  std::vector<uint32_t> unrecorded, unplaced;
  for (uint32_t s = 0; s < station_count; ++s) {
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

  // Islands, largest first, each named by its first callsign.
  const size_t islands = shape.IslandSize.size();
  struct Island {
    uint32_t Size = 0;  // 0 until its first station is seen
    ShortText<9> First;
  };
  std::vector<Island> island_order(islands);
  for (uint32_t s = 0; s < station_count; ++s) {
    Island& i = island_order[shape.Island[s]];
    if (i.Size == 0 || call(s) < i.First.View()) i.First = station(s).Call;
    i.Size = shape.IslandSize[shape.Island[s]];
  }
  std::sort(island_order.begin(), island_order.end(), [](const Island& a, const Island& b) {
    if (a.Size != b.Size) return a.Size > b.Size;
    return a.First.View() < b.First.View();
  });
  lines << "Islands: " << uint64_t{islands};
  lines.End();
  for (const Island& i : island_order) {
    lines << "  " << uint64_t{i.Size} << (i.Size == 1 ? " station: " : " stations: ")
          << i.First.View();
    if (i.Size > 1) lines << " ...";
    lines.End();
  }

  // Lists are sorted on copies of their callsigns, which lie together in memory. The stations
  // and pairs they are copied from lie anywhere: they are asked for ahead.
  constexpr size_t kAhead = 16;
  struct Cut {
    ShortText<9> Call;
    uint32_t FirstPart;
    uint32_t PartCount;
  };
  std::vector<Cut> cuts(shape.Cuts.size());
  for (size_t k = 0; k < cuts.size(); ++k) {
    if (k + kAhead < cuts.size()) Prefetch(&station(shape.Cuts[k + kAhead].Station));
    const CutStation& c = shape.Cuts[k];
    cuts[k] = {station(c.Station).Call, c.FirstPart, c.PartCount};
  }
  std::sort(cuts.begin(), cuts.end(),
            [](const Cut& a, const Cut& b) { return a.Call.View() < b.Call.View(); });
  lines << "Relays whose loss splits an island: " << uint64_t{shape.Cuts.size()};
  lines.End();
  for (const Cut& cut : cuts) {
    lines << "  " << cut.Call.View() << ": parts of ";
    PutSizes(lines, std::span(shape.PartSizes).subspan(cut.FirstPart, cut.PartCount));
    lines.End();
  }

  // A bridge is named from its end that comes first in callsign order.
  struct Ends {
    ShortText<9> First, Second;
    uint32_t SizeFirst, SizeSecond;
  };
  std::vector<Ends> bridges(shape.Bridges.size());
  for (size_t k = 0; k < bridges.size(); ++k) {
    if (k + 2 * kAhead < bridges.size()) Prefetch(&pairs[shape.Bridges[k + 2 * kAhead].Pair]);
    if (k + kAhead < bridges.size()) {
      const LinkPair& ahead = pairs[shape.Bridges[k + kAhead].Pair];
      Prefetch(&station(ahead.A));
      Prefetch(&station(ahead.B));
    }
    const Bridge& b = shape.Bridges[k];
    const LinkPair& p = pairs[b.Pair];
    bridges[k] = {station(p.A).Call, station(p.B).Call, b.SizeA, b.SizeB};
    if (bridges[k].Second.View() < bridges[k].First.View()) {
      std::swap(bridges[k].First, bridges[k].Second);
      std::swap(bridges[k].SizeFirst, bridges[k].SizeSecond);
    }
  }
  std::sort(bridges.begin(), bridges.end(), [](const Ends& a, const Ends& b) {
    return std::pair(a.First.View(), a.Second.View()) < std::pair(b.First.View(), b.Second.View());
  });
  lines << "Links whose loss splits an island: " << uint64_t{shape.Bridges.size()};
  lines.End();
  for (const Ends& b : bridges) {
    const uint32_t sizes[] = {b.SizeFirst, b.SizeSecond};
    lines << "  " << b.First.View() << " - " << b.Second.View() << ": parts of ";
    PutSizes(lines, sizes);
    lines.End();
  }

  lines << "Stations not placed: " << uint64_t{unplaced.size()};
  lines.End();
  for (uint32_t s : ByCallsign(network, std::move(unplaced))) {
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
  for (uint32_t s : ByCallsign(network, std::move(unrecorded))) {
    lines << "  " << call(s);
    lines.End();
  }
  return lines.Take();
}

}  // namespace zorcheck
