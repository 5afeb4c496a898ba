#include "work_pool.h"

#include <algorithm>
#include <utility>

namespace common {

// Room for every helper from the start: a helper joins the vector under the
// lock, where nothing may throw.
WorkPool::WorkPool(unsigned threads) : most_(threads > 1 ? threads - 1 : 0) { helpers_.reserve(most_); }

WorkPool::~WorkPool() { Stop(); }

void WorkPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : helpers_) {
    if (t.joinable()) t.join();
  }
}

unsigned WorkPool::started() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<unsigned>(helpers_.size());
}

void WorkPool::Grow(std::unique_lock<std::mutex>& lock) {
  if (stopping_ || queue_.size() <= idle_ + starting_ || launched_ >= most_) return;
  ++starting_;
  ++launched_;
  lock.unlock();
  std::thread helper;
  try {
    helper = std::thread([this] { Help(); });
  } catch (...) {
    // Refused (no memory, no threads left): the helpers there are, or the
    // waiting thread, run the task.
  }
  lock.lock();
  if (helper.joinable()) {
    helpers_.push_back(std::move(helper));
  } else {
    --starting_;
    --launched_;
  }
}

void WorkPool::Help() {
  std::unique_lock<std::mutex> lock(mutex_);
  --starting_;  // counted as starting until it can take a task
  for (;;) {
    ++idle_;
    queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;
    Queued task = std::move(queue_.front());
    queue_.pop_front();
    RunOne(lock, std::move(task));
  }
}

void WorkPool::RunOne(std::unique_lock<std::mutex>& lock, Queued task) {
  lock.unlock();
  std::exception_ptr error;
  try {
    task.run();
  } catch (...) {
    error = std::current_exception();
  }
  // What the task holds goes before its group can count it done: the
  // group's owner may free what it refers to as soon as the wait returns.
  task.run = nullptr;
  lock.lock();
  TaskGroup& group = *task.group;
  if (error && !group.error_) group.error_ = std::move(error);
  if (--group.pending_ == 0 && waiting_ > 0) settled_.notify_all();
}

TaskGroup::~TaskGroup() {
  try {
    Wait();
  } catch (...) {
  }
}

void TaskGroup::Run(std::function<void()> task) {
  bool waiters = false;
  {
    std::unique_lock<std::mutex> lock(pool_.mutex_);
    pool_.queue_.push_back({this, std::move(task)});
    ++pending_;
    pool_.Grow(lock);
    waiters = pool_.waiting_ > 0;
  }
  pool_.queued_.notify_one();
  if (waiters) pool_.settled_.notify_all();
}

void TaskGroup::Wait() {
  std::unique_lock<std::mutex> lock(pool_.mutex_);
  ++pool_.waiting_;
  while (pending_ > 0) {
    // Only this group's tasks: the stack of a waiting thread then nests no
    // deeper than the program's own groups do.
    auto it = std::find_if(pool_.queue_.begin(), pool_.queue_.end(),
                           [this](const WorkPool::Queued& q) { return q.group == this; });
    if (it == pool_.queue_.end()) {
      pool_.settled_.wait(lock);
      continue;
    }
    WorkPool::Queued task = std::move(*it);
    pool_.queue_.erase(it);
    pool_.RunOne(lock, std::move(task));
  }
  --pool_.waiting_;
  if (error_) {
    std::exception_ptr error = std::move(error_);
    error_ = nullptr;
    lock.unlock();
    std::rethrow_exception(error);
  }
}

}  // namespace common
