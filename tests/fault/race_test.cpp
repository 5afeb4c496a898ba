// Other programs at work in the same areas, as real processes: a second
// TIDYLIST with another configuration that shares an area, and an upload
// processor that appends entries while TIDYLIST works. Bounded loops; after
// every round the area holds a complete list under SFFILES.BBS.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "programs.h"

namespace fault {
namespace {

std::string EntryLine(int k) {
  char line[96];
  std::snprintf(line, sizeof line, "F%07d.ZIP %8d  %02d/%02d/%02d  file number %d\r\n", k, 100 + k, 1 + k % 12,
                1 + k % 28, k % 100, k);
  return line;
}

std::string List(int entries) {
  std::string list = "\xC9\xCD The Shared Area \xCD\xBB\r\n";
  for (int k = entries; k > 0; --k) list += EntryLine(k * 7919 % 100003);
  return list;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Two runs with different configurations that share an area, started
// together, again and again: the area never lacks its list, and a run that
// says "All Done" has done every area of its own.
TEST(Races, TwoRunsShareAnArea) {
  Scratch areas;
  const std::string oldList = List(3000);
  areas.Put("A.CFG", "Run A\r\nSysop\r\nNAME\r\nSHARED\r\nOWN_A\r\n");
  areas.Put("B.CFG", "Run B\r\nSysop\r\nNAME\r\nOWN_B\r\nSHARED\r\n");
  // The tidied list is a fixed point: whoever comes second writes it again.
  areas.Put("SHARED/SFFILES.BBS", oldList);
  areas.Put("OWN_A/SFFILES.BBS", oldList);
  ASSERT_EQ(RunChild(areas.dir(), ShippedTidylist(), {"A.CFG"}).status, 0);
  const std::string newList = areas.Get("SHARED/SFFILES.BBS");
  ASSERT_NE(newList, oldList);

  const std::string busy = "* NOTE: Area SHARED\\ Is Being Processed By Another Program!!  Program Halting!\n";
  int pairs = 0, refused = 0;
  for (bool backup : {true, false}) {
    for (int round = 0; round < 300; ++round) {
      areas.Restore({{"A.CFG", "Run A\r\nSysop\r\nNAME\r\nSHARED\r\nOWN_A\r\n"},
                     {"B.CFG", "Run B\r\nSysop\r\nNAME\r\nOWN_B\r\nSHARED\r\n"},
                     {"SHARED/SFFILES.BBS", oldList},
                     {"SHARED/SFFILES.TDL", "a stale backup\r\n"},
                     {"OWN_A/SFFILES.BBS", oldList},
                     {"OWN_B/SFFILES.BBS", oldList}});
      std::vector<std::string> argsA{"A.CFG"}, argsB{"B.CFG"};
      if (!backup) {
        argsA.push_back("/NB");
        argsB.push_back("/NB");
      }
      ChildResult a, b;
      {
        Child runA(areas.dir(), ShippedTidylist(), argsA);
        Child runB(areas.dir(), ShippedTidylist(), argsB);
        a = runA.Wait();
        b = runB.Wait();
      }
      ++pairs;
      const Files after = areas.Snapshot();
      ASSERT_TRUE(after.count("SHARED/SFFILES.BBS")) << "round " << round << ": the shared area has no list\n"
                                                     << a.output << b.output << Listing(after);
      const std::string& list = after.at("SHARED/SFFILES.BBS");
      EXPECT_TRUE(list == newList || list == oldList) << "round " << round;
      EXPECT_FALSE(after.count("SHARED/00000001.TMP")) << "round " << round;
      if (after.count("SHARED/SFFILES.TDL")) {
        const std::string& kept = after.at("SHARED/SFFILES.TDL");
        EXPECT_TRUE(kept == oldList || kept == newList || kept == "a stale backup\r\n") << "round " << round;
      }
      for (const ChildResult* r : {&a, &b}) {
        ASSERT_TRUE(r->Exited()) << r->Describe();
        if (r->status == 0) {
          EXPECT_TRUE(EndsWith(r->output, "All Done!  Thank You For Using TIDYLIST.\n")) << r->output;
          EXPECT_EQ(r->output.find("* NOTE: "), std::string::npos) << r->output;
        } else {
          // The only stop allowed: the other run held the shared area.
          EXPECT_EQ(r->status, 1);
          EXPECT_TRUE(EndsWith(r->output, busy)) << "round " << round << "\n" << r->output;
          EXPECT_NE(r->errors.find(": being processed by another program\n"), std::string::npos) << r->errors;
          ++refused;
        }
      }
      // A run that finished its own area left the new list there.
      if (a.status == 0) {
        EXPECT_EQ(after.at("OWN_A/SFFILES.BBS"), newList);
      }
      if (b.status == 0) {
        EXPECT_EQ(after.at("OWN_B/SFFILES.BBS"), newList);
      }
      if (a.status == 0 || b.status == 0) {
        EXPECT_EQ(list, newList) << "round " << round;
      }
      if (HasFailure()) return;
    }
  }
  // Without a refusal the two runs never overlapped: nothing was tested.
  EXPECT_GT(refused, 0) << "no run of " << pairs << " pairs found the shared area held by the other";
  std::printf("[ race ~ ] %d pairs of runs sharing an area; %d runs found it held by the other\n", pairs, refused);
}

// An upload processor appends one entry per open while TIDYLIST works:
// every entry it wrote is in the new list afterwards, or in the backup.
// `areaCount` areas of `entries` entries; the appender writes to the last
// but one, so that areas before it and after it are prepared meanwhile.
void AppendDuringRuns(int areaCount, int entries, int rounds) {
  Scratch areas;
  const std::string oldList = List(entries);
  std::string config = "T\r\nS\r\nNAME\r\n";
  Files initial;
  for (int a = 1; a <= areaCount; ++a) {
    const std::string folder = a == areaCount - 1 || areaCount == 1 ? "UP" : "OTHER" + std::to_string(a);
    config += folder + "\r\n";
    initial[folder + "/SFFILES.BBS"] = oldList;
  }
  initial["BBS.CFG"] = config;
  int runs = 0, kept = 0, inBackupOnly = 0, stopped = 0;
  for (int round = 0; round < rounds; ++round) {
    areas.Restore(initial);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const std::string list = (areas.dir() / "UP/SFFILES.BBS").string();
    const pid_t appender = fork();
    if (appender == 0) {
      close(report[0]);
      for (int k = 1;; ++k) {
        const std::string entry = "UP" + std::to_string(1000000 + round * 10000 + k).substr(1) + ".ZIP      1  12/24/25  an upload\r\n";
        const int fd = open(list.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
          if (write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size())) {
            const int32_t n = k;
            if (write(report[1], &n, sizeof n) != sizeof n) _exit(0);
          }
          close(fd);
        }
        usleep(200);
      }
    }
    close(report[1]);
    const ChildResult r = RunChild(areas.dir(), ShippedTidylist(), {"BBS.CFG"});
    kill(appender, SIGKILL);
    waitpid(appender, nullptr, 0);
    std::set<int> written;
    int32_t n = 0;
    while (read(report[0], &n, sizeof n) == sizeof n) written.insert(n);
    close(report[0]);
    ++runs;
    ASSERT_TRUE(r.Exited()) << r.Describe();
    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.output;
    if (r.status == 1) ++stopped;
    if (r.output.find("* NOTE: Kept ") != std::string::npos) ++kept;
    const Files after = areas.Snapshot();
    for (const auto& [path, bytes] : initial)
      if (path != "BBS.CFG") {
        ASSERT_TRUE(after.count(path)) << "round " << round << ": no " << path << "\n" << r.output;
      }
    const std::string& now = after.at("UP/SFFILES.BBS");
    const std::string backup = after.count("UP/SFFILES.TDL") ? after.at("UP/SFFILES.TDL") : "";
    for (int k : written) {
      const std::string name = "UP" + std::to_string(1000000 + round * 10000 + k).substr(1) + ".ZIP";
      if (now.find(name) != std::string::npos) continue;
      // Written by a writer that opened the old list before the new one went
      // in place and wrote after the last look: it is in the backup.
      EXPECT_NE(backup.find(name), std::string::npos) << "round " << round << ": " << name << " is lost\n" << r.output;
      ++inBackupOnly;
    }
    if (::testing::Test::HasFailure()) return;
  }
  // Without an append kept, the appender never wrote while a run looked: nothing was tested.
  EXPECT_GT(kept, 0) << "no run of " << runs << " kept an append";
  std::printf("[ race ~ ] %d runs over %d areas with an appender: %d kept what was appended meanwhile, %d stopped; "
              "entries only in the backup: %d\n",
              runs, areaCount, kept, stopped, inBackupOnly);
}

TEST(Races, AnAppenderDuringTheRun) { AppendDuringRuns(1, 20000, 60); }

// Many small areas, prepared ahead of their turn while the appender writes:
// the look at the list comes at the area's turn, after its preparation.
TEST(Races, AnAppenderWhileAreasArePreparedAhead) { AppendDuringRuns(24, 200, 200); }

}  // namespace
}  // namespace fault
