// The two tests the record parser applies to the fields it cuts from a line: whether a text
// is a callsign, and whether a text is a number, and which.
#ifndef ZORCHECK_PARSE_FIELD_CHECKS_H_
#define ZORCHECK_PARSE_FIELD_CHECKS_H_

#include "common/short_text.h"

namespace zorcheck {

// Reads the callsign a field names: the field upper-cased, its first 9 characters. False if
// the whole field, upper-cased, holds a character other than "-", a digit or a capital
// letter. The bytes from the field's start up to readable_end may be read (16 at a time);
// none past it.
bool ReadCallsign(TextView field, const char* readable_end, ShortText<9>& call);

struct NumberReading {
  double value = 0;  // 0 when the reading failed
  bool ok = false;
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
