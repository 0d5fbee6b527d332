#include "netmap/locator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorcheck {
namespace {

// The offset of c within first..last, ignoring the case of letters; -1 outside the range.
int Offset(char c, char first, char last) {
  if (first >= 'A' && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < first || c > last) return -1;
  return c - first;
}

// Each pair of characters: its range and the cell size it divides into, in degrees of
// longitude (latitude is half of it).
struct Level {
  char first, last;
  int cells;  // along each axis
  double width;
};
constexpr Level kLevels[] = {
    {'A', 'R', 18, 20.0}, {'0', '9', 10, 2.0}, {'A', 'X', 24, 2.0 / 24}, {'0', '9', 10, 2.0 / 240}};
constexpr int kMostLevels = 4;
// Where the indices of the cells of each size begin along an axis: those of four pairs of
// characters first (18 * 10 * 24 * 10 of them), then three, two, one.
constexpr uint32_t kAxisStart[kMostLevels] = {47700, 47520, 43200, 0};
static_assert(kAxisStart[0] + 18 == CellCentres::kAxisCells);

}  // namespace

LocatorCell CellOf(TextView locator) {
  const size_t n = locator.size();
  if (n != 2 && n != 4 && n != 6 && n != 8) return kNoCell;
  uint32_t x = 0, y = 0;
  for (size_t level = 0; level < n / 2; ++level) {
    const Level& l = kLevels[level];
    const int dx = Offset(locator[2 * level], l.first, l.last);
    const int dy = Offset(locator[2 * level + 1], l.first, l.last);
    if (dx < 0 || dy < 0) return kNoCell;
    x = x * l.cells + dx;
    y = y * l.cells + dy;
  }
  const uint32_t start = kAxisStart[n / 2 - 1];
  return (start + x) << 16 | (start + y);
}

Position CentreOf(LocatorCell cell) {
  uint32_t x = cell >> 16, y = cell & 0xFFFF;
  int levels = kMostLevels;
  while (levels > 1 && x >= kAxisStart[levels - 2]) --levels;
  x -= kAxisStart[levels - 1];
  y -= kAxisStart[levels - 1];
  int dx[kMostLevels], dy[kMostLevels];
  for (int level = levels - 1; level >= 0; --level) {
    const uint32_t cells = static_cast<uint32_t>(kLevels[level].cells);
    dx[level] = static_cast<int>(x % cells);
    dy[level] = static_cast<int>(y % cells);
    x /= cells;
    y /= cells;
  }
  double longitude = -180.0, latitude = -90.0, width = 0;
  for (int level = 0; level < levels; ++level) {
    width = kLevels[level].width;
    longitude += dx[level] * width;
    latitude += dy[level] * width / 2;
  }
  return Position{longitude + width / 2, latitude + width / 4};
}

namespace {

constexpr double kRadians = std::numbers::pi / 180;

double CosLatitude(Position p) {
  return std::cos(p.latitude * kRadians);
}

// The haversine of a and b, the cosines of their latitudes given.
double HaversineWith(Position a, Position b, double cos_a, double cos_b) {
  const double sin_latitude = std::sin((b.latitude - a.latitude) * kRadians / 2);
  const double sin_longitude = std::sin((b.longitude - a.longitude) * kRadians / 2);
  return sin_latitude * sin_latitude + cos_a * cos_b * sin_longitude * sin_longitude;
}

}  // namespace

double Haversine(Position a, Position b) {
  return HaversineWith(a, b, CosLatitude(a), CosLatitude(b));
}

CellCentres::CellCentres()
    : longitude_(kAxisCells), latitude_(kAxisCells), cos_latitude_(kAxisCells) {
  for (uint32_t k = 0; k < kAxisCells; ++k) {
    // The cell of index k along both axes, which lies at the same level along each.
    const Position centre = zorcheck::CentreOf(k << 16 | k);
    longitude_[k] = centre.longitude;
    latitude_[k] = centre.latitude;
    cos_latitude_[k] = CosLatitude(centre);
  }
}

double CellCentres::Haversine(LocatorCell a, LocatorCell b) const {
  return HaversineWith(CentreOf(a), CentreOf(b), cos_latitude_[a & 0xFFFF],
                       cos_latitude_[b & 0xFFFF]);
}

double HaversineKm(double haversine) {
  // Exact for short distances as for long ones.
  constexpr double kEarthRadiusKm = 6371.0;
  return 2 * kEarthRadiusKm * std::asin(std::sqrt(std::min(haversine, 1.0)));
}

}  // namespace zorcheck
