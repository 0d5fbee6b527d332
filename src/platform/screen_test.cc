/*
 * Checks which bytes reach a StringSink and when, with g_now set by hand in place of a real clock.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/string_sink.h"

namespace zorcheck {
namespace {

int64_t g_now = 0;
int64_t FakeClock() {
  return g_now;
}

TEST(Screen, WritesEveryCounterValueFollowedByCR) {
  StringSink sink;
  auto screen = std::make_unique<Screen>(&sink, false, nullptr);
  std::string expected;
  // Passes through 9 to 10, 99 to 100 and 999 to 1000, where the digits grow by one place.
  for (int64_t n = 1; n <= 1200; ++n) {
    screen->PutCounter(n);
    expected += std::to_string(n) + "\r";
  }
  // Written whole after 1200, so that the next value carries through five nines.
  screen->PutCounter(99999);
  screen->PutCounter(100000);
  screen->PutCounter(7);
  screen->PutCounter(9);  // not one more: written whole
  expected += "99999\r100000\r7\r9\r";
  screen->Flush();
  EXPECT_EQ(sink.text, expected);
}

TEST(Screen, TerminalFlushesAtLineEndsAndEvery50ms) {
  StringSink sink;
  g_now = 1000;
  auto screen = std::make_unique<Screen>(&sink, true, &FakeClock);
  screen->Put("Processing X");
  EXPECT_EQ(sink.text, "");
  screen->EndLine();
  EXPECT_EQ(sink.text, "Processing X\r\n");
  screen->PutCounter(1);
  // At 1049 only 49 ms have passed since EndLine flushed; at 1050 the third value takes all three
  // out.
  g_now += 49;
  screen->PutCounter(2);
  EXPECT_EQ(sink.text, "Processing X\r\n");
  g_now += 1;
  screen->PutCounter(3);
  EXPECT_EQ(sink.text, "Processing X\r\n1\r2\r3\r");
}

TEST(Screen, ElsewhereWaitsForTheBufferToFill) {
  StringSink sink;
  auto screen = std::make_unique<Screen>(&sink, false, nullptr);
  screen->Put("Processing X");
  screen->EndLine();
  EXPECT_EQ(sink.text, "");
  screen->Flush();
  EXPECT_EQ(sink.text, "Processing X\r\n");
}

}  // namespace
}  // namespace zorcheck
