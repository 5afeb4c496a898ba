// An upload processor or BBS node that keeps SFFILES.BBS open across a run
// writes its entry into the old file after the run's last look, when that
// file is already named SFFILES.TDL only. The run kept with the old file how
// many of its bytes the new list holds; the next run that would remove that
// file takes what stands beyond as appended lines first, and a backup that
// another program still holds open for writing is never removed.
#include <gtest/gtest.h>

#include "add_entries.h"
#include "check_lists.h"
#include "faulty_file_system.h"
#include "fixtures.h"
#include "in_process.h"
#include "list_replacement.h"
#include "remove_backups.h"
#include "run_driver.h"

namespace {

using fault::Crlf;
using testing_support::FaultRule;
using testing_support::FaultyFileSystem;
using testing_support::InProcessRun;
using testing_support::MemoryFileSystem;
using testing_support::Op;
using testing_support::RunInProcess;

const std::string kConfig = "My BBS\r\nSysop\r\nNAME\r\nAREA1\r\n";
const std::string kOld = Crlf("ZEBRA.ZIP       12345  01/02/94  a zebra\nAPPLE.ZIP         200  02/02/94  an apple\n");
const std::string kNew = Crlf("APPLE.ZIP        ,200  02/02/94  An Apple\nZEBRA.ZIP      12,345  01/02/94  A Zebra\n");
const std::string kLate = "MANGO.ZIP         777  12/24/25  written late\r\n";
const std::string kLateTidied = "MANGO.ZIP        ,777  12/24/25  Written Late\r\n";
const std::string kNewWithLate =
    Crlf("APPLE.ZIP        ,200  02/02/94  An Apple\n") + kLateTidied + Crlf("ZEBRA.ZIP      12,345  01/02/94  A Zebra\n");
const std::string kHeldNote =
    "* NOTE: The Old List Is Kept As AREA1\\SFFILES.TDL: Another Program Holds It Open!!\n";
const std::string kLateNote = "* NOTE: " + std::to_string(kLate.size()) +
                              " Bytes Written To AREA1\\SFFILES.TDL After The Last Run Were Added To AREA1\\SFFILES.BBS!!\n";

size_t Count(const std::string& in, const std::string& what) {
  size_t n = 0;
  for (size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
  return n;
}

class LateAppends : public ::testing::TestWithParam<unsigned> {
 protected:
  void Make(MemoryFileSystem::Options options = {}) {
    memory_ = std::make_unique<MemoryFileSystem>(options);
    faulty_ = std::make_unique<FaultyFileSystem>(*memory_);
    memory_->Put("BBS.CFG", kConfig);
    memory_->Put("AREA1/SFFILES.BBS", kOld);
  }
  void SetUp() override { Make(); }

  InProcessRun Tidylist(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args{"BBS.CFG"};
    args.insert(args.end(), options.begin(), options.end());
    return RunInProcess(tidylist::RunTidylist, *faulty_, args, 0, nullptr, false, GetParam());
  }

  // Runs `call` right after the Nth call of a kind in AREA1.
  void After(Op op, uint64_t n, std::function<void()> call) {
    FaultRule r;
    r.op = op;
    r.n = n;
    r.action = FaultRule::Action::Call;
    r.call = std::move(call);
    r.afterCall = true;
    r.folder = "/AREA1";
    faulty_->Add(std::move(r));
  }

  std::optional<std::string> Get(const std::string& path) const { return memory_->Get(path); }

  // A run that says it is done has made all of it durable, the counts too.
  bool AllDurable() const { return memory_->DurableImage() == memory_->LiveImage(); }

  std::unique_ptr<MemoryFileSystem> memory_;
  std::unique_ptr<FaultyFileSystem> faulty_;
};

// The entry, written through a handle held across the run right after any
// call of the run that comes after its last look at the old list, is in the
// list after the next run, once, tidied and sorted with the rest; while the
// writer still holds the old file, that file stays (it is where the writer's
// next entry goes), and once it has let go, the old file goes as usual.
TEST_P(LateAppends, AnEntryWrittenAfterTheLastLookIsInTheNextRunsList) {
  ASSERT_EQ(Tidylist().status, 0);
  uint64_t counts[testing_support::kOpCount];
  for (int k = 0; k < testing_support::kOpCount; ++k) counts[k] = faulty_->CountIn("/AREA1", static_cast<Op>(k));
  // The last look is the last Info through the held list; every call after it counts.
  const uint64_t looks = counts[static_cast<int>(Op::Info)];
  int steps = 0;
  for (int k = 0; k < testing_support::kOpCount; ++k)
    for (uint64_t n = 1; n <= counts[k]; ++n) {
      const Op op = static_cast<Op>(k);
      if (op != Op::Delete && op != Op::SyncFolder && op != Op::Stat && !(op == Op::Info && n == looks)) continue;
      SetUp();
      const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
      bool written = false;
      After(op, n, [&] {
        if (written) return;
        memory_->AppendHeld(handle, kLate);
        written = true;
      });
      InProcessRun r = Tidylist();
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      const std::string what = std::string(testing_support::OpName(op)) + ":" + std::to_string(n);
      if (Get("AREA1/SFFILES.BBS") != kNew) continue;  // the look saw it: kept at once
      ++steps;
      ASSERT_EQ(Get("AREA1/SFFILES.TDL"), kOld + kLate) << what;
      faulty_->Clear();

      // Held still: the entry goes into the list, the old file stays, and no backup is made.
      r = Tidylist();
      EXPECT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
      EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNewWithLate) << what;
      EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld + kLate) << what;
      EXPECT_NE(r.out.find(kHeldNote), std::string::npos) << what << "\n" << r.out;
      EXPECT_NE(r.out.find(kLateNote), std::string::npos) << what << "\n" << r.out;
      EXPECT_EQ(r.err, "tidylist: /AREA1/SFFILES.TDL: held open for writing by another program\n") << what;
      EXPECT_TRUE(AllDurable()) << what;

      // Let go: the next run takes nothing twice, and the old file goes.
      memory_->ReleaseHeld(handle);
      r = Tidylist();
      EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
      EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNewWithLate) << what;
      EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kNewWithLate) << what;
      EXPECT_EQ(Count(r.out, "* NOTE:"), 0u) << what << "\n" << r.out;
      EXPECT_TRUE(AllDurable()) << what;
    }
  EXPECT_GT(steps, 1) << "no append landed after the last look";
}

// An open-append-close writer: the next run takes the entry and removes the
// old file as usual; LISTADD takes it too, at the end of the list's text.
TEST_P(LateAppends, AnEntryOfAWriterThatLetGoIsTakenByTidylistAndListadd) {
  for (bool listadd : {false, true}) {
    SCOPED_TRACE(listadd ? "LISTADD" : "TIDYLIST");
    SetUp();
    const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
    After(Op::SyncFolder, 1, [&] {
      memory_->AppendHeld(handle, kLate);
      memory_->ReleaseHeld(handle);
    });
    ASSERT_EQ(Tidylist().status, 0);
    ASSERT_EQ(Get("AREA1/SFFILES.TDL"), kOld + kLate);
    faulty_->Clear();
    if (!listadd) {
      const InProcessRun r = Tidylist();
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNewWithLate);
      EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kNew);
      EXPECT_NE(r.out.find(kLateNote), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
      continue;
    }
    memory_->Put("AREA1/NEW.TXT", "a new file");
    const InProcessRun r = RunInProcess(listadd::AddEntries, *faulty_, {"BBS.CFG"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew + kLate + "NEW.TXT          , 10  09/13/20  No Description Available\r\n");
    EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kNew);
    EXPECT_NE(r.out.find(kLateNote), std::string::npos) << r.out;
  }
}

// /NB: the old list that a writer still holds open is kept, not deleted, and
// the next run takes what was written to it.
TEST_P(LateAppends, NoBackupKeepsAnOldListThatIsHeldOpen) {
  const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
  InProcessRun r = Tidylist({"/NB"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNew);
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld);
  EXPECT_NE(r.out.find(kHeldNote), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "tidylist: /AREA1/SFFILES.TDL: held open for writing by another program\n");

  memory_->AppendHeld(handle, kLate);
  memory_->ReleaseHeld(handle);
  r = Tidylist({"/NB"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNewWithLate);
  EXPECT_FALSE(Get("AREA1/SFFILES.TDL"));
}

// Where no count can be kept with a file, the next run cannot tell what was
// written late; where nobody can tell whether a file is held open, it cannot
// spare one. Each protection then works alone, and without both an old
// backup is deleted as it always was: sffiles.bbs(5) says such a folder has
// no protection against entries written after the last look.
TEST_P(LateAppends, EachProtectionAloneAndNeither) {
  struct Case {
    const char* what;
    bool marks, leases;
    std::string list, backup;
    bool heldNote;
  } cases[] = {
      {"no marks: the held backup is spared", false, true, kNew, kOld + kLate, true},
      {"no leases: the entry is taken, the backup goes", true, false, kNewWithLate, kNew, false},
      {"neither: as before", false, false, kNew, kNew, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem::Options options;
    options.marks = c.marks;
    options.leases = c.leases;
    Make(options);
    const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
    After(Op::SyncFolder, 1, [&] { memory_->AppendHeld(handle, kLate); });
    ASSERT_EQ(Tidylist().status, 0);
    faulty_->Clear();
    const InProcessRun r = Tidylist();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Get("AREA1/SFFILES.BBS"), c.list);
    EXPECT_EQ(Get("AREA1/SFFILES.TDL"), c.backup);
    EXPECT_EQ(r.out.find(kHeldNote) != std::string::npos, c.heldNote) << r.out;
  }
}

// CLEARSAV removes backups: what was written to one after the last run
// goes to the end of the list first, on a line of its own, and a backup that
// another program still holds open for writing stays.
TEST_P(LateAppends, ClearsavAddsWhatWasWrittenLateBeforeItRemovesTheBackup) {
  struct Case {
    const char* what;
    std::string list;  // before CLEARSAV, its last line without a line end or with an end mark
    bool letGo;
    int status;
    std::string listAfter;
    bool backupStays;
  } cases[] = {
      {"a writer that let go", kNew, true, 0, kNew + kLate, false},
      {"a writer that still holds it", kNew, false, 1, kNew + kLate, true},
      {"a last line without its end", kNew.substr(0, kNew.size() - 2), true, 0, kNew + kLate, false},
      {"a list with an end mark", kNew + "\x1A", true, 1, kNew + "\x1A", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
    After(Op::SyncFolder, 1, [&] {
      memory_->AppendHeld(handle, kLate);
      if (c.letGo) memory_->ReleaseHeld(handle);
    });
    ASSERT_EQ(Tidylist().status, 0);
    ASSERT_EQ(Get("AREA1/SFFILES.TDL"), kOld + kLate);
    memory_->Overwrite("AREA1/SFFILES.BBS", c.list);
    faulty_->Clear();
    InProcessRun r = RunInProcess(clearsav::RemoveBackups, *faulty_, {"BBS.CFG"});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(Get("AREA1/SFFILES.BBS"), c.listAfter);
    EXPECT_EQ(Get("AREA1/SFFILES.TDL").has_value(), c.backupStays);
    EXPECT_EQ(r.out.find(kLateNote) != std::string::npos, c.listAfter != c.list) << r.out;
    EXPECT_TRUE(AllDurable());
    if (c.status == 1) {
      EXPECT_NE(r.err, "");
    }
    // Again: nothing is added twice.
    r = RunInProcess(clearsav::RemoveBackups, *faulty_, {"BBS.CFG"});
    EXPECT_EQ(Get("AREA1/SFFILES.BBS"), c.listAfter);
    EXPECT_EQ(r.out.find("Bytes Written To"), std::string::npos) << r.out;
  }
}

// A power cut after any call of CLEARSAV's merge: the entry written late is
// in the list, or still in the backup beyond its count (so that the next run
// adds it), never in neither; a run after the cut finishes the job.
TEST_P(LateAppends, ClearsavCutAfterEveryCallKeepsTheLateEntry) {
  auto prepare = [&] {
    SetUp();
    memory_->Put("AREA1/SFFILES.BBS", kNew);
    memory_->Put("AREA1/SFFILES.TDL", kOld + kLate);
    memory_->SetMark("AREA1/SFFILES.TDL", common::kTakenMark, kOld.size());
    memory_->MakeAllDurable();
  };
  prepare();
  ASSERT_EQ(RunInProcess(clearsav::RemoveBackups, *faulty_, {"BBS.CFG"}).status, 0);
  ASSERT_EQ(Get("AREA1/SFFILES.BBS"), kNew + kLate);
  uint64_t calls = 0;
  for (int k = 0; k < testing_support::kOpCount; ++k) calls += faulty_->CountIn("/AREA1", static_cast<Op>(k));
  int images = 0;
  for (uint64_t n = 1; n <= calls; ++n) {
    prepare();
    std::vector<MemoryFileSystem::Image> left;
    faulty_->CutAfter(n, [&] { left = memory_->DurableImages(); }, "/AREA1");
    RunInProcess(clearsav::RemoveBackups, *faulty_, {"BBS.CFG"});
    ASSERT_TRUE(faulty_->Cut()) << n;
    for (const MemoryFileSystem::Image& image : left) {
      ++images;
      const std::string list = image.files.count("AREA1/SFFILES.BBS") ? image.files.at("AREA1/SFFILES.BBS") : "";
      ASSERT_TRUE(list == kNew || list == kNew + kLate) << n;
      auto backup = image.files.find("AREA1/SFFILES.TDL");
      const bool pending = backup != image.files.end() && backup->second == kOld + kLate &&
                           image.marks.count("AREA1/SFFILES.TDL") &&
                           image.marks.at("AREA1/SFFILES.TDL").at(common::kTakenMark) == kOld.size();
      EXPECT_TRUE(list == kNew + kLate || pending) << "cut after call " << n << ": the late entry is lost";
      memory_->RestoreImage(image);
      faulty_->Clear();
      EXPECT_EQ(RunInProcess(clearsav::RemoveBackups, *faulty_, {"BBS.CFG"}).status, 0) << n;
      const std::string now = *Get("AREA1/SFFILES.BBS");
      EXPECT_TRUE(now == kNew + kLate || now == kNew + kLate + kLate) << n;  // twice at most
      EXPECT_FALSE(Get("AREA1/SFFILES.TDL")) << n;
    }
  }
  EXPECT_GT(images, static_cast<int>(calls));
}

// LISTCHK says what stands in the backup beyond its count, and that another
// program still holds it open for writing; an area held back by --careful
// keeps its backup as it is, and LISTCHK goes on saying so.
TEST_P(LateAppends, ListchkReportsWhatWasWrittenLate) {
  const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
  After(Op::SyncFolder, 1, [&] { memory_->AppendHeld(handle, kLate); });
  ASSERT_EQ(Tidylist().status, 0);
  faulty_->Clear();
  const std::string late = "LATE       /AREA1/SFFILES.TDL (" + std::to_string(kLate.size()) +
                           " bytes written after the last run: the next run adds them to the list)\n";
  const std::string held = "LATE       /AREA1/SFFILES.TDL (held open for writing by another program, which writes into it)\n";
  InProcessRun r = RunInProcess(listchk::CheckLists, *faulty_, {"BBS.CFG"});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find(late + held), std::string::npos) << r.out;
  memory_->ReleaseHeld(handle);
  r = RunInProcess(listchk::CheckLists, *faulty_, {"BBS.CFG"});
  EXPECT_NE(r.out.find(late), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(held), std::string::npos) << r.out;

  // A list that --careful holds back: nothing is merged, the backup stays.
  const std::string heading = "Files of the games area\r\n";
  memory_->Overwrite("AREA1/SFFILES.BBS", heading + kNew);
  r = Tidylist({"--careful"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), heading + kNew);
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld + kLate);
  r = RunInProcess(listchk::CheckLists, *faulty_, {"BBS.CFG"});
  EXPECT_NE(r.out.find(late), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cpus, LateAppends, ::testing::Values(1u, 4u),
                         [](const ::testing::TestParamInfo<unsigned>& p) {
                           return p.param == 1 ? std::string("OneCpu") : std::to_string(p.param) + "Cpus";
                         });

}  // namespace
