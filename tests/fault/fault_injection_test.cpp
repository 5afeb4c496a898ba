// Every operation of a run made to fail in turn, and the run killed at each
// one in turn: whatever happens, no area may lose its list.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <set>

#include "faulty_file_system.h"
#include "programs.h"

namespace fault {
namespace {

// Every kind of call of the file-system interface.
std::vector<std::string> Kinds() {
  std::vector<std::string> kinds;
  for (int k = 0; k < testing_support::kOpCount; ++k) kinds.push_back(testing_support::OpName(static_cast<testing_support::Op>(k)));
  return kinds;
}
const std::vector<std::string> kKinds = Kinds();

struct Tally {
  int failures = 0;  // runs in which an injected failure happened
  int kills = 0;     // runs killed at an operation
  int restores = 0;  // areas an operator had to put back by hand afterwards
};
Tally tally;

struct Mode {
  bool backup;
  // The areas prepared ahead on 4 CPUs: only the calls within one folder
  // come in a fixed order, so each rule counts in one folder. Otherwise the
  // areas go in turn, on one CPU, and a rule counts every call.
  bool ahead = false;
};

std::string NameOf(const Mode& m) { return std::string(m.backup ? "On" : "Off") + (m.ahead ? "PreparedAhead" : ""); }
void PrintTo(const Mode& m, std::ostream* os) { *os << NameOf(m); }

class FaultInjection : public ::testing::TestWithParam<Mode> {
 protected:
  bool backup() const { return GetParam().backup; }
  // Where the rules count: everywhere, or in each folder that had calls.
  std::vector<std::string> Places() const {
    if (!GetParam().ahead) return {""};
    // The counts are keyed by kind first: each folder once, whatever its kinds.
    std::set<std::string> places;
    for (const auto& [key, count] : counts_) {
      const size_t at = key.find('@');
      if (at != std::string::npos) places.insert(key.substr(at + 1));
    }
    return std::vector<std::string>(places.begin(), places.end());
  }
  unsigned long CountOf(const std::string& kind, const std::string& place) {
    return counts_[place.empty() ? kind : kind + "@" + place].first;
  }
  static std::string In(const std::string& place) { return place.empty() ? "" : "@" + place; }
  std::vector<std::string> Args() const {
    return backup() ? std::vector<std::string>{fixture_.configName}
                    : std::vector<std::string>{fixture_.configName, "/NB"};
  }

  void SetUp() override {
    fixture_ = ThreeAreas();
    const CleanRun clean = RunClean(areas_, fixture_, Args());
    ASSERT_EQ(clean.result.status, 0) << clean.result.output;
    newLists_ = clean.newLists;
    for (size_t k = 0; k < newLists_.size(); ++k) ASSERT_NE(newLists_[k], fixture_.areas[k].oldList);

    // The seam changes nothing while no fault is asked for; it counts.
    areas_.Restore(fixture_.Initial());
    const ChildResult counted = RunChild(areas_.dir(), FaultyTidylist(), Args(), Env(""));
    ASSERT_EQ(counted.status, 0) << counted.output;
    ASSERT_EQ(counted.output, clean.result.output);
    ASSERT_EQ(areas_.Snapshot(), clean.after);
    counts_ = ReadCounts(CountFile(), true);
    for (const std::string& kind : kKinds) ASSERT_TRUE(counts_.count(kind)) << kind;
    ASSERT_FALSE(Places().empty()) << "no folder had calls";
  }

  // The kinds that a run over the three areas always calls, in every place
  // where it calls them at all: a sweep that injected none of one of them
  // did not test what it says.
  void ExpectEveryKindInjected(const std::map<std::string, int>& injected) const {
    for (const char* kind : {"OpenFolder", "Lock", "Open", "Read", "Write", "Sync", "Info", "Exchange", "Delete", "SyncFolder"})
      EXPECT_GT(injected.count(kind) ? injected.at(kind) : 0, 0) << "no " << kind << " failure was injected";
  }

  std::filesystem::path CountFile() const { return meta_.dir() / "counts"; }

  ChildOptions Env(const std::string& faults) const {
    ChildOptions options;
    options.timeoutSeconds = 60;
    if (!faults.empty()) options.env.emplace_back("TIDYLIST_FAULT", faults);
    options.env.emplace_back("TIDYLIST_FAULT_COUNT", CountFile().string());
    options.env.emplace_back("TIDYLIST_FAULT_CPUS", GetParam().ahead ? "4" : "1");
    return options;
  }

  Judge MakeJudge(bool leftovers) const { return Judge{fixture_, newLists_, backup(), leftovers}; }

  // Runs once with `faults`; true when the seam did make an operation fail.
  // `recover`: then runs the shipped program until it completes, as an
  // operator would, and expects what a clean run writes.
  bool RunFailing(const std::string& faults, const std::string& kind, bool recover = false) {
    areas_.Restore(fixture_.Initial());
    std::remove(CountFile().c_str());
    const ChildResult r = RunChild(areas_.dir(), FaultyTidylist(), Args(), Env(faults));
    const Files after = areas_.Snapshot();
    const std::string problems = MakeJudge(kind == "Delete").Check(after, OutcomeOf(r));
    EXPECT_EQ(problems, "") << "TIDYLIST_FAULT=" << faults << (backup() ? "" : " /NB") << "\n"
                            << r.output << "\nfiles:\n"
                            << Listing(after);
    const auto counts = ReadCounts(CountFile());
    const auto it = counts.find(kind);
    const bool failed = it != counts.end() && it->second.second > 0;
    EXPECT_TRUE(failed) << "TIDYLIST_FAULT=" << faults << ": no operation failed";
    if (failed) ++tally.failures;
    if (recover) {
      int restores = 0;
      EXPECT_EQ(RerunUntilComplete(areas_, MakeJudge(true), ShippedTidylist(), Args(), &restores), "")
          << "after TIDYLIST_FAULT=" << faults;
      tally.restores += restores;
    }
    return failed;
  }

  Fixture fixture_;
  Scratch areas_, meta_;
  std::vector<std::string> newLists_;
  std::map<std::string, std::pair<unsigned long, unsigned long>> counts_;
};

TEST_P(FaultInjection, EveryOperationFailsOnce) {
  std::string figures;
  for (const std::string& kind : kKinds) figures += " " + kind + " " + std::to_string(counts_[kind].first);
  std::printf("[ fault ] operations of one run over the three areas%s%s:%s\n", backup() ? "" : " with /NB",
              GetParam().ahead ? ", prepared ahead" : "", figures.c_str());
  std::map<std::string, int> injected;
  for (const std::string& place : Places())
    for (const std::string& kind : kKinds)
      for (unsigned long n = 1; n <= CountOf(kind, place); ++n)
        injected[kind] += RunFailing(kind + ":" + std::to_string(n) + In(place), kind, true);
  ExpectEveryKindInjected(injected);
}

// A disk that stays broken: the operation and every later one of its kind fail.
TEST_P(FaultInjection, EveryOperationFailsFromThereOn) {
  std::map<std::string, int> injected;
  for (const std::string& place : Places())
    for (const std::string& kind : kKinds)
      for (unsigned long n = 1; n <= CountOf(kind, place); ++n)
        injected[kind] += RunFailing(kind + ":" + std::to_string(n) + "+" + In(place), kind);
  ExpectEveryKindInjected(injected);
}

// On a file system without hard links: a failed rename followed by a failed rename back.
TEST_P(FaultInjection, TwoRenamesInARowFail) {
  const std::string noLinks = "Link:1+=Unsupported,";
  areas_.Restore(fixture_.Initial());
  std::remove(CountFile().c_str());
  ASSERT_EQ(RunChild(areas_.dir(), FaultyTidylist(), Args(), Env(noLinks.substr(0, noLinks.size() - 1))).status, 0);
  const unsigned long renames = ReadCounts(CountFile())["Rename"].first;
  ASSERT_GE(renames, 2u);
  int injected = 0;
  for (unsigned long n = 1; n < renames; ++n)
    injected += RunFailing(noLinks + "Rename:" + std::to_string(n) + ",Rename:" + std::to_string(n + 1), "Rename", true);
  EXPECT_GT(injected, 0);
}

// Killed just before each operation: the areas hold a list under one of the
// three names, and a second run completes and writes what a clean run writes.
// This reaches the moments between two renames that random kills rarely hit.
TEST_P(FaultInjection, KilledAtEveryOperation) {
  const Judge judge = MakeJudge(true);
  std::set<std::string> killedAt;
  for (const std::string& place : Places()) {
    for (const std::string& kind : kKinds) {
      for (unsigned long n = 1; n <= CountOf(kind, place); ++n) {
        const std::string faults = kind + ":" + std::to_string(n) + "!" + In(place);
        areas_.Restore(fixture_.Initial());
        const ChildResult r = RunChild(areas_.dir(), FaultyTidylist(), Args(), Env(faults));
        EXPECT_EQ(r.signal, SIGKILL) << faults << ": " << r.Describe() << "\n" << r.output;
        if (r.signal == SIGKILL) killedAt.insert(kind);
        const Files after = areas_.Snapshot();
        EXPECT_EQ(judge.Check(after, OutcomeOf(r), true), "") << faults << "\nfiles:\n" << Listing(after);
        // SFFILES.BBS itself is never missing, wherever the run was killed.
        for (const Area& a : fixture_.areas) EXPECT_TRUE(after.count(a.List())) << faults << ": " << a.List();
        int restores = 0;
        EXPECT_EQ(RerunUntilComplete(areas_, judge, ShippedTidylist(), Args(), &restores), "") << faults;
        ++tally.kills;
        tally.restores += restores;
      }
    }
  }
  for (const char* kind : {"Open", "Read", "Write", "Sync", "Exchange", "Delete", "SyncFolder"})
    EXPECT_TRUE(killedAt.count(kind)) << "no run was killed at a " << kind;
}

// On a file system without hard links or the exchange, the rename back
// after a failed rename also fails: the old list is under the backup name,
// the new one under the temporary name, and the messages name both.
TEST(FaultMessages, BothListsAreNamedWhenNeitherIsInPlace) {
  for (bool backup : {true, false}) {
    Fixture fixture = ThreeAreas();
    fixture.areas.resize(1);
    fixture.areas[0].staleBackup.reset();
    fixture.areas[0].staleTemp.reset();
    Scratch areas;
    areas.Restore(fixture.Initial());
    ChildOptions options;
    options.env.emplace_back("TIDYLIST_FAULT", "Link:1+=Unsupported,Exchange:1+=Unsupported,Rename:2,Rename:3");
    std::vector<std::string> args{fixture.configName, "/NC"};
    if (!backup) args.push_back("/NB");
    const ChildResult r = RunChild(areas.dir(), FaultyTidylist(), args, options);
    EXPECT_EQ(r.status, 1);
    const std::string tail =
        "* NOTE: Error Creating SFFILES.BBS!!\n"
        "\xFE Program Halting!  Resetting To Old SFFILES.BBS!!\n"
        "* NOTE: The Old List Could Not Be Put Back!!  It Is Kept As AREA1\\SFFILES.TDL!!\n"
        "* NOTE: The New List Is Kept As AREA1\\00000001.TMP!!\n";
    ASSERT_GE(r.output.size(), tail.size());
    EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << r.output;
    const Files after = areas.Snapshot();
    EXPECT_EQ(after.size(), 3u);
    EXPECT_EQ(after.at("AREA1/SFFILES.TDL"), fixture.areas[0].oldList);
    EXPECT_TRUE(after.count("AREA1/00000001.TMP"));
  }
}

// With links, a failed replacement (the exchange, or the replacing rename
// where there is none) leaves the old list in place, its second name and our
// temporary file gone.
TEST(FaultMessages, AFailedReplacementLeavesTheOldListInPlace) {
  for (const char* faults : {"Exchange:1", "Exchange:1+=Unsupported,Replace:1"}) {
    SCOPED_TRACE(faults);
    Fixture fixture = ThreeAreas();
    fixture.areas.resize(1);
    Scratch areas;
    areas.Restore(fixture.Initial());
    ChildOptions options;
    options.env.emplace_back("TIDYLIST_FAULT", faults);
    const ChildResult r = RunChild(areas.dir(), FaultyTidylist(), {fixture.configName}, options);
    EXPECT_EQ(r.status, 1);
    const std::string tail =
        "* NOTE: Error Creating SFFILES.BBS!!\n"
        "\xFE Program Halting!  Resetting To Old SFFILES.BBS!!\n";
    ASSERT_GE(r.output.size(), tail.size());
    EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << r.output;
    EXPECT_EQ(areas.Snapshot(),
              (Files{{fixture.configName, fixture.Config()}, {"AREA1/SFFILES.BBS", fixture.areas[0].oldList}}));
  }
}

// A read error on the list, and a failed write, flush, sync or close of the
// new list, each stop the area before anything in it is touched: every file
// stays as it was (the new list has no name yet).
TEST(FaultMessages, ReadAndWriteErrorsStopTheAreaWithTheListUntouched) {
  Fixture fixture = ThreeAreas();
  fixture.areas.resize(1);
  Scratch areas, meta;
  const auto countFile = meta.dir() / "counts";
  auto run = [&](const std::string& faults) {
    areas.Restore(fixture.Initial());
    ChildOptions options;
    if (!faults.empty()) options.env.emplace_back("TIDYLIST_FAULT", faults);
    options.env.emplace_back("TIDYLIST_FAULT_COUNT", countFile.string());
    return RunChild(areas.dir(), FaultyTidylist(), {fixture.configName}, options);
  };
  const CleanRun clean = RunClean(areas, fixture, {fixture.configName});
  ASSERT_EQ(clean.result.status, 0);
  const Judge judge{fixture, clean.newLists, true};
  ASSERT_EQ(run("").status, 0);
  const auto counts = ReadCounts(countFile);
  const Files untouched = fixture.Initial();

  const std::string readError = "\n* NOTE: Error Reading AREA1\\SFFILES.BBS!!  Program Halting!\n";
  const std::string writeError = "* NOTE: Error Writing Temporary File AREA1\\00000001.TMP!!  Program Halting!\n";
  auto endsWith = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (const char* kind : {"Read", "Write", "Sync"}) {
    const std::string& message = std::string(kind) == "Read" ? readError : writeError;
    int stops = 0;
    for (unsigned long n = 1; n <= counts.at(kind).first; ++n) {
      const ChildResult r = run(std::string(kind) + ":" + std::to_string(n));
      EXPECT_EQ(judge.Check(areas.Snapshot(), OutcomeOf(r)), "") << kind << ":" << n << "\n" << r.output;
      ++tally.failures;
      if (!endsWith(r.output, message)) continue;
      ++stops;
      EXPECT_EQ(r.status, 1) << kind << ":" << n;
      EXPECT_EQ(areas.Snapshot(), untouched) << kind << ":" << n;
    }
    EXPECT_GT(stops, 0) << "no " << kind << " failure stopped the area with " << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Backup, FaultInjection, ::testing::Values(Mode{true}, Mode{false}, Mode{true, true}),
                         [](const ::testing::TestParamInfo<Mode>& p) { return NameOf(p.param); });

// CLEARSAV: a failed operation leaves a backup in place, never anything else changed.
TEST(ClearsavFaults, EveryOperationFails) {
  Fixture fixture = ThreeAreas();
  Area orphan;  // no list: its backup is the only copy and must stay
  orphan.configLine = "ORPHAN";
  orphan.folder = "ORPHAN";
  orphan.dosDir = "ORPHAN\\";
  fixture.areas.push_back(orphan);
  Files initial = fixture.Initial();
  initial.erase("ORPHAN/SFFILES.BBS");
  initial["ORPHAN/SFFILES.TDL"] = "the only copy\r\n";
  for (const Area& a : fixture.areas)
    if (a.folder != "ORPHAN") initial[a.Backup()] = "backup of " + a.folder + "\r\n";

  Scratch areas, meta;
  const auto countFile = meta.dir() / "counts";
  auto run = [&](const std::string& faults) {
    areas.Restore(initial);
    std::remove(countFile.c_str());
    ChildOptions options;
    if (!faults.empty()) options.env.emplace_back("TIDYLIST_FAULT", faults);
    options.env.emplace_back("TIDYLIST_FAULT_COUNT", countFile.string());
    return RunChild(areas.dir(), FaultyClearsav(), {fixture.configName}, options);
  };

  // The orphan's backup is kept, and said: no run over it is a success.
  const ChildResult clean = run("");
  ASSERT_EQ(clean.status, 1) << clean.output;
  ASSERT_NE(clean.errors.find("kept: SFFILES.BBS is missing, this is the only copy"), std::string::npos) << clean.errors;
  const Files cleaned = areas.Snapshot();
  Files expected = initial;
  for (const Area& a : fixture.areas)
    if (a.folder != "ORPHAN") expected.erase(a.Backup());
  ASSERT_EQ(cleaned, expected);
  const auto counts = ReadCounts(countFile);

  int checked = 0;
  for (const std::string& kind : kKinds) {
    const unsigned long asked = counts.count(kind) ? counts.at(kind).first : 0;
    for (unsigned long n = 1; n <= asked; ++n) {
      for (const char* how : {"", "+"}) {
        const std::string faults = kind + ":" + std::to_string(n) + how;
        const ChildResult r = run(faults);
        ASSERT_TRUE(r.Exited()) << faults << ": " << r.Describe();
        EXPECT_TRUE(r.status == 0 || r.status == 1) << faults << ": " << r.Describe();
        if (r.status == 1) {
          EXPECT_NE(r.output.find("* NOTE: "), std::string::npos) << faults << "\n" << r.output;
        }
        // Each file is as it was or, for a backup beside its list, gone.
        const Files after = areas.Snapshot();
        for (const auto& [name, bytes] : after)
          EXPECT_TRUE(initial.count(name) && initial.at(name) == bytes) << faults << ": " << name << " changed";
        for (const auto& [name, bytes] : initial)
          if (!after.count(name)) {
            EXPECT_FALSE(cleaned.count(name)) << faults << ": " << name << " went";
          }
        const auto got = ReadCounts(countFile);
        EXPECT_TRUE(got.count(kind) && got.at(kind).second > 0) << faults << ": no operation failed";
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
  tally.failures += checked;
}

class Report : public ::testing::Environment {
 public:
  void TearDown() override {
    if (tally.failures > 0) std::printf("[ fault ] %d injected failures checked\n", tally.failures);
    if (tally.kills > 0) std::printf("[ fault ] %d runs killed at an operation survived\n", tally.kills);
    if (tally.restores > 0) std::printf("[ fault ] lists put back by hand after a stop or a kill: %d\n", tally.restores);
  }
};
const auto* const report = ::testing::AddGlobalTestEnvironment(new Report);

}  // namespace
}  // namespace fault
