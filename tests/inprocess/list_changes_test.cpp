// Other programs at work in an area while TIDYLIST replaces its list, each
// made to happen between two given calls of ours: another run holding the
// folder, an upload processor appending, an editor changing the list, a
// file put under one of our names, a list that cannot be opened, a file
// system whose times are whole seconds, one without hard links.
#include <gtest/gtest.h>

#include "faulty_file_system.h"
#include "fixtures.h"
#include "in_process.h"
#include "remove_backups.h"
#include "add_entries.h"
#include "run_driver.h"

namespace {

using fault::Crlf;
using testing_support::FaultRule;
using testing_support::FaultyFileSystem;
using testing_support::InProcessRun;
using testing_support::MemoryFileSystem;
using testing_support::Op;
using testing_support::RunInProcess;

//                             0         1         2         3
//                             0123456789012345678901234567890123
const std::string kConfig = "My BBS\r\nSysop\r\nNAME\r\nAREA1\r\nAREA2\r\n";
const std::string kOld = Crlf(
    "\xB3 Uploads\n"
    "ZEBRA.ZIP       12345  01/02/94  a zebra\n"
    "APPLE.ZIP         200  02/02/94  an apple\n"
    "\x02 more about the apple\n");
const std::string kNew = Crlf(
    "\xB3 Uploads\n"
    "APPLE.ZIP        ,200  02/02/94  An Apple\n"
    "\x02 More About The Apple\n"
    "ZEBRA.ZIP      12,345  01/02/94  A Zebra\n");
const std::string kAppended = "NEWFILE.ZIP       999  12/24/25  Just Uploaded\r\n";
const std::string kArea2Old = Crlf("B.ZIP               1  01/01/90  b\nA.ZIP               1  01/01/90  a\n");
const std::string kArea2New = Crlf("A.ZIP            ,  1  01/01/90  A\nB.ZIP            ,  1  01/01/90  B\n");

const std::string kLoading1 = "Loading File Area 1 - Path: AREA1\\SFFILES.BBS\n";
const std::string kAreaDone = "Capitalizing & Loading. . . . .DONE!\nSorting By Name . . . . .DONE!\n";

struct Setting {
  unsigned cpus;
  bool exchange;  // where the file system cannot, one replacing rename
};
std::string NameOf(const Setting& s) {
  return (s.cpus == 1 ? std::string("OneCpu") : std::to_string(s.cpus) + "Cpus") + (s.exchange ? "" : "WithoutExchange");
}
void PrintTo(const Setting& s, std::ostream* os) { *os << NameOf(s); }

// With one CPU, and with several, where the areas are prepared ahead of
// their turn and each one commits at its turn; with the exchange of two
// names and without.
class ListChanges : public ::testing::TestWithParam<Setting> {
 protected:
  void Make(MemoryFileSystem::Options options = {}) {
    options.exchange = GetParam().exchange;
    memory_ = std::make_unique<MemoryFileSystem>(options);
    faulty_ = std::make_unique<FaultyFileSystem>(*memory_);
    memory_->Put("BBS.CFG", kConfig);
    memory_->Put("AREA1/SFFILES.BBS", kOld);
    memory_->Put("AREA1/SFFILES.TDL", "a stale backup\r\n");
    memory_->Put("AREA1/00000001.TMP", "a stale temporary file\r\n");
    memory_->Put("AREA1/FILE.ZIP", "a file");
    memory_->Put("AREA2/SFFILES.BBS", kArea2Old);
  }
  void SetUp() override { Make(); }

  InProcessRun Run(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args{"BBS.CFG"};
    args.insert(args.end(), options.begin(), options.end());
    return RunInProcess(tidylist::RunTidylist, *faulty_, args, 0, nullptr, false, GetParam().cpus);
  }

  // The call that puts the new list in place.
  static Op Replacing() { return GetParam().exchange ? Op::Exchange : Op::Replace; }

  // Runs `call` before (or right after) the Nth call of a kind in AREA1.
  void At(Op op, uint64_t n, std::function<void()> call, bool after = false) {
    FaultRule r;
    r.op = op;
    r.n = n;
    r.action = FaultRule::Action::Call;
    r.call = std::move(call);
    r.afterCall = after;
    r.folder = "/AREA1";
    faulty_->Add(std::move(r));
  }

  // Makes the Nth call of a kind in AREA1 fail (and, with `fromThereOn`, every later one).
  void FailIn(Op op, uint64_t n, bool fromThereOn = false) {
    FaultRule r;
    r.op = op;
    r.n = n;
    if (fromThereOn) r.action = FaultRule::Action::FailFromHereOn;
    r.folder = "/AREA1";
    faulty_->Add(std::move(r));
  }

  std::optional<std::string> Get(const std::string& path) const { return memory_->Get(path); }

  std::unique_ptr<MemoryFileSystem> memory_;
  std::unique_ptr<FaultyFileSystem> faulty_;
};

TEST_P(ListChanges, ACleanRun) {
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew);
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld);
  EXPECT_FALSE(Get("AREA1/00000001.TMP"));
  EXPECT_EQ(Get("AREA2/SFFILES.BBS"), kArea2New);
}

// Another program holds the area: nothing in it is touched, and the run stops there.
TEST_P(ListChanges, AnotherRunHoldsTheArea) {
  ASSERT_TRUE(memory_->HoldLock("AREA1"));
  const auto before = memory_->Files();
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 1);
  const std::string tail = kLoading1 + "* NOTE: Area AREA1\\ Is Being Processed By Another Program!!  Program Halting!\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.err, "tidylist: /AREA1: being processed by another program\n");
  EXPECT_EQ(memory_->Files(), before);
  EXPECT_EQ(faulty_->Count(Op::Open), 1u);  // the configuration only
}

TEST_P(ListChanges, ClearsavSkipsAnAreaHeldByAnotherProgram) {
  memory_->Put("AREA2/SFFILES.TDL", "backup 2\r\n");
  ASSERT_TRUE(memory_->HoldLock("AREA1"));
  const InProcessRun r = RunInProcess(clearsav::RemoveBackups, *faulty_, {"BBS.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("* NOTE: Area AREA1\\ Is Being Processed By Another Program!!\nRemoving AREA2\\SFFILES.TDL\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), "a stale backup\r\n");
  EXPECT_FALSE(Get("AREA2/SFFILES.TDL"));
  EXPECT_EQ(r.err, "clearsav: /AREA1: being processed by another program\n");
}

// A list that is there but cannot be opened: its backup and temporary file
// may be needed, and stay. (For good: an area prepared ahead that runs out of
// handles is tried again at its turn.)
TEST_P(ListChanges, AListThatCannotBeOpenedLeavesEveryFile) {
  for (platform::Failure why : {platform::Failure::Busy, platform::Failure::Denied, platform::Failure::NoHandles}) {
    SetUp();
    FaultRule r;
    r.op = Op::Open;
    r.n = 1;
    r.action = FaultRule::Action::FailFromHereOn;
    r.failure = why;
    r.folder = "/AREA1";
    faulty_->Add(r);
    const auto before = memory_->Files();
    const InProcessRun run = Run();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(kLoading1 + "* NOTE: Error Opening AREA1\\SFFILES.BBS!!  Program Halting!\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(memory_->Files(), before);
  }
}

// An upload processor appends one entry while the list is being worked on:
// wherever it lands, the entry is in the new list and the run says so.
TEST_P(ListChanges, AnAppendIsKeptWhereverItLands) {
  struct Case {
    const char* what;
    Op op;
    bool after;
  } cases[] = {
      {"before the check", Op::Sync, false},
      {"between the check and the backup name", Op::Link, false},
      {"between the backup name and the replacement", Replacing(), false},
      {"right after the replacement, through a handle opened before", Replacing(), true},
  };
  for (bool backup : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (backup ? "" : " /NB"));
      SetUp();
      // The processor writes and closes its file: nobody holds the old list afterwards.
      const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
      At(c.op, 1, [&] {
        memory_->AppendHeld(handle, kAppended);
        memory_->ReleaseHeld(handle);
      }, c.after);
      const InProcessRun r = Run(backup ? std::vector<std::string>{} : std::vector<std::string>{"/NB"});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew + kAppended);
      EXPECT_NE(r.out.find("* NOTE: Kept " + std::to_string(kAppended.size()) +
                           " Bytes That Another Program Added To AREA1\\SFFILES.BBS Meanwhile!!\n"),
                std::string::npos)
          << r.out;
      if (backup)
        EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld + kAppended);
      else
        EXPECT_FALSE(Get("AREA1/SFFILES.TDL"));
      EXPECT_FALSE(Get("AREA1/00000001.TMP"));
      EXPECT_EQ(r.err, "");
    }
  }
}

// Two appenders at once, right after the replacement: one through the name
// (into the new list), one through a handle on the old file. The bytes kept
// from the old file go behind the other's, and neither is overwritten.
TEST_P(ListChanges, AppendsToTheOldAndTheNewListAtOnce) {
  const std::string other = "OTHER.ZIP         7  12/25/25  Another Upload\r\n";
  const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
  At(Replacing(), 1, [&] {
    memory_->AppendHeld(handle, kAppended);
    memory_->Append("AREA1/SFFILES.BBS", other);
  }, true);
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew + other + kAppended);
}

// An appender that opens the list by its name after the replacement writes
// into the new list; one that held the old file and writes after our last
// look writes into the old file, which keeps the backup name.
TEST_P(ListChanges, AppendsAfterTheLastLook) {
  At(Op::SyncFolder, 1, [&] { memory_->Append("AREA1/SFFILES.BBS", kAppended); });
  InProcessRun r = Run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew + kAppended);

  SetUp();
  const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
  At(Op::SyncFolder, 1, [&] { memory_->AppendHeld(handle, kAppended); });
  r = Run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew);
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld + kAppended);
}

// Any other change of the list: before the new list is in place, the run
// stops and leaves the changed list alone; after, the changed list goes
// back under its name and ours stays as the temporary file.
TEST_P(ListChanges, AChangeThatIsNoAppend) {
  const std::string sameSize = std::string(kOld).replace(2, 7, "Archive");
  const std::string shorter = kOld.substr(0, kOld.size() - 10);
  ASSERT_EQ(sameSize.size(), kOld.size());
  struct Case {
    const char* what;
    std::string changed;
    bool newFile;
  } cases[] = {{"shorter", shorter, false}, {"the same size", sameSize, false}, {"another file", kOld, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    At(Op::Sync, 1, [&] {
      if (c.newFile) {
        memory_->Remove("AREA1/SFFILES.BBS");
        memory_->Put("AREA1/SFFILES.BBS", c.changed);
      } else {
        memory_->Overwrite("AREA1/SFFILES.BBS", c.changed);
      }
    });
    const InProcessRun r = Run();
    EXPECT_EQ(r.status, 1);
    const std::string tail =
        "* NOTE: AREA1\\SFFILES.BBS Was Changed By Another Program While Being Processed!!  Program Halting!\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.err, "tidylist: /AREA1/SFFILES.BBS: changed by another program while being processed\n");
    EXPECT_EQ(Get("AREA1/SFFILES.BBS"), c.changed);
    EXPECT_FALSE(Get("AREA1/SFFILES.TDL"));
    EXPECT_FALSE(Get("AREA1/00000001.TMP"));
    EXPECT_EQ(Get("AREA2/SFFILES.BBS"), kArea2Old);
  }
}

TEST_P(ListChanges, AChangeAfterTheReplacementPutsTheChangedListBack) {
  for (bool backup : {true, false}) {
    SCOPED_TRACE(backup ? "backup" : "/NB");
    SetUp();
    const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
    const std::string changed = "an editor wrote this instead\r\n";
    At(Replacing(), 1, [&] { memory_->OverwriteHeld(handle, changed); }, true);
    const InProcessRun r = Run(backup ? std::vector<std::string>{} : std::vector<std::string>{"/NB"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("* NOTE: AREA1\\SFFILES.BBS Was Changed By Another Program While Being Processed!!  "
                         "Program Halting!\n* NOTE: The New List Is Kept As AREA1\\00000001.TMP!!\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Get("AREA1/SFFILES.BBS"), changed);
    EXPECT_EQ(Get("AREA1/00000001.TMP"), kNew);
    EXPECT_FALSE(Get("AREA1/SFFILES.TDL"));
  }
}

// Another program at work, and then the repair fails too: every copy keeps a
// name, and the messages say which.
TEST_P(ListChanges, WhenTheRepairFailsEveryCopyIsNamed) {
  const std::string changed = "an editor wrote this instead\r\n";
  const std::string foreign = "another program's list\r\n";
  const std::string oldKept = "* NOTE: The Old List Is Kept As AREA1\\SFFILES.TDL!!\n";
  const std::string newKept = "* NOTE: The New List Is Kept As AREA1\\00000001.TMP!!\n";
  for (bool backup : {true, false}) {
    const std::vector<std::string> options = backup ? std::vector<std::string>{} : std::vector<std::string>{"/NB"};
    SetUp();
    ASSERT_EQ(Run(options).status, 0);
    const uint64_t writes = faulty_->CountIn("/AREA1", Op::Write);

    SCOPED_TRACE(backup ? "backup" : "/NB");
    {
      SCOPED_TRACE("an append after the replacement that cannot be added");
      SetUp();
      const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
      At(Replacing(), 1, [&] { memory_->AppendHeld(handle, kAppended); }, true);
      FailIn(Op::Write, writes + 1, true);
      const InProcessRun r = Run(options);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find("* NOTE: What Another Program Added To AREA1\\SFFILES.BBS Meanwhile Could Not Be Kept!!  "
                           "Program Halting!\n" + oldKept),
                std::string::npos)
          << r.out;
      EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew);
      EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld + kAppended);
      EXPECT_NE(r.err, "");
    }
    {
      SCOPED_TRACE("a change after the replacement that cannot be put back");
      SetUp();
      const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
      At(Replacing(), 1, [&] { memory_->OverwriteHeld(handle, changed); }, true);
      FailIn(Op::Link, 2);
      const InProcessRun r = Run(options);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find("Was Changed By Another Program While Being Processed!!  Program Halting!\n" + oldKept),
                std::string::npos)
          << r.out;
      EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew);
      EXPECT_EQ(Get("AREA1/SFFILES.TDL"), changed);
    }
    {
      SCOPED_TRACE("a failed replacement, and another program's file under the list's name");
      SetUp();
      At(Replacing(), 1, [&] {
        memory_->Remove("AREA1/SFFILES.BBS");
        memory_->Put("AREA1/SFFILES.BBS", foreign);
      });
      FailIn(Replacing(), 1);
      const InProcessRun r = Run(options);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find(oldKept + newKept), std::string::npos) << r.out;
      EXPECT_EQ(Get("AREA1/SFFILES.BBS"), foreign);
      EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld);
      EXPECT_EQ(Get("AREA1/00000001.TMP"), kNew);
    }
  }
}

// Where times are whole seconds, a same-size edit within the second shows
// only in the bytes.
TEST_P(ListChanges, ASameSizeEditWithCoarseTimes) {
  MemoryFileSystem::Options coarse;
  coarse.coarseTimes = true;
  Make(coarse);
  const std::string sameSize = std::string(kOld).replace(2, 7, "Archive");
  At(Op::Sync, 1, [&] { memory_->Overwrite("AREA1/SFFILES.BBS", sameSize); });
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Was Changed By Another Program"), std::string::npos) << r.out;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), sameSize);

  // And an untouched list with such times goes through.
  Make(coarse);
  EXPECT_EQ(Run().status, 0);
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew);
}

// A list read in parts on several threads, each part's blocks digested and
// searched for 0x1A right after its read: the text ends at the first 0x1A
// wherever it stands, and a same-size edit in any block shows.
TEST_P(ListChanges, AListReadInParts) {
  std::string text;
  for (int k = 400000; text.size() < (17u << 20); --k)
    text += "F" + std::to_string(k) + ".ZIP        1234  01/02/94  file number " + std::to_string(k) + "\r\n";
  const size_t eof = (9u << 20) + 1000;  // past the first part, whatever the parts' size
  const size_t lineStart = text.rfind('\n', eof) + 1;
  const std::string head = text.substr(0, lineStart);
  const std::string rest = text.substr(lineStart) + "\x1A more\r\n";
  const std::string list = head + "\x1A" + rest;
  MemoryFileSystem::Options coarse;
  coarse.coarseTimes = true;

  // The text before the first 0x1A alone gives the same new list.
  Make(coarse);
  memory_->Put("AREA1/SFFILES.BBS", head);
  ASSERT_EQ(Run().status, 0);
  const std::string tidied = Get("AREA1/SFFILES.BBS").value_or("");
  Make(coarse);
  memory_->Put("AREA1/SFFILES.BBS", list);
  const InProcessRun clean = Run();
  ASSERT_EQ(clean.status, 0) << clean.err;
  EXPECT_TRUE(Get("AREA1/SFFILES.BBS") == tidied + "\x1A" + rest);

  for (size_t at : {size_t{100}, size_t{5} << 20, (size_t{8} << 20) + 10, eof + 7, list.size() - 5}) {
    SCOPED_TRACE(at);
    Make(coarse);
    memory_->Put("AREA1/SFFILES.BBS", list);
    std::string edited = list;
    edited[at] = edited[at] == '7' ? '8' : '7';
    At(Op::Sync, 1, [&] { memory_->Overwrite("AREA1/SFFILES.BBS", edited); });
    const InProcessRun r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Was Changed By Another Program"), std::string::npos) << r.out;
    EXPECT_TRUE(Get("AREA1/SFFILES.BBS") == edited);
  }
}

// Another program's file under one of our names between two of our steps:
// nothing is removed, and the messages say where each copy is.
TEST_P(ListChanges, AnotherFileUnderOurNames) {
  const std::string foreign = "another program's list\r\n";
  At(Op::Link, 1, [&] {
    memory_->Remove("AREA1/SFFILES.BBS");
    memory_->Put("AREA1/SFFILES.BBS", foreign);
  }, true);
  InProcessRun r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("* NOTE: The Old List Is Kept As AREA1\\SFFILES.TDL!!\n"
                       "* NOTE: The New List Is Kept As AREA1\\00000001.TMP!!\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), foreign);
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld);
  EXPECT_EQ(Get("AREA1/00000001.TMP"), kNew);

  SetUp();
  At(Op::Link, 1, [&] {
    memory_->Remove("AREA1/SFFILES.TDL");
    memory_->Put("AREA1/SFFILES.TDL", foreign);
  }, true);
  r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("* NOTE: The New List Is Kept As AREA1\\00000001.TMP!!\n"), std::string::npos) << r.out;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kOld);
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), foreign);
  EXPECT_EQ(Get("AREA1/00000001.TMP"), kNew);
}

// A writer's time shows before its size (Linux updates the time first): at
// every look of ours the list has a new time, its old size and the bytes
// that were read. That is no change, and the area is done.
TEST_P(ListChanges, ATimeThatShowsBeforeItsSizeIsNoChange) {
  ASSERT_EQ(Run().status, 0);
  const uint64_t looks = faulty_->CountIn("/AREA1", Op::Info);
  ASSERT_GT(looks, 2u);
  SetUp();
  for (uint64_t n = 1; n <= looks; ++n) At(Op::Info, n, [&] { memory_->TouchTime("AREA1/SFFILES.BBS"); });
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew);
  EXPECT_EQ(r.err, "");
}

// Another program writes its own new list and renames it over SFFILES.BBS
// (as editors and many tools save) right before any one of our calls in the
// area, TIDYLIST's or LISTADD's: its entry is never lost. It is in our new
// list (when the rename came before the list was read), or the other
// program's file stands under the list's name (the exchange undone where it
// already happened), or under the temporary name with a note that says so.
TEST_P(ListChanges, ARenameOverTheListBeforeAnyCall) {
  const std::string theirs = kOld + kAppended;
  for (bool listadd : {false, true}) {
    SetUp();
    auto run = [&] { return listadd ? RunInProcess(listadd::AddEntries, *faulty_, {"BBS.CFG"}, 0, nullptr, false,
                                                   GetParam().cpus)
                                     : Run(); };
    ASSERT_EQ(run().status, 0);
    uint64_t counts[testing_support::kOpCount];
    for (int k = 0; k < testing_support::kOpCount; ++k) counts[k] = faulty_->CountIn("/AREA1", static_cast<Op>(k));
    int stops = 0, undone = 0, renames = 0, window = 0;
    for (int k = 0; k < testing_support::kOpCount; ++k)
      for (uint64_t n = 1; n <= counts[k]; ++n) {
        const std::string what = std::string(listadd ? "listadd " : "tidylist ") +
                                 testing_support::OpName(static_cast<Op>(k)) + ":" + std::to_string(n);
        SetUp();
        At(static_cast<Op>(k), n, [&] { memory_->RenameOver("AREA1/SFFILES.BBS", theirs); });
        const InProcessRun r = run();
        ++renames;
        const std::optional<std::string> list = Get("AREA1/SFFILES.BBS");
        ASSERT_TRUE(list) << what << "\n" << r.out;
        const bool inList = list->find("NEWFILE.ZIP") != std::string::npos;
        const std::optional<std::string> temp = Get("AREA1/00000001.TMP");
        const bool inTemp = temp && temp->find("NEWFILE.ZIP") != std::string::npos;
        const bool kept = inList || (inTemp && r.out.find("List Is Kept As AREA1\\00000001.TMP") != std::string::npos);
        if (!GetParam().exchange && !kept) {
          // Without the exchange the one window that stays: between the last
          // look at the name and the replacing rename.
          const Op op = static_cast<Op>(k);
          EXPECT_TRUE(op == Op::Stat || op == Op::Exchange || op == Op::Replace) << what << ": lost\n" << r.out;
          ++window;
          continue;
        }
        EXPECT_TRUE(kept) << what << ": their entry is lost\n" << r.out;
        if (r.status == 0) {
          EXPECT_TRUE(inList) << what << "\n" << r.out;
        } else {
          ++stops;
          EXPECT_NE(r.out.find("Was Changed By Another Program"), std::string::npos) << what << "\n" << r.out;
          EXPECT_NE(r.err, "") << what;
        }
        if (faulty_->CountIn("/AREA1", Op::Exchange) == 2) ++undone;
      }
    EXPECT_GT(renames, 10);
    EXPECT_GT(stops, 0);
    if (GetParam().exchange) {
      EXPECT_GT(undone, 0) << "no rename landed between the check and the exchange";
    } else {
      EXPECT_LE(window, 3);
    }
  }
}

// Without hard links: with the exchange, the list is never missing and the
// old one then gets the backup name; without it, the two renames of old,
// and every copy keeps a name.
TEST_P(ListChanges, AFileSystemWithoutHardLinks) {
  MemoryFileSystem::Options noLinks;
  noLinks.hardLinks = false;
  const bool exchange = GetParam().exchange;
  for (bool backup : {true, false}) {
    Make(noLinks);
    const InProcessRun r = Run(backup ? std::vector<std::string>{} : std::vector<std::string>{"/NB"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew);
    EXPECT_EQ(Get("AREA1/SFFILES.TDL"), backup ? std::optional<std::string>(kOld) : std::nullopt);
    EXPECT_FALSE(Get("AREA1/00000001.TMP"));
    EXPECT_EQ(faulty_->Count(Op::Link), 2u);  // tried in each area
    EXPECT_EQ(faulty_->Count(Op::Exchange), 2u);
    // With the exchange, the old list then gets its backup name (also with /NB, until the last look).
    EXPECT_EQ(faulty_->Count(Op::Rename), exchange ? 2u : 4u);
  }
  if (exchange) return;

  // An appender creating a new list between the two renames: the run cannot
  // put its list in place, and says where each of the three is.
  Make(noLinks);
  At(Op::Rename, 1, [&] { memory_->Append("AREA1/SFFILES.BBS", kAppended); }, true);
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("* NOTE: Error Creating SFFILES.BBS!!\n"
                       "\xFE Program Halting!  Resetting To Old SFFILES.BBS!!\n"
                       "* NOTE: The Old List Could Not Be Put Back!!  It Is Kept As AREA1\\SFFILES.TDL!!\n"
                       "* NOTE: The New List Is Kept As AREA1\\00000001.TMP!!\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kAppended);
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld);
  EXPECT_EQ(Get("AREA1/00000001.TMP"), kNew);
}

// A folder that cannot be locked (some network file systems): the run goes
// on without the lock and says so on standard error.
TEST_P(ListChanges, AFolderThatCannotBeLocked) {
  MemoryFileSystem::Options noLocks;
  noLocks.locks = false;
  Make(noLocks);
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew);
  EXPECT_NE(r.err.find("tidylist: /AREA1: the file system cannot lock folders; going on without the lock\n"),
            std::string::npos)
      << r.err;
}

INSTANTIATE_TEST_SUITE_P(Settings, ListChanges,
                         ::testing::Values(Setting{1, true}, Setting{4, true}, Setting{1, false}),
                         [](const ::testing::TestParamInfo<Setting>& p) { return NameOf(p.param); });

}  // namespace
