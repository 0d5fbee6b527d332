#include "netmap/geography.h"

#include <gtest/gtest.h>

#include <string>

namespace zorcheck {
namespace {

// A line as text, "lon lat" points joined by ", ", for readable expectations.
std::string Text(const GeoLine& line) {
  std::string out;
  for (const Position& p : line) {
    if (!out.empty()) out += ", ";
    char point[64];
    snprintf(point, sizeof point, "%g %g", p.longitude, p.latitude);
    out += point;
  }
  return out;
}

std::string Text(const std::vector<GeoLine>& lines) {
  std::string out;
  for (const GeoLine& line : lines) {
    out += '[';
    out += Text(line);
    out += ']';
  }
  return out;
}

const GeoBox kBox{0, 0, 10, 10};

TEST(PageBox, ExtentWithItsMarginWithinTheProjection) {
  struct Case {
    std::vector<Position> stations;
    GeoBox box;
  };
  const Case cases[] = {
      {{}, {-180, -85, 180, 85}},
      {{{11, 48}}, {8, 45, 14, 51}},                      // at least 3 degrees around
      {{{0, 40}, {30, 48}}, {-15, 36, 45, 52}},           // half of the extent
      {{{-179, -84}, {179, 84}}, {-180, -85, 180, 85}},   // no further than the projection
      {{{10, 47}, {12, 48}, {11, 46}}, {7, 43, 15, 51}},  // every station counts
  };
  for (const Case& c : cases) {
    const GeoBox box = PageBox(c.stations);
    EXPECT_DOUBLE_EQ(box.west, c.box.west);
    EXPECT_DOUBLE_EQ(box.south, c.box.south);
    EXPECT_DOUBLE_EQ(box.east, c.box.east);
    EXPECT_DOUBLE_EQ(box.north, c.box.north);
  }
}

TEST(ClipLine, PiecesWithinTheBox) {
  struct Case {
    GeoLine line;
    const char* pieces;
  };
  const Case cases[] = {
      {{{1, 1}, {2, 2}, {3, 1}}, "[1 1, 2 2, 3 1]"},                   // all inside
      {{{-5, 5}, {5, 5}}, "[0 5, 5 5]"},                               // enters
      {{{5, 5}, {15, 5}}, "[5 5, 10 5]"},                              // leaves
      {{{-5, 5}, {15, 5}}, "[0 5, 10 5]"},                             // crosses
      {{{-5, -5}, {-5, 15}}, ""},                                      // passes by
      {{{20, 20}, {30, 30}}, ""},                                      // far away
      {{{5, 5}, {15, 5}, {15, 6}, {5, 6}}, "[5 5, 10 5][10 6, 5 6]"},  // out and back in
      {{{-5, 5}, {5, 15}}, "[0 10, 0 10]"},                            // touches a corner
      {{{0, 0}, {10, 10}}, "[0 0, 10 10]"},                            // on the edge is inside
      {{{5, 5}}, ""},                                                  // a point is no line
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(ClipLine(c.line, kBox)), c.pieces) << Text(c.line);
  }
}

TEST(ClipRing, PartWithinTheBoxClosedByItsEdge) {
  struct Case {
    GeoLine ring;
    const char* part;
  };
  const Case cases[] = {
      {{{1, 1}, {4, 1}, {4, 4}}, "1 1, 4 1, 4 4"},                           // all inside
      {{{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, "0 10, 0 0, 10 0, 10 10"},  // holds the box
      {{{5, 5}, {15, 5}, {15, 8}, {5, 8}}, "5 5, 10 5, 10 8, 5 8"},          // half out
      {{{20, 20}, {30, 20}, {30, 30}}, ""},                                  // outside
      {{{-1, 11}, {-1, 20}, {-3, 20}}, ""},
      {{{1, 1}, {2, 2}}, ""},  // too few points
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(ClipRing(c.ring, kBox)), c.part) << Text(c.ring);
  }
}

TEST(Thin, PointsNearTheOneBeforeLeftOut) {
  struct Case {
    GeoLine line;
    double tolerance;
    const char* kept;
  };
  const Case cases[] = {
      {{{0, 0}, {0.5, 0}, {1, 0}, {1.2, 0.2}, {3, 0}}, 1, "0 0, 1 0, 3 0"},
      {{{0, 0}, {0.1, 0.1}}, 1, "0 0, 0.1 0.1"},  // the ends stay
      {{{0, 0}, {0, 0.5}, {0, 1.5}, {0, 2}}, 1, "0 0, 0 1.5, 0 2"},
      {{{0, 0}, {1, 1}, {2, 2}}, 0, "0 0, 1 1, 2 2"},  // no tolerance, all stay
      {{}, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(Thin(c.line, c.tolerance)), c.kept) << Text(c.line);
  }
}

TEST(CutWorld, FeaturesOfTheWorldFileWithinTheBox) {
  const TextView world =
      "# a comment\n"
      "L 100 100 200 0 0 200 -200 0\n"  // a square of land inside the box
      "L 800 800 400 0 0 400 -400 0\n"  // one that reaches out of it
      "L 5000 5000 100 0 0 100\n"       // one far away
      "B 500 -100 0 300\n"              // a border that enters the box
      "B 5000 5000 100 0\n"             // one far away
      "X 100 100 100 0\n";              // a feature of another kind
  const Geography g = CutWorld(world, kBox, 0);
  EXPECT_EQ(Text(g.land), "[1 1, 3 1, 3 3, 1 3][8 10, 8 8, 10 8, 10 10]");
  EXPECT_EQ(Text(g.coast), "[1 1, 3 1, 3 3, 1 3, 1 1][8 8, 10 8][8 10, 8 8]");
  EXPECT_EQ(Text(g.borders), "[5 0, 5 2]");
  // A line ends at a character that is no number (a carriage return among them).
  EXPECT_EQ(Text(CutWorld("B 100 100 100 0\r\nB 100 200 x 100 0\n", kBox, 0).borders),
            "[1 1, 2 1]");
  // Thinned before it is cut: the square's corners closer than the tolerance fall out.
  EXPECT_EQ(Text(CutWorld("L 100 100 200 0 0 200 -200 0\n", kBox, 2.5).land), "");
  EXPECT_EQ(Text(CutWorld("L 100 100 300 0 0 300 -300 0\n", kBox, 2.5).land),
            "[1 1, 4 1, 4 4, 1 4]");
}

}  // namespace
}  // namespace zorcheck
