// The platform on a POSIX system: files behind DOS-like names, the screen on standard output,
// and the run-time error stop.
//
// Names: "\" and "/" both separate directories; each component is looked up exactly, then
// case-insensitively (a-z/A-Z only; the first match in byte order wins). The error file
// reuses an existing case-insensitive match and is otherwise created under its name as formed.
//
// Any failed file or screen operation ends the process: "Runtime error NNN at LOCATION."
// CR LF on standard output and exit status NNN, after flushing what the error file still
// takes. One instance per process.
#ifndef ZORCHECK_PLATFORM_POSIX_PLATFORM_H_
#define ZORCHECK_PLATFORM_POSIX_PLATFORM_H_

#include <sys/stat.h>

#include <string>

#include "common/run_state.h"
#include "platform/platform.h"

namespace zorcheck {

// Errno of a failed operation as a run-time error number; creating marks a create, where a
// missing entry can only be a missing directory.
int RuntimeErrorNumber(int error, bool creating);

// Finds the path of an existing entry matching a DOS-like name, component by component.
// Returns 0, or the errno of the failure: ENOENT when the last component has no match,
// ENOTDIR when a directory of the path has none (or is no directory). A name that ends in a
// separator names a directory, so its last component is one of the path's directories.
int FindDosPath(TextView name, std::string& path);

class PosixPlatform : public Platform {
 public:
  PosixPlatform();
  ~PosixPlatform() override;

  // Ctrl-C sets a flag that the next read or poll acts on (a blocked read returns at once);
  // memory exhaustion stops with 203.
  void InstallHandlers();

  bool IsFile(TextView name) override;
  int OpenInput(TextView name) override;
  size_t Read(char* buffer, size_t size) override;
  size_t ReadAhead(char* buffer, size_t size, int& error) override;
  uint64_t InputSize() override;
  size_t ReadSize() override;
  [[noreturn]] void StopAtRead(int error) override;
  void CloseInput() override;
  bool IsInputFile(TextView name) override;
  TextView InputPath() override { return input_path_; }
  void CreateErrorFile(TextView name) override;
  void CloseErrorFile() override;
  Output& ErrorOutput() override { return error_output_; }
  bool IsErrorFile(TextView name, TextView error_name) override;
  bool RegularFileStart(TextView name, size_t size, std::string& start) override;
  Output& CreateOutputFile(TextView name) override;
  void CommitOutputFile() override;
  Screen& ScreenOutput() override { return screen_; }
  Output& DiagnosticOutput() override { return diagnostic_output_; }
  void PollInterrupt() override;
  // The CPUs of the affinity mask, lowered by a CPU quota of the control group.
  int UsableCores() override;

  // The location is the operation and its file ("write NET.ERR") or the operation alone
  // ("memory", name empty).
  [[noreturn]] void Stop(int number, TextView operation, TextView name);

 private:
  class FdSink : public ByteSink {
   public:
    // name: what a failed write is reported on ("write " name).
    FdSink(PosixPlatform* owner, int fd, TextView name) : owner_(owner), fd_(fd), name_(name) {}
    void Write(const char* data, size_t size) override;
    void SetFd(int fd, TextView name) {
      fd_ = fd;
      name_ = name;
    }
    // A Ctrl-C is acted on before each write, a blocked one included: for output files, whose
    // writes of a large network take seconds.
    void PollBeforeWrites() { polls_ = true; }

   private:
    PosixPlatform* owner_;
    int fd_;
    FileName name_;
    bool polls_ = false;
  };

  // Once per run, at a stop or a Ctrl-C: what the error file and the screen were handed.
  void FlushHandedOver();

  static constexpr int kNoFd = -1;  // no file open
  int input_fd_ = kNoFd;
  FileName input_name_;
  std::string input_path_;
  struct stat input_stat_ {};
  int error_fd_ = kNoFd;
  FileName error_name_;
  FdSink error_sink_;
  FdSink screen_sink_;
  Output error_output_;
  // The output file being written, the temporary name it is written under (empty when it
  // is written as it is), the name it takes at the commit (the file a symbolic link leads
  // to), and its buffer.
  int output_fd_ = kNoFd;
  std::string output_name_;
  std::string output_temp_;
  std::string output_place_;
  FdSink output_sink_;
  Output output_output_;
  FdSink diagnostic_sink_;
  Output diagnostic_output_;
  Screen screen_;
  bool stopping_ = false;
};

}  // namespace zorcheck

#endif  // ZORCHECK_PLATFORM_POSIX_PLATFORM_H_
