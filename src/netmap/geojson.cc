#include "netmap/geojson.h"

#include <cmath>
#include <optional>

#include "netmap/locator.h"

namespace zorcheck {
namespace {

void AppendPosition(std::string& out, const Position& p) {
  out += '[';
  AppendFixed(out, std::llround(p.Longitude * 1e6), 6);
  out += ',';
  AppendFixed(out, std::llround(p.Latitude * 1e6), 6);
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
  if (units < 0) out += '-';
  const uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : units;
  uint64_t scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  out += std::to_string(magnitude / scale);
  if (decimals == 0) return;
  out += '.';
  const std::string fraction = std::to_string(magnitude % scale + scale);
  out.append(fraction, 1);  // without the leading 1 that kept the zeros
}

void WriteGeoJson(Output& out, const Network& network, const std::vector<LinkPair>& pairs,
                  TextEncoding encoding) {
  constexpr size_t kChunk = 1 << 16;
  std::string text;
  text.reserve(2 * kChunk);
  std::string converted;
  const auto data = [&](TextView s) {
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
  std::vector<std::optional<Position>> positions(network.Stations.size());
  for (uint32_t k = 0; k < network.Stations.size(); ++k) {
    const NetStation& s = network.Stations[k];
    if (s.EntryLine == 0 || !(positions[k] = DecodeLocator(s.Locator))) continue;
    next_feature();
    text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":";
    AppendPosition(text, *positions[k]);
    text += "},\"properties\":{\"callsign\":";
    data(s.Call);
    text += ",\"line\":";
    text += std::to_string(s.EntryLine);
    text += ",\"locator\":";
    data(s.Locator);
    text += ",\"type\":";
    text += std::to_string(s.StationType);
    text += ",\"frequency_mhz\":";
    AppendFixed(text, s.Frequency, 3);
    text += ",\"radius\":";
    text += std::to_string(s.Radius);
    text += ",\"comment\":";
    data(s.Comment);
    text += "}}";
  }
  for (const LinkPair& p : pairs) {
    if (!positions[p.A] || !positions[p.B]) continue;
    next_feature();
    text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    AppendPosition(text, *positions[p.A]);
    text += ',';
    AppendPosition(text, *positions[p.B]);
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
