// Unit tests of the CPU count: the quota files and the process's group files
// as text, the walk up a group tree of real folders, the job object's rate,
// and the count itself against the affinity of the calling thread.

#include "usable_cpus.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace cl = platform::cpu_limit;
namespace fs = std::filesystem;

// Zero stands for "no limit", so a real quota must never round down to it: 1 of 1000000 still
// gives 1, and 150000 of 100000 gives 2. A quota or period that is zero or negative counts as no
// limit, and so does INT64_MAX over 1, whose quotient is far beyond an unsigned count.
TEST(CpuQuota, IsRoundedUpAndZeroWithoutALimit) {
  struct Case {
    int64_t quota, period;
    unsigned cpus;
  };
  const Case cases[] = {
      {100000, 100000, 1}, {150000, 100000, 2}, {50000, 100000, 1}, {400000, 100000, 4}, {1, 1000000, 1},
      {-1, 100000, 0},     {0, 100000, 0},      {100000, 0, 0},     {100000, -5, 0},     {INT64_MAX, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(cl::CpusOfQuota(c.quota, c.period), c.cpus) << c.quota << " / " << c.period;
}

// The text must be exactly two whole numbers, or it sets no limit: a third field, a fraction or a
// lone "max" gives 0. Repeated blanks, a trailing blank and a missing line feed are accepted.
TEST(CpuQuota, CpuMaxOfTheUnifiedHierarchy) {
  struct Case {
    const char* text;
    unsigned cpus;
  };
  const Case cases[] = {
      {"max 100000\n", 0}, {"150000 100000\n", 2}, {"200000 100000", 2}, {"50000 100000\n", 1},
      {"", 0},             {"max\n", 0},           {"abc 100000\n", 0},  {"150000 100000 7\n", 0},
      {"-1 100000\n", 0},  {"1.5 1\n", 0},         {"150000  100000 \n", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(cl::CpusOfCpuMax(c.text), c.cpus) << c.text;
}

// Quota and period come as two texts, and both must be valid: an empty one gives 0 whichever it
// is. 250000 over 100000 is 2.5 and rounds up to 3. "1e5" has to be refused as a whole, since
// reading only its leading 1 would yield a limit of one CPU.
TEST(CpuQuota, CfsFilesOfTheCpuController) {
  struct Case {
    const char* quota;
    const char* period;
    unsigned cpus;
  };
  const Case cases[] = {
      {"-1\n", "100000\n", 0}, {"200000\n", "100000\n", 2}, {"250000", "100000", 3},
      {"", "100000\n", 0},     {"100000\n", "", 0},         {"100000\n", "0\n", 0},
      {"1e5\n", "100000\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(cl::CpusOfCfs(c.quota, c.period), c.cpus) << c.quota << " / " << c.period;
}

// A line is split at its first two colons only, so the path "/a:b" keeps its own. The controller
// list is compared name by name: "cpu" matches in "cpuacct,cpu" but not inside "cpuset" or
// "cpuacct". A line without a path is passed over, and the search goes on to "/ok" below it.
TEST(ProcCgroup, FindsTheUnifiedGroupAndTheCpuControllersGroup) {
  struct Case {
    const char* what;
    const char* text;
    const char* unified;
    const char* cpu;
  };
  const Case cases[] = {
      {"unified only", "0::/user.slice/user-1000.slice/session-2.scope\n",
       "/user.slice/user-1000.slice/session-2.scope", ""},
      {"v1 with the unified beside it",
       "12:pids:/docker/abc\n4:cpu,cpuacct:/docker/abc\n3:cpuset:/docker/x\n1:name=systemd:/docker/abc\n0::/docker/abc\n",
       "/docker/abc", "/docker/abc"},
      {"controllers in another order", "5:cpuacct,cpu:/a\n", "", "/a"},
      {"cpuset and cpuacct are not cpu", "3:cpuset:/x\n2:cpuacct:/y\n", "", ""},
      {"path with a colon, no final line feed", "0::/a:b", "/a:b", ""},
      {"malformed lines are skipped", "garbage\n7:cpu\n0::\n4:cpu:/ok\n", "", "/ok"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    const cl::Groups g = cl::ParseProcCgroup(c.text);
    EXPECT_EQ(g.unified, c.unified) << c.what;
    EXPECT_EQ(g.cpu, c.cpu) << c.what;
  }
}

TEST(MountInfo, FindsTheCgroupMountsWithTheirRoots) {
  // The number of optional fields before the lone "-" varies: two on the "cpu,cpuacct" line, none
  // on the one after it. The file system type and its options therefore have to be located from
  // the dash. The doubled backslash puts the four characters \040 in the text, the octal escape
  // for a blank.
  const char* text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "35 32 0:32 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
      "34 32 0:31 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
      "33 32 0:30 /docker/abc /sys/fs/cgroup/cpu,cpuacct ro,nosuid shared:14 master:3 - cgroup cgroup rw,cpuacct,cpu\n"
      "36 32 0:30 / /mnt/second\\040view rw - cgroup cgroup rw,cpu\n"
      "42 32 0:39 /a\\040b /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw,nsdelegate\n"
      "43 32 0:40 / /short - cgroup2\n";
  const cl::Mounts m = cl::ParseMountInfo(text);
  EXPECT_EQ(m.cpu.at, "/sys/fs/cgroup/cpu,cpuacct");  // the first mount of the hierarchy
  EXPECT_EQ(m.cpu.root, "/docker/abc");
  EXPECT_EQ(m.unified.at, "/sys/fs/cgroup/unified");
  EXPECT_EQ(m.unified.root, "/a b");

  // With no cgroup mount, and with a line that has no dash at all, the mount points stay empty.
  const cl::Mounts none = cl::ParseMountInfo("22 1 8:1 / / rw - ext4 /dev/sda1 rw\nshort line\n");
  EXPECT_EQ(none.cpu.at, "");
  EXPECT_EQ(none.unified.at, "");
}

// The root is removed from the group's path only at a component boundary, so "/docker/abcdef" does
// not become "def" below the mount. A group outside the root falls back to the mount point.
// Slashes at the ends must neither double nor remain: "/" with "/a" gives "/a".
TEST(MountInfo, GroupFolderIsTheMountPointAndThePathBelowTheRoot) {
  struct Case {
    const char* at;
    const char* root;
    const char* group;
    const char* folder;
  };
  const Case cases[] = {
      {"/sys/fs/cgroup", "/", "/user.slice/a.scope", "/sys/fs/cgroup/user.slice/a.scope"},
      {"/sys/fs/cgroup", "/", "/", "/sys/fs/cgroup"},
      {"/sys/fs/cgroup/cpu", "/docker/abc", "/docker/abc", "/sys/fs/cgroup/cpu"},
      {"/sys/fs/cgroup/cpu", "/docker/abc", "/docker/abc/inner", "/sys/fs/cgroup/cpu/inner"},
      {"/sys/fs/cgroup/cpu", "/docker/abc", "/docker/abcdef", "/sys/fs/cgroup/cpu"},  // not below the root
      {"/sys/fs/cgroup/cpu", "/docker/abc", "/elsewhere", "/sys/fs/cgroup/cpu"},
      {"/sys/fs/cgroup/", "/", "/a/", "/sys/fs/cgroup/a"},
      {"/", "/", "/a", "/a"},
  };
  for (const Case& c : cases) EXPECT_EQ(cl::GroupFolder({c.at, c.root}, c.group), c.folder) << c.group;
}

// Real folders laid out as the kernel shows a group tree, so that the walk
// up to the mount point reads what it should.
class GroupTree : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cgroupXXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer.
    // top_ is set only after success; until then it is empty, and TearDown has no folder to
    // remove.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
    fs::create_directories(top_ / "v2" / "machine.slice" / "box.scope");
    fs::create_directories(top_ / "v1 cpu" / "docker" / "box");
  }
  void TearDown() override { fs::remove_all(top_); }

  // Each call truncates the file, so a later one replaces an earlier quota. The temporary stream
  // closes at the end of the statement, which puts the text on disk before the next count. The
  // folder must exist already: the stream does not create it, and a failed write is not reported.
  void Put(const fs::path& file, const std::string& text) {
    std::ofstream(top_ / file, std::ios::binary) << text;
  }

  // The mount points, a blank in them written as mountinfo writes it.
  std::string MountInfo() const {
    const auto escaped = [](const fs::path& p) {
      std::string s = p.string();
      // After a replacement the search resumes at the inserted backslash; the escape holds no
      // blank, so the loop moves on and ends.
      for (size_t at = s.find(' '); at != std::string::npos; at = s.find(' ', at)) s.replace(at, 1, "\\040");
      return s;
    };
    return "30 20 0:30 / " + escaped(top_ / "v2") + " rw - cgroup2 cgroup2 rw\n" +
           "31 20 0:31 / " + escaped(top_ / "v1 cpu") + " rw - cgroup cgroup rw,cpu,cpuacct\n";
  }

  fs::path top_;
};

// The files build up from step to step, so each expected value depends on those written before it.
TEST_F(GroupTree, TheSmallestQuotaOnTheWayUpHolds) {
  const std::string v2 = "0::/machine.slice/box.scope\n";
  EXPECT_EQ(cl::CgroupCpus(MountInfo(), v2), 0u);  // no files: no limit

  Put("v2/machine.slice/box.scope/cpu.max", "max 100000\n");
  Put("v2/machine.slice/cpu.max", "300000 100000\n");
  EXPECT_EQ(cl::CgroupCpus(MountInfo(), v2), 3u);  // the parent's quota

  Put("v2/machine.slice/box.scope/cpu.max", "150000 100000\n");
  EXPECT_EQ(cl::CgroupCpus(MountInfo(), v2), 2u);  // the group's own, smaller

  Put("v2/cpu.max", "100000 100000\n");  // at the mount point itself
  EXPECT_EQ(cl::CgroupCpus(MountInfo(), v2), 1u);
  // The group "/" is the mount point's own folder, and its file is read too.
  EXPECT_EQ(cl::CgroupCpus(MountInfo(), "0::/\n"), 1u);
  EXPECT_EQ(cl::CgroupCpus("", v2), 0u);  // nothing mounted
}

// A quota of -1 in the inner group does not end the walk: the parent's 400000 over 100000 gives 4.
// The unified tree then adds 2.5, rounded up to 3, and the smaller of the two hierarchies holds.
TEST_F(GroupTree, BothHierarchiesCountAndV1ReadsTheCfsPair) {
  const std::string both = "4:cpu,cpuacct:/docker/box\n0::/machine.slice/box.scope\n";
  Put("v1 cpu/docker/box/cpu.cfs_quota_us", "-1\n");
  Put("v1 cpu/docker/box/cpu.cfs_period_us", "100000\n");
  Put("v1 cpu/docker/cpu.cfs_quota_us", "400000\n");
  Put("v1 cpu/docker/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(cl::CgroupCpus(MountInfo(), both), 4u);

  Put("v2/machine.slice/cpu.max", "250000 100000\n");
  EXPECT_EQ(cl::CgroupCpus(MountInfo(), both), 3u);

  // Paired with an assumed period of 100000 this quota would give 1; the expected 3 shows that the
  // incomplete pair is ignored.
  Put("v1 cpu/docker/box/cpu.cfs_quota_us", "100000\n");  // without its period no quota
  std::filesystem::remove(top_ / "v1 cpu/docker/box/cpu.cfs_period_us");
  EXPECT_EQ(cl::CgroupCpus(MountInfo(), both), 3u);
}

// The rate is in hundredths of a percent: 5000 of 16 CPUs is 8, and 5001 is just over 8 and rounds
// up to 9. The full 10000 limits nothing and gives 0, as do a rate of zero, a cap that is not hard
// and an unknown CPU count. With minMax set, only the upper 16 bits count.
TEST(JobRate, HardCapsAreSharesOfAllCpus) {
  struct Case {
    bool hardCap, minMax;
    uint32_t rate;
    unsigned cpus, limit;
  };
  const Case cases[] = {
      {true, false, 5000, 16, 8},          {true, false, 5001, 16, 9}, {true, false, 100, 16, 1},
      {true, false, 10000, 16, 0},         {false, false, 5000, 16, 0}, {true, false, 0, 16, 0},
      {true, true, 2500u << 16 | 7, 8, 2},  // maximum 25 %, minimum in the low bits
      {true, false, 5000, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cl::CpusOfJobRate(c.hardCap, c.minMax, c.rate, c.cpus), c.limit) << c.rate << " of " << c.cpus;
}

#if defined(__linux__)
unsigned AffinityOfThisThread() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Process id 0 means the calling thread. On failure the result is 0, which makes the caller's
  // upper bound fail instead of passing unnoticed.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&set));
}

TEST(UsableCpus, AtMostTheCallersAffinityAndOneWhenPinned) {
  const unsigned cpus = platform::UsableCpus();
  EXPECT_GE(cpus, 1u);
  EXPECT_LE(cpus, AffinityOfThisThread());

  // A thread pinned to one CPU may use one, whatever the machine has.
  unsigned pinned = 0;
  // The mask is narrowed in a thread of its own, so the test's thread keeps its affinity for the
  // tests that follow. The join comes before pinned is read. If either system call fails, pinned
  // stays 0 and the final check reports it.
  std::thread([&pinned] {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return;
    // CPU 0 may be outside the allowed set, so the first permitted one is looked up. A successful
    // call returns at least one set bit, which ends the loop.
    int first = 0;
    while (!CPU_ISSET(first, &mine)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return;
    // This has to run inside the pinned thread, and where several CPUs are usable, a count
    // remembered from the first call would be too high here.
    pinned = platform::UsableCpus();
  }).join();
  EXPECT_EQ(pinned, 1u);
}
#else
// Without the Linux affinity calls there is nothing to compare with, so only the lower bound is
// checked.
TEST(UsableCpus, AtLeastOne) { EXPECT_GE(platform::UsableCpus(), 1u); }
#endif

}  // namespace
