#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <thread>

#include "usable_cpus.h"

namespace platform {
namespace {

// A small file of /proc or /sys, whole; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& out) {
  // The size is checked after each block is added, so `out` may pass 4 MiB by less than one block
  // before the read is refused.
  constexpr size_t kMost = 4u << 20;
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char block[4096];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(block, static_cast<size_t>(n));
    if (out.size() > kMost) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

std::string ReadOrEmpty(const std::string& path) {
  std::string text;
  return ReadSmallFile(path, text) ? text : std::string();
}

// A plain minimum would let "no limit" win: here (0, 4) and (4, 0) both give 4, and (4, 2) gives
// 2.
unsigned Smaller(unsigned limit, unsigned other) { return other != 0 && (limit == 0 || other < limit) ? other : limit; }

// The group's folder and every folder above it up to the mount point: a
// parent's quota holds for all its children.
template <typename LimitOf>
unsigned WalkUp(const cpu_limit::Mount& mount, const std::string& group, LimitOf limitOf) {
  if (mount.at.empty() || group.empty()) return 0;
  std::string folder = cpu_limit::GroupFolder(mount, group);
  std::string top = mount.at;
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  unsigned limit = 0;
  for (;;) {
    limit = Smaller(limit, limitOf(folder));
    if (folder.size() <= top.size()) break;
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) break;
    // Never cut shorter than the mount point: "/sys/fs/cgroup/a" becomes "/sys/fs/cgroup", which
    // is read once before the size test ends the loop. With "/" as the mount point, "/a" becomes
    // "/", not an empty path.
    folder.resize(std::max(slash, top.size()));
  }
  return limit;
}

#if defined(__linux__)
unsigned AffinityCpus() {
  // The set grows until it holds every CPU number the kernel knows of.
  for (int size = 1024; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) break;
    const size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    if (sched_getaffinity(0, bytes, set) == 0) {
      const int count = CPU_COUNT_S(bytes, set);
      CPU_FREE(set);
      return count > 0 ? static_cast<unsigned>(count) : 1;
    }
    // Kept before CPU_FREE, which might change errno. EINVAL means the set is too small for the
    // kernel's mask, so 1024 is followed by 2048; other errors end the search.
    const int error = errno;
    CPU_FREE(set);
    if (error != EINVAL) break;
  }
  // May be 0 when the library cannot tell; UsableCpus turns that into 1.
  return std::thread::hardware_concurrency();
}
#endif

}  // namespace

namespace cpu_limit {

unsigned CgroupCpus(std::string_view mountinfo, std::string_view procCgroup) {
  const Mounts mounts = ParseMountInfo(mountinfo);
  const Groups groups = ParseProcCgroup(procCgroup);
  const unsigned unified = WalkUp(mounts.unified, groups.unified, [](const std::string& folder) {
    return CpusOfCpuMax(ReadOrEmpty(folder + "/cpu.max"));
  });
  const unsigned v1 = WalkUp(mounts.cpu, groups.cpu, [](const std::string& folder) {
    return CpusOfCfs(ReadOrEmpty(folder + "/cpu.cfs_quota_us"), ReadOrEmpty(folder + "/cpu.cfs_period_us"));
  });
  // Both hierarchies can be mounted at once, so the tighter of the two counts.
  return Smaller(unified, v1);
}

}  // namespace cpu_limit

unsigned UsableCpus() {
#if defined(__linux__)
  unsigned cpus = AffinityCpus();
  const unsigned quota =
      cpu_limit::CgroupCpus(ReadOrEmpty("/proc/self/mountinfo"), ReadOrEmpty("/proc/self/cgroup"));
  if (quota != 0 && quota < cpus) cpus = quota;
#else
  unsigned cpus = std::thread::hardware_concurrency();
#endif
  return cpus > 0 ? cpus : 1;
}

}  // namespace platform
