// Every file operation of a TIDYLIST run over three areas made to fail in
// turn, once and from then on, in memory: whatever fails, no area loses its
// list, the run says so with a message and a reason on standard error, and a
// run after it (with the operator's repair where one is needed) writes what a
// clean run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>

#include "faulty_file_system.h"
#include "fixtures.h"
#include "in_process.h"
#include "add_entries.h"
#include "run_driver.h"

namespace {

using fault::Files;
using fault::Fixture;
using fault::Judge;
using testing_support::FaultRule;
using testing_support::FaultyFileSystem;
using testing_support::InProcessRun;
using testing_support::MemoryDisk;
using testing_support::MemoryFileSystem;
using testing_support::Op;
using testing_support::RunInProcess;

struct Tally {
  int failures = 0;
  int notDurable = 0;  // runs done whose folder sync failed
  int restores = 0;
  int cuts = 0, images = 0;
} tally;

std::string WithoutNotes(const std::string& out) {
  std::string kept;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end + 1;
    if (out.compare(at, 8, "* NOTE: ") != 0) kept += out.substr(at, end - at);
    at = end;
  }
  return kept;
}

// The lines of standard error about folders whose names were not made durable.
std::string WithoutNotDurable(const std::string& err) {
  std::string kept;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.substr(at, end - at).find("were not made durable") == std::string::npos) kept += err.substr(at, end - at);
    at = end;
  }
  return kept;
}

struct Mode {
  bool backup;
  bool hardLinks;
  unsigned cpus = 1;  // more than one: the areas are prepared ahead, and calls are counted per folder
  bool unnamedFiles = true;
  bool listadd = false;  // LISTADD, adding one file to each area, instead of TIDYLIST
};

std::string NameOf(const Mode& m) {
  return std::string(m.listadd ? "Listadd" : "") + (m.backup ? "Backup" : "NoBackup") +
         (m.hardLinks ? "" : "WithoutHardLinks") + (m.cpus > 1 ? "PreparedAhead" : "") +
         (m.unnamedFiles ? "" : "InMemory");
}
void PrintTo(const Mode& m, std::ostream* os) { *os << NameOf(m); }

testing_support::Program ProgramOf(const Mode& mode) { return mode.listadd ? listadd::AddEntries : tidylist::RunTidylist; }

// Where the areas are prepared ahead, only the calls within one folder come
// in a fixed order; a rule then counts in one folder.
struct Place {
  std::string folder;  // empty: every call counts
  uint64_t counts[testing_support::kOpCount] = {};
};

class ReplacementFaults : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    MemoryFileSystem::Options options;
    options.hardLinks = GetParam().hardLinks;
    options.unnamedFiles = GetParam().unnamedFiles;
    memory_ = std::make_unique<MemoryFileSystem>(options);
    faulty_ = std::make_unique<FaultyFileSystem>(*memory_);
    disk_ = std::make_unique<MemoryDisk>(*memory_);
    fixture_ = fault::ThreeAreas();
    if (GetParam().listadd) {
      for (fault::Area& a : fixture_.areas) a.others["ADDED.TXT"] = "a file for LISTADD to add\r\n";
      // And an area without a list, which gets its first one.
      fault::Area first;
      first.configLine = "FIRST";
      first.folder = "FIRST";
      first.dosDir = "FIRST\\";
      first.noList = true;
      first.others["ADDED.TXT"] = "a file for LISTADD to add\r\n";
      fixture_.areas.push_back(first);
    }
    args_ = {fixture_.configName};
    if (!GetParam().backup) args_.push_back("/NB");

    disk_->Restore(fixture_.Initial());
    const InProcessRun inTurn = RunInProcess(ProgramOf(GetParam()), *memory_, args_);
    const Files afterInTurn = disk_->Snapshot();
    disk_->Restore(fixture_.Initial());
    const InProcessRun clean = Run(*faulty_);
    ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
    // Prepared ahead or not, the same text and the same files.
    ASSERT_EQ(clean.out, inTurn.out);
    ASSERT_EQ(disk_->Snapshot(), afterInTurn);
    ASSERT_EQ(clean.err, "");
    cleanOut_ = clean.out;
    const Files after = disk_->Snapshot();
    for (const fault::Area& a : fixture_.areas) {
      ASSERT_TRUE(after.count(a.List())) << a.List();
      newLists_.push_back(after.at(a.List()));
      ASSERT_NE(newLists_.back(), a.oldList);
    }
    if (GetParam().cpus == 1) {
      places_.emplace_back();
      for (int k = 0; k < testing_support::kOpCount; ++k) places_.back().counts[k] = faulty_->Count(static_cast<Op>(k));
    } else {
      for (const std::string& folder : faulty_->Folders()) {
        places_.emplace_back();
        places_.back().folder = folder;
        for (int k = 0; k < testing_support::kOpCount; ++k)
          places_.back().counts[k] = faulty_->CountIn(folder, static_cast<Op>(k));
      }
    }
    ASSERT_FALSE(places_.empty()) << "no folder had calls";
  }

  InProcessRun Run(platform::FileSystem& files) const {
    return RunInProcess(ProgramOf(GetParam()), files, args_, 0, nullptr, false, GetParam().cpus);
  }

  Judge MakeJudge(bool leftovers) const { return Judge{fixture_, newLists_, GetParam().backup, leftovers}; }

  // One run with `rules`; true when one of them made a call fail.
  bool RunFailing(const std::vector<FaultRule>& rules, const std::string& what, bool leftovers) {
    disk_->Restore(fixture_.Initial());
    faulty_->Clear();
    for (const FaultRule& r : rules) faulty_->Add(r);
    const InProcessRun r = Run(*faulty_);
    uint64_t failed = 0;
    for (int k = 0; k < testing_support::kOpCount; ++k) failed += faulty_->Failed(static_cast<Op>(k));
    faulty_->Clear();
    const Files after = disk_->Snapshot();
    EXPECT_EQ(MakeJudge(leftovers).Check(after, r.outcome()), "") << what << "\n" << r.out << "\n" << fault::Listing(after);
    // A folder that could not be synced after its area was done is said on
    // standard error alone.
    const std::string err = WithoutNotDurable(r.err);
    if (err != r.err) {
      bool folderCall = false;
      for (const FaultRule& rule : rules) folderCall = folderCall || rule.op == Op::SyncFolder || rule.op == Op::OpenFolder;
      EXPECT_TRUE(folderCall) << what << ": a folder said not durable\n" << r.err;
      ++tally.notDurable;
    }
    if (r.status == 1) {
      EXPECT_NE(r.err, "") << what << ": a stop without its reason on standard error\n" << r.out;
    } else {
      // Done all the same; what could not be tidied up afterwards is said.
      EXPECT_EQ(WithoutNotes(r.out), cleanOut_) << what;
      EXPECT_EQ(r.out != cleanOut_, !err.empty()) << what << "\n" << r.out << r.err;
    }
    int restores = 0;
    EXPECT_EQ(fault::RunAgainUntilComplete(
                  *disk_, MakeJudge(true),
                  [&] { return Run(*memory_).outcome(); }, &restores),
              "")
        << "after " << what;
    tally.restores += restores;
    if (failed > 0) ++tally.failures;
    return failed > 0;
  }

  static FaultRule Rule(const Place& place, Op op, uint64_t n, FaultRule::Action action) {
    FaultRule r;
    r.op = op;
    r.n = n;
    r.action = action;
    r.folder = place.folder;
    return r;
  }
  static std::string What(const Place& place, Op op, uint64_t n) {
    return (place.folder.empty() ? "" : place.folder + " ") + testing_support::OpName(op) + ":" + std::to_string(n);
  }

  std::unique_ptr<MemoryFileSystem> memory_;
  std::unique_ptr<FaultyFileSystem> faulty_;
  std::unique_ptr<MemoryDisk> disk_;
  Fixture fixture_;
  std::vector<std::string> args_;
  std::vector<std::string> newLists_;
  std::string cleanOut_;
  std::vector<Place> places_;
};

// The kinds that every run over the three areas calls (of the exchange, the
// replacing rename and the renames, the one the file system has): a sweep
// that made none of them fail did not test what it says.
void ExpectEveryKindInjected(const int (&injected)[testing_support::kOpCount]) {
  for (Op op : {Op::OpenFolder, Op::Lock, Op::Open, Op::Read, Op::Write, Op::Sync, Op::Info, Op::Delete})
    EXPECT_GT(injected[static_cast<int>(op)], 0) << "no " << testing_support::OpName(op) << " failure was injected";
  EXPECT_GT(injected[static_cast<int>(Op::Exchange)] + injected[static_cast<int>(Op::Replace)] +
                injected[static_cast<int>(Op::Rename)],
            0)
      << "no Exchange, Replace or Rename failure was injected";
}

TEST_P(ReplacementFaults, EveryOperationFailsOnce) {
  int injected[testing_support::kOpCount] = {};
  for (const Place& place : places_)
    for (int k = 0; k < testing_support::kOpCount; ++k) {
      const Op op = static_cast<Op>(k);
      for (uint64_t n = 1; n <= place.counts[k]; ++n) {
        const std::string what = What(place, op, n);
        const bool failed = RunFailing({Rule(place, op, n, FaultRule::Action::Fail)}, what, op == Op::Delete);
        EXPECT_TRUE(failed) << what;
        injected[k] += failed;
      }
    }
  ExpectEveryKindInjected(injected);
}

// A disk that stays broken: the operation and every later one of its kind fail.
TEST_P(ReplacementFaults, EveryOperationFailsFromThereOn) {
  int injected[testing_support::kOpCount] = {};
  for (const Place& place : places_)
    for (int k = 0; k < testing_support::kOpCount; ++k) {
      const Op op = static_cast<Op>(k);
      for (uint64_t n = 1; n <= place.counts[k]; ++n)
        injected[k] += RunFailing({Rule(place, op, n, FaultRule::Action::FailFromHereOn)}, What(place, op, n) + "+", true);
    }
  ExpectEveryKindInjected(injected);
}

// A failed rename (or replace, or link) followed by a failure of the next
// name operation of any kind: the roll-back itself fails.
TEST_P(ReplacementFaults, TheStepAfterAFailedRenameFailsToo) {
  const Op names[] = {Op::Rename, Op::Replace, Op::Exchange, Op::Link, Op::Delete};
  int injected = 0;
  for (const Place& place : places_)
    for (Op first : names)
      for (uint64_t n = 1; n <= place.counts[static_cast<int>(first)]; ++n)
        for (Op second : names) {
          const uint64_t m = second == first ? n + 1 : 1;
          injected += RunFailing({Rule(place, first, n, FaultRule::Action::Fail),
                                  Rule(place, second, m, FaultRule::Action::FailFromHereOn)},
                                 What(place, first, n) + "," + What(place, second, m) + "+", true);
        }
  EXPECT_GT(injected, 0);
}

// A power cut right after any call of the run, with another program
// appending an entry to the second area meanwhile (and syncing it): what was
// made durable by then holds every area's list, old or new, complete under
// one of its three names, and the entry in one of them; a run after the cut
// (with the operator's repair where one is needed) leaves what a clean run
// leaves, the entry in the list. A run that says it is done has made all of
// it durable.
// The power-cut sweep has modes of its own: LISTADD's too.
class PowerCut : public ReplacementFaults {};

TEST_P(PowerCut, CutAfterEveryCall) {
  const fault::Area& two = fixture_.areas[1];
  const std::string appended = "NEWFILE.ZIP       999  12/24/25  just uploaded\r\n";
  std::atomic<bool> appendedYet{false};
  auto stageAppend = [&] {
    FaultRule r;
    r.op = Op::Sync;
    r.n = 1;  // right after the new list of that area is made durable
    r.action = FaultRule::Action::Call;
    r.afterCall = true;
    r.folder = "/" + two.folder;
    r.call = [&] {
      memory_->Append(two.List(), appended);
      appendedYet = true;
    };
    faulty_->Add(r);
  };
  // What a run writes of the second area's list when it holds the entry.
  auto tidied = [&](const std::string& list) {
    MemoryFileSystem scratch;
    MemoryDisk disk(scratch);
    fault::Files files = fixture_.Initial();
    files[two.List()] = list;
    disk.Restore(files);
    EXPECT_EQ(RunInProcess(ProgramOf(GetParam()), scratch, args_).status, 0);
    return scratch.Get(two.List()).value_or("");
  };

  disk_->Restore(fixture_.Initial());
  faulty_->Clear();
  stageAppend();
  const InProcessRun clean = Run(*faulty_);
  ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
  ASSERT_TRUE(appendedYet);
  EXPECT_EQ(memory_->DurableImage(), memory_->LiveImage()) << "a run that says it is done left something undurable";
  std::vector<Place> places;
  for (const Place& p : places_) {
    places.push_back(p);
    for (int k = 0; k < testing_support::kOpCount; ++k)
      places.back().counts[k] = p.folder.empty() ? faulty_->Count(static_cast<Op>(k)) : faulty_->CountIn(p.folder, static_cast<Op>(k));
  }
  std::vector<std::string> newLists = newLists_;
  newLists[1] = memory_->Get(two.List()).value_or("");
  const std::string withEntry[] = {newLists_[1], newLists[1], tidied(two.oldList + appended),
                                   tidied(newLists[1] + appended)};  // the last: merged twice
  Judge judge = MakeJudge(true);
  judge.newLists = newLists;
  judge.alsoNew = [&](size_t k, const std::string& list) {
    return k == 1 && std::find(std::begin(withEntry), std::end(withEntry), list) != std::end(withEntry);
  };
  judge.alsoOld = [&](size_t k, const std::string& list) { return k == 1 && list == two.oldList + appended; };
  judge.copiesMayStay = GetParam().listadd;
  auto holdsEntry = [&](const fault::Files& files, bool listOnly) {
    for (const std::string& name : {two.List(), two.Backup(), two.Temp()}) {
      auto f = files.find(name);
      if (f != files.end() && f->second.find("NEWFILE.ZIP") != std::string::npos) return true;
      if (listOnly) break;
    }
    return false;
  };

  int cuts = 0, images = 0, unsynced = 0, withEntryDurable = 0;
  std::set<std::string> judged;
  for (const Place& place : places) {
    uint64_t calls = 0;
    for (uint64_t c : place.counts) calls += c;
    for (uint64_t n = 1; n <= calls; ++n) {
      const std::string what = (place.folder.empty() ? "" : place.folder + " ") + "cut after call " + std::to_string(n);
      disk_->Restore(fixture_.Initial());
      faulty_->Clear();
      stageAppend();
      appendedYet = false;
      std::vector<MemoryFileSystem::Image> left;
      bool acknowledged = false;  // the entry was appended (and synced) before the cut
      faulty_->CutAfter(n, [&] {
        acknowledged = appendedYet;
        left = memory_->DurableImages();
      }, place.folder);
      Run(*faulty_);
      if (!faulty_->Cut()) {
        ADD_FAILURE() << what << ": the run made fewer calls than the clean run";
        continue;
      }
      ++cuts;
      for (size_t i = 0; i < left.size(); ++i) {
        const MemoryFileSystem::Image& image = left[i];
        std::string key = acknowledged ? "+" : "-";
        for (const auto& [name, bytes] : image.files) key += name + '\n' + bytes + '\n';
        for (const auto& [name, marks] : image.marks)
          for (const auto& [mark, value] : marks) key += name + ':' + mark + '=' + std::to_string(value) + '\n';
        if (!judged.insert(key).second) continue;
        ++images;
        if (i > 0) ++unsynced;
        for (size_t k = 0; k < fixture_.areas.size(); ++k) {
          std::string why;
          EXPECT_NE(judge.Classify(k, image.files, &why), fault::AreaState::Lost)
              << what << ": " << fixture_.areas[k].folder << ": " << why << "\n" << fault::Listing(image.files);
        }
        if (acknowledged) {
          EXPECT_TRUE(holdsEntry(image.files, false))
              << what << ": the appended entry is lost\n" << fault::Listing(image.files);
          ++withEntryDurable;
        }
        memory_->RestoreImage(image);
        EXPECT_EQ(fault::RunAgainUntilComplete(*disk_, judge, [&] { return Run(*memory_).outcome(); }), "")
            << "after " << what << "\n" << fault::Listing(image.files) << "now:\n" << disk_->Snapshot()[two.List()];
        if (acknowledged) {
          // LISTADD with nothing to add rewrites nothing: the entry may stay beyond the count in the backup.
          EXPECT_TRUE(holdsEntry(disk_->Snapshot(), !GetParam().listadd)) << "after " << what << ": the entry is lost";
        }
      }
    }
  }
  EXPECT_GT(cuts, 0);
  EXPECT_GT(unsynced, 0);  // some cuts kept a part of the changes not synced yet
  EXPECT_GT(withEntryDurable, 0);
  tally.cuts += cuts;
  tally.images += images;
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplacementFaults,
                         ::testing::Values(Mode{true, true}, Mode{false, true}, Mode{true, false}, Mode{false, false},
                                           Mode{true, true, 4}, Mode{false, false, 4},
                                           Mode{true, true, 4, false}),
                         [](const ::testing::TestParamInfo<Mode>& p) { return NameOf(p.param); });

INSTANTIATE_TEST_SUITE_P(Modes, PowerCut,
                         ::testing::Values(Mode{true, true}, Mode{false, true}, Mode{true, false}, Mode{false, false},
                                           Mode{true, true, 4}, Mode{false, false, 4}, Mode{true, true, 4, false},
                                           Mode{true, true, 1, true, true}, Mode{false, false, 1, true, true},
                                           Mode{true, true, 1, false, true}),
                         [](const ::testing::TestParamInfo<Mode>& p) { return NameOf(p.param); });

// A folder whose names cannot be made durable after its area was done: the
// run is done, standard output is that of a clean run, and standard error
// names every such folder and what it means. In turn and prepared ahead.
TEST(FolderSyncFails, IsSaidOnStandardErrorWithItsFolder) {
  const Fixture fixture = fault::ThreeAreas();
  for (unsigned cpus : {1u, 4u}) {
    SCOPED_TRACE(cpus);
    MemoryFileSystem memory;
    FaultyFileSystem faulty(memory);
    MemoryDisk disk(memory);
    disk.Restore(fixture.Initial());
    const InProcessRun clean = RunInProcess(tidylist::RunTidylist, memory, {fixture.configName}, 0, nullptr, false, cpus);
    ASSERT_EQ(clean.status, 0) << clean.err;
    disk.Restore(fixture.Initial());
    FaultRule r;
    r.op = Op::SyncFolder;
    r.n = 1;
    r.action = FaultRule::Action::FailFromHereOn;
    faulty.Add(r);
    const InProcessRun run = RunInProcess(tidylist::RunTidylist, faulty, {fixture.configName}, 0, nullptr, false, cpus);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, clean.out);
    EXPECT_EQ(faulty.Failed(Op::SyncFolder), fixture.areas.size());
    for (const fault::Area& a : fixture.areas) {
      const std::string line = memory.HostPath(a.folder) + ": ";
      EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
    }
    size_t lines = 0;
    for (size_t at = run.err.find("may not survive a power cut\n"); at != std::string::npos;
         at = run.err.find("may not survive a power cut\n", at + 1))
      ++lines;
    EXPECT_EQ(lines, fixture.areas.size()) << run.err;
  }
}

class Report : public ::testing::Environment {
 public:
  void TearDown() override {
    std::printf("[ in-process ] injected failures checked: %d; lists put back by hand after a stop: %d\n",
                tally.failures, tally.restores);
    if (tally.cuts > 0)
      std::printf("[ power cut ] cuts after a call: %d; what they left, judged: %d\n", tally.cuts, tally.images);
    if (tally.notDurable > 0)
      std::printf("[ in-process ] runs done whose folder sync failed, said on standard error: %d\n", tally.notDurable);
  }
};
const auto* const report = ::testing::AddGlobalTestEnvironment(new Report);

}  // namespace
