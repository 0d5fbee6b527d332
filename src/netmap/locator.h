// Maidenhead locators: where a station stands on the map.
//
// A locator of 2, 4, 6 or 8 characters names a cell: a field (two letters A-R, 20 degrees of
// longitude by 10 of latitude), a square within it (two digits, 2 by 1 degrees), a subsquare
// (two letters A-X, 5 by 2.5 minutes) and an extended square (two digits, a tenth of that).
// Letters may be of either case. A station is drawn at the centre of its cell.
#ifndef ZORCHECK_NETMAP_LOCATOR_H_
#define ZORCHECK_NETMAP_LOCATOR_H_

#include <cstdint>
#include <optional>

#include "common/short_text.h"

namespace zorcheck {

struct Position {
  double longitude;  // degrees east, -180 to 180
  double latitude;   // degrees north, -90 to 90
};

// The centre of the cell the locator names; none for any other text (another length, a
// character out of its range, blanks around it).
std::optional<Position> DecodeLocator(TextView locator);

// The haversine of the angle between two positions seen from the Earth's centre: it grows
// with their distance, so the longer of two distances has the greater haversine.
double Haversine(Position a, Position b);
// The great-circle distance in km of a haversine, on a sphere of the Earth's mean radius
// (6371 km).
double HaversineKm(double haversine);
inline double DistanceKm(Position a, Position b) {
  return HaversineKm(Haversine(a, b));
}
// A distance as the outputs write it: the nearest whole km, a half up.
inline uint64_t RoundedKm(double km) {
  return static_cast<uint64_t>(km + 0.5);
}

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_LOCATOR_H_
