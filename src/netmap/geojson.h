// The network as RFC 7946 GeoJSON, for desktop and web maps: one FeatureCollection of a Point
// per placed station, with its record's fields as properties, and a LineString per linked
// pair of placed stations, with both marks, the pair's state and its length (the great-circle
// distance between the centres of the two locators' cells, in whole km). Positions are
// [longitude, latitude] with 6 decimals.
#ifndef ZORCHECK_NETMAP_GEOJSON_H_
#define ZORCHECK_NETMAP_GEOJSON_H_

#include <functional>
#include <string>
#include <vector>

#include "common/output.h"
#include "netmap/locator.h"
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

// Appends a position as the outputs write it: its longitude, a comma and its latitude, in
// degrees with 6 decimals.
void AppendCoordinates(std::string& out, Position p);

// The pairs of the network, asked for once the stations' features are written (so that they
// may be made meanwhile), on the thread that writes the GeoJSON; no comment is read after
// it. What it throws is thrown on.
using PairsWhenNeeded = std::function<const std::vector<LinkPair>&()>;

// The GeoJSON of the network, its pieces made side by side on up to makers of the pool's
// workers (the others are left to what else runs meanwhile) while this thread writes them;
// without workers, one after the other on this thread.
void WriteGeoJson(Output& out, const Network& network, const PairsWhenNeeded& pairs,
                  TextEncoding encoding, WorkerPool& pool, int makers);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_GEOJSON_H_
