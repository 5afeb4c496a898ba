#include "work_pool.h"

#include <algorithm>
#include <utility>

namespace common {

WorkPool::WorkPool(unsigned threads) {
  const unsigned helpers = threads > 1 ? threads - 1 : 0;
  helpers_.reserve(helpers);
  try {
    for (unsigned k = 0; k < helpers; ++k) helpers_.emplace_back([this] { Help(); });
  } catch (...) {
    // A thread the system refused: stop the ones that started.
    Stop();
    throw;
  }
}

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

void WorkPool::Help() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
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
    std::lock_guard<std::mutex> lock(pool_.mutex_);
    pool_.queue_.push_back({this, std::move(task)});
    ++pending_;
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
