// Arbitrary bytes as a data file: the line reader and the record parser, as the driver feeds
// it. Every fault must give a well-formed error line, and nothing may read out of bounds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "directory/directory.h"
#include "driver/line_reader.h"
#include "fuzz_support.h"
#include "parse/record_parser.h"
#include "testing/memory_report.h"

namespace {

class BytesSource : public zorcheck::InputSource {
 public:
  BytesSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(char* buffer, size_t size) override {
    // Short reads, so that lines and line ends fall across reads.
    size_t n = std::min({size, size_ - pos_, static_cast<size_t>(7)});
    std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorcheck;
  MemoryReport report;
  report.out->Put("General error list for FUZZ.DAT\r\n\r\n");
  Directory directory;
  directory.InitDirectory(0);
  RecordParser parser(report.run, directory);
  BytesSource source(data, size);
  LineReader reader(source, 16);
  for (int64_t line_no = 1; !reader.AtEnd(); ++line_no) {
    TextView line = reader.ReadLine();
    if (line.size() > 255) Fail("line longer than 255", line);
    bool is_comment_line = false;
    line = PrepareLine(line, is_comment_line);
    parser.ParseRecord(line, line_no, is_comment_line);
  }
  parser.Flush();
  const std::string& file = report.Text();
  if (CheckErrorFile(file, "FUZZ.DAT") != report.run.ErrorCount) Fail("error count", file);
  return 0;
}
