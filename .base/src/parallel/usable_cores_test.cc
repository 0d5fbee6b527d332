/*
 * Runs UsableCores over tables of made-up file contents, so that the result depends on neither the
 * machine nor its control groups. Each case gives an affinity and a map from absolute path to
 * text; a reader over that map stands in for the file system, and the number that comes back is
 * compared with the expected one. The cases cover v2 and v1 hierarchies, a mix of both, limits on
 * parent groups, numbers at the edge of what is accepted, and files that are missing or malformed.
 */
#include "parallel/usable_cores.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zorcheck {
namespace {

// The fourth field is the root "/", so nothing is cut from a group's path: "/app" is looked up as
// /sys/fs/cgroup/app/cpu.max. The type that selects v2 is the word after the dash.
const char kV2Mount[] = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
// Only the first mount has "cpu" among its last options, so "/job" leads to
// /sys/fs/cgroup/cpu,cpuacct/job. The memory mount is passed over, and quota files placed below it
// must have no effect.
const char kV1Mounts[] =
    "31 23 0:27 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
    "32 23 0:28 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";

// The long numbers guard the parsing. 18446744073709651616 is 2^64 + 100000, so a sum that wrapped
// would leave 100000 and grant one core instead of 8. Texts of 19 digits are refused by length
// alone, though 3 * 10^18 would fit in 64 bits. A quota of 999999999999999999 over 1 is cut to the
// largest int before it meets the affinity, which then decides.
TEST(UsableCores, AffinityLoweredByTheQuotaOfTheGroupOrAnyAbove) {
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    // Raised to 1 when it is 0. Where a quota should decide, the affinity is set above it, as with
    // 128 against 97.
    int affinity;
    // A path left out counts as a file that cannot be read. For the group /a/b/c the walk finds
    // "max" on c, nothing on b, 3 cores on a and nothing at the mount, so 16 becomes 3. In the
    // container case the mount's root /kube/pod1 is cut from the equal group path, which leaves
    // the mount point itself to read.
    Files files;
    // Quotas round up: 150000 over 100000 gives (150000 + 99999) / 100000 = 2, and 9876543210 over
    // 102345678, about 96.5, gives 97. Where no valid quota is found, this is the affinity. The
    // tmpfs case expects 3 because taking that mount, which is listed first, would end the search
    // there and leave 8.
    int expected;
  } cases[] = {
      {"no cgroup files", 8, {}, 8},
      {"v2 without a limit",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "max 100000\n"}},
       8},
      {"v2 quota of two cores",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "200000 100000\n"}},
       2},
      {"v2 part of a core rounds up",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "150000 100000\n"}},
       2},
      {"v2 a tenth of a core is one",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "10000 100000\n"}},
       1},
      {"v2 quota and period with every digit, of ten and nine",
       128,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "9876543210 102345678\n"}},
       97},
      {"v2 the least quota and period",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "1 1\n"}},
       1},
      {"v2 zero quota is no limit",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "0 100000\n"}},
       8},
      {"v2 a quota too long for 64 bits is no limit, not what is left of it",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "18446744073709651616 100000\n"}},
       8},
      {"v2 quota of more cores than an int holds",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "999999999999999999 1\n"}},
       8},
      {"v2 numbers of 18 digits",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "300000000000000000 100000000000000000\n"}},
       3},
      {"v2 numbers of 19 digits are no limit",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "3000000000000000000 1000000000000000000\n"}},
       8},
      {"v2 quota above the affinity",
       4,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "800000 100000\n"}},
       4},
      {"v2 limit on a parent group",
       16,
       {{"/proc/self/cgroup", "0::/a/b/c\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/a/b/c/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/a/cpu.max", "300000 100000\n"}},
       3},
      {"v2 in a container whose mount starts at its own group",
       16,
       {{"/proc/self/cgroup", "0::/kube/pod1\n"},
        {"/proc/self/mountinfo", "40 30 0:26 /kube/pod1 /sys/fs/cgroup ro - cgroup2 none rw\n"},
        {"/sys/fs/cgroup/cpu.max", "400000 100000\n"}},
       4},
      {"v2 malformed quota is no limit",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo", kV2Mount},
        {"/sys/fs/cgroup/app/cpu.max", "2x 100000\n"}},
       8},
      {"v1 without a limit",
       8,
       {{"/proc/self/cgroup", "4:memory:/job\n3:cpu,cpuacct:/job\n"},
        {"/proc/self/mountinfo", kV1Mounts},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       8},
      {"v1 quota of three cores",
       8,
       {{"/proc/self/cgroup", "4:memory:/job\n3:cpu,cpuacct:/job\n"},
        {"/proc/self/mountinfo", kV1Mounts},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "300000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       3},
      {"v1 quota without a period is no limit",
       8,
       {{"/proc/self/cgroup", "3:cpu,cpuacct:/job\n"},
        {"/proc/self/mountinfo", kV1Mounts},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "300000\n"}},
       8},
      {"v1 period without a quota is no limit",
       8,
       {{"/proc/self/cgroup", "3:cpu,cpuacct:/job\n"},
        {"/proc/self/mountinfo", kV1Mounts},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       8},
      {"v1 a mount of another type is no hierarchy, whatever its options",
       8,
       {{"/proc/self/cgroup", "3:cpu,cpuacct:/job\n"},
        {"/proc/self/mountinfo",
         "50 23 0:40 / /mnt/cpu rw - tmpfs tmpfs rw,cpu\n" + std::string(kV1Mounts)},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "300000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       3},
      {"v1 quota on the memory controller only counts for nothing",
       8,
       {{"/proc/self/cgroup", "4:memory:/job\n"},
        {"/proc/self/mountinfo", kV1Mounts},
        {"/sys/fs/cgroup/memory/job/cpu.cfs_quota_us", "100000\n"},
        {"/sys/fs/cgroup/memory/job/cpu.cfs_period_us", "100000\n"}},
       8},
      {"hybrid: v1 cpu quota and a v2 group",
       8,
       {{"/proc/self/cgroup", "3:cpu,cpuacct:/job\n0::/\n"},
        {"/proc/self/mountinfo",
         std::string(kV1Mounts) + "33 23 0:29 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "250000"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000"}},
       3},
      {"short and cut mount lines are passed over",
       8,
       {{"/proc/self/cgroup", "0::/app\n"},
        {"/proc/self/mountinfo",
         "1 - cgroup2 x\n30 23 0:26 / /sys/fs/cgroup rw -\n30 23 0:26 / /sys/fs/cgroup\n" +
             std::string(kV2Mount)},
        {"/sys/fs/cgroup/app/cpu.max", "200000 100000\n"}},
       2},
      {"groups without mounts", 8, {{"/proc/self/cgroup", "0::/app\n"}}, 8},
      {"mounts without groups", 8, {{"/proc/self/mountinfo", kV2Mount}}, 8},
      {"no affinity reported", 0, {}, 1},
  };
  for (const Case& c : cases) {
    // Captures the case by reference, which is enough because the reader is used only within this
    // turn of the loop.
    FileReader read = [&](const std::string& path) -> std::optional<std::string> {
      auto it = c.files.find(path);
      // None is not the same as an empty text: it is how a missing file is reported, and a v1
      // group needs both its quota and its period file to set a limit.
      if (it == c.files.end()) return std::nullopt;
      return it->second;
    };
    // The name is printed on a mismatch, and the loop goes on to the remaining cases.
    EXPECT_EQ(UsableCores(c.affinity, read), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace zorcheck
