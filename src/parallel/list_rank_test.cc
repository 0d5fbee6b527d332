#include "parallel/list_rank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace zorcheck {
namespace {

// Lists laid out in memory order, against it and at random, short and long enough for many
// stretches: each element's place is its place on the list, on any number of threads.
TEST(RankList, PlaceOfEachElement) {
  struct Case {
    const char* name;
    uint32_t n;
    int layout;  // 0 in memory order, 1 against it, 2 at random
  };
  const Case cases[] = {{"empty", 0, 0},
                        {"one", 1, 0},
                        {"short, in order", 5, 0},
                        {"long, in order", 100000, 0},
                        {"long, backwards", 100000, 1},
                        {"long, at random", 100000, 2},
                        {"short, at random", 300, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> walk(c.n);  // the elements in list order
    std::iota(walk.begin(), walk.end(), 0);
    if (c.layout == 1) std::reverse(walk.begin(), walk.end());
    if (c.layout == 2) std::shuffle(walk.begin(), walk.end(), std::mt19937(c.n));
    UnsetVector<uint32_t> next(c.n);
    for (uint32_t k = 0; k < c.n; ++k) next[walk[k]] = k + 1 < c.n ? walk[k + 1] : kListEnd;
    for (int threads : {0, 1, 3}) {
      SCOPED_TRACE(threads);
      WorkerPool pool(threads);
      const UnsetVector<uint32_t> place = RankList(next, c.n > 0 ? walk[0] : 0, pool);
      ASSERT_EQ(place.size(), c.n);
      for (uint32_t k = 0; k < c.n; ++k) ASSERT_EQ(place[walk[k]], k) << walk[k];
    }
  }
}

}  // namespace
}  // namespace zorcheck
