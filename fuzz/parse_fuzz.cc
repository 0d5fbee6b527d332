// Arbitrary bytes as a data file: the line reader and the record parser, as the driver feeds
// it. Every fault must give a well-formed error line, and nothing may read out of bounds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/string_sink.h"
#include "directory/directory.h"
#include "driver/line_reader.h"
#include "driver/run_check.h"
#include "fuzz_support.h"
#include "parse/record_parser.h"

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
  StringSink sink;
  auto out = std::make_unique<Output>(&sink);
  RunState run;
  run.InputName.Assign("FUZZ.DAT");
  run.ErrorFile = out.get();
  out->Put("General error list for FUZZ.DAT\r\n\r\n");
  Directory directory;
  directory.InitDirectory();
  RecordParser parser(run, directory);
  BytesSource source(data, size);
  LineReader reader(source, 16);
  while (!reader.AtEnd()) {
    ++run.LineNo;
    TextView line = reader.ReadLine();
    if (line.size() > 255) Fail("line longer than 255", line);
    parser.ParseRecord(PrepareLine(line, run.IsCommentLine));
  }
  parser.Flush();
  out->Flush();
  if (CheckErrorFile(sink.text, "FUZZ.DAT") != run.ErrorCount) Fail("error count", sink.text);
  return 0;
}
