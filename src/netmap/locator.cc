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

}  // namespace

std::optional<Position> DecodeLocator(TextView locator) {
  const size_t n = locator.size();
  if (n != 2 && n != 4 && n != 6 && n != 8) return std::nullopt;
  // Each pair of characters: its range and the cell size it divides into, in degrees of
  // longitude (latitude is half of it).
  struct Level {
    char first, last;
    double width;
  };
  constexpr Level kLevels[] = {
      {'A', 'R', 20.0}, {'0', '9', 2.0}, {'A', 'X', 2.0 / 24}, {'0', '9', 2.0 / 240}};
  double longitude = -180.0, latitude = -90.0, width = 0;
  for (size_t level = 0; level < n / 2; ++level) {
    const Level& l = kLevels[level];
    const int x = Offset(locator[2 * level], l.first, l.last);
    const int y = Offset(locator[2 * level + 1], l.first, l.last);
    if (x < 0 || y < 0) return std::nullopt;
    width = l.width;
    longitude += x * width;
    latitude += y * width / 2;
  }
  return Position{longitude + width / 2, latitude + width / 4};
}

namespace {
constexpr double kRadians = std::numbers::pi / 180;
}  // namespace

double Haversine(Position a, Position b) {
  const double sin_latitude = std::sin((b.latitude - a.latitude) * kRadians / 2);
  const double sin_longitude = std::sin((b.longitude - a.longitude) * kRadians / 2);
  return sin_latitude * sin_latitude + std::cos(a.latitude * kRadians) *
                                           std::cos(b.latitude * kRadians) * sin_longitude *
                                           sin_longitude;
}

double HaversineKm(double haversine) {
  // Exact for short distances as for long ones.
  constexpr double kEarthRadiusKm = 6371.0;
  return 2 * kEarthRadiusKm * std::asin(std::sqrt(std::min(haversine, 1.0)));
}

}  // namespace zorcheck
