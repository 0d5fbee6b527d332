// ReadNumber over arbitrary texts: a reading is 0 when it fails, and otherwise finite, within
// the largest magnitude, never -0 and never a tiny non-zero value. Texts of the accepted form
// are also compared with the C library's reading, which agrees within rounding.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "parse/field_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorcheck;
  std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 255));
  NumberReading r = ReadNumber(text);
  if (!r.ok) {
    if (r.value != 0) Fail("failed reading not 0", text);
    return 0;
  }
  if (!std::isfinite(r.value)) Fail("not finite", text);
  if (std::fabs(r.value) > 1.7014118346e38) Fail("too large", text);
  if (r.value == 0 && std::signbit(r.value)) Fail("-0", text);
  if (r.value != 0 && std::fabs(r.value) < 2.94e-39) Fail("tiny value kept", text);
  // Plain decimal texts (no "$" exponent) read close to what strtod reads.
  if (text.find('$') == std::string::npos) {
    std::string plain = text;
    size_t point = plain.find('.');
    if (point != std::string::npos &&
        (point + 1 == plain.size() || !std::isdigit(plain[point + 1]))) {
      plain.insert(point + 1, "0");  // "5." and "." read as 5.0 and .0
    }
    if (!plain.empty() && (plain[plain.find_first_not_of(" +-")] == '.')) {
      plain.insert(plain.find_first_not_of(" +-"), "0");
    }
    char* end = nullptr;
    double expected = std::strtod(plain.c_str(), &end);
    if (std::fabs(expected) < 2.94e-39) expected = 0;
    double tolerance = std::fabs(expected) * 1e-15;
    if (std::fabs(r.value - expected) > tolerance) Fail("differs from strtod", text);
  }
  return 0;
}
