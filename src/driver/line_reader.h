// Line reading: the data file as a stream of bytes, none translated, cut into lines.
//
// A line ends at CR LF, at CR, or at LF: CR LF LF is a line end and an empty line, LF CR two
// line ends. Tab, NUL and every other byte are ordinary characters. The first byte 26
// (Ctrl-Z) ends the input, also inside the skipped tail of an overlong line. A line delivers
// at most 255 characters; the rest, through its line end, is skipped. A last line without a
// line end is still a line; a line end at the very end does not open a further one, so two
// final line ends give one empty last line.
#ifndef ZORCHECK_DRIVER_LINE_READER_H_
#define ZORCHECK_DRIVER_LINE_READER_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "common/short_text.h"
#include "platform/input_source.h"

namespace zorcheck {

// Bytes already in memory as an input: a chunk of the data file, read as a file of its own.
// The bytes are borrowed.
class MemorySource : public InputSource {
 public:
  explicit MemorySource(TextView bytes) : bytes_(bytes) {}
  size_t Read(char* buffer, size_t size) override {
    const size_t n = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  TextView bytes_;
};

// The first CR, LF or Ctrl-Z in p[0, n), or nullptr: the one search a line needs.
// FindLineStop looks at 16 bytes at a time where it can; FindLineStopPlain is the same
// search a byte at a time.
const char* FindLineStop(const char* p, size_t n);
const char* FindLineStopPlain(const char* p, size_t n);

class LineReader {
 public:
  // source is borrowed; buffer_size, at least 1, is the size of each read.
  LineReader(InputSource& source, size_t buffer_size);

  // True when no byte is left or the next byte is 26.
  bool AtEnd();
  // The next line, while AtEnd() is false; valid until the next call, which may reuse its
  // bytes.
  TextView ReadLine();
  // Whether the line ReadLine gave last was longer than 255 characters: the rest was skipped.
  bool LastLineCut() const { return cut_; }

 private:
  // Makes a byte available at pos_; false at the end of the file.
  bool Fill();

  InputSource& source_;
  std::unique_ptr<char[]> buffer_;
  size_t buffer_size_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool end_of_file_ = false;
  bool stopped_ = false;  // a byte 26 was met
  bool cut_ = false;
  int length_ = 0;
  char line_[kMaxTextLength];
};

}  // namespace zorcheck

#endif  // ZORCHECK_DRIVER_LINE_READER_H_
