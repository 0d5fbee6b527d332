#include "driver/posix_platform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <new>
#include <vector>

namespace zorcheck {
namespace {

PosixPlatform* g_platform = nullptr;
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
  g_interrupted = 1;
}

void OnOutOfMemory() {
  g_platform->Stop(203, "memory", "");
}

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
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
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const int error = FindComponent(path, parts[i], path);
    // A directory of the path that is missing, or is no directory, leaves the path missing.
    if (error == ENOENT && !last) return ENOTDIR;
    if (error != 0) return error;
    if (!last) path += "/";
  }
  return 0;
}

PosixPlatform::PosixPlatform()
    : error_sink_(this, kNoFd, ""),
      screen_sink_(this, STDOUT_FILENO, "screen"),
      error_output_(&error_sink_),
      screen_(&screen_sink_, isatty(STDOUT_FILENO) != 0, &NowMs) {
  g_platform = this;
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
  if (g_interrupted == 0) return;
  FlushHandedOver();
  _exit(255);
}

void PosixPlatform::FdSink::Write(const char* data, size_t size) {
  while (size > 0) {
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
  return 0;
}

size_t PosixPlatform::Read(char* buffer, size_t size) {
  for (;;) {
    PollInterrupt();
    ssize_t n = read(input_fd_, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) Stop(RuntimeErrorNumber(errno, false), "read", input_name_);
  }
}

uint64_t PosixPlatform::InputSize() {
  return S_ISREG(input_stat_.st_mode) ? static_cast<uint64_t>(input_stat_.st_size) : 0;
}

void PosixPlatform::CloseInput() {
  if (input_fd_ < 0) return;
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
  if (error_fd_ < 0) return;
  error_output_.Flush();
  int fd = error_fd_;
  error_fd_ = kNoFd;
  if (close(fd) != 0) Stop(RuntimeErrorNumber(errno, false), "close", error_name_);
}

}  // namespace zorcheck
