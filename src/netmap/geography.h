// The world under the network on the map page: the land and the country borders of the
// built-in world file, cut to a box around the network's stations.
//
// The world file has one feature a line: "L" for a land ring, "B" for a border, then its points
// in hundredths of a degree, the first as longitude and latitude, each further one as the
// difference to the one before; lines that begin with "#" are comments.
#ifndef ZORCHECK_NETMAP_GEOGRAPHY_H_
#define ZORCHECK_NETMAP_GEOGRAPHY_H_

#include <vector>

#include "common/short_text.h"
#include "netmap/locator.h"

namespace zorcheck {

struct GeoBox {
  double west, south, east, north;  // degrees
};

using GeoLine = std::vector<Position>;

// The box the page shows the world in: the stations' extent with a margin of half of it on each
// side (at least 3 degrees), within -180 to 180 and -85 to 85 (as far as the map's
// projection goes). Without a station, the whole world.
GeoBox PageBox(const std::vector<Position>& stations);

// The pieces of a line that lie within the box, each cut where it crosses the box's edge.
std::vector<GeoLine> ClipLine(const GeoLine& line, const GeoBox& box);

// The part of a closed ring that lies within the box, the box's edge closing it where the
// ring leaves it; empty when nothing of it is inside.
GeoLine ClipRing(const GeoLine& ring, const GeoBox& box);

// The line with the points that lie closer than tolerance degrees (in both longitude and
// latitude) to the point kept before them left out; the first and the last point stay.
GeoLine Thin(const GeoLine& line, double tolerance);

struct Geography {
  std::vector<GeoLine> land;     // land polygons' rings, cut to the box
  std::vector<GeoLine> coast;    // the same rings as lines, without the box's edges
  std::vector<GeoLine> borders;  // country borders
};

// The world file's features within the box, thinned to tolerance degrees.
Geography CutWorld(TextView world, const GeoBox& box, double tolerance);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_GEOGRAPHY_H_
