#include "platform/posix_platform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "parallel/usable_cores.h"
#include "parallel/worker_pool.h"

namespace zorcheck {
namespace {

PosixPlatform* g_platform = nullptr;
// The signal that asked the run to end (SIGINT, SIGTERM or SIGHUP); 0 while none has.
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int signal_number) {
  g_interrupted = signal_number;
}

void OnOutOfMemory() {
  // A worker thread hands the failure to the thread that writes the screen and stops the run.
  if (WorkerPool::OnWorkerThread()) throw std::bad_alloc();
  g_platform->Stop(203, "memory", "");
}

// The whole contents of a kernel file (under /proc or a cgroup mount), none if it cannot be
// read. Whole: a host with many mounts has a long mountinfo.
std::optional<std::string> ReadSystemFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return std::move(text).str();
}

int64_t NowMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

bool SameIgnoringCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The entry of directory dir (empty: the current one) that matches component: the exact
// name if it exists, otherwise the first case-insensitive match in byte order. Returns 0,
// or the errno of the failure: ENOENT when nothing matches.
int FindComponent(const std::string& dir, TextView component, std::string& found) {
  std::string exact = dir + std::string(component);
  struct stat st;
  if (stat(exact.c_str(), &st) == 0) {
    found = exact;
    return 0;
  }
  if (errno != ENOENT) return errno;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return errno;
  std::string best;
  bool any = false;
  while (dirent* e = readdir(d)) {
    TextView entry(e->d_name);
    if (SameIgnoringCase(entry, component) && (!any || entry < TextView(best))) {
      best = std::string(entry);
      any = true;
    }
  }
  closedir(d);
  if (!any) return ENOENT;
  found = dir + best;
  return 0;
}

std::vector<TextView> SplitPath(TextView name, bool& absolute) {
  std::vector<TextView> parts;
  absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The error file's path: its directories found like any name, the file itself reusing an
// existing case-insensitive match and otherwise named as formed.
std::string ErrorFilePath(TextView name) {
  bool absolute = false;
  std::vector<TextView> parts = SplitPath(name, absolute);
  std::string path = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string found;
    if (FindComponent(path, parts[i], found) == 0) {
      path = found;
    } else {
      path += std::string(parts[i]);  // missing: the create reports it
    }
    if (i + 1 < parts.size()) path += "/";
  }
  return path;
}

}  // namespace

int RuntimeErrorNumber(int error, bool creating) {
  switch (error) {
    case ENOENT:
      return creating ? 3 : 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
      return 5;
    case ENOSPC:
    case EDQUOT:
      return 101;
    case EROFS:
      return 150;
    default:
      return 162;
  }
}

int FindDosPath(TextView name, std::string& path) {
  bool absolute = false;
  std::vector<TextView> parts = SplitPath(name, absolute);
  path.assign(absolute ? 1 : 0, '/');
  if (parts.empty()) return absolute ? 0 : ENOENT;
  // A name that ends in a separator names a directory: every component is one.
  const bool directory = name.back() == '/' || name.back() == '\\';
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const int error = FindComponent(path, parts[i], path);
    // A directory of the path that is missing, or is no directory, leaves the path missing.
    if (error == ENOENT && (!last || directory)) return ENOTDIR;
    if (error != 0) return error;
    if (!last) path += "/";
  }
  struct stat st;
  if (directory && (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return ENOTDIR;
  return 0;
}

PosixPlatform::PosixPlatform()
    : error_sink_(this, kNoFd, ""),
      screen_sink_(this, STDOUT_FILENO, "screen"),
      error_output_(&error_sink_),
      output_sink_(this, kNoFd, ""),
      output_output_(&output_sink_),
      diagnostic_sink_(this, STDERR_FILENO, "standard error"),
      diagnostic_output_(&diagnostic_sink_),
      screen_(&screen_sink_, isatty(STDOUT_FILENO) != 0, &NowMs) {
  g_platform = this;
  output_sink_.PollBeforeWrites();
}

PosixPlatform::~PosixPlatform() {
  g_platform = nullptr;
}

void PosixPlatform::InstallHandlers() {
  // No flags: without SA_RESTART a blocked read returns, and the run sees the flag.
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // Asked to end by the system or a closed terminal: ended the same way, with no output file
  // half written left behind, and then by that signal, as the one who sent it expects.
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A closed pipe on standard output is a failed screen write, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  std::set_new_handler(&OnOutOfMemory);
}

void PosixPlatform::FlushHandedOver() {
  if (stopping_) return;
  stopping_ = true;
  // What was handed to the error file goes to it where it still takes it.
  if (error_fd_ >= 0) error_output_.Flush();
  screen_.Flush();
  diagnostic_output_.Flush();
  // An output file half written is not left behind.
  if (!output_temp_.empty()) unlink(output_temp_.c_str());
}

void PosixPlatform::Stop(int number, TextView operation, TextView name) {
  FlushHandedOver();
  char message[kMaxTextLength + 64];
  int n = 0;
  auto put = [&](TextView s) {
    for (char c : s) {
      if (n < static_cast<int>(sizeof(message))) message[n++] = c;
    }
  };
  const char digits[] = {static_cast<char>('0' + number / 100),  // a status: below 256
                         static_cast<char>('0' + number / 10 % 10),
                         static_cast<char>('0' + number % 10), 0};
  put("Runtime error ");
  put(digits);
  put(" at ");
  put(operation);
  if (!name.empty()) {
    put(" ");
    put(name);
  }
  put(".\r\n");
  ssize_t ignored = write(STDOUT_FILENO, message, n);
  (void)ignored;
  _exit(number);
}

void PosixPlatform::PollInterrupt() {
  const int signal_number = g_interrupted;
  if (signal_number == 0) return;
  FlushHandedOver();
  if (signal_number != SIGINT) {
    signal(signal_number, SIG_DFL);
    raise(signal_number);
  }
  _exit(255);
}

void PosixPlatform::FdSink::Write(const char* data, size_t size) {
  while (size > 0) {
    if (polls_) owner_->PollInterrupt();
    ssize_t n = write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;  // a Ctrl-C is seen at the next poll
    if (n <= 0) {
      if (owner_->stopping_) return;  // the stop itself is flushing: nothing more to do
      int number = n == 0 ? 101 : RuntimeErrorNumber(errno, false);
      owner_->Stop(number, "write", name_);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

bool PosixPlatform::IsFile(TextView name) {
  std::string path;
  struct stat st;
  return FindDosPath(name, path) == 0 && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int PosixPlatform::OpenInput(TextView name) {
  std::string path;
  int error = FindDosPath(name, path);
  int fd = kNoFd;
  if (error == 0) {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // a FIFO blocks here until a writer comes
    if (fd < 0) error = errno;
  }
  if (fd < 0) {
    PollInterrupt();
    // 2 to 5 by cause, else 162: a read-only open meets no full disk or read-only device.
    return RuntimeErrorNumber(error, false);
  }
  if (fstat(fd, &input_stat_) != 0 || S_ISDIR(input_stat_.st_mode)) {
    close(fd);
    return 2;  // a directory is no data file: not found
  }
  input_fd_ = fd;
  input_name_ = name;
  input_path_ = path;
  return 0;
}

size_t PosixPlatform::Read(char* buffer, size_t size) {
  int error = 0;
  size_t n = ReadAhead(buffer, size, error);
  if (error != 0) StopAtRead(error);
  return n;
}

size_t PosixPlatform::ReadAhead(char* buffer, size_t size, int& error) {
  for (;;) {
    PollInterrupt();
    ssize_t n = read(input_fd_, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) {
      error = RuntimeErrorNumber(errno, false);
      return 0;
    }
  }
}

void PosixPlatform::StopAtRead(int error) {
  Stop(error, "read", input_name_);
}

size_t PosixPlatform::ReadSize() {
#ifdef ZORCHECK_TEST_READ_SIZE
  return ZORCHECK_TEST_READ_SIZE;  // a test build: chunk edges everywhere
#else
  return 256 << 10;  // a chunk of lines to check on one thread; 16 of them start threads
#endif
}

int PosixPlatform::UsableCores() {
  cpu_set_t set;
  int affinity = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return zorcheck::UsableCores(affinity, &ReadSystemFile);
}

uint64_t PosixPlatform::InputSize() {
  return S_ISREG(input_stat_.st_mode) ? static_cast<uint64_t>(input_stat_.st_size) : 0;
}

void PosixPlatform::CloseInput() {
  if (close(input_fd_) != 0) Stop(RuntimeErrorNumber(errno, false), "close", input_name_);
  input_fd_ = kNoFd;
}

bool PosixPlatform::IsInputFile(TextView name) {
  std::string path;
  struct stat st;
  if (FindDosPath(name, path) != 0 || stat(path.c_str(), &st) != 0) return false;
  return st.st_dev == input_stat_.st_dev && st.st_ino == input_stat_.st_ino;
}

void PosixPlatform::CreateErrorFile(TextView name) {
  error_name_ = name;
  std::string path = ErrorFilePath(name);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Stop(RuntimeErrorNumber(errno, true), "create", name);
  error_fd_ = fd;
  error_sink_.SetFd(fd, name);
}

void PosixPlatform::CloseErrorFile() {
  error_output_.Flush();
  int fd = error_fd_;
  error_fd_ = kNoFd;
  if (close(fd) != 0) Stop(RuntimeErrorNumber(errno, false), "close", error_name_);
}

bool PosixPlatform::IsErrorFile(TextView name, TextView error_name) {
  const std::string target(name);
  const std::string error_path = ErrorFilePath(error_name);
  struct stat a, b;
  const bool target_exists = stat(target.c_str(), &a) == 0;
  const bool error_exists = stat(error_path.c_str(), &b) == 0;
  if (target_exists && error_exists) return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  // Where either is still to be made: the same name, in any case, in the same directory.
  const auto split = [](const std::string& path, std::string& directory, std::string& base) {
    const size_t slash = path.find_last_of('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
  };
  std::string target_directory, target_base, error_directory, error_base;
  split(target, target_directory, target_base);
  split(error_path, error_directory, error_base);
  struct stat c, d;
  if (stat(target_directory.c_str(), &c) != 0 || stat(error_directory.c_str(), &d) != 0) {
    return false;
  }
  return c.st_dev == d.st_dev && c.st_ino == d.st_ino && SameIgnoringCase(target_base, error_base);
}

bool PosixPlatform::RegularFileStart(TextView name, size_t size, std::string& start) {
  const std::string path(name);
  struct stat st;
  // Only a regular file is opened: the open of a FIFO would wait for a writer.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  start.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;
  start.resize(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, start.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  start.resize(got);
  close(fd);
  return true;
}

Output& PosixPlatform::CreateOutputFile(TextView name) {
  output_name_ = std::string(name);
  output_place_ = output_name_;
  struct stat st, link;
  // A device or a pipe (/dev/stdout, say) is written as it is; a file is written beside its
  // place and renamed into it at the end, so that it is never left half written. Where name
  // is a symbolic link to a file, that file is the place, so that the link stays.
  const bool exists = stat(output_name_.c_str(), &st) == 0;
  const bool direct = exists && !S_ISREG(st.st_mode);
  if (exists && !direct && lstat(output_name_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* target = realpath(output_name_.c_str(), nullptr)) {
      output_place_ = target;
      free(target);
    }
  }
  int fd;
  if (direct) {
    output_temp_.clear();
    fd = open(output_name_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  } else {
    output_temp_ = output_place_ + ".zorcheck-XXXXXX";
    fd = mkostemp(output_temp_.data(), O_CLOEXEC);
    if (fd < 0) {
      output_temp_.clear();
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);  // as a file the run creates
    }
  }
  if (fd < 0) {
    const int error = errno;
    PollInterrupt();  // a Ctrl-C while a pipe's open waited for its reader
    Stop(RuntimeErrorNumber(error, true), "create", name);
  }
  output_fd_ = fd;
  output_sink_.SetFd(fd, name);
  return output_output_;
}

void PosixPlatform::CommitOutputFile() {
  output_output_.Flush();
  const int fd = output_fd_;
  output_fd_ = kNoFd;
  if (close(fd) != 0) Stop(RuntimeErrorNumber(errno, false), "close", output_name_);
  if (!output_temp_.empty() && rename(output_temp_.c_str(), output_place_.c_str()) != 0) {
    Stop(RuntimeErrorNumber(errno, true), "rename", output_name_);
  }
  output_temp_.clear();
}

}  // namespace zorcheck
