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

// An upload processor that opens, appends and closes, on random areas of 200
// prepared ahead: an append is never taken for a change (the time of a
// write shows before its size), so no run stops.
TEST(Races, AnOpenAppendCloseProcessorOnManyAreasNeverStopsARun) {
  Scratch areas;
  const std::string oldList = List(40);
  std::string config = "T\r\nS\r\nNAME\r\n";
  Files initial;
  for (int a = 1; a <= 200; ++a) {
    config += "A" + std::to_string(a) + "\r\n";
    initial["A" + std::to_string(a) + "/SFFILES.BBS"] = oldList;
  }
  initial["BBS.CFG"] = config;
  int runs = 0, appends = 0;
  for (int round = 0; round < 40; ++round) {
    areas.Restore(initial);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t appender = fork();
    if (appender == 0) {
      close(report[0]);
      unsigned seed = static_cast<unsigned>(round) * 2654435761u + 1;
      for (int k = 1;; ++k) {
        seed = seed * 1103515245u + 12345u;
        const std::string list = (areas.dir() / ("A" + std::to_string(1 + (seed >> 8) % 200)) / "SFFILES.BBS").string();
        const std::string entry = "UP" + std::to_string(1000000 + k).substr(1) + ".ZIP      1  12/24/25  an upload\r\n";
        const int fd = open(list.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
          if (write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size())) {
            const int32_t n = k;
            if (write(report[1], &n, sizeof n) != sizeof n) _exit(0);
          }
          close(fd);
        }
        usleep(20);
      }
    }
    close(report[1]);
    const ChildResult r = RunChild(areas.dir(), ShippedTidylist(), {"BBS.CFG"});
    kill(appender, SIGKILL);
    waitpid(appender, nullptr, 0);
    int32_t n = 0;
    while (read(report[0], &n, sizeof n) == sizeof n) ++appends;
    close(report[0]);
    ++runs;
    ASSERT_TRUE(r.Exited()) << r.Describe();
    EXPECT_EQ(r.status, 0) << "round " << round << "\n" << r.output;
    EXPECT_EQ(r.output.find("Was Changed By Another Program"), std::string::npos) << r.output;
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(appends, runs);
  std::printf("[ race ~ ] %d runs over 200 areas with an open-append-close processor: %d appends, no stop\n", runs,
              appends);
}

// A BBS node keeps SFFILES.BBS open for appending across the night and
// writes one entry at a random moment during TIDYLIST's run or after it; it
// lets go, or still holds the file, when CLEARSAV and a second TIDYLIST
// run: every entry is in SFFILES.BBS afterwards, or in a backup that is
// still held open and that a note names. With and without /NB.
TEST(Races, AHeldHandleAppenderThenClearsavAndTidylist) {
  Scratch areas;
  const std::string oldList = List(2000);
  int rounds = 0, inBackup = 0, merged = 0;
  for (bool backup : {true, false}) {
    for (int round = 0; round < 60; ++round) {
      areas.Restore({{"BBS.CFG", "T\r\nS\r\nNAME\r\nUP\r\n"}, {"UP/SFFILES.BBS", oldList}});
      const std::string list = (areas.dir() / "UP/SFFILES.BBS").string();
      const bool letGo = round % 2 == 0;
      // One pipe for each word, each read by one side only: a side that
      // read a pipe it also writes could take its own word.
      int ready[2], written[2], release[2];
      ASSERT_EQ(pipe(ready), 0);
      ASSERT_EQ(pipe(written), 0);
      ASSERT_EQ(pipe(release), 0);
      const std::string entry = "LATE" + std::to_string(10000 + round).substr(1) + ".ZIP      1  12/24/25  written late\r\n";
      const pid_t node = fork();
      if (node == 0) {
        close(ready[0]);
        close(written[0]);
        close(release[1]);
        const int fd = open(list.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        char c = 0;
        if (fd < 0 || write(ready[1], "r", 1) != 1) _exit(1);
        usleep(static_cast<useconds_t>((round * 7919) % 20000));  // during the run, or after it
        if (write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) _exit(1);
        if (write(written[1], "w", 1) != 1) _exit(1);
        if (letGo) close(fd);
        if (read(release[0], &c, 1) < 0) _exit(1);  // until told to go, or the test is gone
        _exit(0);
      }
      close(ready[1]);
      close(written[1]);
      close(release[0]);
      // Whatever happens below, the node is told to go and waited for.
      struct Node {
        pid_t pid;
        int fds[3];
        ~Node() {
          for (int fd : fds) close(fd);
          waitpid(pid, nullptr, 0);
        }
      } held{node, {ready[0], written[0], release[1]}};
      char c = 0;
      ASSERT_EQ(read(ready[0], &c, 1), 1);
      std::vector<std::string> args{"BBS.CFG"};
      if (!backup) args.push_back("/NB");
      const ChildResult first = RunChild(areas.dir(), ShippedTidylist(), args);
      ASSERT_EQ(read(written[0], &c, 1), 1);  // written by now
      const ChildResult clear = RunChild(areas.dir(), ShippedClearsav(), {"BBS.CFG"});
      const ChildResult second = RunChild(areas.dir(), ShippedTidylist(), args);
      ++rounds;
      ASSERT_TRUE(first.Exited() && clear.Exited() && second.Exited());
      EXPECT_EQ(first.status, 0) << first.output;
      EXPECT_EQ(second.status, 0) << second.output;
      const std::string name = entry.substr(0, 12);
      const Files after = areas.Snapshot();
      const std::string now = after.count("UP/SFFILES.BBS") ? after.at("UP/SFFILES.BBS") : "";
      if (now.find(name) != std::string::npos) {
        ++merged;
        continue;
      }
      // Not in the list: only where a writer still holds the old file, in
      // the backup that the runs kept and named.
      const std::string kept = after.count("UP/SFFILES.TDL") ? after.at("UP/SFFILES.TDL") : "";
      EXPECT_NE(kept.find(name), std::string::npos) << "round " << round << ": " << name << " is lost\n"
                                                    << first.output << clear.output << second.output;
      EXPECT_FALSE(letGo) << "round " << round << ": a writer that let go, and its entry not in the list";
      EXPECT_NE((clear.output + second.output).find("Another Program Holds It Open!!"), std::string::npos)
          << clear.output << second.output;
      ++inBackup;
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(merged, 0) << "no entry written late reached a list";
  std::printf("[ race ~ ] %d nights with a node holding the list: %d entries in the list, %d in a backup still held "
              "open and named\n",
              rounds, merged, inBackup);
}

// An upload processor that writes its list anew and renames it over
// SFFILES.BBS, as editors and many tools save, while TIDYLIST or LISTADD
// works: every entry it wrote is in the list afterwards (the exchange is
// undone where the rename came between the last look and it), or in a file
// that a note names.
TEST(Races, ARenamingProcessorDuringTheRun) {
  Scratch areas;
  const std::string oldList = List(3000);
  int runs = 0, stopped = 0, lost = 0;
  for (bool listadd : {false, true}) {
    for (int round = 0; round < 150; ++round) {
      areas.Restore({{"BBS.CFG", "T\r\nS\r\nNAME\r\nUP\r\n"}, {"UP/SFFILES.BBS", oldList}, {"UP/NEW.TXT", "new"}});
      const std::string dir = areas.dir().string();
      int report[2];
      ASSERT_EQ(pipe(report), 0);
      const pid_t processor = fork();
      if (processor == 0) {
        close(report[0]);
        const std::string list = dir + "/UP/SFFILES.BBS", own = dir + "/UP/PROCESS.$$$";
        for (int k = 1;; ++k) {
          std::string bytes;
          char block[65536];
          const int in = open(list.c_str(), O_RDONLY | O_CLOEXEC);
          if (in < 0) continue;
          for (ssize_t got; (got = read(in, block, sizeof block)) > 0;) bytes.append(block, static_cast<size_t>(got));
          close(in);
          bytes += "UP" + std::to_string(1000000 + k).substr(1) + ".ZIP      1  12/24/25  an upload\r\n";
          const int out = open(own.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
          if (out < 0 || write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(1);
          close(out);
          if (rename(own.c_str(), list.c_str()) != 0) _exit(1);
          const int32_t n = k;
          if (write(report[1], &n, sizeof n) != sizeof n) _exit(0);
          usleep(300);
        }
      }
      close(report[1]);
      const ChildResult r = RunChild(areas.dir(), listadd ? ShippedListadd() : ShippedTidylist(), {"BBS.CFG"});
      kill(processor, SIGKILL);
      waitpid(processor, nullptr, 0);
      std::set<int> written;
      int32_t n = 0;
      while (read(report[0], &n, sizeof n) == sizeof n) written.insert(n);
      close(report[0]);
      ++runs;
      ASSERT_TRUE(r.Exited()) << r.Describe();
      ASSERT_TRUE(r.status == 0 || r.status == 1) << r.output;
      if (r.status == 1) ++stopped;
      const Files after = areas.Snapshot();
      ASSERT_TRUE(after.count("UP/SFFILES.BBS")) << r.output;
      const std::string& now = after.at("UP/SFFILES.BBS");
      const std::string temp = after.count("UP/00000001.TMP") && r.output.find("Kept As UP\\00000001.TMP") != std::string::npos
                                   ? after.at("UP/00000001.TMP")
                                   : "";
      // The last entry written may have been renamed in after the run read
      // the list; the ones before it were in a list that stood there.
      for (int k : written) {
        const std::string name = "UP" + std::to_string(1000000 + k).substr(1) + ".ZIP";
        if (now.find(name) == std::string::npos && temp.find(name) == std::string::npos) {
          ++lost;
          ADD_FAILURE() << (listadd ? "listadd" : "tidylist") << " round " << round << ": " << name << " is lost\n"
                        << r.output;
        }
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(stopped, 0) << "no rename ever met a run";
  std::printf("[ race ~ ] %d runs with a processor that renames its list in: %d stopped for it, %d entries lost\n", runs,
              stopped, lost);
}

// Many small areas, prepared ahead of their turn while the appender writes:
// the look at the list comes at the area's turn, after its preparation.
TEST(Races, AnAppenderWhileAreasArePreparedAhead) { AppendDuringRuns(24, 200, 200); }

}  // namespace
}  // namespace fault
