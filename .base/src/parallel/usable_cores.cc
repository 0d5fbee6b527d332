#include "parallel/usable_cores.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

namespace zorcheck {
namespace {

std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// A whole decimal number above 0 of at most 18 digits, so that the sum of two stays within
// 64 bits; none for anything else ("max", "-1", more digits).
std::optional<int64_t> Positive(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n > 0 ? std::optional<int64_t>(n) : std::nullopt;
}

std::string Trimmed(const std::string& s) {
  size_t begin = s.find_first_not_of(" \t\n");
  if (begin == std::string::npos) return "";
  return s.substr(begin, s.find_last_not_of(" \t\n") - begin + 1);
}

// Cores a quota grants, rounded up; as many as an int holds at most.
int QuotaCores(int64_t quota, int64_t period) {
  int64_t cores = (quota + period - 1) / period;
  return static_cast<int>(std::min<int64_t>(cores, std::numeric_limits<int>::max()));
}

// A cgroup hierarchy the process belongs to: where it is mounted and the process's group
// in it, relative to that mount.
struct Group {
  bool unified;  // v2
  std::string mount_point;
  std::string path;  // the process's group below mount_point: "" or "/a/b"
};

// The quota a group's own files set, in cores; none where they set none.
std::optional<int> GroupLimit(const Group& group, const std::string& dir,
                              const FileReader& read_file) {
  if (group.unified) {
    std::optional<std::string> max = read_file(dir + "/cpu.max");
    if (!max) return std::nullopt;
    std::vector<std::string> fields = Split(Trimmed(*max), ' ');
    if (fields.size() != 2) return std::nullopt;
    std::optional<int64_t> quota = Positive(fields[0]), period = Positive(fields[1]);
    if (!quota || !period) return std::nullopt;
    return QuotaCores(*quota, *period);
  }
  std::optional<std::string> quota_text = read_file(dir + "/cpu.cfs_quota_us");
  std::optional<std::string> period_text = read_file(dir + "/cpu.cfs_period_us");
  if (!quota_text || !period_text) return std::nullopt;
  std::optional<int64_t> quota = Positive(Trimmed(*quota_text));
  std::optional<int64_t> period = Positive(Trimmed(*period_text));
  if (!quota || !period) return std::nullopt;
  return QuotaCores(*quota, *period);
}

// The groups of /proc/self/cgroup that can hold a CPU quota, placed under their mounts as
// /proc/self/mountinfo gives them.
std::vector<Group> CpuGroups(const FileReader& read_file) {
  std::vector<Group> groups;
  std::optional<std::string> cgroup = read_file("/proc/self/cgroup");
  std::optional<std::string> mountinfo = read_file("/proc/self/mountinfo");
  if (!cgroup || !mountinfo) return groups;

  // Mounts: "ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [TAGS...] - TYPE SOURCE SUPEROPTIONS".
  struct Mount {
    bool unified;
    std::string root, point;
  };
  std::vector<Mount> mounts;
  for (const std::string& line : Split(*mountinfo, '\n')) {
    std::vector<std::string> f = Split(line, ' ');
    auto dash = std::find(f.begin(), f.end(), "-");
    if (dash - f.begin() < 6 || f.end() - dash < 2) continue;  // six fields, a dash, a type
    const std::string& type = dash[1];
    if (type == "cgroup2") {
      mounts.push_back({true, f[3], f[4]});
    } else if (type == "cgroup" && f.end() - dash >= 4) {
      std::vector<std::string> options = Split(dash[3], ',');
      if (std::find(options.begin(), options.end(), "cpu") != options.end()) {
        mounts.push_back({false, f[3], f[4]});
      }
    }
  }

  // Groups: "ID:CONTROLLERS:PATH"; v2 has ID 0 and no controllers.
  for (const std::string& line : Split(*cgroup, '\n')) {
    size_t first = line.find(':'), second = line.find(':', first + 1);
    if (second == std::string::npos) continue;  // also where there is no colon at all
    std::vector<std::string> controllers = Split(line.substr(first + 1, second - first - 1), ',');
    bool unified = controllers.empty();
    if (!unified && std::find(controllers.begin(), controllers.end(), "cpu") == controllers.end()) {
      continue;
    }
    std::string path = line.substr(second + 1);
    for (const Mount& m : mounts) {
      if (m.unified != unified) continue;
      // The mount shows the hierarchy from its root on; a group outside it is not reachable.
      std::string root = m.root == "/" ? "" : m.root;
      if (path.compare(0, root.size(), root) != 0) continue;
      std::string rest = path.substr(root.size());
      if (!rest.empty() && rest[0] != '/') continue;
      if (rest == "/") rest = "";
      groups.push_back({unified, m.point, rest});
      break;
    }
  }
  return groups;
}

}  // namespace

int UsableCores(int affinity_cores, const FileReader& read_file) {
  int cores = std::max(affinity_cores, 1);
  for (const Group& group : CpuGroups(read_file)) {
    // The group's own quota and those of the groups above it, up to the mount.
    for (std::string path = group.path;; path.resize(path.rfind('/'))) {
      if (std::optional<int> limit = GroupLimit(group, group.mount_point + path, read_file)) {
        cores = std::min(cores, *limit);
      }
      if (path.empty()) break;
    }
  }
  return cores;
}

}  // namespace zorcheck
