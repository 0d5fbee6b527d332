#include "parallel/sparse_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace zorcheck {
namespace {

struct Least {
  uint32_t operator()(uint32_t a, uint32_t b) const { return std::min(a, b); }
};

// Every run of every length gives what a plain walk over it gives, on lengths around powers
// of two, where the levels end, and however the levels fall into parts.
TEST(SparseTable, EveryRunIsWhatAWalkOverItGives) {
  std::mt19937 random(5);
  for (int threads : {0, 3}) {
    WorkerPool pool(threads);
    for (size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33, 100}) {
      std::vector<uint32_t> values(n);
      for (uint32_t& v : values) v = random() % 1000;
      const SparseTable<uint32_t, Least> table(values, pool);
      for (size_t first = 0; first < n; ++first) {
        uint32_t least = UINT32_MAX;
        for (size_t end = first + 1; end <= n; ++end) {
          least = std::min(least, values[end - 1]);
          ASSERT_EQ(table.Of(first, end), least)
              << threads << " " << n << " " << first << " " << end;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zorcheck
