// Unit tests of the pool of threads: every task runs once and its writes are
// seen after the wait, nested fork/join on every pool size finishes, tasks
// that add to their own group, several threads waiting on one pool, errors,
// and the number of threads that really run at once.

#include "work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using common::TaskGroup;
using common::WorkPool;

constexpr unsigned kPoolSizes[] = {1, 2, 3, 4, 8, 16};

TEST(WorkPool, CountsTheWaitingThreadAmongItsThreads) {
  EXPECT_EQ(WorkPool(0).threads(), 1u);
  EXPECT_EQ(WorkPool(1).threads(), 1u);
  EXPECT_EQ(WorkPool(5).threads(), 5u);
}

// A pool that is given nothing to do starts no thread; one task at a time
// needs one helper at most, and a burst of blocked tasks starts them all,
// never more than it was made for.
TEST(WorkPool, StartsItsHelpersOnlyAsTasksCome) {
  WorkPool idle(48);
  EXPECT_EQ(idle.started(), 0u);
  WorkPool pool(6);
  TaskGroup group(pool);
  for (int k = 0; k < 20; ++k) {
    group.Run([] {});
    group.Wait();
  }
  EXPECT_LE(pool.started(), 1u);
  std::mutex m;
  std::condition_variable cv;
  int running = 0;
  bool go = false;
  for (int k = 0; k < 5; ++k)
    group.Run([&] {
      std::unique_lock<std::mutex> lock(m);
      ++running;
      cv.notify_all();
      cv.wait(lock, [&] { return go; });
    });
  {
    std::unique_lock<std::mutex> lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return running == 5; }));
    go = true;
    cv.notify_all();
  }
  group.Wait();
  EXPECT_EQ(pool.started(), 5u);
  for (int k = 0; k < 50; ++k) group.Run([] {});
  group.Wait();
  EXPECT_EQ(pool.started(), 5u);
}

// Plain writes by the tasks, read after the wait: the sanitizer build of the
// tests shows that the wait orders them.
TEST(WorkPool, RunsEveryTaskOnceAndTheWaitSeesWhatTheyWrote) {
  for (unsigned threads : kPoolSizes) {
    SCOPED_TRACE(threads);
    WorkPool pool(threads);
    std::vector<uint64_t> out(2000, 0);
    std::vector<int> runs(out.size(), 0);
    TaskGroup group(pool);
    for (size_t k = 0; k < out.size(); ++k) {
      group.Run([&out, &runs, k] {
        out[k] = k * k;
        ++runs[k];
      });
    }
    group.Wait();
    for (size_t k = 0; k < out.size(); ++k) {
      ASSERT_EQ(out[k], k * k) << k;
      ASSERT_EQ(runs[k], 1) << k;
    }
    // A group can be used again after its wait.
    group.Run([&out] { out[0] = 7; });
    group.Wait();
    EXPECT_EQ(out[0], 7u);
  }
}

// Fork/join all the way down: each task halves its range, hands one half to
// a group of its own and waits for it. With a small pool every helper ends
// up inside a wait; it must run the tasks it waits for itself.
int64_t NestedSum(WorkPool& pool, const std::vector<int64_t>& v, size_t lo, size_t hi) {
  if (hi - lo <= 4) return std::accumulate(v.begin() + static_cast<std::ptrdiff_t>(lo),
                                           v.begin() + static_cast<std::ptrdiff_t>(hi), int64_t{0});
  const size_t mid = lo + (hi - lo) / 2;
  int64_t left = 0;
  TaskGroup group(pool);
  group.Run([&] { left = NestedSum(pool, v, lo, mid); });
  const int64_t right = NestedSum(pool, v, mid, hi);
  group.Wait();
  return left + right;
}

TEST(WorkPool, NestedWaitsFinishOnEveryPoolSize) {
  std::vector<int64_t> v(5000);
  std::iota(v.begin(), v.end(), 1);
  for (unsigned threads : kPoolSizes) {
    SCOPED_TRACE(threads);
    WorkPool pool(threads);
    EXPECT_EQ(NestedSum(pool, v, 0, v.size()), 5000 * 5001 / 2);
  }
}

// A task may add tasks to the group it belongs to; the wait covers them.
TEST(WorkPool, TasksThatAddToTheirOwnGroupAreWaitedFor) {
  for (unsigned threads : kPoolSizes) {
    SCOPED_TRACE(threads);
    WorkPool pool(threads);
    TaskGroup group(pool);
    std::vector<int> seen(1023, 0);  // a full binary tree of tasks, 10 levels
    std::function<void(size_t)> node = [&](size_t k) {
      ++seen[k];
      for (size_t child : {2 * k + 1, 2 * k + 2}) {
        if (child < seen.size()) group.Run([&node, child] { node(child); });
      }
    };
    group.Run([&node] { node(0); });
    group.Wait();
    for (size_t k = 0; k < seen.size(); ++k) ASSERT_EQ(seen[k], 1) << k;
  }
}

TEST(WorkPool, ThreadsOfTheProgramShareOnePool) {
  WorkPool pool(3);
  std::vector<std::thread> users;
  std::vector<int64_t> sums(6, 0);
  for (size_t u = 0; u < sums.size(); ++u) {
    users.emplace_back([&pool, &sums, u] {
      std::vector<int64_t> parts(100, 0);
      TaskGroup group(pool);
      for (size_t k = 0; k < parts.size(); ++k) group.Run([&parts, k, u] { parts[k] = static_cast<int64_t>(k + u); });
      group.Wait();
      sums[u] = std::accumulate(parts.begin(), parts.end(), int64_t{0});
    });
  }
  for (std::thread& t : users) t.join();
  for (size_t u = 0; u < sums.size(); ++u) EXPECT_EQ(sums[u], static_cast<int64_t>(4950 + 100 * u));
}

TEST(WorkPool, WaitRethrowsTheFirstErrorAfterTheOtherTasksRan) {
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    WorkPool pool(threads);
    TaskGroup group(pool);
    std::atomic<int> ran{0};
    for (int k = 0; k < 50; ++k) {
      group.Run([&ran, k] {
        ++ran;
        if (k == 10) throw std::runtime_error("task 10");
      });
    }
    try {
      group.Wait();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "task 10");
    }
    EXPECT_EQ(ran.load(), 50);
    // The error was reported once; the group works on.
    group.Run([&ran] { ++ran; });
    EXPECT_NO_THROW(group.Wait());
    EXPECT_EQ(ran.load(), 51);
  }
}

// A group that goes out of scope waits for its tasks: they may use what the
// scope owns until they are done.
TEST(WorkPool, AGroupLeftWithoutWaitStillWaits) {
  WorkPool pool(4);
  std::vector<int> out(200, 0);
  {
    TaskGroup group(pool);
    for (size_t k = 0; k < out.size(); ++k) {
      group.Run([&out, k] {
        std::this_thread::yield();
        out[k] = 1;
      });
    }
  }
  EXPECT_EQ(std::accumulate(out.begin(), out.end(), 0), 200);
}

TEST(WorkPool, MadeAndStoppedAgainAndAgain) {
  for (int round = 0; round < 50; ++round) {
    WorkPool pool(8);
    if (round % 2 == 0) continue;  // some never see a task
    int x = 0;
    TaskGroup group(pool);
    group.Run([&x] { x = 1; });
    group.Wait();
    ASSERT_EQ(x, 1);
  }
}

// N tasks that each wait until all N have started can only finish if N
// threads run them at once. The time limit only keeps a broken pool from
// hanging the test.
TEST(WorkPool, AllItsThreadsRunTasksAtOnce) {
  for (unsigned threads : {2u, 4u, 8u}) {
    SCOPED_TRACE(threads);
    WorkPool pool(threads);
    std::mutex m;
    std::condition_variable cv;
    unsigned started = 0;
    bool allStarted = true;
    std::set<std::thread::id> ids;
    TaskGroup group(pool);
    for (unsigned k = 0; k < threads; ++k) {
      group.Run([&] {
        std::unique_lock<std::mutex> lock(m);
        ids.insert(std::this_thread::get_id());
        ++started;
        cv.notify_all();
        if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return started == threads; })) allStarted = false;
      });
    }
    group.Wait();
    EXPECT_TRUE(allStarted);
    EXPECT_EQ(ids.size(), threads);
  }
}

}  // namespace
