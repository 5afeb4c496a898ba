// Memory running out at every allocation of a run, one after the other: the
// run stops with the out-of-memory message and the alarm, every area holds a
// complete list, and a run after it writes what a clean run writes. LISTCHK
// stops with its message and changes nothing; LISTADD leaves each area with
// its old list or its whole new one; CLEARSAV leaves each backup whole or gone.
#include <gtest/gtest.h>

#include <cstdio>

#include "add_entries.h"
#include "check_lists.h"
#include "remove_backups.h"
#include "fixtures.h"
#include "in_process.h"
#include "run_driver.h"

namespace {

using fault::Files;
using testing_support::InProcessRun;
using testing_support::MemoryDisk;
using testing_support::MemoryFileSystem;
using testing_support::RunInProcess;

const char* const kOutOfMemory = "* NOTE: Out Of Memory!!  File Area Too Large!  Program Halting!";

TEST(OutOfMemory, AtEveryAllocationOfTidylist) {
  fault::Fixture fixture = fault::ThreeAreas();
  MemoryFileSystem memory;
  MemoryDisk disk(memory);
  for (bool backup : {true, false}) {
    SCOPED_TRACE(backup ? "backup" : "/NB");
    std::vector<std::string> args{fixture.configName};
    if (!backup) args.push_back("/NB");
    disk.Restore(fixture.Initial());
    uint64_t allocations = 0;
    const InProcessRun clean = RunInProcess(tidylist::RunTidylist, memory, args, 0, &allocations);
    ASSERT_EQ(clean.status, 0);
    std::vector<std::string> newLists;
    for (const fault::Area& a : fixture.areas) newLists.push_back(*memory.Get(a.List()));
    const fault::Judge judge{fixture, newLists, backup, false};
    ASSERT_GT(allocations, 10u);

    for (uint64_t n = 1; n <= allocations; ++n) {
      disk.Restore(fixture.Initial());
      const InProcessRun r = RunInProcess(tidylist::RunTidylist, memory, args, n);
      ASSERT_EQ(r.status, 1) << "allocation " << n << "\n" << r.out;
      EXPECT_NE(r.out.find(kOutOfMemory), std::string::npos) << "allocation " << n << "\n" << r.out;
      EXPECT_EQ(r.tones, 1) << "allocation " << n;
      EXPECT_EQ(judge.Check(disk.Snapshot(), r.outcome()), "") << "allocation " << n << "\n" << r.out;
      EXPECT_EQ(fault::RunAgainUntilComplete(
                    disk, fault::Judge{fixture, newLists, backup, true},
                    [&] { return RunInProcess(tidylist::RunTidylist, memory, args).outcome(); }),
                "")
          << "after allocation " << n;
      if (HasFailure()) break;
    }
    std::printf("[ memory ] tidylist%s: every one of %llu allocations failed in turn\n", backup ? "" : " /NB",
                static_cast<unsigned long long>(allocations));
  }
}

// The same on four CPUs, where the areas are prepared ahead: the calling
// thread's allocations fail in turn (with its share of the preparations, which
// it runs when no other thread has taken them yet, so that its count varies
// from run to run). Memory that runs out in a preparation is no stop: the
// area is done again at its turn.
TEST(OutOfMemory, AtEveryAllocationWithTheAreasPreparedAhead) {
  fault::Fixture fixture = fault::ThreeAreas();
  MemoryFileSystem memory;
  MemoryDisk disk(memory);
  const std::vector<std::string> args{fixture.configName};
  disk.Restore(fixture.Initial());
  uint64_t allocations = 0;
  const InProcessRun clean = RunInProcess(tidylist::RunTidylist, memory, args, 0, &allocations, false, 4);
  ASSERT_EQ(clean.status, 0);
  const Files done = disk.Snapshot();
  std::vector<std::string> newLists;
  for (const fault::Area& a : fixture.areas) newLists.push_back(*memory.Get(a.List()));
  const fault::Judge judge{fixture, newLists, true, false};
  int stops = 0, retried = 0;
  for (uint64_t n = 1; n <= allocations + 20; ++n) {
    disk.Restore(fixture.Initial());
    const InProcessRun r = RunInProcess(tidylist::RunTidylist, memory, args, n, nullptr, false, 4);
    EXPECT_EQ(judge.Check(disk.Snapshot(), r.outcome()), "") << "allocation " << n << "\n" << r.out;
    if (r.status == 0) {
      // Not reached, or in a preparation: then done as if never prepared.
      EXPECT_EQ(r.out, clean.out) << "allocation " << n;
      EXPECT_EQ(disk.Snapshot(), done) << "allocation " << n;
      ++retried;
    } else {
      ASSERT_EQ(r.status, 1) << "allocation " << n << "\n" << r.out;
      EXPECT_NE(r.out.find(kOutOfMemory), std::string::npos) << "allocation " << n << "\n" << r.out;
      EXPECT_EQ(r.tones, 1) << "allocation " << n;
      EXPECT_EQ(fault::RunAgainUntilComplete(
                    disk, fault::Judge{fixture, newLists, true, true},
                    [&] { return RunInProcess(tidylist::RunTidylist, memory, args, 0, nullptr, false, 4).outcome(); }),
                "")
          << "after allocation " << n;
      ++stops;
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(stops, 0);
  EXPECT_GT(retried, 0) << "no failure fell into a preparation";
  std::printf("[ memory ~ ] tidylist on 4 CPUs: %llu allocations failed in turn, %d stops, %d runs done all the same\n",
              static_cast<unsigned long long>(allocations + 20), stops, retried);
}

TEST(OutOfMemory, AtEveryAllocationOfListchk) {
  fault::Fixture fixture = fault::ThreeAreas();
  MemoryFileSystem memory;
  MemoryDisk disk(memory);
  disk.Restore(fixture.Initial());
  memory.Put("AREA1/ZEBRA.ZIP", "a file");
  const Files initial = disk.Snapshot();
  uint64_t allocations = 0;
  const InProcessRun clean = RunInProcess(listchk::CheckLists, memory, {fixture.configName}, 0, &allocations);
  ASSERT_EQ(clean.status, 2) << clean.out;
  for (bool terminal : {false, true}) {
    for (uint64_t n = 1; n <= allocations; ++n) {
      const InProcessRun r = RunInProcess(listchk::CheckLists, memory, {fixture.configName}, n, nullptr, terminal);
      ASSERT_EQ(r.status, 1) << "allocation " << n << "\n" << r.out;
      EXPECT_NE(r.out.find(kOutOfMemory), std::string::npos) << "allocation " << n << "\n" << r.out;
      EXPECT_EQ(disk.Snapshot(), initial) << "allocation " << n;
      if (HasFailure()) break;
    }
  }
  std::printf("[ memory ] listchk: every one of %llu allocations failed in turn\n",
              static_cast<unsigned long long>(allocations));
}

TEST(OutOfMemory, AtEveryAllocationOfListadd) {
  const std::string config = "My BBS\r\nSysop\r\nNAME\r\nAREA1\r\nAREA2\r\n";
  const std::string old1 = "\xB3 Uploads\r\nOLD.ZIP         1,234  01/02/93  An Old File\r\n";
  const std::string old2 = "TWO.ZIP            12  03/04/94  Another One\r\n";
  const Files initial{{"BBS.CFG", config},
                      {"AREA1/SFFILES.BBS", old1},
                      {"AREA1/NEW.TXT", "a new file."},
                      {"AREA1/OTHER.ZIP", "not really a zip"},
                      {"AREA2/SFFILES.BBS", old2},
                      {"AREA2/LATER.TXT", "later"}};
  MemoryFileSystem memory;
  MemoryDisk disk(memory);
  const std::vector<std::string> args{"BBS.CFG"};
  // Once before counting: what is made once per process (the archive
  // filters' table) is not made again by the runs that count.
  disk.Restore(initial);
  RunInProcess(listadd::AddEntries, memory, args);
  disk.Restore(initial);
  uint64_t allocations = 0;
  const InProcessRun clean = RunInProcess(listadd::AddEntries, memory, args, 0, &allocations);
  ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
  const Files done = disk.Snapshot();
  ASSERT_NE(done.at("AREA1/SFFILES.BBS"), old1);
  ASSERT_NE(done.at("AREA2/SFFILES.BBS"), old2);
  ASSERT_GT(allocations, 10u);
  int handled = 0;
  for (uint64_t n = 1; n <= allocations; ++n) {
    disk.Restore(initial);
    const InProcessRun r = RunInProcess(listadd::AddEntries, memory, args, n);
    if (r.status == 0) {
      // An allocation whose failure the library handles (a stable sort
      // without its temporary buffer merges in place): the clean run's result.
      EXPECT_EQ(r.out, clean.out) << "allocation " << n;
      EXPECT_EQ(disk.Snapshot(), done) << "allocation " << n;
      ++handled;
      continue;
    }
    ASSERT_EQ(r.status, 1) << "allocation " << n << "\n" << r.out;
    EXPECT_NE(r.out.find(kOutOfMemory), std::string::npos) << "allocation " << n << "\n" << r.out;
    EXPECT_NE(r.err.find("listadd: "), std::string::npos) << "allocation " << n << "\n" << r.err;
    const Files after = disk.Snapshot();
    for (const char* area : {"AREA1", "AREA2"}) {
      const std::string list = std::string(area) + "/SFFILES.BBS";
      const std::string backup = std::string(area) + "/SFFILES.TDL";
      ASSERT_TRUE(after.count(list)) << "allocation " << n << ": no " << list;
      if (after.at(list) == initial.at(list)) {
        EXPECT_FALSE(after.count(backup)) << "allocation " << n << ": " << backup;
        EXPECT_FALSE(after.count(std::string(area) + "/00000001.TMP")) << "allocation " << n;
      } else {
        EXPECT_EQ(after.at(list), done.at(list)) << "allocation " << n << ": " << list << " neither old nor new";
        EXPECT_EQ(after.at(backup), initial.at(list)) << "allocation " << n;
      }
    }
    // A run after it adds what is still missing: the areas as a clean run leaves them.
    const InProcessRun again = RunInProcess(listadd::AddEntries, memory, args);
    EXPECT_EQ(again.status, 0) << "after allocation " << n << "\n" << again.out;
    EXPECT_EQ(disk.Snapshot(), done) << "after allocation " << n;
    if (HasFailure()) break;
  }
  EXPECT_LT(handled, 5) << "hardly any allocation failure stopped the run";
  std::printf("[ memory ] listadd: every one of %llu allocations failed in turn (%d handled by the library)\n",
              static_cast<unsigned long long>(allocations), handled);
}

TEST(OutOfMemory, AtEveryAllocationOfClearsav) {
  const Files initial{{"BBS.CFG", "My BBS\r\nSysop\r\nNAME\r\nAREA1\r\nAREA2\r\nAREA3\r\n"},
                      {"AREA1/SFFILES.BBS", "ONE.ZIP  1  01/02/93  One\r\n"},
                      {"AREA1/SFFILES.TDL", "one.zip 1 01/02/93 one\r\n"},
                      {"AREA2/SFFILES.TDL", "the only copy\r\n"},  // no list beside it: kept
                      {"AREA3/SFFILES.BBS", "THREE.ZIP  3  03/04/94  Three\r\n"},
                      {"AREA3/SFFILES.TDL", "three.zip 3 03/04/94 three\r\n"}};
  MemoryFileSystem memory;
  MemoryDisk disk(memory);
  const std::vector<std::string> args{"BBS.CFG"};
  disk.Restore(initial);
  uint64_t allocations = 0;
  const InProcessRun clean = RunInProcess(clearsav::RemoveBackups, memory, args, 0, &allocations);
  ASSERT_EQ(clean.status, 1) << clean.out;  // AREA2's backup is kept, and said to be
  const Files done = disk.Snapshot();
  ASSERT_FALSE(done.count("AREA1/SFFILES.TDL"));
  ASSERT_TRUE(done.count("AREA2/SFFILES.TDL"));
  ASSERT_GT(allocations, 5u);
  int stopped = 0;
  for (uint64_t n = 1; n <= allocations; ++n) {
    disk.Restore(initial);
    const InProcessRun r = RunInProcess(clearsav::RemoveBackups, memory, args, n);
    ASSERT_EQ(r.status, 1) << "allocation " << n << "\n" << r.out;
    if (r.out.find("* NOTE: Out Of Memory!!  Program Halting!\n") != std::string::npos) {
      EXPECT_NE(r.err.find("clearsav: out of memory\n"), std::string::npos) << "allocation " << n << "\n" << r.err;
      ++stopped;
    }
    // Every file is as it was or as a clean run leaves it.
    const Files after = disk.Snapshot();
    for (const auto& [name, bytes] : initial) {
      if (after.count(name))
        EXPECT_EQ(after.at(name), bytes) << "allocation " << n << ": " << name;
      else
        EXPECT_FALSE(done.count(name)) << "allocation " << n << ": " << name << " gone";
    }
    for (const auto& [name, bytes] : after) EXPECT_TRUE(initial.count(name)) << "allocation " << n << ": " << name;
    RunInProcess(clearsav::RemoveBackups, memory, args);
    EXPECT_EQ(disk.Snapshot(), done) << "after allocation " << n;
    if (HasFailure()) break;
  }
  EXPECT_GT(stopped, 0) << "no allocation failure reached the stop";
  std::printf("[ memory ] clearsav: every one of %llu allocations failed in turn, %d stops\n",
              static_cast<unsigned long long>(allocations), stopped);
}

}  // namespace
