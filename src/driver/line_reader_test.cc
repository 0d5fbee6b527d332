/*
 * Runs LineReader over byte strings held in memory and compares the lines it gives with a table.
 * StringSource limits how much one read delivers, Lines collects the result, and the test repeats
 * each case with three pairs of read and buffer size, so that the same bytes take both the direct
 * and the piecewise way through ReadLine.
 */
#include "driver/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zorcheck {
namespace {

class StringSource : public InputSource {
 public:
  StringSource(std::string bytes, size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  size_t Read(char* buffer, size_t size) override {
    // Gives 0 once the bytes are used up, which LineReader takes as the end of the file; chunk
    // must therefore be at least 1.
    size_t n = std::min({size, chunk_, bytes_.size() - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t chunk_;
  size_t pos_ = 0;
};

std::vector<std::string> Lines(const std::string& bytes, size_t chunk, size_t buffer_size) {
  StringSource source(bytes, chunk);
  LineReader reader(source, buffer_size);
  // Holds copies, since the view from ReadLine is valid only until the next call.
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  return lines;
}

TEST(LineReader, CutsLinesAsTheFileFormatSays) {
  using L = std::vector<std::string>;
  // The longest line delivered whole. The overlong cases go on with y, so a character kept past
  // the limit shows up.
  const std::string x255(255, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    L lines;
  } cases[] = {
      {"empty file", "", {}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"no final line end", "a\r\nb", {"a", "b"}},
      {"two final line ends", "a\r\n\r\n", {"a", ""}},
      {"only a line end", "\r\n", {""}},
      {"LF only is one line", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"CR then LF later", "a\rb\nc\r", {"a", "b\nc"}},
      {"CR LF LF", "a\r\n\nb\r", {"a", "\nb"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"tabs and NUL are ordinary", std::string("a\t\0b\r", 5), {std::string("a\t\0b", 4)}},
      {"Ctrl-Z in a line",
       "ab\x1a"
       "cd\r\nef",
       {"ab"}},
      {"Ctrl-Z at a line start",
       "ab\r\n\x1a"
       "cd\r\n",
       {"ab"}},
      {"Ctrl-Z first",
       "\x1a"
       "ab",
       {}},
      {"Ctrl-Z after CR", "ab\r\x1a\n", {"ab"}},
      {"255 characters", x255 + "\r\nb", {x255, "b"}},
      {"256 characters", x255 + "y\r\nb", {x255, "b"}},
      {"long line's tail skipped through its LF",
       x255 + std::string(1000, 'y') + "\r\n\r\nb",
       {x255, "", "b"}},
      {"Ctrl-Z in a skipped tail",
       x255 + "yyy\x1a"
              "zz\r\nb",
       {x255}},
      {"no CR at all", std::string(300, 'a') + "\n" + "b", {std::string(255, 'a')}},
      {"bytes above 127", "\xff\xe4\r\n", {"\xff\xe4"}},
  };
  for (const Case& c : cases) {
    // Whole reads, then tiny reads and a tiny buffer that cut lines and line ends apart.
    EXPECT_EQ(Lines(c.bytes, 1 << 20, 1 << 16), c.lines) << c.name;
    // With one byte in the buffer a CR never has a byte after it, so lines are put together in
    // line_.
    EXPECT_EQ(Lines(c.bytes, 1, 1), c.lines) << c.name << " (1-byte reads)";
    // A read gives three bytes here: "ab" CR LF arrives as "ab" CR, then LF with what follows, so
    // the LF is skipped only after a refill.
    EXPECT_EQ(Lines(c.bytes, 3, 7), c.lines) << c.name << " (3-byte reads)";
  }
}

}  // namespace
}  // namespace zorcheck
