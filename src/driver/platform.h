// What a run needs from the machine: the data file, the error file and the screen.
//
// The real platform (posix_platform) ends the run with a run-time error stop on any failure,
// so no operation returns one, except OpenInput, whose failure the run reports itself. A
// test fake keeps its files in memory. Names are passed exactly as formed from the argument.
#ifndef ZORCHECK_DRIVER_PLATFORM_H_
#define ZORCHECK_DRIVER_PLATFORM_H_

#include <cstdint>

#include "common/output.h"
#include "common/short_text.h"
#include "driver/line_reader.h"
#include "driver/screen.h"

namespace zorcheck {

class Platform : public InputSource {
 public:
  // Opens the data file for reading; false if that fails for any reason, the name being a
  // directory included.
  virtual bool OpenInput(TextView name) = 0;
  // InputSource::Read reads the open data file. Its size in bytes, 0 where unknown (a pipe).
  virtual uint64_t InputSize() = 0;
  virtual void CloseInput() = 0;
  // True if an existing file at name is the open data file (through a link, say).
  virtual bool IsInputFile(TextView name) = 0;

  // Creates or truncates the error file; ErrorOutput() then writes to it.
  virtual void CreateErrorFile(TextView name) = 0;
  // Flushes ErrorOutput() and closes the error file.
  virtual void CloseErrorFile() = 0;
  virtual Output& ErrorOutput() = 0;

  virtual Screen& ScreenOutput() = 0;
};

}  // namespace zorcheck

#endif  // ZORCHECK_DRIVER_PLATFORM_H_
