#include "netmap/geojson.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "netmap/locator.h"

namespace zorcheck {
namespace {

// A placed station's position in millionths of a degree.
struct Micro {
  int64_t Longitude;
  int64_t Latitude;
};

void AppendNumber(std::string& out, int64_t n) {
  char digits[24];
  out.append(digits, FormatNumber(n, digits));
}

void AppendPosition(std::string& out, const Micro& p) {
  out += '[';
  AppendFixed(out, p.Longitude, 6);
  out += ',';
  AppendFixed(out, p.Latitude, 6);
  out += ']';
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
  std::string converted;
  const auto data = [&](TextView s) {
    if (encoding == TextEncoding::kUtf8 && IsValidUtf8(s, false)) {
      AppendJsonString(text, s);
      return;
    }
    converted.clear();
    AppendUtf8(converted, s, encoding);
    AppendJsonString(text, converted);
  };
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
  constexpr int64_t kNotPlaced = INT64_MAX;
  std::vector<Micro> positions(network.Stations.size(), {kNotPlaced, kNotPlaced});
  for (uint32_t k = 0; k < network.Stations.size(); ++k) {
    const NetStation& s = network.Stations[k];
    if (s.EntryLine == 0) continue;
    const std::optional<Position> p = DecodeLocator(s.Locator);
    if (!p) continue;
    positions[k] = {std::llround(p->Longitude * 1e6), std::llround(p->Latitude * 1e6)};
    next_feature();
    text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":";
    AppendPosition(text, positions[k]);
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
  for (const LinkPair& p : pairs) {
    const Micro& a = positions[p.A];
    const Micro& b = positions[p.B];
    if (a.Longitude == kNotPlaced || b.Longitude == kNotPlaced) continue;
    next_feature();
    text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    AppendPosition(text, a);
    text += ',';
    AppendPosition(text, b);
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
