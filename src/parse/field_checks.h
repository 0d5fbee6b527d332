// The two tests the record parser applies to the fields it cuts from a line: whether a text
// is made of callsign characters only, and whether a text is a number, and which.
#ifndef ZORCHECK_PARSE_FIELD_CHECKS_H_
#define ZORCHECK_PARSE_FIELD_CHECKS_H_

#include <array>

#include "common/short_text.h"

namespace zorcheck {

// "-", the digits and the capital letters; the parser upper-cases before it tests.
inline constexpr TextView CallsignChars = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

constexpr bool IsCallsignChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// True if s holds a character outside CallsignChars; the empty text is not bad.
bool IsBadCallsign(TextView s);

// Each byte's capital (a to z upper-cased, all else as it is) where that is in
// CallsignChars, 0 where it is not: upper-casing and testing a callsign in one look-up.
extern const std::array<char, 256> kUpperCallsignChar;

// Reads the callsign a field names: the field upper-cased, its first 9 characters. False if
// the whole field, upper-cased, holds a character outside CallsignChars. The bytes from the
// field's start up to readable_end may be read (16 at a time); none past it.
bool ReadCallsign(TextView field, const char* readable_end, ShortText<9>& call);

struct NumberReading {
  double Value = 0;  // 0 when the reading failed
  bool Ok = false;
};

// Reads a decimal number that fills the whole text:
//   blanks* [+-] (digits [. digits*] | . digits*) [(E|e) [+-] (digits | $ hexdigits)]
// The exponent lies in -63..63. The digits accumulate exactly into a whole number w of at
// most 1.7014118346e38; k = exponent - digits after the point lies in -74..38; the value is
// the double nearest w times (or divided by) the double nearest 10^|k|, at most
// 1.7014118346e38 in magnitude, read as 0 below 2.94e-39, never -0. The same on every machine.
NumberReading ReadNumber(TextView s);

}  // namespace zorcheck

#endif  // ZORCHECK_PARSE_FIELD_CHECKS_H_
