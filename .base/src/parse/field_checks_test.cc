#include "parse/field_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace zorcheck {
namespace {

// The plain definition: a callsign holds "-", digits and capital letters only.
bool IsBadCallsign(TextView s) {
  return s.find_first_not_of("-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") != TextView::npos;
}

TEST(ReadCallsign, AcceptsOnlyCallsignChars) {
  struct Case {
    TextView s;
    bool bad;
  } cases[] = {
      {"", false},       {"AB-1", false},
      {"DB0ABC", false}, {"0123456789-", false},
      {"AB/1", true},    {"ab1", false},
      {"AB 1", true},    {"AB1 ", true},
      {"A\tB", true},    {TextView("A\0", 2), true},
      {"\xc4", true},    {"@[`{", true},
  };
  for (const Case& c : cases) {
    ShortText<9> call;
    EXPECT_EQ(ReadCallsign(c.s, c.s.data() + c.s.size(), call), !c.bad) << c.s;
  }
}

// A callsign is read 16 characters at a time where the line goes on far enough, one at a time
// elsewhere; both must give what upper-casing, testing and cutting the field gives.
TEST(ReadCallsign, ReadsAsUpperCasedCutAndTested) {
  std::mt19937 random(11);
  const char chars[] = "-09AZaz@[`{/: #\x80\xff";
  for (int round = 0; round < 20000; ++round) {
    const size_t n = random() % 20, after = random() % 20;
    std::string line(n + after, 'x');
    for (char& c : line) c = chars[random() % (sizeof chars - 1)];
    if (round % 2 == 0) {  // mostly good callsigns
      for (size_t i = 0; i < n; ++i) line[i] = "-0Aa9Zz"[random() % 7];
    }
    TextView field(line.data(), n);
    std::string upper(field);
    for (char& c : upper) c = UpperCaseChar(c);
    const bool good = !IsBadCallsign(upper);
    for (const char* end : {line.data() + n, line.data() + line.size()}) {
      ShortText<9> call("junk");
      ASSERT_EQ(ReadCallsign(field, end, call), good) << upper;
      // Byte for byte, room included: the lookup table compares callsigns so.
      ShortText<9> expected(upper);
      if (good) {
        ASSERT_EQ(std::memcmp(&call, &expected, sizeof call), 0) << upper;
      }
    }
  }
}

TEST(ReadNumber, AcceptedFormsAndValues) {
  const std::string one_and_38_zeros = "1." + std::string(38, '0');
  struct Case {
    std::string s;
    double value;
  } cases[] = {
      {"144.800", 144.8},
      {"-3", -3},
      {"+.5", 0.5},
      {"5.", 5},
      {".", 0},
      {"-.", 0},
      {"  7", 7},
      {"1E3", 1000},
      {"1e+3", 1000},
      {"1E$A", 1e10},
      {"1e$a", 1e10},
      {"1E$F", 1e15},
      {"1e$f", 1e15},
      {"1E$9", 1e9},
      {"1E$10", 1e16},
      {"1E-$1", 0.1},
      {"2.5E-1", 0.25},
      {"1E-40", 0},
      {".E5", 0},
      {"0E38", 0},
      {"-0", 0},
      {one_and_38_zeros, 1},
      {"000000000000000000000000000000000000000000000001", 1},
      {"1.7014118346E38", 1.7014118346e38},
      {"." + std::string(27, '0') + "1E63", 1e35},  // the largest exponent
      {"4.0000000000001", 4.0000000000001},
      {"3E-39", 3e-39},
      {"2.94E-39", 2.94e-39},  // the smallest value kept
      {"2.9E-39", 0},
  };
  for (const Case& c : cases) {
    NumberReading r = ReadNumber(c.s);
    EXPECT_TRUE(r.ok) << c.s;
    EXPECT_EQ(r.value, c.value) << c.s;
    EXPECT_FALSE(std::signbit(r.value) && r.value == 0) << c.s << " reads as -0";
  }
  EXPECT_GT(ReadNumber("4.0000000000001").value, 4.0);
}

TEST(ReadNumber, RejectedTexts) {
  const std::string one_and_39_zeros = "1." + std::string(39, '0');
  const char* plain[] = {
      "",      " ",     "+",    "-",    "E5",   "1E",    "1E+",  "1..5", "5 ",    "1,5",
      "$10",   "0x10",  "1E64", "2E38", "0E39", "1E$40", "1 5",  "5\t",  "5MHz",  "1E5.",
      "e",     ".e",    "1E$",  "1E$G", "1e$g", "1E$Z",  "1e$z", "++1",  "1E++1", "1.7014118347E38",
      "1E-75", "1E-64", "4:",   "1/",   ":",    "1E:",
  };
  for (const char* s : plain) {
    NumberReading r = ReadNumber(s);
    EXPECT_FALSE(r.ok) << s;
    EXPECT_EQ(r.value, 0) << s;
  }
  EXPECT_FALSE(ReadNumber(one_and_39_zeros).ok);
  // The whole number limit holds even when the scaled value would be small.
  EXPECT_FALSE(ReadNumber("." + std::string(40, '9')).ok);
  EXPECT_FALSE(ReadNumber("170141183460000000000000000000000000001").ok);
  EXPECT_TRUE(ReadNumber("170141183460000000000000000000000000000").ok);
  // k below -74 fails even for zero.
  EXPECT_FALSE(ReadNumber("0." + std::string(75, '0')).ok);
  EXPECT_TRUE(ReadNumber("0." + std::string(74, '0')).ok);
}

// A text that lies at the front of a longer one reads as the same characters alone: nothing
// after its end is read (the copy alone fills a buffer of its size, so that a read past it
// shows under the sanitizers).
TEST(ReadNumber, ReadsNothingPastTheText) {
  std::mt19937 random(5);
  const char chars[] = "0123456789.+-Ee$aF ";
  for (int round = 0; round < 20000; ++round) {
    std::string line(1 + random() % 12, '0');
    for (char& c : line) c = chars[random() % (sizeof chars - 1)];
    const size_t n = random() % (line.size() + 1);
    std::unique_ptr<char[]> alone(new char[n == 0 ? 1 : n]);
    std::memcpy(alone.get(), line.data(), n);
    NumberReading in_line = ReadNumber(TextView(line.data(), n));
    NumberReading copy = ReadNumber(TextView(alone.get(), n));
    ASSERT_EQ(in_line.ok, copy.ok) << line << " " << n;
    ASSERT_EQ(in_line.value, copy.value) << line << " " << n;
  }
}

// Plain fields (digits and one point) take a shorter way; a leading blank sends the same
// text the general way, which must give the same double, bit for bit.
TEST(ReadNumber, PlainFieldsReadAsTheGeneralWay) {
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string s(1 + random() % 19, '0');
    for (char& c : s) c = static_cast<char>('0' + random() % 10);
    if (random() % 4 != 0) s[random() % s.size()] = '.';
    NumberReading plain = ReadNumber(s), general = ReadNumber(" " + s);
    ASSERT_EQ(plain.ok, general.ok) << s;
    ASSERT_EQ(std::memcmp(&plain.value, &general.value, sizeof(double)), 0) << s;
  }
  EXPECT_EQ(ReadNumber(".").ok, ReadNumber(" .").ok);
  EXPECT_EQ(ReadNumber("5.").value, 5.0);
  EXPECT_EQ(ReadNumber(".5").value, 0.5);
}

}  // namespace
}  // namespace zorcheck
