// The shipped program killed with SIGKILL at random moments while it rewrites
// large lists: after every kill each area holds a complete list under one of
// the three names, and a second run completes with what a clean run writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "fixtures.h"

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
  areas.Restore(fixture.Initial());
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunChild(areas.dir(), ShippedTidylist(), on).status, 0);
  const auto runTime = std::chrono::steady_clock::now() - started;
  // The new lists are a fixed point: a run over them writes them again.
  areas.Restore(clean.after);
  ASSERT_EQ(RunChild(areas.dir(), ShippedTidylist(), on).status, 0);
  for (size_t k = 0; k < fixture.areas.size(); ++k)
    ASSERT_EQ(areas.Get(fixture.areas[k].List()), clean.newLists[k]);

  std::mt19937 random(kSeed);
  const long long span = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
  std::uniform_int_distribution<long long> moment(0, span);
  std::map<std::string, int> seen;  // where the killed run left the areas
  int completed = 0, restores = 0;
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
    const std::string problems = judge.Check(after, r, true);
    EXPECT_EQ(problems, "") << "kill " << kill << " after " << delay << " us" << (backup ? "" : " /NB") << "\n"
                            << Listing(after);
    std::string where;
    for (size_t k = 0; k < fixture.areas.size(); ++k) {
      const AreaState state = judge.Classify(k, after);
      if (state != AreaState::Done && state != AreaState::Untouched) where = Name(state);
    }
    if (where.empty()) where = judge.Classify(0, after) == AreaState::Untouched ? "before the first area" : "between areas";
    ++seen[where];

    int restored = 0;
    EXPECT_EQ(RunAgainAfterKill(areas, judge, ShippedTidylist(), args, &restored), "")
        << "kill " << kill << " after " << delay << " us" << (backup ? "" : " /NB");
    restores += restored;
    if (HasFailure()) break;  // one case in full is enough to go on
  }
  std::printf("[ crash ] %d kills survived (%d runs ended before the kill); %d lists put back by hand\n", kKills,
              completed, restores);
  for (const auto& [where, count] : seen) std::printf("[ crash ]   %5d killed with %s\n", count, where.c_str());
}

}  // namespace
}  // namespace fault
