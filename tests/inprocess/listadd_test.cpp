// LISTADD in memory: other programs at work in an area while it adds to the
// list (an upload processor appending, another run holding the folder, a
// first list that appears meanwhile), what stands under the list's name, the
// ten minutes of an upload in progress on both sides of the clock, and the
// folder's DESCRIPT.ION when it cannot be read or is large.
#include <gtest/gtest.h>

#include "add_entries.h"
#include "faulty_file_system.h"
#include "fixtures.h"
#include "in_process.h"

namespace {

using fault::Crlf;
using testing_support::FaultRule;
using testing_support::FaultyFileSystem;
using testing_support::FixedClock;
using testing_support::InProcessRun;
using testing_support::MemoryFileSystem;
using testing_support::Op;
using testing_support::RunInProcess;

const std::string kConfig = "My BBS\r\nSysop\r\nNAME\r\nAREA1\r\n";
const std::string kOld = Crlf("\xB3 Uploads\nOLD.ZIP         1,234  01/02/93  An Old File\n");
const std::string kAppended = "UPLOAD.ZIP        999  12/24/25  Just Uploaded\r\n";
// The memory file system's files are dated in September 2020 (UTC, as the
// test clock tells dates); the test clock stands in November 2023.
const std::string kNewEntry = "NEW.TXT          , 11  09/13/20  No Description Available\r\n";
const std::string kAdding = "Adding To File Area 1 - Path: AREA1\\SFFILES.BBS . . . . . ";

class ListaddInMemory : public ::testing::Test {
 protected:
  void SetUp() override { SetUp(MemoryFileSystem::Options{}); }
  void SetUp(MemoryFileSystem::Options options) {
    memory_ = std::make_unique<MemoryFileSystem>(options);
    faulty_ = std::make_unique<FaultyFileSystem>(*memory_);
    memory_->Put("BBS.CFG", kConfig);
    memory_->Put("AREA1/SFFILES.BBS", kOld);
    memory_->Put("AREA1/NEW.TXT", "a new file.");
  }

  InProcessRun Run(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args{"BBS.CFG"};
    args.insert(args.end(), options.begin(), options.end());
    return RunInProcess(listadd::AddEntries, *faulty_, args);
  }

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

  std::optional<std::string> Get(const std::string& path) const { return memory_->Get(path); }

  std::unique_ptr<MemoryFileSystem> memory_;
  std::unique_ptr<FaultyFileSystem> faulty_;
};

TEST_F(ListaddInMemory, ACleanRun) {
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kOld + kNewEntry);
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld);
  EXPECT_FALSE(Get("AREA1/00000001.TMP"));
}

// An upload processor appends its entry while LISTADD works: wherever it
// lands, it is in the new list, behind the added entries.
TEST_F(ListaddInMemory, AnAppendMeanwhileIsKept) {
  struct Case {
    const char* what;
    Op op;
    bool after;
  } cases[] = {
      {"while the folder is listed", Op::List, true},
      {"before the backup name", Op::Link, false},
      {"right after the replacement, through a handle opened before", Op::Exchange, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const int handle = memory_->HoldFile("AREA1/SFFILES.BBS");
    At(c.op, 1, [&] { memory_->AppendHeld(handle, kAppended); }, c.after);
    const InProcessRun r = Run();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kOld + kNewEntry + kAppended);
    EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOld + kAppended);
    EXPECT_NE(r.out.find(kAdding + "1 Added\n* NOTE: Kept " + std::to_string(kAppended.size()) +
                         " Bytes That Another Program Added To AREA1\\SFFILES.BBS Meanwhile!!\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(Get("AREA1/00000001.TMP"));
    EXPECT_EQ(r.err, "");
  }
}

// A file that cannot be opened still gets its entry, with the placeholder,
// and standard error says why.
TEST_F(ListaddInMemory, AFileThatCannotBeOpened) {
  FaultRule rule;
  rule.op = Op::Open;
  rule.n = 2;  // of the files opened by path: the configuration, then the file
  rule.folder = testing_support::kOpenedByPath;
  rule.failure = platform::Failure::Denied;
  faulty_->Add(rule);
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kOld + kNewEntry);
  EXPECT_EQ(r.err, "listadd: AREA1\\NEW.TXT: injected failure of Open\n");
  EXPECT_EQ(faulty_->Failed(Op::Open), 1u);
}

// A DESCRIPT.ION that cannot be read would give the new entries other
// descriptions for good: the area gets none, and the run goes on and ends
// with status 1.
TEST_F(ListaddInMemory, ADescriptionFileThatCannotBeRead) {
  memory_->Put("AREA1/DESCRIPT.ION", "NEW.TXT a new file\r\n");
  memory_->Put("BBS.CFG", kConfig + "AREA2\r\n");
  memory_->Put("AREA2/SFFILES.BBS", kOld);
  memory_->Put("AREA2/NEW.TXT", "a new file.");
  FaultRule rule;
  rule.op = Op::Open;
  rule.n = 2;  // of the files opened by path: the configuration, then DESCRIPT.ION
  rule.folder = testing_support::kOpenedByPath;
  rule.failure = platform::Failure::Denied;
  faulty_->Add(rule);
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(kAdding + "\n* NOTE: Error Reading /AREA1/DESCRIPT.ION: Nothing Added!!\n"
                                 "Adding To File Area 2 - Path: AREA2\\SFFILES.BBS . . . . . 1 Added\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "listadd: AREA1\\DESCRIPT.ION: injected failure of Open\n");
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kOld);
  EXPECT_FALSE(Get("AREA1/SFFILES.TDL"));
  EXPECT_EQ(Get("AREA2/SFFILES.BBS"), kOld + kNewEntry);
}

// Of a DESCRIPT.ION larger than 1 MiB, the whole lines within its first MiB.
TEST_F(ListaddInMemory, ADescriptionFileLargerThanItsMiB) {
  std::string text = "NEW.TXT from the first MiB\r\n";
  while (text.size() < (1u << 20) - 10) text += "OTHER.ZIP padding that describes no file of the area\r\n";
  text.resize((1u << 20) - 10);
  text += "\r\nLAST.TXT cut off at the MiB, so never a description\r\n";
  memory_->Put("AREA1/DESCRIPT.ION", text);
  memory_->Put("AREA1/LAST.TXT", "last");
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(kAdding + "2 Added\n* NOTE: /AREA1/DESCRIPT.ION Is Larger Than 1 MiB: Only Its First MiB Was Read!!\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kOld + "LAST.TXT         ,  4  09/13/20  No Description Available\r\n" +
                                          "NEW.TXT          , 11  09/13/20  From The First MiB\r\n");
}

// Another run holds the area: nothing is touched and the run stops; a look
// with /NW takes no lock and goes through.
TEST_F(ListaddInMemory, AnotherProgramHoldsTheArea) {
  ASSERT_TRUE(memory_->HoldLock("AREA1"));
  const auto before = memory_->Files();
  InProcessRun r = Run();
  EXPECT_EQ(r.status, 1);
  const std::string tail = kAdding + "\n* NOTE: Area AREA1\\ Is Being Processed By Another Program!!  Program Halting!\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.err, "listadd: /AREA1: being processed by another program\n");
  EXPECT_EQ(memory_->Files(), before);

  r = Run({"/NW"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(kAdding + "1 To Add\n" + kNewEntry.substr(0, kNewEntry.size() - 2) + "\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(faulty_->Count(Op::Lock), 1u);
  EXPECT_EQ(memory_->Files(), before);
}

// The first list of an area never replaces one that another program put
// there meanwhile: the run stops, and ours stays as the temporary file.
TEST_F(ListaddInMemory, TheFirstListDoesNotReplaceOneThatAppeared) {
  // Written without a name and named as the list, or through the temporary file.
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "through the temporary file");
    MemoryFileSystem::Options options;
    options.unnamedFiles = unnamed;
    SetUp(options);
    memory_->Remove("AREA1/SFFILES.BBS");
    const std::string theirs = Crlf("THEIRS.ZIP        1  01/01/95  Made By The Upload Processor\n");
    At(unnamed ? Op::GiveName : Op::Rename, 1, [&] { memory_->Put("AREA1/SFFILES.BBS", theirs); });
    const InProcessRun r = Run();
    EXPECT_EQ(r.status, 1);
    const std::string tail = kAdding + "1 Added\n* NOTE: Error Creating SFFILES.BBS!!\n" +
                             "* NOTE: The New List Is Kept As AREA1\\00000001.TMP!!\n";
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_NE(r.err, "");
    EXPECT_EQ(Get("AREA1/SFFILES.BBS"), theirs);
    EXPECT_EQ(Get("AREA1/00000001.TMP"), kNewEntry);
    EXPECT_FALSE(Get("AREA1/SFFILES.TDL"));
  }

  // Without anyone else, the first list is made, and no backup.
  SetUp();
  memory_->Remove("AREA1/SFFILES.BBS");
  EXPECT_EQ(Run().status, 0);
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNewEntry);
  EXPECT_EQ(memory_->Files().size(), 3u);
}

// A folder, a pipe or a device under the list's name is no missing list:
// no first list can go there, and nothing is made.
TEST_F(ListaddInMemory, SomethingElseUnderTheListsName) {
  for (bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "a folder" : "a pipe");
    SetUp();
    memory_->Remove("AREA1/SFFILES.BBS");
    if (folder)
      memory_->MakeFolder("AREA1/SFFILES.BBS");
    else
      memory_->MakeOther("AREA1/SFFILES.BBS");
    const auto before = memory_->Files();
    for (const char* option : {"", "/NW"}) {
      const InProcessRun r = Run(*option ? std::vector<std::string>{option} : std::vector<std::string>{});
      EXPECT_EQ(r.status, 1) << option;
      const std::string tail = kAdding + "\n* NOTE: Error Opening AREA1\\SFFILES.BBS!!  Program Halting!\n";
      ASSERT_GE(r.out.size(), tail.size()) << r.out;
      EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
      EXPECT_EQ(r.err.rfind("listadd: /AREA1/SFFILES.BBS: ", 0), 0u) << r.err;
      EXPECT_EQ(memory_->Files(), before);
    }
  }
}

// Ten minutes either side of now is an upload in progress; further ahead is
// a wrong date, and the file is added with it.
TEST_F(ListaddInMemory, TheTenMinutesOfAnUploadInProgress) {
  constexpr int64_t kMinute = 60LL * 1000000000;
  const int64_t now = FixedClock().now;
  memory_->Remove("AREA1/NEW.TXT");
  struct File {
    const char* name;
    int64_t minutes;  // from now
  } files[] = {{"PAST11.TXT", -11}, {"PAST9.TXT", -9}, {"AHEAD9.TXT", 9}, {"AHEAD11.TXT", 11}};
  int64_t clock = 1600000000LL * 1000000000LL + 123456789;  // where the memory file system's clock starts
  for (const File& f : files) {
    const int64_t at = now + f.minutes * kMinute;
    memory_->Advance(at - clock);
    memory_->Put(std::string("AREA1/") + f.name, "x");
    clock = at;
  }
  const InProcessRun r = Run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kOld +
                                          "AHEAD11.TXT      ,  1  11/14/23  No Description Available\r\n"
                                          "PAST11.TXT       ,  1  11/14/23  No Description Available\r\n");
  EXPECT_NE(r.out.find(kAdding + "2 Added\n* NOTE: 2 Files Changed In The Last 10 Minutes Were Left For Later In "
                                 "/AREA1!!\n"),
            std::string::npos)
      << r.out;
}

}  // namespace

namespace {

// LISTADD making an area's first list is stopped dead right after any one
// of its calls (what it wrote stays, as after a kill): the next run finishes
// the list, never refusing the area. Written without a name, nothing is left
// behind; through the temporary file, the next run knows that file as its
// own unfinished first list and makes it anew.
TEST_F(ListaddInMemory, AFirstListStoppedAtAnyCallIsFinishedByTheNextRun) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "through the temporary file");
    MemoryFileSystem::Options options;
    options.unnamedFiles = unnamed;
    SetUp(options);
    memory_->Remove("AREA1/SFFILES.BBS");
    ASSERT_EQ(Run().status, 0);
    ASSERT_EQ(Get("AREA1/SFFILES.BBS"), kNewEntry);
    uint64_t calls = 0;
    for (int k = 0; k < testing_support::kOpCount; ++k) calls += faulty_->CountIn("/AREA1", static_cast<Op>(k));
    int leftBehind = 0;
    for (uint64_t n = 1; n <= calls; ++n) {
      SetUp(options);
      memory_->Remove("AREA1/SFFILES.BBS");
      MemoryFileSystem::Image left;
      faulty_->CutAfter(n, [&] { left = memory_->LiveImage(); }, "/AREA1");
      Run();
      ASSERT_TRUE(faulty_->Cut()) << n;
      memory_->RestoreImage(left);
      if (left.files.count("AREA1/00000001.TMP")) ++leftBehind;
      faulty_->Clear();
      const InProcessRun again = Run();
      EXPECT_EQ(again.status, 0) << "stopped after call " << n << "\n" << again.out << again.err;
      EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kNewEntry) << n;
      EXPECT_FALSE(Get("AREA1/00000001.TMP")) << n;
    }
    if (unnamed)
      EXPECT_EQ(leftBehind, 0);
    else
      EXPECT_GT(leftBehind, 0);  // the case the next run has to know
  }
}

// A first list whose calls fail in turn: a run that stops leaves a
// temporary file behind only where it says so (it then holds the only copy
// of the new entries).
TEST_F(ListaddInMemory, AFailedFirstListLeavesNoTemporaryFileUnsaid) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "through the temporary file");
    MemoryFileSystem::Options options;
    options.unnamedFiles = unnamed;
    SetUp(options);
    memory_->Remove("AREA1/SFFILES.BBS");
    ASSERT_EQ(Run().status, 0);
    std::map<Op, uint64_t> calls;
    for (int k = 0; k < testing_support::kOpCount; ++k)
      calls[static_cast<Op>(k)] = faulty_->CountIn("/AREA1", static_cast<Op>(k));
    int stopped = 0;
    for (const auto& [op, count] : calls) {
      for (uint64_t n = 1; n <= count; ++n) {
        SetUp(options);
        memory_->Remove("AREA1/SFFILES.BBS");
        FaultRule rule;
        rule.op = op;
        rule.n = n;
        rule.folder = "/AREA1";
        faulty_->Add(rule);
        const InProcessRun r = Run();
        if (r.status == 0) continue;
        ++stopped;
        const bool said = r.out.find("* NOTE: The New List Is Kept As AREA1\\00000001.TMP!!\n") != std::string::npos;
        EXPECT_EQ(Get("AREA1/00000001.TMP").has_value(), said)
            << testing_support::OpName(op) << " " << n << "\n" << r.out << r.err;
      }
    }
    EXPECT_GT(stopped, 0);
  }
}


// An empty area line names the root folder, and so do "/" and a way up to
// it: no first list is made there, and the run goes on. A list that is
// there already gets its entries as anywhere.
TEST(ListaddRootFolder, NoFirstListInTheRootFolder) {
  for (const char* root : {"", "/", "\\", "AREA2\\.."}) {
    SCOPED_TRACE(root);
    for (bool write : {true, false}) {
      MemoryFileSystem memory;
      memory.Put("BBS.CFG", std::string("My BBS\r\nSysop\r\nNAME\r\n") + root + "\r\nAREA2\r\n");
      memory.Put("ROOT.ZIP", "a file in the root folder");
      memory.Put("AREA2/NEW.TXT", "a new file.");
      std::vector<std::string> args{"BBS.CFG"};
      if (!write) args.push_back("/NW");
      const InProcessRun r = RunInProcess(listadd::AddEntries, memory, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find(" . . . . . \n* NOTE: Area 1 Skipped: It Names The Root Folder!!\n"
                           "Adding To File Area 2 - Path: AREA2\\SFFILES.BBS . . . . . 1 "),
                std::string::npos)
          << r.out;
      const std::string path = std::string(root) == "AREA2\\.." ? "/AREA2/../SFFILES.BBS" : "/SFFILES.BBS";
      EXPECT_EQ(r.err, "listadd: " + path + ": no first list is made in the root folder\n");
      EXPECT_FALSE(memory.Get("SFFILES.BBS"));
      EXPECT_EQ(memory.Get("AREA2/SFFILES.BBS").has_value(), write);
    }
  }
  MemoryFileSystem memory;
  memory.Put("BBS.CFG", "My BBS\r\nSysop\r\nNAME\r\n\r\n");
  memory.Put("SFFILES.BBS", kOld);
  memory.Put("NEW.TXT", "a new file.");
  const InProcessRun r = RunInProcess(listadd::AddEntries, memory, {"BBS.CFG"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(memory.Get("SFFILES.BBS")->find("NEW.TXT"), std::string::npos);
}

}  // namespace
