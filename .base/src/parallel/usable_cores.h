// How many cores the process may use: the CPUs of its affinity mask, lowered by a CPU quota
// of its control group (cgroup v2 "cpu.max", v1 "cpu.cfs_quota_us" over "cpu.cfs_period_us")
// on its own group or any group above it. A quota of 1.5 cores counts as 2; never below 1.
//
// The files are read through a reader passed in, so that the rules run over any contents.
#ifndef ZORCHECK_PARALLEL_USABLE_CORES_H_
#define ZORCHECK_PARALLEL_USABLE_CORES_H_

#include <functional>
#include <optional>
#include <string>

namespace zorcheck {

// The contents of the file at an absolute path, none if it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// affinity_cores: the CPUs the process may run on. read_file reaches /proc/self/cgroup,
// /proc/self/mountinfo and the quota files of the groups they name.
int UsableCores(int affinity_cores, const FileReader& read_file);

}  // namespace zorcheck

#endif  // ZORCHECK_PARALLEL_USABLE_CORES_H_
