#include "parallel/union_find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "parallel/parts.h"
#include "parallel/worker_pool.h"

namespace zorcheck {
namespace {

// Joins from several threads at once give the sets a plain labelling finds, each named by its
// smallest member, and exactly one successful join for each set merged away.
TEST(ConcurrentUnionFind, SetsNamedByTheirSmallestMember) {
  struct Case {
    const char* name;
    uint32_t n, joins;
  };
  const Case cases[] = {{"none", 5, 0}, {"few", 2000, 500}, {"many", 20000, 40000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(c.n);
    std::vector<std::pair<uint32_t, uint32_t>> joins(c.joins);
    for (auto& [a, b] : joins) a = random() % c.n, b = random() % c.n;
    // Plain labels: each number's set's smallest member, by joining until nothing changes.
    std::vector<uint32_t> label(c.n);
    for (uint32_t x = 0; x < c.n; ++x) label[x] = x;
    for (bool changed = true; changed;) {
      changed = false;
      for (auto [a, b] : joins) {
        const uint32_t least = std::min(label[a], label[b]);
        if (label[a] != least || label[b] != least) label[a] = label[b] = least, changed = true;
      }
    }
    const auto sets = static_cast<uint32_t>(std::count_if(
        label.begin(), label.end(), [x = 0u](uint32_t l) mutable { return l == x++; }));
    for (int threads : {0, 3}) {
      SCOPED_TRACE(threads);
      WorkerPool pool(threads);
      ConcurrentUnionFind sets_found(c.n, pool);
      const size_t parts = PartsFor(pool);
      std::atomic<uint32_t> merged{0};
      pool.ParallelFor(parts, [&](size_t part) {
        const uint32_t end = RangeStart(c.joins, part + 1, parts);
        for (uint32_t k = RangeStart(c.joins, part, parts); k < end; ++k) {
          if (sets_found.Union(joins[k].first, joins[k].second)) ++merged;
        }
      });
      EXPECT_EQ(merged.load(), c.n - sets);
      for (uint32_t x = 0; x < c.n; ++x) ASSERT_EQ(sets_found.Find(x), label[x]) << x;
    }
  }
}

}  // namespace
}  // namespace zorcheck
