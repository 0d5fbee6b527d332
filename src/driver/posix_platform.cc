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

void OnInterrupt(int) {
  _exit(255);
}

void OnOutOfMemory() {
  g_platform->Stop(203, "memory");
}

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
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
// name if it exists, otherwise the first case-insensitive match in byte order.
bool FindComponent(const std::string& dir, TextView component, std::string& found) {
  std::string exact = dir + std::string(component);
  if (Exists(exact)) {
    found = exact;
    return true;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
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
  if (!any) return false;
  found = dir + best;
  return true;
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
    if (FindComponent(path, parts[i], found)) {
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

std::string FindDosPath(TextView name) {
  bool absolute = false;
  std::vector<TextView> parts = SplitPath(name, absolute);
  if (parts.empty()) return absolute ? "/" : "";
  std::string path = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!FindComponent(path, parts[i], path)) return "";
    if (i + 1 < parts.size()) path += "/";
  }
  return path;
}

PosixPlatform::PosixPlatform()
    : error_sink_(this, -1, ""),
      screen_sink_(this, STDOUT_FILENO, "write screen"),
      error_output_(&error_sink_),
      screen_(&screen_sink_, isatty(STDOUT_FILENO) == 1, &NowMs) {
  g_platform = this;
}

PosixPlatform::~PosixPlatform() {
  g_platform = nullptr;
}

void PosixPlatform::InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // A closed pipe on standard output is a failed screen write, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  std::set_new_handler(&OnOutOfMemory);
}

void PosixPlatform::Stop(int number, TextView operation, TextView name) {
  ShortText<32> location(operation);
  location.Append(" ");
  location.Append(name);
  Stop(number, location);
}

void PosixPlatform::Stop(int number, TextView location) {
  if (!stopping_) {
    stopping_ = true;
    // What was handed to the error file goes to it where it still takes it.
    if (error_fd_ >= 0) error_output_.Flush();
    screen_.Flush();
  }
  char message[80];
  int n = 0;
  auto put = [&](TextView s) {
    for (char c : s) {
      if (n < static_cast<int>(sizeof(message))) message[n++] = c;
    }
  };
  char digits[4] = {static_cast<char>('0' + number / 100 % 10),
                    static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10),
                    0};
  put("Runtime error ");
  put(digits);
  put(" at ");
  put(location);
  put(".\r\n");
  ssize_t ignored = write(STDOUT_FILENO, message, n);
  (void)ignored;
  _exit(number);
}

void PosixPlatform::FdSink::Write(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (owner_->stopping_) return;  // the stop itself is flushing: nothing more to do
      int number = n == 0 ? 101 : RuntimeErrorNumber(errno, false);
      owner_->Stop(number, location_);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

bool PosixPlatform::OpenInput(TextView name) {
  std::string path = FindDosPath(name);
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (fstat(fd, &input_stat_) != 0 || S_ISDIR(input_stat_.st_mode)) {
    close(fd);
    return false;
  }
  input_fd_ = fd;
  input_name_ = name;
  return true;
}

size_t PosixPlatform::Read(char* buffer, size_t size) {
  for (;;) {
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
  input_fd_ = -1;
}

bool PosixPlatform::IsInputFile(TextView name) {
  struct stat st;
  std::string path = FindDosPath(name);
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  return st.st_dev == input_stat_.st_dev && st.st_ino == input_stat_.st_ino;
}

void PosixPlatform::CreateErrorFile(TextView name) {
  error_name_ = name;
  std::string path = ErrorFilePath(name);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Stop(RuntimeErrorNumber(errno, true), "create", name);
  error_fd_ = fd;
  ShortText<32> location("write ");
  location.Append(name);
  error_sink_.SetFd(fd, location);
}

void PosixPlatform::CloseErrorFile() {
  if (error_fd_ < 0) return;
  error_output_.Flush();
  int fd = error_fd_;
  error_fd_ = -1;
  if (close(fd) != 0) Stop(RuntimeErrorNumber(errno, false), "close", error_name_);
}

}  // namespace zorcheck
