#include "netmap/geography.h"

#include <algorithm>
#include <cmath>

namespace zorcheck {
namespace {

// The segment from a to b cut to the box (Liang-Barsky): the parameters t0 <= t1 of the part
// within it, false when none of it is.
bool ClipSegment(const Position& a, const Position& b, const GeoBox& box, double& t0, double& t1) {
  const double dx = b.longitude - a.longitude, dy = b.latitude - a.latitude;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.longitude - box.west, box.east - a.longitude, a.latitude - box.south,
                       box.north - a.latitude};
  t0 = 0;
  t1 = 1;
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

Position At(const Position& a, const Position& b, double t) {
  return {a.longitude + t * (b.longitude - a.longitude),
          a.latitude + t * (b.latitude - a.latitude)};
}

// One step of the ring's cut: the part on the inner side of one edge of the box. inside tells
// whether a point is on the inner side; cross gives where the segment from a to b meets it.
template <typename In, typename Cross>
GeoLine CutByEdge(const GeoLine& ring, In inside, Cross cross) {
  GeoLine out;
  for (size_t k = 0; k < ring.size(); ++k) {
    const Position& a = ring[k == 0 ? ring.size() - 1 : k - 1];
    const Position& b = ring[k];
    if (inside(b)) {
      if (!inside(a)) out.push_back(cross(a, b));
      out.push_back(b);
    } else if (inside(a)) {
      out.push_back(cross(a, b));
    }
  }
  return out;
}

// Where the segment from a to b meets the meridian lon, or the parallel lat.
Position AtLongitude(const Position& a, const Position& b, double lon) {
  return {lon, a.latitude +
                   (lon - a.longitude) / (b.longitude - a.longitude) * (b.latitude - a.latitude)};
}
Position AtLatitude(const Position& a, const Position& b, double lat) {
  return {
      a.longitude + (lat - a.latitude) / (b.latitude - a.latitude) * (b.longitude - a.longitude),
      lat};
}

// A whole number of the world file at text[at], after the blanks before it; false where none
// is (the end of the line, or another character).
bool ReadNumber(TextView text, size_t& at, int& n) {
  while (at < text.size() && text[at] == ' ') ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  const size_t digits = at;
  n = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    n = n * 10 + (text[at] - '0');
  }
  if (negative) n = -n;
  return at > digits;
}

}  // namespace

GeoBox PageBox(const std::vector<Position>& stations) {
  if (stations.empty()) return {-180, -85, 180, 85};
  GeoBox box{stations[0].longitude, stations[0].latitude, stations[0].longitude,
             stations[0].latitude};
  for (const Position& p : stations) {
    box.west = std::min(box.west, p.longitude);
    box.east = std::max(box.east, p.longitude);
    box.south = std::min(box.south, p.latitude);
    box.north = std::max(box.north, p.latitude);
  }
  const double dx = std::max(3.0, (box.east - box.west) / 2);
  const double dy = std::max(3.0, (box.north - box.south) / 2);
  return {std::max(-180.0, box.west - dx), std::max(-85.0, box.south - dy),
          std::min(180.0, box.east + dx), std::min(85.0, box.north + dy)};
}

std::vector<GeoLine> ClipLine(const GeoLine& line, const GeoBox& box) {
  std::vector<GeoLine> pieces;
  bool open = false;  // the last piece goes on from the end of the segment before
  for (size_t k = 1; k < line.size(); ++k) {
    double t0, t1;
    if (!ClipSegment(line[k - 1], line[k], box, t0, t1)) {
      open = false;
      continue;
    }
    if (!open || t0 > 0) pieces.push_back({At(line[k - 1], line[k], t0)});
    pieces.back().push_back(At(line[k - 1], line[k], t1));
    open = t1 == 1;
  }
  return pieces;
}

GeoLine ClipRing(const GeoLine& ring, const GeoBox& box) {
  GeoLine out = CutByEdge(
      ring, [&](const Position& p) { return p.longitude >= box.west; },
      [&](const Position& a, const Position& b) { return AtLongitude(a, b, box.west); });
  out = CutByEdge(
      out, [&](const Position& p) { return p.longitude <= box.east; },
      [&](const Position& a, const Position& b) { return AtLongitude(a, b, box.east); });
  out = CutByEdge(
      out, [&](const Position& p) { return p.latitude >= box.south; },
      [&](const Position& a, const Position& b) { return AtLatitude(a, b, box.south); });
  out = CutByEdge(
      out, [&](const Position& p) { return p.latitude <= box.north; },
      [&](const Position& a, const Position& b) { return AtLatitude(a, b, box.north); });
  if (out.size() < 3) out.clear();
  return out;
}

GeoLine Thin(const GeoLine& line, double tolerance) {
  GeoLine out;
  for (size_t k = 0; k < line.size(); ++k) {
    if (k == 0 || k + 1 == line.size() ||
        std::abs(line[k].longitude - out.back().longitude) >= tolerance ||
        std::abs(line[k].latitude - out.back().latitude) >= tolerance) {
      out.push_back(line[k]);
    }
  }
  return out;
}

Geography CutWorld(TextView world, const GeoBox& box, double tolerance) {
  Geography geography;
  size_t at = 0;
  GeoLine points;
  while (at < world.size()) {
    size_t end = world.find('\n', at);
    if (end == TextView::npos) end = world.size();
    const TextView line = world.substr(at, end - at);
    at = end + 1;
    if (line.empty() || (line[0] != 'L' && line[0] != 'B')) continue;
    points.clear();
    GeoBox extent{180, 90, -180, -90};
    size_t k = 1;
    int x = 0, y = 0, dx, dy;
    while (ReadNumber(line, k, dx) && ReadNumber(line, k, dy)) {
      x += dx;
      y += dy;
      const Position p{x / 100.0, y / 100.0};
      points.push_back(p);
      extent = {std::min(extent.west, p.longitude), std::min(extent.south, p.latitude),
                std::max(extent.east, p.longitude), std::max(extent.north, p.latitude)};
    }
    if (extent.west > box.east || extent.east < box.west || extent.south > box.north ||
        extent.north < box.south) {
      continue;
    }
    GeoLine thinned = Thin(points, tolerance);
    if (line[0] == 'B') {
      for (GeoLine& piece : ClipLine(thinned, box)) geography.borders.push_back(std::move(piece));
      continue;
    }
    if (thinned.size() < 3) continue;
    GeoLine land = ClipRing(thinned, box);
    if (land.empty()) continue;
    geography.land.push_back(std::move(land));
    thinned.push_back(thinned.front());
    for (GeoLine& piece : ClipLine(thinned, box)) geography.coast.push_back(std::move(piece));
  }
  return geography;
}

}  // namespace zorcheck
