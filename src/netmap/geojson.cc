#include "netmap/geojson.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/prefetch.h"
#include "netmap/locator.h"

namespace zorcheck {
namespace {

// The positions of the placed stations as GeoJSON writes them, "[lon,lat]", each made once:
// a pair's line repeats its stations' positions.
class PositionTexts {
 public:
  explicit PositionTexts(size_t stations) : texts_(stations * kStride), length_(stations, 0) {}
  void Set(size_t station, const Position& p) {
    std::string text;
    text += '[';
    AppendFixed(text, std::llround(p.Longitude * 1e6), 6);
    text += ',';
    AppendFixed(text, std::llround(p.Latitude * 1e6), 6);
    text += ']';
    std::memcpy(&texts_[station * kStride], text.data(), text.size());
    length_[station] = static_cast<uint8_t>(text.size());
  }
  bool Placed(size_t station) const { return length_[station] != 0; }
  TextView Of(size_t station) const {
    return TextView(&texts_[station * kStride], length_[station]);
  }
  void Prefetch(size_t station) const {
    zorcheck::Prefetch(&texts_[station * kStride]);
    zorcheck::Prefetch(&length_[station]);
  }

 private:
  static constexpr size_t kStride = 24;  // "[-180.000000,-90.000000]"
  std::vector<char> texts_;
  std::vector<uint8_t> length_;  // 0 where not placed
};

void AppendNumber(std::string& out, int64_t n) {
  char digits[24];
  out.append(digits, FormatNumber(n, digits));
}

void AppendMark(std::string& out, bool has, char mark) {
  if (!has) {
    out += "null";
  } else if (mark == ' ') {
    out += "\"\"";
  } else {
    AppendJsonString(out, TextView(&mark, 1));
  }
}

}  // namespace

TextView PairStateName(PairState state) {
  switch (state) {
    case PairState::kOk:
      return "ok";
    case PairState::kOneWay:
      return "one-way";
    case PairState::kWrongType:
      return "wrong-type";
    case PairState::kNoRecord:
      return "no-record";
    case PairState::kUnchecked:
      break;
  }
  return "unchecked";
}

void AppendFixed(std::string& out, int64_t units, int decimals) {
  char digits[24];
  const uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : units;
  // The digits from the last on, at least one before the point.
  char* end = digits + sizeof(digits);
  char* p = end;
  uint64_t rest = magnitude;
  for (int k = 0; k < decimals; ++k) {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  if (units < 0) *--p = '-';
  out.append(p, end - p);
}

void WriteGeoJson(Output& out, const Network& network, const std::vector<LinkPair>& pairs,
                  TextEncoding encoding) {
  constexpr size_t kChunk = 1 << 16;
  std::string text;
  text.reserve(2 * kChunk);
  const auto data = [&](TextView s) { AppendJsonData(text, s, encoding); };
  bool first = true;
  const auto next_feature = [&] {
    text += first ? "\n" : ",\n";
    first = false;
    if (text.size() >= kChunk) {
      out.Put(text);
      text.clear();
    }
  };

  text += "{\"type\":\"FeatureCollection\",\"features\":[";
  PositionTexts positions(network.Stations.size());
  for (uint32_t k = 0; k < network.Stations.size(); ++k) {
    const NetStation& s = network.Stations[k];
    if (s.EntryLine == 0) continue;
    const std::optional<Position> p = DecodeLocator(s.Locator);
    if (!p) continue;
    positions.Set(k, *p);
    next_feature();
    text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":";
    text += positions.Of(k);
    text += "},\"properties\":{\"callsign\":";
    data(s.Call);
    text += ",\"line\":";
    AppendNumber(text, s.EntryLine);
    text += ",\"locator\":";
    data(s.Locator);
    text += ",\"type\":";
    AppendNumber(text, s.StationType);
    text += ",\"frequency_mhz\":";
    AppendFixed(text, s.Frequency, 3);
    text += ",\"radius\":";
    AppendNumber(text, s.Radius);
    text += ",\"comment\":";
    data(s.Comment);
    text += "}}";
  }
  // The far ends of the pairs lie anywhere in memory: asked for ahead.
  constexpr size_t kAhead = 16;
  for (size_t k = 0; k < pairs.size(); ++k) {
    if (k + kAhead < pairs.size()) {
      positions.Prefetch(pairs[k + kAhead].B);
      Prefetch(&network.Stations[pairs[k + kAhead].B]);
    }
    const LinkPair& p = pairs[k];
    if (!positions.Placed(p.A) || !positions.Placed(p.B)) continue;
    next_feature();
    text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    text += positions.Of(p.A);
    text += ',';
    text += positions.Of(p.B);
    text += "]},\"properties\":{\"from\":";
    data(network.Stations[p.A].Call);
    text += ",\"to\":";
    data(network.Stations[p.B].Call);
    text += ",\"from_mark\":";
    AppendMark(text, p.HasA, p.MarkA);
    text += ",\"to_mark\":";
    AppendMark(text, p.HasB, p.MarkB);
    text += ",\"state\":\"";
    text += PairStateName(p.State);
    text += "\"}}";
  }
  text += "\n]}\n";
  out.Put(text);
}

}  // namespace zorcheck
