#include "report/report.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/memory_report.h"

namespace zorcheck {
namespace {

struct Reporter : MemoryReport {
  std::string Report(int64_t line, ErrorCode code, TextView s1 = {}, TextView s2 = {}) {
    sink.text.clear();
    ReportError(run, line, code, s1, s2);
    return Text();
  }
};

TEST(ReportError, EveryCodeWritesItsText) {
  struct Case {
    int code;
    const char* line;
  } cases[] = {
      {0, "   7: ',' missing\r\n"},
      {1, "   7: Invalid callsign S1\r\n"},
      {2, "   7: Locator too long\r\n"},
      {3, "   7: Type value error\r\n"},
      {4, "   7: Wrong type value S1\r\n"},
      {5, "   7: Frequency value error\r\n"},
      {6, "   7: Radius value error\r\n"},
      {7, "   7: '(' missing\r\n"},
      {8, "   7: ')' missing\r\n"},
      {9, "   7: Invalid Linklist callsign S1\r\n"},
      {10, "   7: Comment too long\r\n"},
      {11, "   7: S1: not in S2's linklist\r\n"},
      {12, "   7: S1: wrong linktyp to S2\r\n"},
      {13, "   7: S1: no entry\r\n"},
      {14, "   7: S1: double entry\r\n"},
      {15, "   7: Unknown error\r\n"},
      {255, "   7: Unknown error\r\n"},
  };
  Reporter r;
  int64_t count = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(r.Report(7, static_cast<ErrorCode>(c.code), "S1", "S2"), c.line) << c.code;
    EXPECT_EQ(r.run.ErrorCount, ++count);
  }
}

TEST(ReportError, LineNumberIsRightAlignedInFour) {
  struct Case {
    int64_t line;
    const char* text;
  } cases[] = {
      {0, "   0: ')' missing\r\n"},      {42, "  42: ')' missing\r\n"},
      {9999, "9999: ')' missing\r\n"},   {12345, "12345: ')' missing\r\n"},
      {40000, "40000: ')' missing\r\n"}, {10000000000LL, "10000000000: ')' missing\r\n"},
  };
  Reporter r;
  for (const Case& c : cases) EXPECT_EQ(r.Report(c.line, ErrorCode::CloseParenMissing), c.text);
}

TEST(ReportError, TextsAreCutTo255) {
  Reporter r;
  std::string s1(300, 'A');
  EXPECT_EQ(r.Report(1, ErrorCode::NoEntry, s1),
            "   1: " + std::string(255, 'A') + ": no entry\r\n");
  EXPECT_EQ(r.Report(1, ErrorCode::NotInLinklist, "A", s1),
            "   1: A: not in " + std::string(255, 'A') + "'s linklist\r\n");
}

}  // namespace
}  // namespace zorcheck
