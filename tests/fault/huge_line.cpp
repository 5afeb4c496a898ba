// A list with one line of more than 4 GiB: a sparse file that begins with
// an entry byte. Every length and offset is 64 bits wide, so the line is cut
// like any other long entry line, and the run ends. The run holds the whole
// list in memory: about 4.2 GB resident.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "programs.h"
#include "skips.h"

namespace fault {
namespace {

constexpr long long kNeededMb = 4600;  // what the run holds, with some room

// The memory that can be had without swapping, in MB; -1 when unknown.
long long AvailableMb() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long long kb = 0;
  std::string unit;
  while (meminfo >> key >> kb >> unit)
    if (key == "MemAvailable:") return kb / 1024;
  return -1;
}

TEST(HugeList, ALineOfMoreThanFourGibibytes) {
  const long long available = AvailableMb();
  if (available >= 0 && available < kNeededMb)
    SKIP_OR_FAIL_UNDER_CI(testing_support::Skip::LowMemory)
        << "needs about " << kNeededMb << " MB of free memory; " << available << " MB are available";
  Scratch areas;
  areas.Put("BBS.CFG", "T\r\nS\r\nNAME\r\nAREA1\r\n");
  const std::string head = "HUGE.ZIP            1  01/01/90  a line that goes on and on";
  // The cut keeps 256 bytes whatever the length: a line of 300 bytes shows
  // what the huge one must become.
  std::string small = head;
  small.resize(300, '\0');
  areas.Put("AREA1/SFFILES.BBS", small + "\r\n");
  ASSERT_EQ(RunChild(areas.dir(), ShippedTidylist(), {"BBS.CFG", "/NB"}).status, 0);
  const std::string expected = areas.Get("AREA1/SFFILES.BBS");
  ASSERT_EQ(expected.size(), 258u);
  areas.Put("AREA1/SFFILES.BBS", head);
  const auto list = areas.dir() / "AREA1/SFFILES.BBS";
  const long long size = (4LL << 30) + 4096;
  {
    const int fd = open(list.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size - 2), 0);  // zeros, never stored
    ASSERT_EQ(pwrite(fd, "\r\n", 2, size - 2), 2);
    close(fd);
  }
  ChildOptions options;
  options.timeoutSeconds = 600;
  const ChildResult r = RunChild(areas.dir(), ShippedTidylist(), {"BBS.CFG", "/NB"}, options);
  ASSERT_TRUE(r.Exited()) << r.Describe();
  ASSERT_EQ(r.status, 0) << r.output << r.errors;
  EXPECT_EQ(areas.Get("AREA1/SFFILES.BBS"), expected);
}

}  // namespace
}  // namespace fault
