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
#include <vector>

#include "common/short_text.h"

namespace zorcheck {

struct Position {
  double longitude;  // degrees east, -180 to 180
  double latitude;   // degrees north, -90 to 90
};

// The cell a locator names as one number, for tables of many stations: four bytes where a
// position takes sixteen. Each axis takes 16 bits, the cell's index among those of its size
// after those of the finer sizes; kNoCell stands for none.
using LocatorCell = uint32_t;
inline constexpr LocatorCell kNoCell = UINT32_MAX;

// The cell the locator names; kNoCell for any other text (another length, a character out of
// its range, blanks around it). Locators that differ only in the case of letters share a cell,
// and no others do.
LocatorCell CellOf(TextView locator);
// The centre of a cell (not kNoCell).
Position CentreOf(LocatorCell cell);

// The centre of the cell the locator names; none for any other text.
inline std::optional<Position> DecodeLocator(TextView locator) {
  const LocatorCell cell = CellOf(locator);
  if (cell == kNoCell) return std::nullopt;
  return CentreOf(cell);
}

// The haversine of the angle between two positions seen from the Earth's centre: it grows
// with their distance, so the longer of two distances has the greater haversine.
double Haversine(Position a, Position b);
// The great-circle distance in km of a haversine, on a sphere of the Earth's mean radius
// (6371 km).
double HaversineKm(double haversine);
inline double DistanceKm(Position a, Position b) {
  return HaversineKm(Haversine(a, b));
}
// The centres of all cells, with the cosines of their latitudes, for the lengths of many pairs
// of cells: read from tables of each axis (1.1 MB) where CentreOf and Haversine compute them,
// and the same to the bit.
class CellCentres {
 public:
  static constexpr uint32_t kAxisCells = 47718;  // indices along an axis

  CellCentres();
  Position CentreOf(LocatorCell cell) const {
    return Position{longitude_[cell >> 16], latitude_[cell & 0xFFFF]};
  }
  // Haversine(CentreOf(a), CentreOf(b)).
  double Haversine(LocatorCell a, LocatorCell b) const;

 private:
  std::vector<double> longitude_;     // of each index along the axis of longitude
  std::vector<double> latitude_;      // of each index along that of latitude
  std::vector<double> cos_latitude_;  // and its cosine
};

// A distance as the outputs write it: the nearest whole km, a half up.
inline uint64_t RoundedKm(double km) {
  return static_cast<uint64_t>(km + 0.5);
}

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_LOCATOR_H_
