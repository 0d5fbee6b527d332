// Where the data file's bytes come from: the two ways of reading it that the platform offers,
// a stream and reads ahead that hand a failure back, for whoever cuts them into lines.
#ifndef ZORCHECK_PLATFORM_INPUT_SOURCE_H_
#define ZORCHECK_PLATFORM_INPUT_SOURCE_H_

#include <cstddef>

namespace zorcheck {

// Bytes read in turn; Read returns 0 at the end of the file.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual size_t Read(char* buffer, size_t size) = 0;
};

// Where a chunk reader's bytes come from. ReadAhead returns 0 at the end of the file; a failed
// read returns 0 with error set to its run-time error number instead of ending the run, so
// that the lines read before it can be written first.
class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  virtual size_t ReadAhead(char* buffer, size_t size, int& error) = 0;
};

}  // namespace zorcheck

#endif  // ZORCHECK_PLATFORM_INPUT_SOURCE_H_
