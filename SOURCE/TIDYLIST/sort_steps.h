// The steps of the middle-pivot quicksort of the sort records, shared by
// its forms: one thread, ranges handed to a pool, ranges taken left first.
#pragma once

#include <cstdint>
#include <utility>

#include "sort_records.h"

namespace tidylist {

template <bool Descending>
inline bool Before(uint64_t aHead, uint32_t aTail, uint64_t bHead, uint32_t bTail) {
  if (Descending) return aHead != bHead ? aHead > bHead : aTail > bTail;
  return aHead != bHead ? aHead < bHead : aTail < bTail;
}

// One step of the quicksort on [lo, hi], around a copy of the middle key.
// Both scans stop on a key equal to the pivot and need no bound test: the
// pivot's own record, and later the pair just exchanged, stops them. The
// order of equal keys follows from these exact steps, so they must not
// change. The step touches [lo, hi] only and leaves [lo, j] and [i, hi].
template <bool Descending>
inline void Partition(SortRecord* r, int64_t lo, int64_t hi, int64_t& iOut, int64_t& jOut) {
  const uint64_t head = r[lo + (hi - lo) / 2].head;
  const uint32_t tail = r[lo + (hi - lo) / 2].tail;
  int64_t i = lo;
  int64_t j = hi;
  do {
    while (Before<Descending>(r[i].head, r[i].tail, head, tail)) ++i;
    while (Before<Descending>(head, tail, r[j].head, r[j].tail)) --j;
    if (i <= j) {
      if (i != j) std::swap(r[i], r[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  iOut = i;
  jOut = j;
}

// The two ranges of a step are disjoint, so the order in which they are
// sorted does not matter. Recursing into the smaller one only keeps the depth
// below log2(count) even for inputs that split off one record per level.
template <bool Descending>
void Quick(SortRecord* r, int64_t lo, int64_t hi) {
  while (lo < hi) {
    int64_t i, j;
    Partition<Descending>(r, lo, hi, i, j);
    if (j - lo < hi - i) {
      if (lo < j) Quick<Descending>(r, lo, j);
      lo = i;
    } else {
      if (i < hi) Quick<Descending>(r, i, hi);
      hi = j;
    }
  }
}

}  // namespace tidylist
