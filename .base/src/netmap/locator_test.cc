/*
 * Feeds a table of strings to DecodeLocator and checks which of them give a position, and that the
 * position is the centre of the cell named. Two, four, six and eight characters name ever smaller
 * cells, with the lowest and the highest cell of each length in the table. The other rows have a
 * wrong length or a character out of its range, and must give no value.
 */
#include "netmap/locator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorcheck {
namespace {

TEST(DecodeLocator, CentreOfTheCellOfEveryLength) {
  struct Case {
    const char* locator;
    bool placed;
    double longitude, latitude;
  };
  // An expected value is the cell's low corner plus half its size. In JN, counting letters from 0,
  // J is 9 and N is 13: longitude -180 + 9 * 20 + 10 = 10, latitude -90 + 13 * 10 + 5 = 45.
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
    // ASSERT, not EXPECT: a mismatch leaves the test here, so p is not dereferenced below while
    // empty.
    ASSERT_EQ(p.has_value(), c.placed);
    if (!c.placed) continue;
    EXPECT_NEAR(p->Longitude, c.longitude, 1e-9);
    EXPECT_NEAR(p->Latitude, c.latitude, 1e-9);
  }
}

}  // namespace
}  // namespace zorcheck
