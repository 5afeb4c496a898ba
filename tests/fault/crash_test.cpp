// The shipped program killed with SIGKILL at random moments while it rewrites
// large lists: after every kill each area holds a complete list under one of
// the three names, and a second run completes with what a clean run writes.
// The moments are drawn from the span in which the areas are replaced, from
// the first "Loading" line to the end of the run, and the runs are pinned to
// one CPU (the areas in turn) and to two (prepared ahead), so that the kills
// land in an area and spread over the areas on any machine. A kill is in an
// area when the area shows it on disk, or when the run had said the area's
// "Loading" line and its new list was not in place yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <random>
#include <thread>

#include "programs.h"

namespace fault {
namespace {

constexpr int kAreas = 4;
constexpr int kEntriesPerArea = 5000;
constexpr int kKills = 300;
constexpr unsigned kSeed = 19940101;
constexpr unsigned kCpus[2] = {1, 2};
// Of the 300, at least this many land in an area (its work begun, its list
// not in place yet), and at least this many after the first area was done
// and before the last: the kills spread over the whole run.
constexpr int kFloorInAnArea = 30;
constexpr int kFloorPartway = 30;

const char* const kFirstLoading = "Loading File Area 1 ";
const char* const kAreaLoading = "Loading File Area ";

TEST(CrashTest, KilledAtRandomMoments) {
  const Fixture fixture = LargeAreas(kAreas, kEntriesPerArea);
  Scratch areas;
  const std::vector<std::string> on{fixture.configName}, off{fixture.configName, "/NB"};

  // One clean run of each mode: the lists to expect.
  const CleanRun clean = RunClean(areas, fixture, on);
  ASSERT_EQ(clean.result.status, 0) << clean.result.output;
  const CleanRun cleanOff = RunClean(areas, fixture, off);
  ASSERT_EQ(cleanOff.newLists, clean.newLists);
  // How long the areas take on each number of CPUs, from the first "Loading" line on.
  long long span[2];
  for (int c = 0; c < 2; ++c) {
    std::vector<long long> times;
    for (int k = 0; k < 3; ++k) {
      areas.Restore(fixture.Initial());
      ChildOptions options;
      options.cpus = kCpus[c];
      Child child(areas.dir(), ShippedTidylist(), on, options);
      ASSERT_TRUE(child.WaitForOutput(kFirstLoading));
      const auto loading = std::chrono::steady_clock::now();
      ASSERT_EQ(child.Wait().status, 0);
      times.push_back(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - loading).count());
    }
    std::sort(times.begin(), times.end());
    span[c] = times[1];
  }
  // The new lists are a fixed point: a run over them writes them again.
  areas.Restore(clean.after);
  ASSERT_EQ(RunChild(areas.dir(), ShippedTidylist(), on).status, 0);
  for (size_t k = 0; k < fixture.areas.size(); ++k) ASSERT_EQ(areas.Get(fixture.areas[k].List()), clean.newLists[k]);

  std::mt19937 random(kSeed);
  std::uniform_real_distribution<double> moment(0, 1);
  // Where the killed run left the areas: every place named, so that the
  // report has the same lines in every run.
  std::map<std::string, int> seen{{"killed before any area was touched", 0},
                                  {"killed between two areas", 0},
                                  {"killed after the last area", 0},
                                  {"not killed: the run had ended first", 0}};
  for (AreaState state : {AreaState::DoneOldUnderTemp, AreaState::OldInPlace, AreaState::OldUnderBackup,
                          AreaState::NewUnderTemp, AreaState::BetweenRenames})
    seen[std::string("killed in an area, ") + Name(state)] = 0;
  seen["killed in an area, nothing of it on disk yet"] = 0;
  int runs = 0, completed = 0, restores = 0, inAnArea = 0, partway = 0;
  const Judge judges[2] = {{fixture, clean.newLists, false, true}, {fixture, clean.newLists, true, true}};
  const Files initial = fixture.Initial();
  for (int kill = 0; kill < kKills; ++kill) {
    const bool backup = kill % 2 == 0;
    const int c = kill / 2 % 2;
    const Judge& judge = judges[backup];
    const std::vector<std::string>& args = backup ? on : off;
    areas.Restore(initial);
    const long long delay = static_cast<long long>(moment(random) * static_cast<double>(span[c]));
    ChildResult r;
    {
      ChildOptions options;
      options.cpus = kCpus[c];
      Child child(areas.dir(), ShippedTidylist(), args, options);
      ASSERT_TRUE(child.started());
      child.WaitForOutput(kFirstLoading);
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      child.Kill();
      r = child.Wait();
    }
    const Files after = areas.Snapshot();
    if (r.signal == 0) {
      ++completed;  // it was done before the kill
      EXPECT_EQ(r.status, 0) << r.output;
    }
    const std::string problems = judge.Check(after, OutcomeOf(r), r.signal != 0);
    for (const Area& a : fixture.areas) EXPECT_TRUE(after.count(a.List())) << "kill " << kill << ": " << a.List();
    EXPECT_EQ(problems, "") << "kill " << kill << " after " << delay << " us" << (backup ? "" : " /NB") << "\n"
                            << Listing(after);
    std::string where;
    int done = 0;
    for (size_t k = 0; k < fixture.areas.size(); ++k) {
      const AreaState state = judge.Classify(k, after);
      if (state == AreaState::Done)
        ++done;
      else if (state != AreaState::Untouched)
        where = std::string("killed in an area, ") + Name(state);
    }
    // With unnamed files an area's new list leaves nothing on disk until it
    // is named: the run's output tells that the kill came in its work.
    if (where.empty() && r.signal != 0) {
      const size_t at = r.output.rfind(kAreaLoading);
      if (at != std::string::npos) {
        const size_t number = std::strtoul(r.output.c_str() + at + std::strlen(kAreaLoading), nullptr, 10);
        if (number >= 1 && number <= fixture.areas.size() &&
            judge.Classify(number - 1, after) == AreaState::Untouched)
          where = "killed in an area, nothing of it on disk yet";
      }
    }
    if (!where.empty() && r.signal != 0) ++inAnArea;
    if (where.empty())
      where = done == 0        ? "killed before any area was touched"
              : done == kAreas ? "killed after the last area"
                               : "killed between two areas";
    if (r.signal != 0 && done > 0 && done < kAreas) ++partway;
    if (r.signal == 0) where = "not killed: the run had ended first";
    ++seen[where];
    ++runs;

    int restored = 0;
    EXPECT_EQ(RerunUntilComplete(areas, judge, ShippedTidylist(), args, &restored), "")
        << "kill " << kill << " after " << delay << " us" << (backup ? "" : " /NB");
    restores += restored;
    if (HasFailure()) break;  // one case in full is enough to go on
  }
  EXPECT_GE(inAnArea, kFloorInAnArea) << "too few kills landed while an area was being replaced";
  EXPECT_GE(partway, kFloorPartway) << "too few kills landed after the first area was done and before the last";
  std::printf(
      "[ crash ~ ] %d kills at random moments survived, in %d runs (%d ended before their kill); "
      "lists put back by hand: %d\n",
      runs - completed, runs, completed, restores);
  for (const auto& [where, count] : seen) std::printf("[ crash ~ ]   %5d %s\n", count, where.c_str());
}

}  // namespace
}  // namespace fault
