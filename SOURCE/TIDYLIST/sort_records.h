// The quicksort of the entries on small records: the 12 key bytes as two
// words and the entry's index. Several threads may sort disjoint ranges of
// one array; the permutation is the one the serial sort leaves.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "tuning.h"

namespace common {
class WorkPool;
}

namespace tidylist {

struct SortRecord {
  uint64_t head;   // key bytes 0 to 7, as a big-endian word
  uint32_t tail;   // key bytes 8 to 11, as a big-endian word
  uint32_t index;  // the entry this key belongs to
};
static_assert(sizeof(SortRecord) == 16);

struct SortKey {
  uint64_t head;
  uint32_t tail;
};

// Keys compare as unsigned bytes from the first on; read as big-endian words
// the same order is two integer comparisons.
inline SortKey KeyWords(const uint8_t key[12]) {
  static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
  uint64_t head;
  uint32_t tail;
  std::memcpy(&head, key, 8);
  std::memcpy(&tail, key + 8, 4);
  if constexpr (std::endian::native == std::endian::little) {
    head = __builtin_bswap64(head);
    tail = __builtin_bswap32(tail);
  }
  return {head, tail};
}

// The smallest range worth handing to another thread; a range below it is
// sorted by the thread that split it off. Smaller tasks share the work out
// more evenly; much below this the queue's cost shows (bench/RESULTS.md).
using common::tuning::kSortTaskMin;

// Sorts by (head, tail), ascending or descending, with the steps of the
// middle-pivot quicksort, which fix the order of equal keys. With a pool of
// two or more threads the ranges of kSortTaskMin records and more are shared
// out; without one the sort runs in this thread. Same result either way.
void SortRecords(SortRecord* records, int64_t count, bool descending, common::WorkPool* pool);

// SortRecords with the smallest range handed off given (at least 1).
void SortRecordsInTasksOf(SortRecord* records, int64_t count, bool descending, common::WorkPool* pool,
                          int64_t minTask);

// Threads worth using to sort `entries` records on `cpus` usable CPUs: one
// below kSortThreadsFrom entries, else the run's CPU threads
// (common::tuning::CpuThreads). An area is sorted on the run's pool when
// SortThreads(entries, cpus) > 1.
using common::tuning::kSortThreadsFrom;
unsigned SortThreads(uint64_t entries, unsigned cpus);

}  // namespace tidylist
