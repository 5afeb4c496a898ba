// CLEARSAV's area step in memory: it removes a backup only beside a list
// that is a regular file, says so when a backup cannot go or when it could
// not look, and when any of its calls fails it leaves every backup that it
// did not remove in place.
#include <gtest/gtest.h>

#include <algorithm>

#include "faulty_file_system.h"
#include "in_process.h"
#include "remove_backups.h"

namespace {

using testing_support::FaultRule;
using testing_support::FaultyFileSystem;
using testing_support::InProcessRun;
using testing_support::MemoryFileSystem;
using testing_support::Op;
using testing_support::RunInProcess;

// The tests compare standard output whole, so banner, area lines and closing line must match byte
// for byte, and an extra message fails them too.
const std::string kBanner =
    "CLEARSAV Version 1.10 -=- Backup List Cleaner For Bulletin Board Systems\n"
    "Bug Reports And Questions: See The README That Came With This Program\n\n";
const std::string kAllDone = "\xFE All Done!  Thank You For Using TIDYLIST!!\n";

// Messages show an area's path with a backslash, while the same file is put into memory with a
// forward slash.
std::string Removing(const std::string& area) { return "Removing " + area + "\\SFFILES.TDL\n"; }
std::string Kept(const std::string& area) { return "* NOTE: " + area + "\\SFFILES.TDL Kept: SFFILES.BBS Is Missing!!\n"; }

// Whatever stands under the list's name, the backup goes only beside a file.
TEST(ClearsavArea, TheBackupGoesOnlyBesideAListThatIsAFile) {
  MemoryFileSystem memory;
  memory.Put("BBS.CFG", "T\r\nS\r\nNAME\r\nFILE\r\nLINK\r\nDANGLING\r\nFOLDER\r\nPIPE\r\nNONE\r\n");
  for (const char* area : {"FILE", "LINK", "DANGLING", "FOLDER", "PIPE", "NONE"})
    memory.Put(std::string(area) + "/SFFILES.TDL", "the backup of " + std::string(area));
  memory.Put("FILE/SFFILES.BBS", "a list");
  memory.Put("LINK/REAL.BBS", "a list elsewhere");
  memory.MakeLink("LINK/SFFILES.BBS", "REAL.BBS");
  memory.MakeLink("DANGLING/SFFILES.BBS", "/MNT/CDROM/SFFILES.BBS");
  memory.MakeFolder("FOLDER/SFFILES.BBS");
  memory.MakeOther("PIPE/SFFILES.BBS");
  const InProcessRun r = RunInProcess(clearsav::RemoveBackups, memory, {"BBS.CFG"});
  // A lost list is news for a person: each kept backup is said on standard
  // error too, and the run is no success.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + Removing("FILE") + Kept("LINK") + Kept("DANGLING") + Kept("FOLDER") + Kept("PIPE") +
                       Kept("NONE") + kAllDone);
  EXPECT_FALSE(memory.Get("FILE/SFFILES.TDL"));
  std::string err;
  for (const char* area : {"LINK", "DANGLING", "FOLDER", "PIPE", "NONE"}) {
    EXPECT_TRUE(memory.Get(std::string(area) + "/SFFILES.TDL")) << area;
    err += "clearsav: /" + std::string(area) + "/SFFILES.TDL: kept: SFFILES.BBS is missing, this is the only copy\n";
  }
  EXPECT_EQ(r.err, err);
}

// A folder that cannot be opened or looked into may hold a backup all the
// same: said as a backup that could not go, with the reason. A folder that
// is not there holds none.
TEST(ClearsavArea, AFolderItCouldNotLookIntoIsSaid) {
  struct Case {
    Op op;
    platform::Failure failure;
  };
  const Case cases[] = {{Op::OpenFolder, platform::Failure::Denied}, {Op::OpenFolder, platform::Failure::IsLink},
                        {Op::OpenFolder, platform::Failure::Other},  {Op::Find, platform::Failure::Denied},
                        {Op::Stat, platform::Failure::Other}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing_support::OpName(c.op));
    MemoryFileSystem memory;
    FaultyFileSystem faulty(memory);
    memory.Put("BBS.CFG", "T\r\nS\r\nNAME\r\nA1\r\nGONE\r\nA2\r\n");
    for (const char* area : {"A1", "A2"}) {
      memory.Put(std::string(area) + "/SFFILES.BBS", "list");
      memory.Put(std::string(area) + "/SFFILES.TDL", "backup");
    }
    FaultRule rule;
    rule.op = c.op;
    rule.failure = c.failure;
    faulty.Add(rule);
    const InProcessRun r = RunInProcess(clearsav::RemoveBackups, faulty, {"BBS.CFG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + Removing("A1") + "* NOTE: Error Removing A1\\SFFILES.TDL!!\n" + Removing("GONE") +
                         Removing("A2") + kAllDone);
    EXPECT_NE(r.err.find("injected failure of " + std::string(testing_support::OpName(c.op))), std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(memory.Get("A1/SFFILES.TDL"));
    EXPECT_FALSE(memory.Get("A2/SFFILES.TDL"));
  }
  // Without any failure, the missing folder is no error.
  MemoryFileSystem memory;
  memory.Put("BBS.CFG", "T\r\nS\r\nNAME\r\nGONE\r\n");
  const InProcessRun r = RunInProcess(clearsav::RemoveBackups, memory, {"BBS.CFG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + Removing("GONE") + kAllDone);
  EXPECT_EQ(r.err, "");
}

TEST(ClearsavArea, ABackupThatCannotGoIsSaid) {
  MemoryFileSystem memory;
  FaultyFileSystem faulty(memory);
  memory.Put("BBS.CFG", "T\r\nS\r\nNAME\r\nA1\r\nA2\r\n");
  memory.Put("A1/SFFILES.BBS", "list 1");
  memory.Put("A1/SFFILES.TDL", "backup 1");
  memory.Put("A2/SFFILES.BBS", "list 2");
  memory.Put("A2/SFFILES.TDL", "backup 2");
  FaultRule rule;
  rule.op = Op::Delete;
  rule.failure = platform::Failure::Denied;
  faulty.Add(rule);
  const InProcessRun r = RunInProcess(clearsav::RemoveBackups, faulty, {"BBS.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + Removing("A1") + "* NOTE: Error Removing A1\\SFFILES.TDL!!\n" + Removing("A2") + kAllDone);
  EXPECT_EQ(r.err, "clearsav: /A1: injected failure of Delete\n");
  EXPECT_TRUE(memory.Get("A1/SFFILES.TDL"));
  EXPECT_FALSE(memory.Get("A2/SFFILES.TDL"));
}

// Every call fails in turn, once and from then on: each backup is either
// removed beside its list or still there, nothing else changes, and a
// status 1 comes with a message.
TEST(ClearsavArea, EveryCallFails) {
  MemoryFileSystem memory;
  FaultyFileSystem faulty(memory);
  testing_support::MemoryDisk disk(memory);
  const fault::Files initial{{"BBS.CFG", "T\r\nS\r\nNAME\r\nA1\r\nORPHAN\r\nlow\r\nA2\r\n"},
                             {"A1/SFFILES.BBS", "list 1"},
                             {"A1/SFFILES.TDL", "backup 1"},
                             {"ORPHAN/SFFILES.TDL", "the only copy"},
                             {"low/sffiles.bbs", "list in lower case"},
                             {"low/sffiles.tdl", "its backup"},
                             {"A2/SFFILES.BBS", "list 2"},
                             {"A2/SFFILES.TDL", "backup 2"}};
  disk.Restore(initial);
  ASSERT_EQ(RunInProcess(clearsav::RemoveBackups, faulty, {"BBS.CFG"}).status, 1);  // the orphan's backup is kept
  const fault::Files cleaned = disk.Snapshot();
  ASSERT_EQ(cleaned.size(), 5u);
  uint64_t counts[testing_support::kOpCount];
  for (int k = 0; k < testing_support::kOpCount; ++k) counts[k] = faulty.Count(static_cast<Op>(k));
  int checked = 0;
  for (int k = 0; k < testing_support::kOpCount; ++k) {
    for (uint64_t n = 1; n <= counts[k]; ++n) {
      for (auto action : {FaultRule::Action::Fail, FaultRule::Action::FailFromHereOn}) {
        disk.Restore(initial);
        faulty.Clear();
        FaultRule rule;
        rule.op = static_cast<Op>(k);
        rule.n = n;
        rule.action = action;
        faulty.Add(rule);
        const InProcessRun r = RunInProcess(clearsav::RemoveBackups, faulty, {"BBS.CFG"});
        const std::string what = std::string(testing_support::OpName(rule.op)) + ":" + std::to_string(n) +
                                 (action == FaultRule::Action::Fail ? "" : "+");
        EXPECT_TRUE(r.status == 0 || r.status == 1) << what;
        if (r.status == 1) {
          EXPECT_NE(r.out.find("* NOTE: "), std::string::npos) << what << "\n" << r.out;
          EXPECT_NE(r.err, "") << what;
        }
        const fault::Files after = disk.Snapshot();
        for (const auto& [name, bytes] : after)
          EXPECT_TRUE(initial.count(name) && initial.at(name) == bytes) << what << ": " << name << " changed";
        for (const auto& [name, bytes] : initial)
          if (!after.count(name)) {
            EXPECT_FALSE(cleaned.count(name)) << what << ": " << name << " went";
          }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 20);
}

}  // namespace
