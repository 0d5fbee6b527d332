/*
 * Compares error lines byte by byte, and the faults kept beside them. Reporter works on one run
 * state in memory and empties its sink before each report, so Text returns the newest line alone
 * while ErrorCount goes on growing. ReportedFaults is tested twice: filled through ReportError,
 * then by itself with Add and Append.
 */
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
    // 15 and 255 lie outside the enumerators but fit its uint8_t, so the cast keeps them; they are
    // counted like the others.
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
  // 9999 just fills the four places; longer numbers widen the line and are not cut.
  for (const Case& c : cases) EXPECT_EQ(r.Report(c.line, ErrorCode::CloseParenMissing), c.text);
}

TEST(ReportError, TextsAreCutTo255) {
  Reporter r;
  // Longer than the limit by 45, so the cut shows, first in s1 and then in s2, with the wording
  // after it still whole.
  std::string s1(300, 'A');
  EXPECT_EQ(r.Report(1, ErrorCode::NoEntry, s1),
            "   1: " + std::string(255, 'A') + ": no entry\r\n");
  EXPECT_EQ(r.Report(1, ErrorCode::NotInLinklist, "A", s1),
            "   1: A: not in " + std::string(255, 'A') + "'s linklist\r\n");
}

// A run that keeps its faults gets each as data: its line, its code and the error line's text
// after the number, which ErrorLineText turns back into the line as written.
TEST(ReportError, KeptFaultsAreTheErrorLines) {
  struct Case {
    int64_t line;
    ErrorCode code;
    std::string s1, s2;
    std::string message;
  } cases[] = {
      {7, ErrorCode::CloseParenMissing, "", "", "')' missing"},
      {12345, ErrorCode::InvalidCallsign, "DL;1", "", "Invalid callsign DL;1"},
      {3, ErrorCode::NotInLinklist, "AAA1", "BBB2", "AAA1: not in BBB2's linklist"},
      {1, ErrorCode::NoEntry, std::string(300, 'A'), "", std::string(255, 'A') + ": no entry"},
      {9, static_cast<ErrorCode>(200), "S1", "", "Unknown error"},
  };
  Reporter r;
  ReportedFaults faults;
  // The run holds a pointer, so faults has to live as long as reports are made.
  r.run.Faults = &faults;
  for (const Case& c : cases) {
    const std::string written = r.Report(c.line, c.code, c.s1, c.s2);
    ASSERT_GT(faults.Size(), 0u);
    // f.message points into the list's buffer, so it is used before the next row adds a fault.
    const ReportedFault f = faults[faults.Size() - 1];
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.message, c.message);
    EXPECT_EQ(ErrorLineText(f) + "\r\n", written);
  }
  EXPECT_EQ(faults.Size(), std::size(cases));
}

// Append takes a run of another list's faults, in order, as that list has them.
TEST(ReportedFaults, AppendTakesARunOfAnother) {
  ReportedFaults chunk;
  chunk.Add(4, ErrorCode::CommaMissing);
  chunk.Add(5, ErrorCode::WrongTypeValue, "9");
  chunk.Add(5, ErrorCode::CommentTooLong);
  chunk.Add(8, ErrorCode::NoEntry, "CCC3");
  ReportedFaults run;
  run.Add(2, ErrorCode::DoubleEntry, "AAA1");
  run.Append(chunk, 0, 0);
  // The list holds 18 bytes and the skipped message takes 11, so the ends move up by 7: the first
  // goes from 29 to 36.
  run.Append(chunk, 1, 3);
  run.Append(chunk, 3, 4);
  std::string listed;
  // Reads each message back by its offsets, so a wrong shift would show as text cut in the wrong
  // place.
  for (size_t k = 0; k < run.Size(); ++k) listed += ErrorLineText(run[k]) + "|";
  EXPECT_EQ(listed,
            "   2: AAA1: double entry|   5: Wrong type value 9|   5: Comment too long|"
            "   8: CCC3: no entry|");
  run.Clear();
  EXPECT_EQ(run.Size(), 0u);
}

}  // namespace
}  // namespace zorcheck
