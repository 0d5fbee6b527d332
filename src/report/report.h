// The error report: turns each fault the parser or the cross-check finds into one numbered
// line of the error file, and counts it. The driver writes the list headers.
//
// An error line is the line number right-aligned in four characters (a wider number takes
// the room it needs), ": ", the message, CR LF:  "   7: ')' missing".
#ifndef ZORCHECK_REPORT_REPORT_H_
#define ZORCHECK_REPORT_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// A fault as an output that shows the faults gets it: the line its error line is numbered
// with, its code and its message (the error line's text after the number and ": ").
struct ReportedFault {
  int64_t line;
  ErrorCode code;
  TextView message;
};

// The faults reported, in the order their lines go to the error file; the messages in one
// buffer, which the views of operator[] point into until the next Add or Append.
class ReportedFaults {
 public:
  // The fault of code with the texts ReportError is given, cut as it cuts them.
  void Add(int64_t line_no, ErrorCode code, TextView s1 = {}, TextView s2 = {});
  // Adds the faults [first, end) of other, in their order.
  void Append(const ReportedFaults& other, size_t first, size_t end);
  void Clear();
  size_t Size() const { return entries_.size(); }
  ReportedFault operator[](size_t k) const;

 private:
  // Sixteen bytes a fault: a run may keep millions.
  struct Entry {
    int64_t line;
    uint64_t end : 56;  // of its message in messages_, which begins where the one before ends
    uint64_t code : 8;
  };
  std::string messages_;
  std::vector<Entry> entries_;
};

// The error line of fault, without its line end, as ReportError writes it.
std::string ErrorLineText(const ReportedFault& fault);

// Adds one to run.ErrorCount, then writes the line for code, numbered line_no, to
// run.ErrorFile, and adds the fault to run.Faults where it is given. s1 and s2 are cut to 255
// characters; codes that take neither ignore them.
void ReportError(RunState& run, int64_t line_no, ErrorCode code, TextView s1 = {},
                 TextView s2 = {});

}  // namespace zorcheck

#endif  // ZORCHECK_REPORT_REPORT_H_
