#include "common/output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // FormatNumber writes no terminating zero, so the returned length bounds the string.
    EXPECT_EQ(std::string(digits, FormatNumber(c.n, digits)), c.text);
  }
}

TEST(Output, KeepsOrderAcrossTheBufferEdge) {
  StringSink sink;
  std::string expected;
  {
    auto out = std::make_unique<Output>(&sink);
    // Numbers and separators take 108890 bytes, so the 65536-byte buffer overflows once within
    // this loop.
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

// Keeps the sizes of the pieces it is given.
class PieceSink : public ByteSink {
 public:
  void Write(const char* data, size_t size) override {
    text.append(data, size);
    pieces.push_back(size);
  }
  std::string text;
  std::vector<size_t> pieces;
};

// Characters that meet a full buffer: it is handed on first, never holding more than it can.
TEST(Output, ACharacterMeetingAFullBufferFlushesIt) {
  PieceSink sink;
  auto out = std::make_unique<Output>(&sink);
  const std::string fill(Output::kCapacity - 1, 'f');
  out->Put(fill);
  // 'a' takes the last free place; 'b' finds the buffer full and sends 65536 bytes on, leaving
  // "bc" for the final Flush.
  for (char c : std::string("abc")) out->PutChar(c);
  out->Flush();
  EXPECT_EQ(sink.text, fill + "abc");
  EXPECT_EQ(sink.pieces, (std::vector<size_t>{Output::kCapacity, 2}));
}

// The sink gets the same pieces whatever the sizes of the Puts: whole lines at once, or
// characters one by one, or pieces larger than the buffer.
TEST(Output, HandsOnTheSamePiecesWhateverThePutSizes) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "   " + std::to_string(i) + ": ',' missing\r\n";
  text += std::string(3 * Output::kCapacity + 5, 'x');
  std::vector<size_t> expected;
  for (size_t put : {size_t{1}, size_t{7}, size_t{100}, Output::kCapacity + 1, text.size()}) {
    PieceSink sink;
    auto out = std::make_unique<Output>(&sink);
    for (size_t at = 0; at < text.size(); at += put) out->Put(TextView(text).substr(at, put));
    out->Flush();
    EXPECT_EQ(sink.text, text) << put;
    if (expected.empty()) expected = sink.pieces;
    EXPECT_EQ(sink.pieces, expected) << put;
  }
  EXPECT_EQ(expected.front(), Output::kCapacity);
}

// A large piece is handed on as it is once the buffer before it is full, and the text is
// that of Puts.
TEST(Output, PutPieceWritesTheSameTextAsPut) {
  const std::string large(Output::kCapacity, 'L');
  const std::string larger(3 * Output::kCapacity + 7, 'M');
  const std::string small(Output::kCapacity - 1, 's');
  const struct {
    std::vector<std::string> pieces;
    std::vector<size_t> handed;  // the sizes the sink sees
  } cases[] = {
      {{large}, {Output::kCapacity}},
      {{"head", larger, "tail"}, {Output::kCapacity, larger.size() - Output::kCapacity + 4, 4}},
      {{small, "ab", large, large}, {Output::kCapacity, Output::kCapacity, 1, large.size()}},
      {{"a", "b", small}, {Output::kCapacity, 1}},
  };
  for (const auto& c : cases) {
    PieceSink put_sink, piece_sink;
    auto put = std::make_unique<Output>(&put_sink);
    auto piece = std::make_unique<Output>(&piece_sink);
    for (const std::string& p : c.pieces) {
      put->Put(p);
      piece->PutPiece(p);
    }
    put->Flush();
    piece->Flush();
    EXPECT_EQ(piece_sink.text, put_sink.text);
    EXPECT_EQ(piece_sink.pieces, c.handed);
  }
}

}  // namespace
}  // namespace zorcheck
