#include "netmap/net_report.h"

#include <algorithm>

#include "netmap/locator.h"

namespace zorcheck {
namespace {

class Lines {
 public:
  explicit Lines(TextEncoding encoding) : encoding_(encoding) {}
  Lines& operator<<(TextView s) {
    text_.append(s);
    return *this;
  }
  Lines& operator<<(uint64_t n) {
    text_.append(std::to_string(n));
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

void PutSizes(Lines& lines, const uint32_t* sizes, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    if (k > 0) lines << ", ";
    lines << uint64_t{sizes[k]};
  }
  lines << (count == 1 && sizes[0] == 1 ? " station" : " stations");
}

}  // namespace

std::vector<uint32_t> ByCallsign(const Network& network, std::vector<uint32_t> stations) {
  std::sort(stations.begin(), stations.end(), [&](uint32_t a, uint32_t b) {
    return network.Stations[a].Call.View() < network.Stations[b].Call.View();
  });
  return stations;
}

std::string NetworkReport(const Network& network, const std::vector<LinkPair>& pairs,
                          const NetworkShape& shape, TextEncoding encoding) {
  const auto& stations = network.Stations;
  const auto call = [&](uint32_t s) { return stations[s].Call.View(); };
  Lines lines(encoding);

  std::vector<uint32_t> unrecorded, unplaced;
  for (uint32_t s = 0; s < stations.size(); ++s) {
    if (stations[s].EntryLine == 0) {
      unrecorded.push_back(s);
    } else if (!DecodeLocator(stations[s].Locator)) {
      unplaced.push_back(s);
    }
  }
  uint64_t answered = 0, one_way = 0, mismatched = 0;
  for (const LinkPair& p : pairs) {
    if (p.HasA && p.HasB) ++answered;
    if (p.State == PairState::kOneWay) ++one_way;
    if (p.State == PairState::kWrongType) ++mismatched;
  }

  lines << "Network report";
  lines.End();
  lines << "Stations: " << uint64_t{stations.size() - unrecorded.size()} << " with a record, "
        << uint64_t{unrecorded.size()} << " without";
  lines.End();
  lines << "Links: " << uint64_t{network.Links.size()} << " in the link lists, "
        << uint64_t{pairs.size()} << " linked pairs, " << answered << " answered";
  lines.End();
  if (network.CrossChecked) {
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
  std::vector<uint32_t> first(islands, UINT32_MAX);
  for (uint32_t s = 0; s < stations.size(); ++s) {
    uint32_t& f = first[shape.Island[s]];
    if (f == UINT32_MAX || call(s) < call(f)) f = s;
  }
  std::vector<uint32_t> island_order(islands);
  for (uint32_t i = 0; i < islands; ++i) island_order[i] = i;
  std::sort(island_order.begin(), island_order.end(), [&](uint32_t a, uint32_t b) {
    if (shape.IslandSize[a] != shape.IslandSize[b]) {
      return shape.IslandSize[a] > shape.IslandSize[b];
    }
    return call(first[a]) < call(first[b]);
  });
  lines << "Islands: " << uint64_t{islands};
  lines.End();
  for (uint32_t i : island_order) {
    lines << "  " << uint64_t{shape.IslandSize[i]}
          << (shape.IslandSize[i] == 1 ? " station: " : " stations: ") << call(first[i]);
    if (shape.IslandSize[i] > 1) lines << " ...";
    lines.End();
  }

  std::vector<uint32_t> cut_order(shape.Cuts.size());
  for (uint32_t k = 0; k < cut_order.size(); ++k) cut_order[k] = k;
  std::sort(cut_order.begin(), cut_order.end(), [&](uint32_t a, uint32_t b) {
    return call(shape.Cuts[a].Station) < call(shape.Cuts[b].Station);
  });
  lines << "Relays whose loss splits an island: " << uint64_t{shape.Cuts.size()};
  lines.End();
  for (uint32_t k : cut_order) {
    const CutStation& c = shape.Cuts[k];
    lines << "  " << call(c.Station) << ": parts of ";
    PutSizes(lines, &shape.PartSizes[c.FirstPart], c.PartCount);
    lines.End();
  }

  // A bridge is named from its end that comes first in callsign order.
  std::vector<uint32_t> bridge_order(shape.Bridges.size());
  for (uint32_t k = 0; k < bridge_order.size(); ++k) bridge_order[k] = k;
  const auto ends = [&](uint32_t k) {
    const LinkPair& p = pairs[shape.Bridges[k].Pair];
    return call(p.A) < call(p.B) ? std::pair(call(p.A), call(p.B))
                                 : std::pair(call(p.B), call(p.A));
  };
  std::sort(bridge_order.begin(), bridge_order.end(),
            [&](uint32_t a, uint32_t b) { return ends(a) < ends(b); });
  lines << "Links whose loss splits an island: " << uint64_t{shape.Bridges.size()};
  lines.End();
  for (uint32_t k : bridge_order) {
    const Bridge& b = shape.Bridges[k];
    const LinkPair& p = pairs[b.Pair];
    const bool a_first = call(p.A) < call(p.B);
    const uint32_t sizes[2] = {a_first ? b.SizeA : b.SizeB, a_first ? b.SizeB : b.SizeA};
    lines << "  " << ends(k).first << " - " << ends(k).second << ": parts of ";
    PutSizes(lines, sizes, 2);
    lines.End();
  }

  lines << "Stations not placed: " << uint64_t{unplaced.size()};
  lines.End();
  for (uint32_t s : ByCallsign(network, std::move(unplaced))) {
    lines << "  " << call(s) << " (line " << uint64_t(stations[s].EntryLine) << "): ";
    if (stations[s].Locator.View().empty()) {
      lines << "no locator";
    } else {
      lines << "locator ";
      lines.Data(stations[s].Locator);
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
