// The error report: turns each fault the parser or the cross-check finds into one numbered
// line of the error file, and counts it. The driver writes the list headers.
//
// An error line is the line number right-aligned in four characters (a wider number takes
// the room it needs), ": ", the message, CR LF:  "   7: ')' missing".
#ifndef ZORCHECK_REPORT_REPORT_H_
#define ZORCHECK_REPORT_REPORT_H_

#include <cstdint>

#include "common/run_state.h"
#include "common/short_text.h"

namespace zorcheck {

enum class ErrorCode : uint8_t {
  CommaMissing = 0,
  InvalidCallsign = 1,
  LocatorTooLong = 2,
  TypeValueError = 3,
  WrongTypeValue = 4,
  FrequencyValueError = 5,
  RadiusValueError = 6,
  OpenParenMissing = 7,
  CloseParenMissing = 8,
  InvalidLinkCallsign = 9,
  CommentTooLong = 10,
  NotInLinklist = 11,
  WrongLinkType = 12,
  NoEntry = 13,
  DoubleEntry = 14,
};

inline constexpr TextView kGeneralListHeader = "General error list for ";
inline constexpr TextView kLinklistHeader = "Linklist error list for ";

// Adds one to run.ErrorCount, then writes the line for code, numbered line_no, to
// run.ErrorFile. s1 and s2 are cut to 255 characters; codes that take neither ignore them.
void ReportError(RunState& run, int64_t line_no, ErrorCode code, TextView s1 = {},
                 TextView s2 = {});

}  // namespace zorcheck

#endif  // ZORCHECK_REPORT_REPORT_H_
