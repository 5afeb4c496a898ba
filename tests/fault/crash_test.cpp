// The shipped program killed with SIGKILL at random moments while it rewrites
// large lists: after every kill each area holds a complete list under one of
// the three names, and a second run completes with what a clean run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

TEST(CrashTest, KilledAtRandomMoments) {
  const Fixture fixture = LargeAreas(kAreas, kEntriesPerArea);
  Scratch areas;
  const std::vector<std::string> on{fixture.configName}, off{fixture.configName, "/NB"};

  // One clean run of each mode: the lists to expect, and how long a run takes.
  const CleanRun clean = RunClean(areas, fixture, on);
  ASSERT_EQ(clean.result.status, 0) << clean.result.output;
  const CleanRun cleanOff = RunClean(areas, fixture, off);
  ASSERT_EQ(cleanOff.newLists, clean.newLists);
  std::vector<std::chrono::steady_clock::duration> times;
  for (int k = 0; k < 3; ++k) {
    areas.Restore(fixture.Initial());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunChild(areas.dir(), ShippedTidylist(), on).status, 0);
    times.push_back(std::chrono::steady_clock::now() - started);
  }
  std::sort(times.begin(), times.end());
  const auto runTime = times[1];
  // The new lists are a fixed point: a run over them writes them again.
  areas.Restore(clean.after);
  ASSERT_EQ(RunChild(areas.dir(), ShippedTidylist(), on).status, 0);
  for (size_t k = 0; k < fixture.areas.size(); ++k) ASSERT_EQ(areas.Get(fixture.areas[k].List()), clean.newLists[k]);

  std::mt19937 random(kSeed);
  const long long span = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
  std::uniform_int_distribution<long long> moment(0, span);
  std::map<std::string, int> seen;  // where the killed run left the areas
  int runs = 0, completed = 0, restores = 0;
  const Judge judges[2] = {{fixture, clean.newLists, false, true}, {fixture, clean.newLists, true, true}};
  const Files initial = fixture.Initial();
  for (int kill = 0; kill < kKills; ++kill) {
    const bool backup = kill % 2 == 0;
    const Judge& judge = judges[backup];
    const std::vector<std::string>& args = backup ? on : off;
    areas.Restore(initial);
    const long long delay = moment(random);
    ChildResult r;
    {
      Child child(areas.dir(), ShippedTidylist(), args);
      ASSERT_TRUE(child.started());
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
    if (where.empty())
      where = done == 0        ? "killed before any area was touched"
              : done == kAreas ? "killed after the last area"
                               : "killed between two areas";
    if (r.signal == 0) where = "not killed: the run had ended first";
    ++seen[where];
    ++runs;

    int restored = 0;
    EXPECT_EQ(RerunUntilComplete(areas, judge, ShippedTidylist(), args, &restored), "")
        << "kill " << kill << " after " << delay << " us" << (backup ? "" : " /NB");
    restores += restored;
    if (HasFailure()) break;  // one case in full is enough to go on
  }
  std::printf(
      "[ crash ] %d kills at random moments survived, in %d runs (%d ended before their kill); "
      "lists put back by hand: %d\n",
      runs - completed, runs, completed, restores);
  for (const auto& [where, count] : seen) std::printf("[ crash ]   %5d %s\n", count, where.c_str());
}

}  // namespace
}  // namespace fault
