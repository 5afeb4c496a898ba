#include "sort_in_order.h"

#include <algorithm>

#include "sort_steps.h"

namespace tidylist {

using common::tuning::kSortStretch;

SortInOrder::SortInOrder(SortRecord* records, int64_t count, bool descending, uint32_t* order, int64_t minTask)
    : records_(records),
      count_(count),
      descending_(descending),
      order_(order),
      minTask_(std::max<int64_t>(minTask, 1)),
      finalIn_(static_cast<size_t>((count + kSortStretch - 1) / kSortStretch), 0) {
  // Room for every range that can wait at once: pushing never allocates.
  waiting_.reserve(static_cast<size_t>(count / minTask_ + 2));
  if (count > 0) waiting_.push_back({0, count - 1});
}

bool SortInOrder::TakeRange(Range& range, std::unique_lock<std::mutex>& lock) {
  if (waiting_.empty()) return false;
  range = waiting_.back();
  waiting_.pop_back();
  ++working_;
  lock.unlock();
  Sort(range.lo, range.hi);
  lock.lock();
  if (--working_ == 0 && waiting_.empty()) changed_.notify_all();
  return true;
}

void SortInOrder::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Range range;
    if (TakeRange(range, lock)) continue;
    if (working_ == 0) return;  // nothing waits and nothing can be pushed any more
    changed_.wait(lock);
  }
}

void SortInOrder::WaitFor(int64_t n) {
  n = std::min(n, count_);
  std::unique_lock<std::mutex> lock(mutex_);
  while (prefix_ < n) {
    Range range;
    if (TakeRange(range, lock)) continue;
    changed_.wait(lock);
  }
}

void SortInOrder::Sort(int64_t lo, int64_t hi) {
  if (descending_)
    SortLeftFirst<true>(lo, hi);
  else
    SortLeftFirst<false>(lo, hi);
}

// The steps of the quicksort on [lo, hi]: the right range of a step is left
// on the stack for any thread (or sorted at once when small) and this thread
// goes on to the left.
template <bool Descending>
void SortInOrder::SortLeftFirst(int64_t lo, int64_t hi) {
  while (hi - lo + 1 >= 2 * minTask_) {
    int64_t i, j;
    Partition<Descending>(records_, lo, hi, i, j);
    Final(j + 1, i - 1);  // equal to the pivot: in place for good
    if (hi - i + 1 >= minTask_) {
      std::lock_guard<std::mutex> hold(mutex_);
      waiting_.push_back({i, hi});
      changed_.notify_one();
    } else if (i <= hi) {
      Quick<Descending>(records_, i, hi);
      Final(i, hi);
    }
    hi = j;
  }
  if (lo > hi) return;
  Quick<Descending>(records_, lo, hi);
  Final(lo, hi);
}

void SortInOrder::Final(int64_t lo, int64_t hi) {
  if (lo > hi) return;
  for (int64_t n = lo; n <= hi; ++n) order_[n] = records_[n].index;
  std::lock_guard<std::mutex> hold(mutex_);
  for (int64_t at = lo; at <= hi;) {
    const int64_t stretch = at / kSortStretch;
    const int64_t end = std::min(hi + 1, (stretch + 1) * kSortStretch);
    finalIn_[static_cast<size_t>(stretch)] += static_cast<uint32_t>(end - at);
    at = end;
  }
  const int64_t before = prefix_;
  for (int64_t s = prefix_ / kSortStretch; s < static_cast<int64_t>(finalIn_.size()); ++s) {
    const int64_t size = std::min(kSortStretch, count_ - s * kSortStretch);
    if (finalIn_[static_cast<size_t>(s)] < static_cast<uint32_t>(size)) break;
    prefix_ = s * kSortStretch + size;
  }
  if (prefix_ > before) changed_.notify_all();
}

}  // namespace tidylist
