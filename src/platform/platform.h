// What a run needs from the machine: the data file, the error file and the screen.
//
// The real platform (posix_platform) ends the run with a run-time error stop on any failure,
// so no operation returns one, except OpenInput, whose failure the run reports itself. A
// Ctrl-C, SIGTERM or SIGHUP ends the run at the next PollInterrupt or Read. A test fake keeps
// its files in memory. Names are passed exactly as formed from the argument.
#ifndef ZORCHECK_PLATFORM_PLATFORM_H_
#define ZORCHECK_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/output.h"
#include "common/short_text.h"
#include "platform/input_source.h"
#include "platform/screen.h"

namespace zorcheck {

class Platform : public InputSource, public ChunkSource {
 public:
  // True if name is an existing file that is not a directory.
  virtual bool IsFile(TextView name) = 0;
  // Opens the data file for reading: 0, or the DOS error number of the failure: 2 not found
  // (a directory too), 3 a directory of the path missing, 4 too many open files, 5 access
  // denied, 162 anything else.
  virtual int OpenInput(TextView name) = 0;
  // InputSource::Read reads the open data file, ChunkSource::ReadAhead too, handing a failure
  // back. Its size in bytes, 0 where unknown (a pipe).
  virtual uint64_t InputSize() = 0;
  // The size of each read of the data file.
  virtual size_t ReadSize() = 0;
  // Ends the run with the run-time error stop that Read gives for a read that failed with
  // this number.
  [[noreturn]] virtual void StopAtRead(int error) = 0;
  // Closes the data file that OpenInput opened.
  virtual void CloseInput() = 0;
  // True if an existing file at name is the open data file (through a link, say).
  virtual bool IsInputFile(TextView name) = 0;
  // The path of the open data file as found on disk (its spelling there, which may differ in
  // case from the name as formed), for an editor to open.
  virtual TextView InputPath() = 0;

  // Creates or truncates the error file; ErrorOutput() then writes to it.
  virtual void CreateErrorFile(TextView name) = 0;
  // Flushes ErrorOutput() and closes the error file that CreateErrorFile made.
  virtual void CloseErrorFile() = 0;
  virtual Output& ErrorOutput() = 0;

  // True if a file written at name (as written, not looked up as the data file names are)
  // would be the error file named error_name: the same existing file or, while either is
  // still to be made, the same name in any case in the same directory.
  virtual bool IsErrorFile(TextView name, TextView error_name) = 0;
  // True if name (as written, through symbolic links) is an existing regular file; start is
  // then its first bytes, up to size of them, none where it cannot be read.
  virtual bool RegularFileStart(TextView name, size_t size, std::string& start) = 0;
  // Another output file (a map page, GeoJSON), one at a time, under its name as written. It
  // is written under a temporary name beside name and takes name only at CommitOutputFile,
  // so that it is never found half written; where name is a symbolic link to a file, the
  // file it leads to is replaced so, and the link stays. A device or pipe (/dev/stdout) is
  // written as it is. Failures are run-time error stops on name.
  virtual Output& CreateOutputFile(TextView name) = 0;
  virtual void CommitOutputFile() = 0;

  virtual Screen& ScreenOutput() = 0;
  // Standard error, for diagnostics beside the screen: LF-ended lines, flushed at the end of
  // the run, at a run-time error stop and at a Ctrl-C. A failed write is a run-time error
  // stop on "write standard error".
  virtual Output& DiagnosticOutput() = 0;

  // After a Ctrl-C: flushes what was handed to the error file, the screen and standard
  // error, removes an output file not yet committed and ends the run with status 255. After
  // SIGTERM or SIGHUP the same, but the run then ends by that signal. Otherwise does nothing.
  virtual void PollInterrupt() = 0;

  // The number of cores the process may use.
  virtual int UsableCores() = 0;
};

}  // namespace zorcheck

#endif  // ZORCHECK_PLATFORM_PLATFORM_H_
