#include "parallel/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace zorcheck {
namespace {

TEST(WorkerPool, RunsEverySubmittedTaskBeforeItEnds) {
  std::atomic<int> sum{0};
  {
    WorkerPool pool(3);
    for (int i = 1; i <= 1000; ++i) pool.Submit([&sum, i] { sum += i; });
  }
  EXPECT_EQ(sum.load(), 500500);
}

TEST(WorkerPool, ParallelForRunsEachIndexOnce) {
  for (int threads : {0, 1, 4}) {
    WorkerPool pool(threads);
    for (size_t count : {0, 1, 2, 7, 1000}) {
      std::vector<std::atomic<int>> runs(count);
      pool.ParallelFor(count, [&](size_t i) { ++runs[i]; });
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << threads << " " << i;
    }
  }
}

}  // namespace
}  // namespace zorcheck
