#include "parallel/unset_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zorcheck {
namespace {

// Every element is the value given, however the count falls into parts.
TEST(Filled, EveryElementTheValue) {
  for (int threads : {0, 3}) {
    WorkerPool pool(threads);
    for (size_t count : {0, 1, 15, 16, 17, 100003}) {
      SCOPED_TRACE(count);
      const UnsetVector<uint32_t> v = Filled<uint32_t>(count, 7, pool);
      ASSERT_EQ(v.size(), count);
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(v[i], 7u) << i;
    }
  }
}

// Its memory is given back, not merely emptied.
TEST(LetGo, GivesTheMemoryBack) {
  UnsetVector<uint32_t> unset(1000);
  LetGo(unset);
  EXPECT_EQ(unset.capacity(), 0u);
  std::vector<uint64_t> plain(1000);
  LetGo(plain);
  EXPECT_EQ(plain.capacity(), 0u);
}

}  // namespace
}  // namespace zorcheck
