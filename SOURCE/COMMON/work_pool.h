// A set of threads for fork/join work, made once per run: tasks are
// submitted to a group and the group is waited for. A thread that waits runs
// the queued tasks of its group meanwhile, so a task may submit more tasks
// and wait for them without tying up a thread for nothing, and a pool with
// every helper inside such a wait still makes progress. Its helpers start
// only as tasks come that no idle helper takes, so a run with little to do
// pays for no threads it does not use; a helper the system refuses leaves
// its tasks to the others, or to the thread that waits for them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace common {

class TaskGroup;

class WorkPool {
 public:
  // `threads` counts the thread that waits for a group: at most threads - 1
  // helpers are started. A run on one thread makes no pool at all.
  explicit WorkPool(unsigned threads);
  // Every group must have been waited for; the helpers are joined.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // What it was made for, whether or not every helper has started yet.
  unsigned threads() const { return most_ + 1; }
  // The helpers started so far.
  unsigned started();

 private:
  friend class TaskGroup;
  struct Queued {
    TaskGroup* group;
    std::function<void()> run;
  };

  void Stop();
  void Help();
  // With `lock` held, after a task was queued: one more helper when no idle
  // one is left for it. The lock is let go while the thread starts.
  void Grow(std::unique_lock<std::mutex>& lock);
  // Runs `task` without the lock and settles its group; `lock` is held before and after.
  void RunOne(std::unique_lock<std::mutex>& lock, Queued task);

  std::mutex mutex_;
  std::condition_variable queued_;  // helpers: a task was queued, or the pool stops
  std::condition_variable settled_;  // waiters: a task was queued or finished
  std::deque<Queued> queue_;
  unsigned waiting_ = 0;  // threads inside TaskGroup::Wait
  unsigned idle_ = 0;     // helpers waiting for a task
  unsigned starting_ = 0;  // helpers started that have not yet looked for a task
  unsigned launched_ = 0;  // helpers started or being started
  bool stopping_ = false;
  const unsigned most_;  // helpers at most
  std::vector<std::thread> helpers_;
};

// Tasks submitted together and waited for together. A task may submit to its
// own group (the wait then covers those too) or make a group of its own.
class TaskGroup {
 public:
  explicit TaskGroup(WorkPool& pool) : pool_(pool) {}
  // Waits for what is still running; a task's exception is dropped here.
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Queues the task. If this throws (std::bad_alloc), nothing was queued.
  void Run(std::function<void()> task);
  // Returns when every task of the group has finished, having run queued
  // ones of this group in the meantime. Rethrows the first exception a task
  // threw; the other tasks still ran.
  void Wait();

 private:
  friend class WorkPool;
  WorkPool& pool_;
  size_t pending_ = 0;  // queued or running; guarded by the pool's mutex
  std::exception_ptr error_;
};

}  // namespace common
