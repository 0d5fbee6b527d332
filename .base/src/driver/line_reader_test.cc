/*
 * Checks line cutting by running LineReader over byte strings held in memory, and checks the block
 * search against the plain one. Lines feeds a StringSource through a reader and collects what
 * comes out, so each case is only bytes and expected lines. Read size and buffer size are
 * parameters, which lets one case reach both the path that hands out a line in place and the path
 * that joins it from pieces.
 */
#include "driver/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zorcheck {
namespace {

// Hands out at most chunk bytes a call, however much room the buffer has, so a test decides where
// reads cut the input. Once all bytes are given it returns 0, which the reader takes as the end of
// the file.
class StringSource : public InputSource {
 public:
  StringSource(std::string bytes, size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  size_t Read(char* buffer, size_t size) override {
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

// Copies each line into a string of its own, because the view from ReadLine does not outlive the
// next call on the reader.
std::vector<std::string> Lines(const std::string& bytes, size_t chunk, size_t buffer_size) {
  StringSource source(bytes, chunk);
  LineReader reader(source, buffer_size);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  return lines;
}

TEST(LineReader, CutsLinesAsTheFileFormatSays) {
  using L = std::vector<std::string>;
  // Exactly the longest line kept whole; one more character must be dropped without starting a new
  // line.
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
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      // A line feed ends a line too; after a CR it belongs to that line end.
      {"LF only", "a\nb\nc", {"a", "b", "c"}},
      {"final LF", "a\nb\n", {"a", "b"}},
      {"two final LFs", "a\nb\n\n", {"a", "b", ""}},
      {"only an LF", "\n", {""}},
      {"CR LF LF", "a\r\n\nb\r", {"a", "", "b"}},
      {"LF CR", "a\n\rb", {"a", "", "b"}},
      {"mixed", "a\r\nb\nc\rd\n\r\ne", {"a", "b", "c", "d", "", "e"}},
      {"final CR then LF", "a\rb\r\n", {"a", "b"}},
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
      {"Ctrl-Z after LF",
       "ab\n\x1a"
       "cd\n",
       {"ab"}},
      {"255 characters", x255 + "\r\nb", {x255, "b"}},
      {"256 characters", x255 + "y\r\nb", {x255, "b"}},
      {"long line's tail skipped through its LF",
       x255 + std::string(1000, 'y') + "\r\n\r\nb",
       {x255, "", "b"}},
      {"Ctrl-Z in a skipped tail",
       x255 + "yyy\x1a"
              "zz\r\nb",
       {x255}},
      {"256 characters ended by LF", x255 + "y\nb", {x255, "b"}},
      {"long line's tail skipped through its LF only",
       x255 + std::string(1000, 'y') + "\n\nb\n",
       {x255, "", "b"}},
      {"long line's tail skipped through CR LF, not a further LF",
       x255 + "yy\r\n\nb",
       {x255, "", "b"}},
      {"bytes above 127", "\xff\xe4\r\n", {"\xff\xe4"}},
  };
  for (const Case& c : cases) {
    // Whole reads, then tiny reads and a tiny buffer that cut lines and line ends apart.
    EXPECT_EQ(Lines(c.bytes, 1 << 20, 1 << 16), c.lines) << c.name;
    // With one byte in the buffer no line can be handed out in place, so every case goes through
    // the copying loop, and the LF after a CR always arrives in a later read.
    EXPECT_EQ(Lines(c.bytes, 1, 1), c.lines) << c.name << " (1-byte reads)";
    // Reads of 3 bytes mix both paths: "a\r\n" is handed out in place, while a line cut by a read
    // is joined from its parts.
    EXPECT_EQ(Lines(c.bytes, 3, 7), c.lines) << c.name << " (3-byte reads)";
  }
}

TEST(LineReader, FindLineStopAgreesWithThePlainSearch) {
  // Every length up to 40, the stop at every position, each kind of stop, and bytes that
  // differ from a stop in one bit (12, 14, 11, 27, 138, 154) around it.
  const char stops[] = {'\r', '\n', 26};
  const char near[] = {'\x0c', '\x0e', '\x0b', '\x1b', '\x8a', '\x9a', 'x'};
  // Length 40 gives two 16-byte blocks and a tail of 8, so stops fall in the first block, a later
  // block and the tail.
  for (size_t n = 0; n <= 40; ++n) {
    // When at equals n no stop is written, and both searches must return null.
    for (size_t at = 0; at <= n; ++at) {
      for (char stop : stops) {
        for (char filler : near) {
          std::string bytes(n, filler);
          if (at < n) bytes[at] = stop;
          // Catches a search that returns the last hit of a block instead of the first.
          if (at + 1 < n) bytes[at + 1] = '\r';  // a second stop after the first
          const char* p = bytes.data();
          EXPECT_EQ(FindLineStop(p, n), FindLineStopPlain(p, n)) << n << " " << at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zorcheck
