// A run over many areas on several CPUs prepares the areas ahead of their
// turn: whatever the number of threads, and whether the folders can hold
// files without a name or not, the run says the same text and leaves the
// same bytes as a run that does one area after the other. A failure that
// preparing several areas at once may cause by itself is no stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "faulty_file_system.h"
#include "fixtures.h"
#include "in_process.h"
#include "run_driver.h"

namespace {

using fault::Crlf;
using testing_support::FaultRule;
using testing_support::FaultyFileSystem;
using testing_support::InProcessRun;
using testing_support::MemoryFileSystem;
using testing_support::Op;
using testing_support::RunInProcess;

std::string Entry(int area, int k) {
  char line[120];
  std::snprintf(line, sizeof line, "A%02dF%04d.ZIP %7d  %02d/%02d/%02d  file %d of area %d\n", area,
                (k * 7919) % 10000, 100 + 37 * k, 1 + k % 12, 1 + k % 28, 80 + k % 20, k, area);
  return line;
}

std::string List(int area, int entries) {
  std::string list = "\xB3 Area " + std::to_string(area) + "\n";
  for (int k = 0; k < entries; ++k) {
    list += Entry(area, k);
    if (k % 5 == 2) list += "\x02 more about file " + std::to_string(k) + "\n";
  }
  return Crlf(list);
}

struct Areas {
  std::string config = "My BBS\r\nSysop\r\nNAME\r\n";
  std::map<std::string, std::string> files;
};

// Thirty areas: small ones with stale files, one larger than is prepared
// ahead, one folder named twice (the second pass must read what the first
// wrote), one reached through a link, and, with `stopAt`, an area without a
// list there, at which the run stops.
Areas ManyAreas(int stopAt = 0) {
  Areas a;
  for (int n = 1; n <= 30; ++n) {
    std::string line = "AREA" + std::to_string(n);
    if (n == stopAt) {
      a.config += "NOLIST\r\n";
      a.files["NOLIST/FILE.ZIP"] = "a file";
      continue;
    }
    if (n == 4) line = "area1\\";   // AREA1 again
    if (n == 6) line = "LINKED";    // AREA2 through a link
    if (n == 3) line = "BIG";
    a.config += line + "\r\n";
    if (n == 4 || n == 6) continue;
    const std::string folder = n == 3 ? "BIG" : "AREA" + std::to_string(n);
    a.files[folder + "/SFFILES.BBS"] = List(n, n == 3 ? 16000 : 3 + n % 9);
    if (n % 3 == 1) a.files[folder + "/SFFILES.TDL"] = "a stale backup\r\n";
    if (n % 4 == 1) a.files[folder + "/00000001.TMP"] = "a stale temporary file\r\n";
  }
  return a;
}

struct Result {
  InProcessRun run;
  std::map<std::string, std::string> files;
  uint64_t failed = 0;  // calls that a rule made fail
};

Result RunOn(const Areas& areas, unsigned cpus, bool unnamedFiles, const std::vector<FaultRule>& rules = {},
             const std::vector<std::string>& options = {}) {
  MemoryFileSystem::Options o;
  o.unnamedFiles = unnamedFiles;
  MemoryFileSystem memory(o);
  memory.Put("BBS.CFG", areas.config);
  for (const auto& [path, bytes] : areas.files) memory.Put(path, bytes);
  memory.MakeLink("LINKED", "AREA2");
  FaultyFileSystem faulty(memory);
  for (const FaultRule& r : rules) faulty.Add(r);
  std::vector<std::string> args{"BBS.CFG"};
  args.insert(args.end(), options.begin(), options.end());
  Result result;
  result.run = RunInProcess(tidylist::RunTidylist, faulty, args, 0, nullptr, false, cpus);
  result.files = memory.Files();
  for (int k = 0; k < testing_support::kOpCount; ++k) result.failed += faulty.Failed(static_cast<Op>(k));
  return result;
}

void ExpectSame(const Result& got, const Result& want, const std::string& what) {
  EXPECT_EQ(got.run.status, want.run.status) << what;
  EXPECT_EQ(got.run.out, want.run.out) << what;
  EXPECT_EQ(got.run.err, want.run.err) << what;
  EXPECT_EQ(got.files, want.files) << what;
}

TEST(AreasAhead, TheSameTextAndBytesAsOneAreaAfterTheOther) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"/NB"}, {"/NS", "/NT", "/NC"}}) {
    const Areas areas = ManyAreas();
    const Result inTurn = RunOn(areas, 1, true, {}, options);
    ASSERT_EQ(inTurn.run.status, 0) << inTurn.run.out << inTurn.run.err;
    // The second pass over AREA1 read the first one's new list.
    if (options.empty()) {
      EXPECT_EQ(inTurn.files.at("AREA1/SFFILES.TDL"), inTurn.files.at("AREA1/SFFILES.BBS"));
    }
    for (unsigned cpus : {2u, 4u, 16u})
      for (bool unnamed : {true, false})
        ExpectSame(RunOn(areas, cpus, unnamed, {}, options), inTurn,
                   std::to_string(cpus) + " CPUs" + (unnamed ? "" : ", in memory") +
                       (options.empty() ? "" : ", " + options[0]));
  }
}

// The first area that stops the run is the only one said; every area after
// it keeps every file as it was, its stale backup too.
TEST(AreasAhead, AStopLeavesTheAreasAfterItUntouched) {
  for (int stopAt : {1, 2, 5, 17, 30}) {
    const Areas areas = ManyAreas(stopAt);
    const Result inTurn = RunOn(areas, 1, true);
    ASSERT_EQ(inTurn.run.status, 1) << inTurn.run.out;
    EXPECT_NE(inTurn.run.out.find("Error Opening NOLIST\\SFFILES.BBS"), std::string::npos) << inTurn.run.out;
    for (const auto& [path, bytes] : areas.files) {
      const int n = std::atoi(path.c_str() + (path.rfind("AREA", 0) == 0 ? 4 : path.size()));
      if (n > stopAt) {
        EXPECT_EQ(inTurn.files.at(path), bytes) << path << " after a stop at area " << stopAt;
      }
    }
    for (unsigned cpus : {4u, 16u})
      for (bool unnamed : {true, false})
        ExpectSame(RunOn(areas, cpus, unnamed), inTurn,
                   "stop at " + std::to_string(stopAt) + ", " + std::to_string(cpus) + " CPUs" +
                       (unnamed ? "" : ", in memory"));
  }
}

// Out of room, of handles or of memory while preparing, or a lock that
// another run holds for a moment: the area is done again alone at its turn,
// as if it had never been prepared.
TEST(AreasAhead, AFailureOfPreparingAloneIsNoStop) {
  struct Case {
    Op op;
    platform::Failure failure;
  } cases[] = {
      {Op::CreateUnnamed, platform::Failure::NoSpace}, {Op::CreateUnnamed, platform::Failure::NoHandles},
      {Op::Write, platform::Failure::NoSpace},         {Op::Sync, platform::Failure::NoSpace},
      {Op::Open, platform::Failure::NoHandles},        {Op::Read, platform::Failure::NoMemory},
      {Op::Lock, platform::Failure::Busy},             {Op::Info, platform::Failure::NoHandles},
  };
  const Areas areas = ManyAreas();
  const Result clean = RunOn(areas, 1, true);
  for (const Case& c : cases)
    for (const char* folder : {"/AREA2", "/AREA9"}) {
      FaultRule r;
      r.op = c.op;
      r.n = 1;
      r.failure = c.failure;
      r.folder = folder;
      const std::string what = std::string(testing_support::OpName(c.op)) + " in " + folder;
      const Result failing = RunOn(areas, 4, true, {r});
      EXPECT_EQ(failing.failed, 1u) << what;
      ExpectSame(failing, clean, what);
    }
  // Done in turn, the same failure is a stop.
  FaultRule write;
  write.op = Op::Write;
  write.failure = platform::Failure::NoSpace;
  write.folder = "/AREA9";
  const Result stopped = RunOn(areas, 1, true, {write});
  EXPECT_EQ(stopped.run.status, 1);
  EXPECT_NE(stopped.run.out.find("Error Writing Temporary File AREA9\\00000001.TMP"), std::string::npos);
}

}  // namespace
