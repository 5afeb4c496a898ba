// How many CPUs this process may keep busy: the ones it may run on, capped by
// a CPU quota of its control group (Linux) or job object (Windows).
// std::thread::hardware_concurrency counts every CPU of the machine instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// At least 1.
unsigned UsableCpus();

// The pieces, apart so that they can be tested on text. A limit of 0 means
// there is none (or the text does not state one); a quota that allows part
// of a CPU more counts as a whole CPU.
namespace cpu_limit {

// quota / period, rounded up; 0 unless both are positive.
unsigned CpusOfQuota(int64_t quota, int64_t period);

// cgroup v2 "cpu.max": "QUOTA PERIOD" or "max PERIOD".
unsigned CpusOfCpuMax(std::string_view text);

// cgroup v1 "cpu.cfs_quota_us" (-1 without a limit) and "cpu.cfs_period_us".
unsigned CpusOfCfs(std::string_view quota, std::string_view period);

// The groups of this process, from "/proc/self/cgroup" (lines
// "ID:CONTROLLERS:PATH"): the one of the unified hierarchy ("0::PATH") and
// the one of the v1 hierarchy that holds the "cpu" controller. Empty when absent.
struct Groups {
  std::string unified;
  std::string cpu;
};
Groups ParseProcCgroup(std::string_view text);

// Where those hierarchies are mounted, from "/proc/self/mountinfo": the
// mount point and the group that the mount shows at that point (its root).
struct Mount {
  std::string at;    // empty when not mounted
  std::string root;
};
struct Mounts {
  Mount unified;  // file system type "cgroup2"
  Mount cpu;      // type "cgroup" with the "cpu" option
};
Mounts ParseMountInfo(std::string_view text);

// The group's folder: the mount point followed by the group's path below the
// mount's root. A group outside the root (seen from inside a container) is
// the mount point itself.
std::string GroupFolder(const Mount& mount, std::string_view group);

#ifndef _WIN32
// The smallest quota of the process's groups and every group above them,
// read from the folders that `mountinfo` and `procCgroup` name.
unsigned CgroupCpus(std::string_view mountinfo, std::string_view procCgroup);
#endif

// A job object's hard cap: `rate` is the share of all `cpus` in 1/10000,
// or with `minMax` set its high 16 bits are the maximum rate. 0 without a cap.
unsigned CpusOfJobRate(bool hardCap, bool minMax, uint32_t rate, unsigned cpus);

}  // namespace cpu_limit
}  // namespace platform
