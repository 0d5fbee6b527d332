/*
 * Compares MakeInOrder with a plain loop over the same pieces, then gives it a piece that throws.
 * The make callback fills a text and counts its runs, the use callback receives the texts, and the
 * checks at the end set what was made against what was used.
 */
#include "parallel/in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>

namespace zorcheck {
namespace {

// The text of piece k; pieces differ in length.
void MakePiece(size_t k, std::string& text) {
  EXPECT_TRUE(text.empty()) << k;
  text += std::to_string(k);
  // Piece 3 is "3abc;" and piece 4 is "4;", so a lost, doubled or swapped piece changes the joined
  // text.
  text += k % 3 == 0 ? "abc;" : ";";
}

TEST(MakeInOrder, UsesEveryPieceOnceInOrder) {
  struct Case {
    int threads;
    size_t count, window;
  };
  // The edges are here too: no threads, no pieces, and a window of 0, which must still deliver all
  // 10.
  const Case cases[] = {{0, 5, 2},   {1, 0, 4},  {1, 1, 4},    {1, 9, 1},
                        {3, 100, 4}, {4, 7, 16}, {8, 1000, 3}, {2, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.threads << " threads, " << c.count << " pieces, window " << c.window);
    WorkerPool pool(c.threads);
    std::string expected, used;
    for (size_t k = 0; k < c.count; ++k) {
      std::string piece;
      MakePiece(k, piece);
      expected += piece;
    }
    size_t next = 0;
    // Atomic because make may run on several pool threads; next and used are plain, so uses must
    // not overlap.
    std::atomic<size_t> made{0};
    const auto make = [&](size_t k, std::string& text) {
      EXPECT_LT(k, c.count);
      ++made;
      MakePiece(k, text);
    };
    MakeInOrder(pool, c.count, c.window, make, [&](size_t k, const std::string& text) {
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
    size_t window;
  };
  for (const Case& c : {Case{0, 4}, Case{3, 4}, Case{3, 1}}) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, window " << c.window);
    WorkerPool pool(c.threads);
    std::atomic<int> made{0};
    size_t used = 0;
    EXPECT_THROW(MakeInOrder(
                     pool, 50, c.window,
                     [&](size_t k, std::string& text) {
                       ++made;
                       if (k == 20) throw std::bad_alloc();
                       text += 'x';
                     },
                     [&](size_t, const std::string&) { ++used; }),
                 std::bad_alloc);
    // Pieces 0 to 19 come before the one that throws.
    EXPECT_EQ(used, 20u);
    // No more than the window beyond what was used.
    EXPECT_LE(made.load(), 20 + static_cast<int>(c.window));
  }
}

}  // namespace
}  // namespace zorcheck
