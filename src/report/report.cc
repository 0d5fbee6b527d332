/*
 * Turns an error code and up to two texts into a message and a numbered line. One template holds
 * the wording and writes it to an Output or to a string, so the error file and the kept faults
 * agree. ReportError counts the fault, writes its line and, where run.Faults is set, hands the
 * same arguments to Add. ReportedFaults packs the messages end to end and stores where each one
 * stops, so a message is located through the entry before it.
 */
#include "report/report.h"

#include <string>

#include "common/output.h"

namespace zorcheck {

namespace {

// Where a message is written besides an Output: a string.
struct StringOut {
  std::string& text;
  void Put(TextView s) { text.append(s); }
  void PutChar(char c) { text.push_back(c); }
};

// Writes the message of code; false for a value outside the catalogue.
template <typename Out>
bool PutMessage(Out& out, ErrorCode code, TextView s1, TextView s2) {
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
      out.Put(s1);
      out.Put(": no entry");
      return true;
    case ErrorCode::DoubleEntry:
      out.Put(s1);
      out.Put(": double entry");
      return true;
  }
  // No case matched, so nothing has been put yet and the caller's fallback text stands alone.
  return false;
}

template <typename Out>
void PutWholeMessage(Out& out, ErrorCode code, TextView s1, TextView s2) {
  // Each text is cut before the wording goes around it, so the whole message may be longer than
  // kMaxTextLength.
  if (!PutMessage(out, code, s1.substr(0, kMaxTextLength), s2.substr(0, kMaxTextLength))) {
    out.Put("Unknown error");
  }
}

// The number an error line begins with, right-aligned in four characters, and ": ".
template <typename Out>
void PutLineNumber(Out& out, int64_t line_no) {
  char digits[kMaxNumberLength];
  int length = FormatNumber(line_no, digits);
  // 7 gets three blanks and 42 two; from four digits on the loop does not run.
  for (int pad = length; pad < 4; ++pad) out.PutChar(' ');
  out.Put(TextView(digits, length));
  out.Put(": ");
}

}  // namespace

void ReportedFaults::Add(int64_t line_no, ErrorCode code, TextView s1, TextView s2) {
  StringOut out{messages_};
  PutWholeMessage(out, code, s1, s2);
  // The message has to be in messages_ by now, because the buffer's size is taken as its end.
  entries_.push_back({line_no, messages_.size(), static_cast<uint8_t>(code)});
}

void ReportedFaults::Append(const ReportedFaults& other, size_t first, size_t end) {
  // Keeps entries_[end - 1] below from being read with end 0.
  if (first == end) return;
  const size_t from = first == 0 ? 0 : other.entries_[first - 1].end;
  // With 20 bytes here and from at 15, shift is 5 and an end of 30 becomes 35. Where from is the
  // larger, the unsigned shift wraps and adding it wraps back.
  const size_t shift = messages_.size() - from;
  messages_.append(other.messages_, from, other.entries_[end - 1].end - from);
  for (size_t k = first; k < end; ++k) {
    Entry e = other.entries_[k];
    e.end += shift;
    entries_.push_back(e);
  }
}

void ReportedFaults::Clear() {
  messages_.clear();
  entries_.clear();
}

ReportedFault ReportedFaults::operator[](size_t k) const {
  // k must be below Size().
  const size_t begin = k == 0 ? 0 : entries_[k - 1].end;
  return {entries_[k].line, static_cast<ErrorCode>(entries_[k].code),
          TextView(messages_).substr(begin, entries_[k].end - begin)};
}

std::string ErrorLineText(const ReportedFault& fault) {
  std::string text;
  StringOut out{text};
  PutLineNumber(out, fault.line);
  out.Put(fault.message);
  return text;
}

void ReportError(RunState& run, int64_t line_no, ErrorCode code, TextView s1, TextView s2) {
  ++run.ErrorCount;
  Output& out = *run.ErrorFile;
  PutLineNumber(out, line_no);
  PutWholeMessage(out, code, s1, s2);
  out.PutLineEnd();
  if (run.Faults != nullptr) run.Faults->Add(line_no, code, s1, s2);
}

}  // namespace zorcheck
