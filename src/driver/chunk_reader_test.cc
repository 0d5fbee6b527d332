#include "driver/chunk_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/line_reader.h"

namespace zorcheck {
namespace {

// Lines read straight from the rules of the file format, over the whole input at once; with
// mark_cut, a line longer than 255 characters is marked by a "|" after its first 255.
std::vector<std::string> ReferenceLines(std::string bytes, bool mark_cut = false) {
  bytes = bytes.substr(0, bytes.find('\x1a'));  // the first Ctrl-Z ends the input
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t start = i;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    lines.push_back(bytes.substr(start, std::min<size_t>(i - start, kMaxTextLength)));
    if (mark_cut && i - start > kMaxTextLength) lines.back() += '|';
    if (i < bytes.size())
      i += bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
  }
  return lines;
}

// Reads of the given size or shorter; reads fail from fail_at on, with error 162.
class StringSource : public ChunkSource {
 public:
  StringSource(std::string bytes, size_t fail_at) : bytes_(std::move(bytes)), fail_at_(fail_at) {}
  size_t ReadAhead(char* buffer, size_t size, int& error) override {
    if (pos_ >= fail_at_) {
      error = 162;
      return 0;
    }
    size_t n = std::min(
        {size, bytes_.size() - pos_, pos_ % 3 == 0 ? size : size / 2 + 1, fail_at_ - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  size_t Consumed() const { return pos_; }

 private:
  std::string bytes_;
  size_t fail_at_;
  size_t pos_ = 0;
};

// A chunk's lines as the line reader gives them, the chunk read as a file of its own; with
// mark_cut, a line the reader cut is marked by a "|" after it.
std::vector<std::string> LineReaderLines(TextView bytes, bool mark_cut = false) {
  MemorySource source(bytes);
  LineReader reader(source, 64);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) {
    lines.emplace_back(reader.ReadLine());
    if (mark_cut && reader.LastLineCut()) lines.back() += '|';
  }
  return lines;
}

// The input's chunks at one read size, each split by the reference as a file of its own.
struct Chunked {
  std::vector<std::string> lines;
  std::vector<std::string> marked_lines;  // cut lines marked, as the chunks' reader finds them
  bool line_reader_agrees = true;
  bool counts_agree = true;
  bool last_marked_once = true;
  bool only_the_last_empty = true;  // every chunk but the last holds a line
  size_t longest_line = 0;          // of the bytes the chunks keep
  size_t consumed = 0;
  int read_error = 0;  // of the last chunk
};

Chunked ReadInChunks(const std::string& bytes, size_t read_size,
                     size_t fail_at = std::string::npos) {
  StringSource source(bytes, fail_at);
  ChunkReader reader(source, read_size);
  Chunked result;
  Chunk chunk;
  int lasts = 0;
  while (reader.Next(chunk)) {
    std::vector<std::string> lines = ReferenceLines(std::string(chunk.View()));
    if (static_cast<int64_t>(lines.size()) != chunk.lines) result.counts_agree = false;
    if (LineReaderLines(chunk.View()) != lines) result.line_reader_agrees = false;
    result.lines.insert(result.lines.end(), lines.begin(), lines.end());
    std::vector<std::string> marked = LineReaderLines(chunk.View(), true);
    result.marked_lines.insert(result.marked_lines.end(), marked.begin(), marked.end());
    lasts += chunk.last;
    if (!chunk.last && chunk.lines == 0) result.only_the_last_empty = false;
    size_t run = 0;
    for (char c : chunk.View()) {
      run = c == '\r' || c == '\n' ? 0 : run + 1;
      result.longest_line = std::max(result.longest_line, run);
    }
    if (lasts > 0 && !chunk.last) result.last_marked_once = false;
    result.read_error = chunk.read_error;
  }
  result.last_marked_once = result.last_marked_once && lasts == 1;
  result.consumed = source.Consumed();
  return result;
}

TEST(ChunkReader, ReferenceFollowsTheLineEndRules) {
  using L = std::vector<std::string>;
  const std::string x300(300, 'x');
  struct Case {
    std::string bytes;
    L lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\x1a\r\nb", {"a"}},
      {"a\r\n\x1a"
       "b",
       {"a"}},
      {x300 + "\nb", {std::string(255, 'x'), "b"}},
      {x300 + "\x1a\nb", {std::string(255, 'x')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReferenceLines(c.bytes), c.lines) << c.bytes;
    EXPECT_EQ(LineReaderLines(c.bytes), c.lines) << c.bytes;  // the whole input as one chunk
  }
}

// Random inputs rich in line ends, Ctrl-Z and overlong lines, read at every read size: the
// chunks hold the lines of the whole input, each chunk counts its own, the line reader reads
// each chunk as the reference does, no chunk but the last is empty, of a longer line a chunk
// keeps no more than 256 characters and a read's worth, which still tell the line reader that
// the line is cut, and nothing after a Ctrl-Z is read.
TEST(ChunkReader, ChunksHoldTheLinesOfTheWholeInputAtEveryReadSize) {
  std::mt19937 random(14);
  const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\r', '\n', '\x1a'};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const size_t size = random() % 700;
    const bool with_ctrl_z = round % 4 == 0;
    while (bytes.size() < size) {
      if (random() % 40 == 0) {
        bytes.append(250 + random() % 20, 'l');  // around the 255 cut
        continue;
      }
      char c = alphabet[random() % (with_ctrl_z ? 8 : 7)];
      bytes += c;
    }
    const std::vector<std::string> expected = ReferenceLines(bytes);
    const size_t ctrl_z = bytes.find('\x1a');
    for (size_t read_size = 1; read_size <= bytes.size() + 1; ++read_size) {
      Chunked chunked = ReadInChunks(bytes, read_size);
      ASSERT_EQ(chunked.lines, expected) << round << " " << read_size;
      EXPECT_EQ(chunked.marked_lines, ReferenceLines(bytes, true)) << round << " " << read_size;
      EXPECT_TRUE(chunked.counts_agree) << round << " " << read_size;
      EXPECT_TRUE(chunked.line_reader_agrees) << round << " " << read_size;
      EXPECT_TRUE(chunked.last_marked_once) << round << " " << read_size;
      EXPECT_TRUE(chunked.only_the_last_empty) << round << " " << read_size;
      EXPECT_LE(chunked.longest_line, kMaxTextLength + 1 + read_size) << round << " " << read_size;
      if (ctrl_z != std::string::npos) {
        EXPECT_LE(chunked.consumed, ctrl_z + read_size) << round << " " << read_size;
      }
    }
  }
}

// A read that fails ends the input after the lines whose line ends came before it, the lines
// reading line by line would have handed out, and the last chunk names the failure.
TEST(ChunkReader, AFailedReadEndsTheInputAfterTheWholeLinesBeforeIt) {
  std::mt19937 random(162);
  const char alphabet[] = {'a', ' ', '\r', '\n'};
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 60, 'a');
    for (char& c : bytes) c = alphabet[random() % 4];
    for (size_t fail_at = 0; fail_at <= bytes.size(); ++fail_at) {
      const std::string before = bytes.substr(0, fail_at);
      const std::vector<std::string> expected =
          ReferenceLines(before.substr(0, WholeLinesLength(before, false)));
      for (size_t read_size : {1, 2, 5, 64}) {
        Chunked chunked = ReadInChunks(bytes, read_size, fail_at);
        EXPECT_EQ(chunked.lines, expected) << bytes << " " << fail_at << " " << read_size;
        EXPECT_EQ(chunked.read_error, 162) << bytes << " " << fail_at << " " << read_size;
        EXPECT_TRUE(chunked.last_marked_once);
      }
    }
  }
  // A lone LF at the end is a whole line end; a CR may be the front of a CR LF.
  EXPECT_EQ(ReadInChunks("a\nb\n", 64, 4).lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ReadInChunks("a\nb\r\n", 64, 4).lines, (std::vector<std::string>{"a"}));
}

TEST(ChunkReader, CountLinesAgreesWithThePlainCount) {
  std::mt19937 random(10);
  const char alphabet[] = {'a', '\r', '\n', ' '};
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 100, 'a');
    for (char& c : bytes) c = alphabet[random() % 4];
    for (bool at_end : {false, true}) {
      EXPECT_EQ(CountLines(bytes, at_end), CountLinesPlainly(bytes, at_end)) << bytes;
    }
  }
  // Long runs of line ends, as many in each byte column as a byte counter can hold and more.
  for (const std::string unit : {"\n", "\r", "\r\n", "\n\r", "a\n"}) {
    for (size_t size : {4096, 4113, 4200, 10000}) {
      std::string bytes;
      while (bytes.size() < size) bytes += unit;
      for (bool at_end : {false, true}) {
        EXPECT_EQ(CountLines(bytes, at_end), CountLinesPlainly(bytes, at_end))
            << bytes.size() << " bytes of " << unit.size() << "-byte units";
      }
    }
  }
}

}  // namespace
}  // namespace zorcheck
