// The quicksort of sort_records.h, its ranges taken left first, so that the
// order before a position is final as soon as every range left of it is:
// the new list can be written from the front while the ranges to its right
// are still being sorted. The same permutation as SortRecords on any number
// of threads. The ranges waiting for a thread stand on an explicit stack,
// the leftmost on top; each is at least kSortTaskMin records and they never
// overlap, so the stack holds at most count / kSortTaskMin of them, and no
// thread's stack grows deeper than the serial sort's.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sort_records.h"
#include "tuning.h"

namespace tidylist {

class SortInOrder {
 public:
  // Sorts `records`; `order[n]` gets the index of the record at position n
  // once that position is final. Sorts nothing yet.
  SortInOrder(SortRecord* records, int64_t count, bool descending, uint32_t* order, int64_t minTask = kSortTaskMin);
  SortInOrder(const SortInOrder&) = delete;
  SortInOrder& operator=(const SortInOrder&) = delete;

  // Sorts ranges until none is left for this thread; any number of threads
  // may run it at once, and the sort is done when every one has returned.
  void Work();
  // Returns once positions [0, n) are final, sorting meanwhile what is left
  // for this thread, so that the sort ends even where no other thread works.
  void WaitFor(int64_t n);

 private:
  struct Range {
    int64_t lo, hi;
  };
  bool TakeRange(Range& range, std::unique_lock<std::mutex>& lock);
  void Sort(int64_t lo, int64_t hi);
  template <bool Descending>
  void SortLeftFirst(int64_t lo, int64_t hi);
  void Final(int64_t lo, int64_t hi);

  SortRecord* const records_;
  const int64_t count_;
  const bool descending_;
  uint32_t* const order_;
  const int64_t minTask_;
  // Final positions are counted per stretch (common::tuning::kSortStretch);
  // the prefix is the stretches from the first one on that are complete.
  std::mutex mutex_;
  std::condition_variable changed_;  // a range was pushed, one ended, or the prefix grew
  std::vector<Range> waiting_;
  unsigned working_ = 0;  // threads sorting a range taken from the stack
  std::vector<uint32_t> finalIn_;
  int64_t prefix_ = 0;  // positions final from the first on
};

}  // namespace tidylist
