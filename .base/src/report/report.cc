/*
 * Writes one fault as a single line of the run's error file. ReportError counts the fault and
 * writes the number prefix and the line end; PutMessage fills in the text between them from fixed
 * wording and up to two caller texts. run.ErrorFile is dereferenced unchecked, so it must be set
 * before the first call.
 */
#include "report/report.h"

#include "common/output.h"

namespace zorcheck {

namespace {

// Writes the message of code; false for a value outside the catalogue.
bool PutMessage(Output& out, ErrorCode code, TextView s1, TextView s2) {
  // There is no default case: an unlisted value writes nothing and reaches the final return,
  // leaving the caller to supply the text.
  switch (code) {
    case ErrorCode::CommaMissing:
      out.Put("',' missing");
      return true;
    case ErrorCode::InvalidCallsign:
      out.Put("Invalid callsign ");
      out.Put(s1);
      return true;
    case ErrorCode::LocatorTooLong:
      out.Put("Locator too long");
      return true;
    case ErrorCode::TypeValueError:
      out.Put("Type value error");
      return true;
    case ErrorCode::WrongTypeValue:
      out.Put("Wrong type value ");
      out.Put(s1);
      return true;
    case ErrorCode::FrequencyValueError:
      out.Put("Frequency value error");
      return true;
    case ErrorCode::RadiusValueError:
      out.Put("Radius value error");
      return true;
    case ErrorCode::OpenParenMissing:
      out.Put("'(' missing");
      return true;
    case ErrorCode::CloseParenMissing:
      out.Put("')' missing");
      return true;
    case ErrorCode::InvalidLinkCallsign:
      out.Put("Invalid Linklist callsign ");
      out.Put(s1);
      return true;
    case ErrorCode::CommentTooLong:
      out.Put("Comment too long");
      return true;
    case ErrorCode::NotInLinklist:
      // With s1 "AAA1" and s2 "BBB2" this gives "AAA1: not in BBB2's linklist".
      out.Put(s1);
      out.Put(": not in ");
      out.Put(s2);
      out.Put("'s linklist");
      return true;
    case ErrorCode::WrongLinkType:
      out.Put(s1);
      out.Put(": wrong linktyp to ");
      out.Put(s2);
      return true;
    case ErrorCode::NoEntry:
      // An empty s1 is written as it is, leaving ": no entry".
      out.Put(s1);
      out.Put(": no entry");
      return true;
    case ErrorCode::DoubleEntry:
      out.Put(s1);
      out.Put(": double entry");
      return true;
  }
  return false;
}

}  // namespace

void ReportError(RunState& run, int64_t line_no, ErrorCode code, TextView s1, TextView s2) {
  ++run.ErrorCount;
  s1 = s1.substr(0, kMaxTextLength);
  s2 = s2.substr(0, kMaxTextLength);

  Output& out = *run.ErrorFile;
  char digits[kMaxNumberLength];
  int length = FormatNumber(line_no, digits);
  for (int pad = length; pad < 4; ++pad) out.PutChar(' ');
  out.Put(TextView(digits, length));
  out.Put(": ");
  // The number prefix is already out by now, so the fallback text keeps the line complete.
  if (!PutMessage(out, code, s1, s2)) out.Put("Unknown error");
  out.PutLineEnd();
}

}  // namespace zorcheck
