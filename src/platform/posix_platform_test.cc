#include "platform/posix_platform.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "parallel/usable_cores.h"

namespace zorcheck {
namespace {

TEST(RuntimeErrorNumber, MapsErrnoToDosNumbers) {
  struct Case {
    int error;
    bool creating;
    int number;
  } cases[] = {
      {ENOENT, false, 2}, {ENOENT, true, 3},    {ENOTDIR, false, 3},  {ENOTDIR, true, 3},
      {EMFILE, false, 4}, {ENFILE, false, 4},   {EACCES, false, 5},   {EPERM, true, 5},
      {EISDIR, true, 5},  {ENOSPC, false, 101}, {EDQUOT, false, 101}, {EROFS, true, 150},
      {EIO, false, 162},  {EPIPE, false, 162},  {ELOOP, false, 162},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuntimeErrorNumber(c.error, c.creating), c.number)
        << c.error << (c.creating ? " creating" : "");
  }
}

// The error file holds what was handed over, byte for byte; a write of a single byte too.
TEST(PosixPlatform, ErrorFileHoldsWhatWasHandedOver) {
  char pattern[] = "/tmp/zorcheck-error-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  for (const std::string text : {"x", "  1: Locator too long\r\n"}) {
    PosixPlatform platform;
    platform.CreateErrorFile(dir + "/NET.ERR");
    platform.ErrorOutput().Put(text);
    platform.CloseErrorFile();
    std::ifstream in(dir + "/NET.ERR", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  }
  std::filesystem::remove_all(dir);
}

// A regular file's first bytes, up to the size asked, a file of a single byte too; a
// symbolic link is followed. A directory, a FIFO (not opened) and a missing name are none.
TEST(PosixPlatform, RegularFileStartIsTheFirstBytesOfARegularFile) {
  char pattern[] = "/tmp/zorcheck-start-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  struct Case {
    std::string contents;
    size_t size;
    std::string start;
  } cases[] = {
      {"", 4, ""}, {"x", 4, "x"}, {"abc", 4, "abc"}, {"abcd", 4, "abcd"}, {"abcdef", 4, "abcd"},
  };
  PosixPlatform platform;
  ASSERT_EQ(symlink((dir + "/file").c_str(), (dir + "/link").c_str()), 0);
  for (const Case& c : cases) {
    std::ofstream(dir + "/file", std::ios::binary) << c.contents;
    for (const char* name : {"/file", "/link"}) {
      std::string start = "before";
      EXPECT_TRUE(platform.RegularFileStart(dir + name, c.size, start)) << name;
      EXPECT_EQ(start, c.start) << name << " of " << c.contents;
    }
  }
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  for (const char* name : {"/sub", "/fifo", "/missing"}) {
    std::string start;
    EXPECT_FALSE(platform.RegularFileStart(dir + name, 4, start)) << name;
  }
  std::filesystem::remove_all(dir);
}

// A stop flushes what was handed to the error file, whatever its descriptor: 0 too, as with
// standard input closed once the data file is closed. The stop ends the process, so it runs
// in a child, with standard input closed and standard output (the stop's message) discarded.
TEST(PosixPlatform, StopFlushesTheErrorFileOnDescriptorZero) {
  char pattern[] = "/tmp/zorcheck-stop-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string path = dir + "/NET.ERR";
  const std::string text = "General error list for NET.DAT\r\n\r\n   1: Locator too long\r\n";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(120);
    close(STDIN_FILENO);
    PosixPlatform platform;
    platform.CreateErrorFile(path);
    struct stat at_zero, file;
    if (fstat(STDIN_FILENO, &at_zero) != 0 || stat(path.c_str(), &file) != 0 ||
        at_zero.st_ino != file.st_ino) {
      _exit(121);  // the error file is not on descriptor 0
    }
    platform.ErrorOutput().Put(text);
    platform.Stop(162, "read", "NET.DAT");
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 162);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  std::filesystem::remove_all(dir);
}

// The cores the process may use are those of its affinity mask (lowered by a CPU quota, as
// the rules over the cgroup files say): two CPUs in the mask give two.
TEST(PosixPlatform, UsableCoresFollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "a single CPU";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int cores = PosixPlatform().UsableCores();
  sched_setaffinity(0, sizeof all, &all);
  const auto read_file = [](const std::string& path) -> std::optional<std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(cores, UsableCores(2, read_file));
}

// A CPU quota on the process's control group lowers the count, read from the kernel's files.
// The test makes a group of its own below the one it is in (cgroup v1's cpu hierarchy, or v2),
// which needs the right to, and is skipped without it.
TEST(PosixPlatform, UsableCoresFollowACpuQuota) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "a single CPU";
  const auto write = [](const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    return static_cast<bool>(out);
  };
  // Where this process's group of the hierarchy that sets CPU quotas lies, and how a quota of
  // one core is set there.
  std::string group_dir;
  std::vector<std::pair<std::string, std::string>> one_core;
  std::ifstream cgroup("/proc/self/cgroup");
  for (std::string line; std::getline(cgroup, line);) {
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (second == std::string::npos) continue;
    std::string controllers = ",";
    controllers.append(line, first + 1, second - first - 1).append(",");
    const std::string path = line.substr(second + 1);
    if (controllers.find(",cpu,") != std::string::npos) {
      group_dir = "/sys/fs/cgroup/cpu" + path;
      one_core = {{"cpu.cfs_period_us", "100000"}, {"cpu.cfs_quota_us", "100000"}};
      break;
    }
    if (controllers == ",," && std::filesystem::exists("/sys/fs/cgroup/cgroup.controllers")) {
      group_dir = "/sys/fs/cgroup" + path;
      one_core = {{"cpu.max", "100000 100000"}};
    }
  }
  const std::string test_dir = group_dir + "/zorcheck-test-" + std::to_string(getpid());
  if (group_dir.empty() || mkdir(test_dir.c_str(), 0755) != 0) {
    GTEST_SKIP() << "no control group of its own to be had";
  }
  bool set = true;
  for (const auto& [file, value] : one_core) set = set && write(test_dir + "/" + file, value);
  const std::string self = std::to_string(getpid());
  int cores = 0;
  const bool moved = set && write(test_dir + "/cgroup.procs", self);
  if (moved) {
    cores = PosixPlatform().UsableCores();
    write(group_dir + "/cgroup.procs", self);
  }
  rmdir(test_dir.c_str());
  if (!moved) GTEST_SKIP() << "no quota can be set in " << test_dir << ", or no process moved in";
  EXPECT_EQ(cores, 1);
}

class FindDosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorcheck-names-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void File(const std::string& name) { std::ofstream(root_ + "/" + name) << name; }
  void Dir(const std::string& name) { mkdir((root_ + "/" + name).c_str(), 0755); }
  // The path found for name under the root, or "error N".
  std::string Find(const std::string& name) {
    std::string path;
    int error = FindDosPath(root_ + name, path);
    if (error != 0) return "error " + std::to_string(error);
    return path.substr(0, root_.size()) == root_ ? path.substr(root_.size()) : path;
  }
  std::string root_;
};

TEST_F(FindDosPathTest, FindsEachComponentExactlyThenIgnoringCase) {
  Dir("Maps");
  Dir("Maps/sub.dir");
  File("Maps/sub.dir/alps.dat");
  File("plain");
  File("zz.dat");
  File("QUIZ");
  // Case variants side by side, made in an order that is not byte order; with so many, the
  // first in byte order is not by chance the last or the first the directory lists.
  Dir("Case");
  for (const char* variant :
       {"net.dat", "Net.dat", "NET.dat", "nET.DAT", "NeT.dAt", "neT.dAT", "nEt.dAt", "NEt.daT",
        "nET.dat", "Net.DAT", "net.Dat", "NeT.Dat", "nEt.DAT", "NET.dAt", "neT.daT", "Net.daT"}) {
    File(std::string("Case/") + variant);
  }
  struct Case {
    std::string name;
    std::string found;
  } cases[] = {
      {"/Maps/sub.dir/alps.dat", "/Maps/sub.dir/alps.dat"},
      {"/MAPS/SUB.DIR/ALPS.DAT", "/Maps/sub.dir/alps.dat"},
      {"\\maps\\Sub.Dir\\ALPS.DAT", "/Maps/sub.dir/alps.dat"},
      {"/maps\\sub.dir/ALPS.dat", "/Maps/sub.dir/alps.dat"},
      {"//maps//sub.dir/alps.dat", "/Maps/sub.dir/alps.dat"},
      {"/PLAIN", "/plain"},
      {"/ZZ.DAT", "/zz.dat"},  // every letter folds, the last one too, on either side
      {"/quiz", "/QUIZ"},
      // The exact name first; otherwise the first match in byte order (upper case first).
      {"/Case/Net.dat", "/Case/Net.dat"},
      {"/Case/NET.DAT", "/Case/NET.dAt"},
      {"/CASE/net.DAT", "/Case/NET.dAt"},
      {"/Case/NET.DAt", "/Case/NET.dAt"},
      // A missing last component is ENOENT; a missing or non-directory one before it ENOTDIR.
      {"/Maps/missing.dat", "error " + std::to_string(ENOENT)},
      {"/Maps/sub.dir/blps.dat", "error " + std::to_string(ENOENT)},  // every character counts
      {"/Nowhere/alps.dat", "error " + std::to_string(ENOTDIR)},
      {"/plain/alps.dat", "error " + std::to_string(ENOTDIR)},
      {"/Maps/sub.dir/alps.dat/x", "error " + std::to_string(ENOTDIR)},
      // A trailing separator names the directory itself; a file or nothing there is a
      // directory of the path missing.
      {"/Maps/", "/Maps"},
      {"/maps\\", "/Maps"},
      {"/plain/", "error " + std::to_string(ENOTDIR)},
      {"/PLAIN\\", "error " + std::to_string(ENOTDIR)},
      {"/Maps/sub.dir/alps.dat/", "error " + std::to_string(ENOTDIR)},
      {"/Nowhere/", "error " + std::to_string(ENOTDIR)},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.name), c.found) << c.name;
}

TEST(FindDosPath, EmptyAndSeparatorOnlyNames) {
  struct Case {
    std::string name;
    int error;
    std::string path;
  } cases[] = {
      {"", ENOENT, ""},  {"/", 0, "/"},       {"\\", 0, "/"},
      {"//\\/", 0, "/"}, {"/tmp", 0, "/tmp"}, {"\\TMP", 0, "/tmp"},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(FindDosPath(c.name, path), c.error) << c.name;
    if (c.error == 0) {
      EXPECT_EQ(path, c.path) << c.name;
    }
  }
}

}  // namespace
}  // namespace zorcheck
