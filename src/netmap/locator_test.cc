#include "netmap/locator.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace zorcheck {
namespace {

TEST(DecodeLocator, CentreOfTheCellOfEveryLength) {
  struct Case {
    const char* locator;
    bool placed;
    double longitude, latitude;
  };
  const Case cases[] = {
      // Fields: 20 by 10 degrees.
      {"JN", true, 10.0, 45.0},
      {"jn", true, 10.0, 45.0},
      {"AA", true, -170.0, -85.0},
      {"RR", true, 170.0, 85.0},
      // Squares: 2 by 1 degrees.
      {"JN58", true, 11.0, 48.5},
      {"jN58", true, 11.0, 48.5},
      {"AA00", true, -179.0, -89.5},
      {"RR99", true, 179.0, 89.5},
      // Subsquares: 5 by 2.5 minutes.
      {"JN58TD", true, 11.0 - 1 + 19 * 2.0 / 24 + 1.0 / 24, 48.0 + 3 * 1.0 / 24 + 1.0 / 48},
      {"jn58td", true, 11.0 - 1 + 19 * 2.0 / 24 + 1.0 / 24, 48.0 + 3 * 1.0 / 24 + 1.0 / 48},
      {"JN58tD", true, 11.0 - 1 + 19 * 2.0 / 24 + 1.0 / 24, 48.0 + 3 * 1.0 / 24 + 1.0 / 48},
      {"AA00aa", true, -180 + 1.0 / 24, -90 + 1.0 / 48},
      {"RR99XX", true, 180 - 1.0 / 24, 90 - 1.0 / 48},
      // Extended squares: a tenth of a subsquare.
      {"JN58TD37", true, 10 + 19 * 2.0 / 24 + 3 * 2.0 / 240 + 1.0 / 240,
       48 + 3 * 1.0 / 24 + 7 * 1.0 / 240 + 1.0 / 480},
      {"AA00aa00", true, -180 + 1.0 / 240, -90 + 1.0 / 480},
      {"RR99xx99", true, 180 - 1.0 / 240, 90 - 1.0 / 480},
      {"rr99XX99", true, 180 - 1.0 / 240, 90 - 1.0 / 480},
      // Not locators.
      {"", false, 0, 0},
      {"J", false, 0, 0},
      {"JN5", false, 0, 0},
      {"JN58T", false, 0, 0},
      {"JN58TD3", false, 0, 0},
      {"JN58TD37A", false, 0, 0},
      {"SN", false, 0, 0},  // field letters end at R
      {"JS", false, 0, 0},
      {"58JN", false, 0, 0},  // digits where letters go
      {"JNA8", false, 0, 0},
      {"JN58YD", false, 0, 0},  // subsquare letters end at X
      {"JN58TY", false, 0, 0},
      {"JN58T5", false, 0, 0},
      {"JN58TDA7", false, 0, 0},
      {" JN58T", false, 0, 0},
      {"JN58 ", false, 0, 0},
      {"J\xC3\x9C", false, 0, 0},
      {"@[", false, 0, 0},  // just outside A-Z in both cases
      {"`{", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locator);
    const std::optional<Position> p = DecodeLocator(c.locator);
    ASSERT_EQ(p.has_value(), c.placed);
    if (!c.placed) continue;
    EXPECT_NEAR(p->longitude, c.longitude, 1e-9);
    EXPECT_NEAR(p->latitude, c.latitude, 1e-9);
  }
}

// Every locator along one axis (the other's characters fixed), of each length: each has a
// cell of its own along it, below CellCentres::kAxisCells, the same in either case of letters
// and whatever the other axis's characters.
TEST(CellOf, OneCellForEachLocatorAlongEachAxis) {
  const char* const ranges[] = {"AR", "09", "AX", "09"};
  for (int axis = 0; axis < 2; ++axis) {
    SCOPED_TRACE(axis);
    std::set<uint32_t> seen;
    size_t locators = 0;
    for (int levels = 1; levels <= 4; ++levels) {
      std::string locator(2 * levels, ' ');
      // Each locator of this length along the axis, by counting in mixed radix.
      std::vector<int> digit(levels, 0);
      for (;;) {
        for (int l = 0; l < levels; ++l) {
          locator[2 * l + axis] = static_cast<char>(ranges[l][0] + digit[l]);
          locator[2 * l + 1 - axis] = ranges[l][1];  // the other axis at its last
        }
        const LocatorCell cell = CellOf(locator);
        ASSERT_NE(cell, kNoCell) << locator;
        const uint32_t along = axis == 0 ? cell >> 16 : cell & 0xFFFF;
        EXPECT_LT(along, CellCentres::kAxisCells) << locator;
        seen.insert(along);
        ++locators;
        std::string lower = locator;
        for (char& c : lower) c = static_cast<char>(std::tolower(c));
        std::string other = locator;
        for (int l = 0; l < levels; ++l) other[2 * l + 1 - axis] = ranges[l][0];
        const LocatorCell other_cell = CellOf(other);
        EXPECT_EQ(CellOf(lower), cell) << locator;
        EXPECT_EQ(axis == 0 ? other_cell >> 16 : other_cell & 0xFFFF, along) << locator;
        int l = levels - 1;
        while (l >= 0 && ranges[l][0] + ++digit[l] > ranges[l][1]) digit[l--] = 0;
        if (l < 0) break;
      }
    }
    EXPECT_EQ(locators, CellCentres::kAxisCells);
    EXPECT_EQ(seen.size(), locators);
  }
}

// The tables give the centres and haversines of cells of every size to the bit, among them
// those of the far corners and of cells side by side.
TEST(CellCentres, AsComputed) {
  const char* const locators[] = {"AA",       "RR",     "JN",       "JN58",     "AA00",
                                  "RR99",     "JN58TD", "JN58TE",   "AA00AA",   "RR99XX",
                                  "IO91WM",   "jn58lD", "AA00aa00", "RR99XX99", "JN58TD37",
                                  "JN58TD38", "PF95",   "FD31"};
  const CellCentres centres;
  for (const char* a : locators) {
    SCOPED_TRACE(a);
    const LocatorCell cell_a = CellOf(a);
    const Position pa = CentreOf(cell_a);
    EXPECT_EQ(centres.CentreOf(cell_a).longitude, pa.longitude);
    EXPECT_EQ(centres.CentreOf(cell_a).latitude, pa.latitude);
    for (const char* b : locators) {
      SCOPED_TRACE(b);
      EXPECT_EQ(centres.Haversine(cell_a, CellOf(b)), Haversine(pa, *DecodeLocator(b)));
    }
  }
}

TEST(DistanceKm, GreatCircleOnTheEarthsMeanRadius) {
  constexpr double kDegree = 6371.0 * 3.14159265358979323846 / 180;  // km
  struct Case {
    const char* name;
    Position a, b;
    double km;
  };
  const Case cases[] = {
      {"the same place", {11.0, 48.5}, {11.0, 48.5}, 0},
      {"a degree along the equator", {0, 0}, {1, 0}, kDegree},
      {"a degree along a meridian", {11.0, 48.0}, {11.0, 49.0}, kDegree},
      {"across the date line", {179.5, 0}, {-179.5, 0}, kDegree},
      {"pole to pole", {0, 90}, {120, -90}, 180 * kDegree},
      {"half round the equator", {-90, 0}, {90, 0}, 180 * kDegree},
      {"a degree of longitude at 60 degrees north", {0, 60}, {1, 60}, 55.596},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(DistanceKm(c.a, c.b), c.km, 1e-3);
    EXPECT_EQ(DistanceKm(c.a, c.b), DistanceKm(c.b, c.a));
  }
}

TEST(RoundedKm, NearestWholeKmAHalfUp) {
  const struct {
    double km;
    uint64_t rounded;
  } cases[] = {{0, 0}, {0.49, 0}, {0.5, 1}, {4.633, 5}, {221.5, 222}, {20015.08, 20015}};
  for (const auto& c : cases) EXPECT_EQ(RoundedKm(c.km), c.rounded) << c.km;
}

}  // namespace
}  // namespace zorcheck
