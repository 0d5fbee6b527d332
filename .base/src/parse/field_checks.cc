#include "parse/field_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zorcheck {
namespace {

constexpr double kLargest = 1.7014118346e38;
constexpr double kSmallest = 2.94e-39;
constexpr int kMaxExponent = 63;
constexpr int kMinScale = -74;
constexpr int kMaxScale = 38;

using Whole = unsigned __int128;
// 1.7014118346e38 as a whole number: 17014118346 * 10^28.
constexpr Whole kLargestWhole =
    static_cast<Whole>(17014118346ull) * 10000000000000000000ull * 1000000000ull;

// The doubles nearest 10^0 .. 10^74, as the literals give them.
constexpr double kPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14,
    1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29,
    1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39, 1e40, 1e41, 1e42, 1e43, 1e44,
    1e45, 1e46, 1e47, 1e48, 1e49, 1e50, 1e51, 1e52, 1e53, 1e54, 1e55, 1e56, 1e57, 1e58, 1e59,
    1e60, 1e61, 1e62, 1e63, 1e64, 1e65, 1e66, 1e67, 1e68, 1e69, 1e70, 1e71, 1e72, 1e73, 1e74};
static_assert(sizeof(kPowersOfTen) / sizeof(double) == -kMinScale + 1, "one power per scale");

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The whole number of a reading, kept in 64 bits while it has at most 18 digits (leading
// zeros not counted) and in 128 bits after that.
struct Accumulator {
  uint64_t small = 0;
  Whole big = 0;
  bool is_big = false;

  // Adds a digit; false once the number would pass the largest whole number.
  bool Add(int digit) {
    if (!is_big) {
      if (small < 100000000000000000ull) {
        small = small * 10 + digit;
        return true;
      }
      big = small;
      is_big = true;
    }
    if (big > (kLargestWhole - digit) / 10) return false;
    big = big * 10 + digit;
    return true;
  }
  double Nearest() const { return is_big ? static_cast<double>(big) : static_cast<double>(small); }
};

// The callsign alphabet: "-", the digits and the capital letters. (ReadShortCallsign tests
// the same ranges 16 characters at a time.)
constexpr bool IsCallsignChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Each byte's capital (a to z upper-cased, all else as it is) where that is a callsign
// character, 0 where it is not: upper-casing and testing a callsign in one look-up.
constexpr std::array<char, 256> kUpperCallsignChar = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    char upper = UpperCaseChar(static_cast<char>(c));
    t[c] = IsCallsignChar(upper) ? upper : 0;
  }
  return t;
}();

// The callsign from its first 9 characters, already upper-cased: the first 8 in head, the
// first in its lowest byte, zeros past the text.
void StoreCallsign(uint64_t head, char ninth, size_t n, ShortText<9>& call) {
  unsigned __int128 chars = head | static_cast<unsigned __int128>(static_cast<uint8_t>(ninth))
                                       << 64;
  call.AssignWords(chars, static_cast<int>(std::min<size_t>(n, 9)));
}

#ifdef __SSE2__
// 16 characters at once: the field's first 16 with what follows it in the line, tested for
// the ranges of IsCallsignChar after upper-casing.
bool ReadShortCallsign(const char* p, size_t n, ShortText<9>& call) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // x in lo..hi: shifted so that lo falls on -128, x is below -128 + (hi - lo) + 1.
  auto in = [](__m128i x, char lo, char hi) {
    __m128i shifted = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + (hi - lo) + 1)));
  };
  const __m128i letter = in(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');  // either case
  const __m128i good =
      _mm_or_si128(_mm_or_si128(letter, in(v, '0', '9')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
  const unsigned field_mask = (1u << n) - 1;
  if ((~static_cast<unsigned>(_mm_movemask_epi8(good)) & field_mask) != 0) return false;
  const __m128i upper = _mm_andnot_si128(_mm_and_si128(letter, _mm_set1_epi8(0x20)), v);
  uint64_t head = static_cast<uint64_t>(_mm_cvtsi128_si64(upper));
  char ninth = static_cast<char>(_mm_extract_epi16(upper, 4) & 0xFF);
  if (n < 8) head &= (uint64_t{1} << (8 * n)) - 1;
  if (n < 9) ninth = 0;
  StoreCallsign(head, ninth, n, call);
  return true;
}
#endif

}  // namespace

bool ReadCallsign(TextView field, const char* readable_end, ShortText<9>& call) {
  const size_t n = field.size();
#ifdef __SSE2__
  if (n <= 16 && readable_end - field.data() >= 16) {
    return ReadShortCallsign(field.data(), n, call);
  }
#else
  (void)readable_end;
#endif
  uint64_t head = 0;
  char ninth = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = kUpperCallsignChar[static_cast<uint8_t>(field[i])];
    if (c == 0) return false;  // one bad character decides
    if (i < 8) {
      head |= uint64_t{static_cast<uint8_t>(c)} << (8 * i);
    } else if (i == 8) {
      ninth = c;
    }
  }
  StoreCallsign(head, ninth, n, call);
  return true;
}

namespace {

// Most fields are plain: digits with at most one point, as in 144.800, 25 or 1. Up to 18
// digits their whole number is exact in 64 bits, and the general reading comes to the same
// value; anything else is left to it.
bool ReadPlainNumber(TextView s, double& value) {
  const size_t n = s.size();
  if (n == 0 || n > 18) return false;
  uint64_t whole = 0;
  size_t point = n;
  for (size_t i = 0; i < n; ++i) {
    unsigned digit = static_cast<unsigned char>(s[i]) - '0';
    if (digit <= 9) {
      whole = whole * 10 + digit;
    } else if (s[i] == '.' && point == n) {
      point = i;
    } else {
      return false;
    }
  }
  const int fraction_digits = point == n ? 0 : static_cast<int>(n - 1 - point);
  value = static_cast<double>(whole) / kPowersOfTen[fraction_digits];
  return true;
}

}  // namespace

NumberReading ReadNumber(TextView s) {
  const NumberReading fail;
  if (double plain; ReadPlainNumber(s, plain)) return NumberReading{plain, true};
  size_t i = 0;
  const size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;

  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

  Accumulator w;
  bool whole_digits = false;
  while (i < n && IsDigit(s[i])) {
    if (!w.Add(s[i++] - '0')) return fail;
    whole_digits = true;
  }
  bool point = false;
  int fraction_digits = 0;
  if (i < n && s[i] == '.') {
    point = true;
    ++i;
    while (i < n && IsDigit(s[i])) {
      if (!w.Add(s[i++] - '0')) return fail;
      ++fraction_digits;
    }
  }
  if (!whole_digits && !point) return fail;

  int exponent = 0;
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
    int base = 10;
    if (i < n && s[i] == '$') {
      base = 16;
      ++i;
    }
    bool exponent_digits = false;
    while (i < n) {
      int digit = base == 16 ? HexValue(s[i]) : (IsDigit(s[i]) ? s[i] - '0' : -1);
      if (digit < 0) break;
      exponent = exponent * base + digit;
      if (exponent > kMaxExponent) return fail;
      exponent_digits = true;
      ++i;
    }
    if (!exponent_digits) return fail;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != n) return fail;

  // fraction_digits is at most 255, so k cannot overflow.
  int k = exponent - fraction_digits;
  if (k < kMinScale || k > kMaxScale) return fail;
  double whole = w.Nearest();
  double value = k >= 0 ? whole * kPowersOfTen[k] : whole / kPowersOfTen[-k];
  if (std::fabs(value) > kLargest) return fail;
  if (std::fabs(value) < kSmallest) value = 0;
  if (negative && value != 0) value = -value;
  return NumberReading{value, true};
}

}  // namespace zorcheck
