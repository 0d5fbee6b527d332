#include "netmap/geojson.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/prefetch.h"
#include "netmap/generator_mark.h"
#include "netmap/locator.h"
#include "parallel/in_order.h"

namespace zorcheck {
namespace {

// The positions of the placed stations in millionths of a degree, as GeoJSON writes them,
// each decoded once: a pair's line repeats its stations' positions. 8 bytes a station.
class PlacedPositions {
 public:
  explicit PlacedPositions(size_t stations) : units_(stations, {kNotPlaced, 0}) {}
  void Set(size_t station, const Position& p) {
    units_[station] = {static_cast<int32_t>(std::llround(p.longitude * 1e6)),
                       static_cast<int32_t>(std::llround(p.latitude * 1e6))};
  }
  bool Placed(size_t station) const { return units_[station].longitude != kNotPlaced; }
  // Appends "[lon,lat]" of a placed station, as AppendCoordinates writes it.
  void Append(std::string& out, size_t station) const {
    out += '[';
    AppendFixed(out, units_[station].longitude, 6);
    out += ',';
    AppendFixed(out, units_[station].latitude, 6);
    out += ']';
  }
  void Prefetch(size_t station) const { zorcheck::Prefetch(&units_[station]); }

 private:
  static constexpr int32_t kNotPlaced = INT32_MIN;  // no longitude is
  struct Units {
    int32_t longitude;
    int32_t latitude;
  };
  std::vector<Units> units_;
};

void AppendNumber(std::string& out, int64_t n) {
  char digits[kMaxNumberLength];
  out.append(digits, FormatNumber(n, digits));
}

// A side's mark of a pair as a GeoJSON property: the mark, "" for a blank mark, or null where
// that side does not link to the other.
void AppendMark(std::string& out, bool has, char mark) {
  if (!has) {
    out += "null";
  } else if (mark == ' ') {
    out += "\"\"";
  } else {
    AppendJsonString(out, TextView(&mark, 1));
  }
}

// The collection's features in pieces that can be made side by side: those of a slice of the
// stations each, in the network's order, then those of a slice of the pairs, in theirs. Each
// feature in a piece begins with ",\n". A pair's line needs the positions of its stations,
// which the stations' pieces find: every one of them is made before any of the pairs'.
class GeoJsonPieces {
 public:
  // Borrows the network for its life.
  GeoJsonPieces(const Network& network, TextEncoding encoding);
  GeoJsonPieces(const GeoJsonPieces&) = delete;
  GeoJsonPieces& operator=(const GeoJsonPieces&) = delete;

  // Pieces of the stations' features and of the pairs'; any number of either may be made at
  // the same time. They append to text.
  size_t StationPieces() const;
  void MakeStations(size_t piece, std::string& text);  // places the piece's stations
  static size_t PairPieces(const std::vector<LinkPair>& pairs);
  void MakePairs(const std::vector<LinkPair>& pairs, size_t piece, std::string& text) const;

 private:
  // About 1.2 MB of text a piece, 550 bytes a station and 200 a pair: two pieces a thread are
  // in flight.
  static constexpr size_t kStationsEach = 2048;
  static constexpr size_t kPairsEach = 6144;

  const Network& network_;
  TextEncoding encoding_;
  PlacedPositions positions_;
};

// Writes the collection around its features, given piece by piece in order.
class GeoJsonOutput {
 public:
  explicit GeoJsonOutput(Output& out);  // writes what comes before the features
  void Put(TextView piece);
  void Finish();  // writes what comes after them

 private:
  Output& out_;
  bool first_ = true;  // no feature written yet
};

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

void AppendCoordinates(std::string& out, Position p) {
  AppendFixed(out, std::llround(p.longitude * 1e6), 6);
  out += ',';
  AppendFixed(out, std::llround(p.latitude * 1e6), 6);
}

namespace {

GeoJsonPieces::GeoJsonPieces(const Network& network, TextEncoding encoding)
    : network_(network), encoding_(encoding), positions_(network.StationCount()) {}

size_t GeoJsonPieces::StationPieces() const {
  return (size_t{network_.StationCount()} + kStationsEach - 1) / kStationsEach;
}

size_t GeoJsonPieces::PairPieces(const std::vector<LinkPair>& pairs) {
  return (pairs.size() + kPairsEach - 1) / kPairsEach;
}

void GeoJsonPieces::MakeStations(size_t piece, std::string& text) {
  const auto data = [&](TextView s) { AppendJsonData(text, s, encoding_); };
  PlacedPositions& positions = positions_;
  const size_t end = std::min(size_t{network_.StationCount()}, (piece + 1) * kStationsEach);
  // Stations lie anywhere in memory, in no order of their numbers: those ahead and their
  // comments are asked for meanwhile, a comment's text once the number that finds it is in.
  for (size_t k = piece * kStationsEach; k < end; ++k) {
    if (k + 2 * kPrefetchAhead < end) {
      Prefetch(&network_.At(k + 2 * kPrefetchAhead));
      network_.PrefetchComment(k + 2 * kPrefetchAhead);
    }
    if (k + kPrefetchAhead < end) {
      if (const char* comment = network_.CommentOf(k + kPrefetchAhead).data()) Prefetch(comment);
    }
    const Station& s = network_.At(k);
    const std::optional<Position> place = PlaceOf(s);
    if (!place) continue;
    positions.Set(k, *place);
    text += ",\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":";
    positions.Append(text, k);
    text += "},\"properties\":{\"callsign\":";
    data(s.Call);
    text += ",\"line\":";
    AppendNumber(text, s.EntryLine);
    text += ",\"locator\":";
    data(s.Fields.Locator);
    text += ",\"type\":";
    AppendNumber(text, s.Fields.StationType);
    text += ",\"frequency_mhz\":";
    if (const std::optional<int64_t> f = WrittenFrequency(s.Fields)) {
      AppendFixed(text, *f, 3);
    } else {
      text += "null";
    }
    text += ",\"radius\":";
    if (const std::optional<int32_t> r = WrittenRadius(s.Fields)) {
      AppendNumber(text, *r);
    } else {
      text += "null";
    }
    text += ",\"comment\":";
    data(network_.CommentOf(k));
    text += "}}";
  }
}

void GeoJsonPieces::MakePairs(const std::vector<LinkPair>& pairs, size_t piece,
                              std::string& text) const {
  const auto data = [&](TextView s) { AppendJsonData(text, s, encoding_); };
  const PlacedPositions& positions = positions_;
  const size_t first = piece * kPairsEach;
  const size_t end = std::min(pairs.size(), first + kPairsEach);
  // The far ends of the pairs lie anywhere in memory: asked for ahead, their ids first.
  for (size_t k = first; k < end; ++k) {
    if (k + 2 * kPrefetchAhead < end) {
      positions.Prefetch(pairs[k + 2 * kPrefetchAhead].b);
      network_.PrefetchId(pairs[k + 2 * kPrefetchAhead].b);
    }
    if (k + kPrefetchAhead < end) {
      Prefetch(&network_.At(pairs[k + kPrefetchAhead].a));
      Prefetch(&network_.At(pairs[k + kPrefetchAhead].b));
    }
    const LinkPair& p = pairs[k];
    if (!positions.Placed(p.a) || !positions.Placed(p.b)) continue;
    text += ",\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    positions.Append(text, p.a);
    text += ',';
    positions.Append(text, p.b);
    text += "]},\"properties\":{\"from\":";
    const Station &a = network_.At(p.a), &b = network_.At(p.b);
    data(a.Call);
    text += ",\"to\":";
    data(b.Call);
    text += ",\"from_mark\":";
    AppendMark(text, p.has_a, p.mark_a);
    text += ",\"to_mark\":";
    AppendMark(text, p.has_b, p.mark_b);
    text += ",\"state\":\"";
    text += PairStateName(p.state);
    text += "\",\"length_km\":";
    AppendNumber(text, static_cast<int64_t>(*PairLengthKm(network_, p)));  // both placed
    text += "}}";
  }
}

GeoJsonOutput::GeoJsonOutput(Output& out) : out_(out) {
  out_.Put("{\"type\":\"FeatureCollection\",");
  out_.Put(kGeoJsonMark);
  out_.Put(",\"features\":[");
}

void GeoJsonOutput::Put(TextView piece) {
  // Each feature follows a comma but the first.
  if (first_ && !piece.empty()) {
    piece.remove_prefix(1);
    first_ = false;
  }
  out_.PutPiece(piece);  // the file is removed if the run stops while it is written
}

void GeoJsonOutput::Finish() {
  out_.Put("\n]}\n");
}

}  // namespace

void WriteGeoJson(Output& out, const Network& network, const PairsWhenNeeded& pairs_when_needed,
                  TextEncoding encoding, WorkerPool& pool, int makers) {
  GeoJsonPieces pieces(network, encoding);
  GeoJsonOutput geojson(out);
  // Two pieces a maker: one being made while the other waits for the writer.
  const size_t most = static_cast<size_t>(std::max(makers, 1));
  const auto put = [&](size_t, const std::string& text) { geojson.Put(text); };
  MakeInOrder(
      pool, pieces.StationPieces(), 2 * most, most,
      [&](size_t k, std::string& text) { pieces.MakeStations(k, text); }, put);
  const std::vector<LinkPair>& pairs = pairs_when_needed();
  MakeInOrder(
      pool, GeoJsonPieces::PairPieces(pairs), 2 * most, most,
      [&](size_t k, std::string& text) { pieces.MakePairs(pairs, k, text); }, put);
  geojson.Finish();
}

}  // namespace zorcheck
