// The network as RFC 7946 GeoJSON, for desktop and web maps: one FeatureCollection of a Point
// per placed station, with its record's fields as properties, and a LineString per linked
// pair of placed stations, with both marks and the pair's state. Positions are
// [longitude, latitude] with 6 decimals.
#ifndef ZORCHECK_NETMAP_GEOJSON_H_
#define ZORCHECK_NETMAP_GEOJSON_H_

#include <memory>
#include <string>
#include <vector>

#include "common/output.h"
#include "netmap/network.h"
#include "netmap/text.h"
#include "parallel/worker_pool.h"

namespace zorcheck {

// The state of a pair as the outputs name it: "ok", "one-way", "wrong-type", "no-record",
// "unchecked".
TextView PairStateName(PairState state);

// Appends a value of degrees (or MHz) in thousandths or millionths as a JSON number: units
// times 10^-decimals, "-" first when negative, all decimals written.
void AppendFixed(std::string& out, int64_t units, int decimals);

class PositionTexts;

// The collection's features in pieces that can be made side by side: those of a slice of the
// stations each, in the network's order, then those of a slice of the pairs, in theirs. Each
// feature in a piece begins with ",\n". A pair's line needs the positions of its stations, so
// every slice of the stations is placed before any piece is made.
class GeoJsonPieces {
 public:
  // Borrows the network and the pairs for its life.
  GeoJsonPieces(const Network& network, const std::vector<LinkPair>& pairs, TextEncoding encoding);
  ~GeoJsonPieces();
  GeoJsonPieces(const GeoJsonPieces&) = delete;
  GeoJsonPieces& operator=(const GeoJsonPieces&) = delete;

  // Slices of the stations; different slices may be placed at the same time.
  size_t PlaceSlices() const;
  void Place(size_t slice);
  // Pieces, the stations' first; any number may be made at the same time.
  size_t Count() const;
  void Make(size_t piece, std::string& text) const;  // appends to text

 private:
  // About 5 MB of text a piece, 550 bytes a station and 200 a pair.
  static constexpr size_t kStationsEach = 8192;
  static constexpr size_t kPairsEach = 24576;

  const Network& network_;
  const std::vector<LinkPair>& pairs_;
  TextEncoding encoding_;
  std::unique_ptr<PositionTexts> positions_;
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

// The GeoJSON of the network, its pieces made one after the other.
void WriteGeoJson(Output& out, const Network& network, const std::vector<LinkPair>& pairs,
                  TextEncoding encoding);
// The same bytes, the pieces made side by side on the pool's workers while this thread writes
// them.
void WriteGeoJsonInParallel(Output& out, const Network& network, const std::vector<LinkPair>& pairs,
                            TextEncoding encoding, WorkerPool& pool);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_GEOJSON_H_
