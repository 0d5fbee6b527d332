// The two tests the record parser applies to the fields it cuts from a line: whether a text
// is a callsign, and whether a text is a number, and which.
#ifndef ZORCHECK_PARSE_FIELD_CHECKS_H_
#define ZORCHECK_PARSE_FIELD_CHECKS_H_

#include <cstdint>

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
  // The number exactly as written, of which value is worked out in doubles as below: digits
  // times 10^scale, negative where a "-" stands before digits that are not all 0.
  unsigned __int128 digits = 0;
  int scale = 0;
  bool negative = false;
};

// Reads a decimal number that fills the whole text:
//   blanks* [+-] (digits [. digits*] | . digits*) [(E|e) [+-] (digits | $ hexdigits)]
// The exponent lies in -63..63. The digits accumulate exactly into a whole number w of at
// most 1.7014118346e38; k = exponent - digits after the point lies in -74..38; the value is
// the double nearest w times (or divided by) the double nearest 10^|k|, at most
// 1.7014118346e38 in magnitude, read as 0 below 2.94e-39, never -0. The same on every machine.
NumberReading ReadNumber(TextView s);

// A reading's number exactly as written, in thousandths, rounded to the nearest whole number,
// halves away from zero (0.0005 gives 1, -0.0005 gives -1, 0.0004 gives 0, 519.925 gives
// 519925 where value * 1000 truncated gives 519924), held to the range of int64_t.
int64_t RoundedThousandths(const NumberReading& reading);

}  // namespace zorcheck

#endif  // ZORCHECK_PARSE_FIELD_CHECKS_H_
