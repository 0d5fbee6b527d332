#include "report/report.h"

namespace zorcheck {

void ReportError(RunState& run, ErrorCode code, TextView S1, TextView S2) {
  ++run.ErrorCount;
  S1 = S1.substr(0, kMaxTextLength);
  S2 = S2.substr(0, kMaxTextLength);

  Output& out = *run.ErrorFile;
  char digits[24];
  int length = FormatNumber(run.LineNo, digits);
  for (int pad = length; pad < 4; ++pad) out.PutChar(' ');
  out.Put(TextView(digits, length));
  out.Put(": ");

  switch (code) {
    case ErrorCode::CommaMissing:
      out.Put("',' missing");
      break;
    case ErrorCode::InvalidCallsign:
      out.Put("Invalid callsign ");
      out.Put(S1);
      break;
    case ErrorCode::LocatorTooLong:
      out.Put("Locator too long");
      break;
    case ErrorCode::TypeValueError:
      out.Put("Type value error");
      break;
    case ErrorCode::WrongTypeValue:
      out.Put("Wrong type value ");
      out.Put(S1);
      break;
    case ErrorCode::FrequencyValueError:
      out.Put("Frequency value error");
      break;
    case ErrorCode::RadiusValueError:
      out.Put("Radius value error");
      break;
    case ErrorCode::OpenParenMissing:
      out.Put("'(' missing");
      break;
    case ErrorCode::CloseParenMissing:
      out.Put("')' missing");
      break;
    case ErrorCode::InvalidLinkCallsign:
      out.Put("Invalid Linklist callsign ");
      out.Put(S1);
      break;
    case ErrorCode::CommentTooLong:
      out.Put("Comment too long");
      break;
    case ErrorCode::NotInLinklist:
      out.Put(S1);
      out.Put(": not in ");
      out.Put(S2);
      out.Put("'s linklist");
      break;
    case ErrorCode::WrongLinkType:
      out.Put(S1);
      out.Put(": wrong linktyp to ");
      out.Put(S2);
      break;
    case ErrorCode::NoEntry:
      out.Put(S1);
      out.Put(": no entry");
      break;
    case ErrorCode::DoubleEntry:
      out.Put(S1);
      out.Put(": double entry");
      break;
    default:
      out.Put("Unknown error");
      break;
  }
  out.PutLineEnd();
}

}  // namespace zorcheck
