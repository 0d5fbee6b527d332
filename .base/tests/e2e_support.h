// Helpers for whole runs: a fresh temporary directory, and the real binary run inside it.
#ifndef ZORCHECK_TESTS_E2E_SUPPORT_H_
#define ZORCHECK_TESTS_E2E_SUPPORT_H_

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zorcheck {

struct TempDir {
  TempDir() {
    char pattern[] = "/tmp/zorcheck-e2e-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void MakeDir(const std::string& name) const { mkdir((path + "/" + name).c_str(), 0755); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string path;
};

struct RunResult {
  std::string out;
  std::string err;  // standard error
  int status = -1;  // exit status; 128 + n after signal n
};

// The threads of process pid, 0 once it has ended (it stays a zombie until waited for).
inline int ThreadsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  int threads = 0;
  while (std::getline(in, line)) {
    if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) return 0;
    if (line.rfind("Threads:", 0) == 0) threads = std::stoi(line.substr(8));
  }
  return threads;
}

// The CPU time a process has used so far, in clock ticks; -1 once it is gone.
inline long long CpuTicksOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return -1;
  // The fields after the command's closing parenthesis: state is the first, utime the 12th.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int k = 1; k <= 13 && fields >> field; ++k) {
    if (k == 1 && field == "Z") return -1;
    if (k == 12) utime = std::stoll(field);
    if (k == 13) stime = std::stoll(field);
  }
  return utime + stime;
}

// Waits until the process has used no CPU for a fifth of a second (it waits for something)
// or is gone, for at most a minute.
inline void WaitUntilIdle(pid_t pid) {
  long long last = CpuTicksOf(pid);
  for (int idle = 0, polls = 0; last >= 0 && idle < 4 && polls < 1200; ++polls) {
    usleep(50 * 1000);
    const long long now = CpuTicksOf(pid);
    idle = now == last ? idle + 1 : 0;
    last = now;
  }
}

// Runs the binary in dir with the arguments; before_exec runs in the child (limits, say);
// while_running runs in the parent once the child has started, with its pid and the read end
// of the pipe that is its screen. A run that goes
// wild is stopped by limits no test comes near: 1 GiB for a file it writes, two minutes of CPU,
// so that it can neither fill the disk nor spin on after the test has given up on it.
inline RunResult RunZorcheck(const TempDir& dir, const std::vector<std::string>& arguments,
                             const std::function<void()>& before_exec = nullptr,
                             const std::function<void(pid_t, int)>& while_running = nullptr) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  // Standard error goes to a file of its own, read once the run has ended.
  char err_name[] = "/tmp/zorcheck-e2e-stderr-XXXXXX";
  const int err_fd = mkstemp(err_name);
  if (err_fd < 0) return {};
  unlink(err_name);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    close(err_fd);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (chdir(dir.path.c_str()) != 0) _exit(120);
    const rlimit file_size{rlim_t{1} << 30, rlim_t{1} << 30};
    const rlimit cpu{120, 120};
    setrlimit(RLIMIT_FSIZE, &file_size);
    setrlimit(RLIMIT_CPU, &cpu);
    if (before_exec) before_exec();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ZORCHECK_BINARY));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ZORCHECK_BINARY, argv.data());
    _exit(121);
  }
  close(pipe_fds[1]);
  if (while_running) while_running(pid, pipe_fds[0]);
  RunResult result;
  char buffer[65536];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  lseek(err_fd, 0, SEEK_SET);
  while ((n = read(err_fd, buffer, sizeof buffer)) > 0) result.err.append(buffer, n);
  close(err_fd);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace zorcheck

#endif  // ZORCHECK_TESTS_E2E_SUPPORT_H_
