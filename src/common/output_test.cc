#include "common/output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/string_sink.h"

namespace zorcheck {
namespace {

TEST(Output, FormatsNumbersPlainly) {
  struct Case {
    int64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-5, "-5"},
      {32768, "32768"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    char digits[24];
    EXPECT_EQ(std::string(digits, FormatNumber(c.n, digits)), c.text);
  }
}

TEST(Output, KeepsOrderAcrossTheBufferEdge) {
  StringSink sink;
  std::string expected;
  {
    auto out = std::make_unique<Output>(&sink);
    for (int i = 0; i < 20000; ++i) {
      out->PutNumber(i);
      out->PutChar('\r');
      expected += std::to_string(i) + "\r";
    }
    std::string big(Output::kCapacity + 10, 'b');
    out->Put(big);
    expected += big;
    out->Put("end");
    expected += "end";
    out->Flush();
  }
  EXPECT_EQ(sink.text, expected);
}

}  // namespace
}  // namespace zorcheck
