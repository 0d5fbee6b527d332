#include "parallel/in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>

namespace zorcheck {
namespace {

// The text of piece k; pieces differ in length.
void MakePiece(size_t k, std::string& text) {
  // Also holds for a buffer that an earlier piece has filled, which has to be cleared before it is
  // handed out again.
  EXPECT_TRUE(text.empty()) << k;
  text += std::to_string(k);
  // Piece 0 is "0abc;", piece 1 "1;" and piece 3 "3abc;", so leftovers of a longer piece in a
  // reused buffer would show.
  text += k % 3 == 0 ? "abc;" : ";";
}

TEST(MakeInOrder, UsesEveryPieceOnceInOrder) {
  struct Case {
    int threads;
    size_t count, window, makers;
  };
  const Case cases[] = {{0, 5, 2, 1},     {1, 0, 4, 1},   {1, 1, 4, 1},   {1, 9, 1, 1},
                        {3, 100, 4, 3},   {3, 100, 4, 1}, {4, 7, 16, 4},  {8, 1000, 3, 8},
                        {8, 1000, 16, 2}, {2, 10, 0, 0},  {4, 50, 8, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " pieces, window "
                                    << c.window << ", " << c.makers << " makers");
    WorkerPool pool(c.threads);
    std::string expected, used;
    for (size_t k = 0; k < c.count; ++k) {
      std::string piece;
      MakePiece(k, piece);
      expected += piece;
    }
    size_t next = 0;
    std::atomic<size_t> made{0};
    const auto make = [&](size_t k, std::string& text) {
      EXPECT_LT(k, c.count);
      ++made;
      MakePiece(k, text);
    };
    MakeInOrder(pool, c.count, c.window, c.makers, make, [&](size_t k, const std::string& text) {
      EXPECT_EQ(k, next++);
      used += text;
    });
    EXPECT_EQ(used, expected);
    EXPECT_EQ(made.load(), c.count);
  }
}

TEST(MakeInOrder, AFailedPieceIsThrownAfterThoseBeforeItAreUsed) {
  struct Case {
    int threads;
    size_t window, makers;
  };
  for (const Case& c : {Case{0, 4, 1}, Case{3, 4, 3}, Case{3, 1, 3}, Case{3, 4, 1}}) {
    SCOPED_TRACE(testing::Message()
                 << c.threads << " threads, window " << c.window << ", " << c.makers << " makers");
    WorkerPool pool(c.threads);
    std::atomic<int> made{0};
    size_t used = 0;
    EXPECT_THROW(MakeInOrder(
                     pool, 50, c.window, c.makers,
                     [&](size_t k, std::string& text) {
                       ++made;
                       if (k == 20) throw std::bad_alloc();
                       text += 'x';
                     },
                     [&](size_t, const std::string&) { ++used; }),
                 std::bad_alloc);
    EXPECT_EQ(used, 20u);
    // No more than the window beyond what was used.
    EXPECT_LE(made.load(), 20 + static_cast<int>(c.window));
  }
}

// No more pieces are made at once than there are makers, and the pool's other workers are
// left free: a task submitted while the pieces are made runs before they are all made.
TEST(MakeInOrder, MakersAreTheMostPiecesMadeAtOnce) {
  for (size_t makers : {size_t{1}, size_t{2}}) {
    SCOPED_TRACE(makers);
    WorkerPool pool(4);
    std::atomic<int> making{0}, most{0};
    std::atomic<bool> other_ran{false};
    MakeInOrder(
        pool, 200, 8, makers,
        [&](size_t k, std::string& text) {
          const int now = ++making;
          for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
          }
          if (k == 0) pool.Submit([&] { other_ran = true; });
          // The first pieces wait for the other task, up to a few seconds.
          for (int i = 0; i < 5000 && k < 4 && !other_ran; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          text += std::to_string(k);
          --making;
        },
        [](size_t, const std::string&) {});
    EXPECT_LE(most.load(), static_cast<int>(makers));
    EXPECT_TRUE(other_ran.load());
  }
}

}  // namespace
}  // namespace zorcheck
