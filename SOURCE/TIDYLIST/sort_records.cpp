#include "sort_records.h"

#include <algorithm>
#include <new>
#include <utility>

#include "sort_steps.h"
#include "work_pool.h"

namespace tidylist {
namespace {

struct Sharing {
  SortRecord* records;
  common::TaskGroup* group;
  int64_t minTask;
};

// The same steps, with the smaller range of a step handed to the pool when it
// is large enough. A task never waits: the one wait is the caller's, for the
// whole group, so each thread's stack stays as deep as the serial sort's.
template <bool Descending>
void QuickSharing(const Sharing& s, int64_t lo, int64_t hi) {
  while (lo < hi) {
    // Below twice the task size neither range of a step can be handed off.
    if (hi - lo < 2 * s.minTask) {
      Quick<Descending>(s.records, lo, hi);
      return;
    }
    int64_t i, j;
    Partition<Descending>(s.records, lo, hi, i, j);
    int64_t smallLo = i;
    int64_t smallHi = hi;
    if (j - lo < hi - i) {
      smallLo = lo;
      smallHi = j;
      lo = i;
    } else {
      hi = j;
    }
    if (smallHi - smallLo + 1 >= s.minTask) {
      try {
        s.group->Run([&s, smallLo, smallHi] { QuickSharing<Descending>(s, smallLo, smallHi); });
        continue;
      } catch (const std::bad_alloc&) {
        // No room to queue it: sort it here, with the same result.
      }
    }
    if (smallLo < smallHi) QuickSharing<Descending>(s, smallLo, smallHi);
  }
}

template <bool Descending>
void SortWith(SortRecord* records, int64_t count, common::WorkPool* pool, int64_t minTask) {
  minTask = std::max<int64_t>(minTask, 1);
  if (pool == nullptr || pool->threads() < 2 || count <= 2 * minTask) {
    Quick<Descending>(records, 0, count - 1);
    return;
  }
  common::TaskGroup group(*pool);
  const Sharing sharing{records, &group, minTask};
  QuickSharing<Descending>(sharing, 0, count - 1);
  group.Wait();
}

}  // namespace

void SortRecordsInTasksOf(SortRecord* records, int64_t count, bool descending, common::WorkPool* pool,
                          int64_t minTask) {
  if (count < 2) return;
  if (descending)
    SortWith<true>(records, count, pool, minTask);
  else
    SortWith<false>(records, count, pool, minTask);
}

void SortRecords(SortRecord* records, int64_t count, bool descending, common::WorkPool* pool) {
  SortRecordsInTasksOf(records, count, descending, pool, kSortTaskMin);
}

unsigned SortThreads(uint64_t entries, unsigned cpus) {
  return entries < kSortThreadsFrom ? 1 : common::tuning::CpuThreads(cpus);
}

}  // namespace tidylist
