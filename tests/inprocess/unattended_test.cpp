// A run that nobody watches: with --keep-going an area that stops is left as
// that stop leaves it and the run goes on; with --careful, moreover, an area
// whose tidy would damage its list (what LISTCHK reports as damage) is left
// as it was, before anything in it is touched. In turn and prepared ahead.
#include <gtest/gtest.h>

#include <functional>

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

const std::string kConfig = "My BBS\r\nSysop\r\nNAME\r\nAREA1\r\nAREA2\r\nAREA3\r\nAREA4\r\n";
const std::string kOld = Crlf("B.ZIP               1  01/01/90  b\nA.ZIP               1  01/01/90  a\n");
const std::string kNew = Crlf("A.ZIP            ,  1  01/01/90  A\nB.ZIP            ,  1  01/01/90  B\n");

class Unattended : public ::testing::TestWithParam<unsigned> {
 protected:
  void Make() {
    memory_ = std::make_unique<MemoryFileSystem>();
    faulty_ = std::make_unique<FaultyFileSystem>(*memory_);
    memory_->Put("BBS.CFG", kConfig);
    for (const char* area : {"AREA1", "AREA2", "AREA3", "AREA4"}) {
      memory_->Put(std::string(area) + "/SFFILES.BBS", kOld);
      memory_->Put(std::string(area) + "/SFFILES.TDL", "a stale backup\r\n");
    }
  }
  void SetUp() override { Make(); }

  InProcessRun Run(std::vector<std::string> options) {
    options.insert(options.begin(), "BBS.CFG");
    return RunInProcess(tidylist::RunTidylist, *faulty_, options, 0, nullptr, false, GetParam());
  }

  // The files of one area.
  std::map<std::string, std::string> AreaFiles(const std::string& area) const {
    std::map<std::string, std::string> out;
    for (const auto& [path, bytes] : memory_->Files())
      if (path.rfind(area + "/", 0) == 0) out[path] = bytes;
    return out;
  }

  // The console lines of area `n`: from its loading line to the next area's.
  static std::string AreaText(const std::string& out, int n) {
    const size_t from = out.find("Loading File Area " + std::to_string(n) + " ");
    if (from == std::string::npos) return "";
    size_t to = out.find("Loading File Area " + std::to_string(n + 1) + " ", from);
    if (to == std::string::npos) to = out.find("\n\xFE All Done!", from);
    if (to == std::string::npos) to = out.size();
    return out.substr(from, to - from);
  }

  std::unique_ptr<MemoryFileSystem> memory_;
  std::unique_ptr<FaultyFileSystem> faulty_;
};

// A table of stops at area 2 of 4: with --keep-going areas 1, 3 and 4 are
// done, area 2 is left exactly as the stop leaves it without the option,
// with the same lines, and the run ends with a note and status 1.
TEST_P(Unattended, KeepGoingGoesOnPastAnAreaThatStops) {
  struct Stop {
    const char* what;
    std::function<void(MemoryFileSystem&, FaultyFileSystem&)> make;
  };
  auto fail = [](Op op, platform::Failure failure = platform::Failure::Other) {
    return [op, failure](MemoryFileSystem&, FaultyFileSystem& faulty) {
      FaultRule r;
      r.op = op;
      r.n = 1;
      r.action = FaultRule::Action::FailFromHereOn;
      r.failure = failure;
      r.folder = "/AREA2";
      faulty.Add(r);
    };
  };
  const Stop stops[] = {
      {"a missing list", [](MemoryFileSystem& m, FaultyFileSystem&) { m.Remove("AREA2/SFFILES.BBS"); }},
      {"a lock held by another program", [](MemoryFileSystem& m, FaultyFileSystem&) { m.HoldLock("AREA2"); }},
      {"a read error", fail(Op::Read)},
      {"a write error", fail(Op::Write, platform::Failure::NoSpace)},
      {"a failed replacement", fail(Op::Exchange)},
      {"a list that is a link", [](MemoryFileSystem& m, FaultyFileSystem&) {
         m.Remove("AREA2/SFFILES.BBS");
         m.Put("ELSEWHERE/LIST", kOld);
         m.MakeLink("AREA2/SFFILES.BBS", "../ELSEWHERE/LIST");
       }},
  };
  int stopped = 0;
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.what);
    Make();
    stop.make(*memory_, *faulty_);
    const InProcessRun without = Run({});
    const auto area2 = AreaFiles("AREA2");
    ASSERT_EQ(without.status, 1) << without.out;

    Make();
    stop.make(*memory_, *faulty_);
    const InProcessRun r = Run({"--keep-going"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(AreaFiles("AREA2"), area2);
    for (const char* area : {"AREA1", "AREA3", "AREA4"}) {
      EXPECT_EQ(memory_->Get(std::string(area) + "/SFFILES.BBS"), kNew) << area;
      EXPECT_EQ(memory_->Get(std::string(area) + "/SFFILES.TDL"), kOld) << area;
    }
    // Area 2 says what it said without the option, where that run ended.
    const std::string said = AreaText(without.out, 2);
    ASSERT_NE(said, "");
    EXPECT_EQ(AreaText(r.out, 2), said);
    const std::string tail = "* NOTE: 1 Area Was Not Processed: 2!!\n\n\xFE All Done!  Thank You For Using TIDYLIST.\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    EXPECT_EQ(r.tones, 0);
    ++stopped;
  }
  EXPECT_EQ(stopped, 6);

  // Several: every number, in the note's plural.
  Make();
  memory_->Remove("AREA1/SFFILES.BBS");
  memory_->Remove("AREA3/SFFILES.BBS");
  memory_->HoldLock("AREA4");
  const InProcessRun r = Run({"--keep-going"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("* NOTE: 3 Areas Were Not Processed: 1, 3, 4!!\n\n\xFE All Done!"), std::string::npos) << r.out;
  EXPECT_EQ(memory_->Get("AREA2/SFFILES.BBS"), kNew);
}

// Out of memory is the run's: it still ends the run, with the alarm.
TEST_P(Unattended, OutOfMemoryStillEndsTheRun) {
  std::vector<std::string> args{"BBS.CFG", "--keep-going"};
  uint64_t allocations = 0;
  ASSERT_EQ(RunInProcess(tidylist::RunTidylist, *memory_, args, 0, &allocations, false, GetParam()).status, 0);
  int ended = 0;
  for (uint64_t n = 1; n <= allocations && ended == 0; n += 7) {
    Make();
    const InProcessRun r = RunInProcess(tidylist::RunTidylist, *memory_, args, n, nullptr, false, GetParam());
    if (r.out.find("Out Of Memory") == std::string::npos) continue;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("Were Not Processed"), std::string::npos);
    EXPECT_EQ(r.out.find("Was Not Processed"), std::string::npos);
    EXPECT_EQ(r.out.find("All Done"), std::string::npos);
    ++ended;
  }
  EXPECT_EQ(ended, 1);
}

// A table of lists, each with a kind of finding, under the options that
// change what damages a list: held back or done.
TEST_P(Unattended, CarefulHoldsBackOnlyWhatWouldBeDamaged) {
  const std::string good = "A.ZIP            ,  1  01/01/90  A\r\n";
  struct List {
    const char* what;
    std::string bytes;
    bool held[3];  // without options, with /NT, with /NS
  };
  const List lists[] = {
      {"a line cut at 256 bytes", Crlf("A.ZIP               1  01/01/90  " + std::string(300, 'x') + "\n"), {true, false, true}},
      // Unsorted, a heading that gets no comma stays where it is: only capitalized.
      {"a heading taken for an entry", "Files of the games area\r\n" + good, {true, true, false}},
      {"a size one column off", Crlf("A.ZIP         123456   01/01/90  a\n"), {true, false, true}},
      {"a nameless line", good + "             an indented line\r\n", {true, true, false}},
      {"a line moved to the top", good + "\xC4\xC4\xC4\r\n" + good, {true, true, true}},
      {"descriptions as indented lines",
       good + "    one\r\n    two\r\n    three\r\nB.ZIP            ,  1  01/01/90  B\r\n    four\r\n    five\r\n",
       {true, true, false}},
      {"an empty line", good + "\r\n" + good, {false, false, false}},
      {"a continuation before the first entry", "\x02 orphan\r\n" + good, {false, false, false}},
      {"text behind the end mark", good + "\x1A" + "after", {false, false, false}},
      {"a list without findings", good, {false, false, false}},
  };
  const char* options[] = {"", "/NT", "/NS"};
  int held = 0, done = 0;
  for (const List& list : lists) {
    for (int o = 0; o < 3; ++o) {
      SCOPED_TRACE(std::string(list.what) + " " + options[o]);
      Make();
      memory_->Put("AREA2/SFFILES.BBS", list.bytes);
      memory_->Put("AREA2/00000001.TMP", "a stale temporary file\r\n");
      const auto before = AreaFiles("AREA2");
      std::vector<std::string> args{"--careful"};
      if (*options[o]) args.push_back(options[o]);
      const InProcessRun r = Run(args);
      uint64_t changes = 0;
      // (Marks are looked at; that they are never set shows in the files' marks.)
      for (Op op : {Op::Create, Op::CreateUnnamed, Op::GiveName, Op::Write, Op::Rename, Op::Replace, Op::Exchange,
                    Op::Link, Op::Delete})
        changes += faulty_->CountIn("/AREA2", op);
      if (list.held[o]) {
        ++held;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(AreaFiles("AREA2"), before);
        EXPECT_EQ(changes, 0u) << "a call that changes the folder";
        EXPECT_TRUE(memory_->MarksOf("AREA2/SFFILES.BBS").empty());
        const std::string text = AreaText(r.out, 2);
        EXPECT_EQ(text.rfind("Loading File Area 2 - Path: AREA2\\SFFILES.BBS\n* NOTE: Area 2 Left As It Was: ", 0), 0u)
            << r.out;
        EXPECT_NE(text.find(" Findings Would Damage It (See LISTCHK)!!\n"), std::string::npos) << text;
        EXPECT_NE(r.out.find("* NOTE: 1 Area Was Not Processed: 2!!\n"), std::string::npos);
        EXPECT_NE(r.err.find("tidylist: /AREA2/SFFILES.BBS: left as it was: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" findings would damage it (run listchk)\n"), std::string::npos) << r.err;
      } else {
        ++done;
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(memory_->Get("AREA2/SFFILES.TDL"), list.bytes);
        EXPECT_FALSE(memory_->Get("AREA2/00000001.TMP"));
      }
      EXPECT_EQ(r.tones, 0);
      for (const char* area : {"AREA1", "AREA3", "AREA4"}) {
        EXPECT_NE(memory_->Get(std::string(area) + "/SFFILES.BBS"), kOld) << area;
        EXPECT_EQ(memory_->Get(std::string(area) + "/SFFILES.TDL"), kOld) << area;
      }
    }
  }
  EXPECT_GT(held, 0);
  EXPECT_GT(done, 0);
}

// Without the new options nothing changes, byte for byte: the same run, text and files.
TEST_P(Unattended, WithoutTheOptionsNothingChanges) {
  memory_->Put("AREA2/SFFILES.BBS", "Files of the games area\r\n" + kOld);
  const InProcessRun plain = Run({});
  const auto files = memory_->Files();
  Make();
  memory_->Put("AREA2/SFFILES.BBS", "Files of the games area\r\n" + kOld);
  const InProcessRun careful = Run({"--careful"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(memory_->Files(), files);  // the careful run held the area back
  Make();
  memory_->Put("AREA2/SFFILES.BBS", "Files of the games area\r\n" + kOld);
  EXPECT_EQ(Run({}).out, plain.out);
  EXPECT_EQ(memory_->Files(), files);
}

INSTANTIATE_TEST_SUITE_P(Cpus, Unattended, ::testing::Values(1u, 4u),
                         [](const ::testing::TestParamInfo<unsigned>& p) {
                           return p.param == 1 ? std::string("InTurn") : std::string("PreparedAhead");
                         });

}  // namespace
