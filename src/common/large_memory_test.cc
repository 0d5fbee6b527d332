#include "common/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <new>
#include <vector>

namespace zorcheck {
namespace {

// Block sizes from 1 KiB to 8 MiB: each power of two and its neighbours, so that whatever
// size the blocks switch at between the heap and a mapping, the sizes on both sides of it
// are taken.
std::vector<size_t> SizesAroundEveryPowerOfTwo() {
  std::vector<size_t> sizes;
  for (size_t power = size_t{1} << 10; power <= size_t{8} << 20; power *= 2) {
    for (size_t size : {power - 1, power, power + 1}) sizes.push_back(size);
  }
  return sizes;
}

// Every block is aligned as asked, holds zeros where ComesZeroed says so, and goes back to
// where it came from. Each block is filled before it goes back, and the sizes are taken
// twice, so that a block handed out again without being cleared, or given back to the wrong
// place, shows.
TEST(LargeMemory, BlocksOfEverySizeComeAndGoBack) {
  std::pmr::memory_resource* memory = LargeMemory::Get();
  const std::vector<size_t> sizes = SizesAroundEveryPowerOfTwo();
  for (int round = 0; round < 2; ++round) {
    for (size_t size : sizes) {
      auto* bytes = static_cast<unsigned char*>(memory->allocate(size, 64));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(bytes) % 64, 0u) << size;
      if (LargeMemory::ComesZeroed(size)) {
        size_t nonzero = 0;
        for (size_t i = 0; i < size; ++i) nonzero += bytes[i] != 0;
        ASSERT_EQ(nonzero, 0u) << size;
      }
      std::memset(bytes, 0xA5, size);
      memory->deallocate(bytes, size, 64);
    }
  }
  // Small blocks come from the heap, as they are; large ones are mapped, zeroed.
  EXPECT_FALSE(LargeMemory::ComesZeroed(1));
  EXPECT_TRUE(LargeMemory::ComesZeroed(size_t{8} << 20));
}

// A vector of LargeAllocator keeps what it holds as it grows from the heap's blocks to mapped
// ones: each block is as large as its elements.
TEST(LargeAllocator, AVectorGrowsThroughBlocksOfEverySize) {
  std::vector<uint64_t, LargeAllocator<uint64_t>> values;
  constexpr uint64_t kCount = uint64_t{3} << 20;  // 24 MiB at last
  for (uint64_t k = 0; k < kCount; ++k) values.push_back(k * 0x9E3779B97F4A7C15);
  uint64_t wrong = 0;
  for (uint64_t k = 0; k < kCount; ++k) wrong += values[k] != k * 0x9E3779B97F4A7C15;
  EXPECT_EQ(wrong, 0u);
}

TEST(LargeMemory, IsEqualOnlyToItself) {
  EXPECT_TRUE(LargeMemory::Get()->is_equal(*LargeMemory::Get()));
  EXPECT_FALSE(LargeMemory::Get()->is_equal(*std::pmr::new_delete_resource()));
}

// Exhaustion behaves as in operator new: the new-handler runs until it gives up (here by
// removing itself after three calls), then std::bad_alloc is thrown; without one it is thrown
// at once.
int handler_calls = 0;
void GiveUpAfterThreeCalls() {
  if (++handler_calls == 3) std::set_new_handler(nullptr);
}

TEST(LargeMemory, ExhaustionRunsTheNewHandlerThenThrows) {
  const size_t too_large = size_t{1} << 62;
  struct Case {
    const char* what;
    void (*exhaust)(size_t);
    int handler_calls;  // OutOfMemory stands for one failed attempt
  } cases[] = {
      {"allocate", [](size_t n) { (void)LargeMemory::Get()->allocate(n); }, 3},
      {"OutOfMemory", [](size_t) { OutOfMemory(); }, 1},
  };
  for (const Case& c : cases) {
    std::set_new_handler(nullptr);
    EXPECT_THROW(c.exhaust(too_large), std::bad_alloc) << c.what;

    handler_calls = 0;
    std::set_new_handler(&GiveUpAfterThreeCalls);
    EXPECT_THROW(c.exhaust(too_large), std::bad_alloc) << c.what;
    EXPECT_EQ(handler_calls, c.handler_calls) << c.what;
    std::set_new_handler(nullptr);
  }
}

}  // namespace
}  // namespace zorcheck
