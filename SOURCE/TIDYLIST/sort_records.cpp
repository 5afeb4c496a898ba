#include "sort_records.h"

#include <utility>

namespace tidylist {
namespace {

template <bool Descending>
inline bool Before(const SortRecord& a, uint64_t head, uint32_t tail) {
  if (Descending) return a.head != head ? a.head > head : a.tail > tail;
  return a.head != head ? a.head < head : a.tail < tail;
}

template <bool Descending>
inline bool After(const SortRecord& a, uint64_t head, uint32_t tail) {
  if (Descending) return a.head != head ? a.head < head : a.tail < tail;
  return a.head != head ? a.head > head : a.tail > tail;
}

// Quicksort around a copy of the middle key. Both scans stop on a key equal
// to the pivot and need no bound test: the pivot's own entry, and later the
// pair just exchanged, stops them. The order of equal keys follows from these
// exact steps, so they must not change.
template <bool Descending>
void Quick(SortRecord* r, int64_t lo, int64_t hi) {
  while (lo < hi) {
    const SortRecord& middle = r[lo + (hi - lo) / 2];
    const uint64_t head = middle.head;
    const uint32_t tail = middle.tail;
    int64_t i = lo;
    int64_t j = hi;
    do {
      while (Before<Descending>(r[i], head, tail)) ++i;
      while (After<Descending>(r[j], head, tail)) --j;
      if (i <= j) {
        if (i != j) std::swap(r[i], r[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // The two ranges are disjoint, so their order of sorting does not matter.
    // Recursing into the smaller one only keeps the depth below log2(count)
    // even for inputs that split off one entry per level.
    if (j - lo < hi - i) {
      if (lo < j) Quick<Descending>(r, lo, j);
      lo = i;
    } else {
      if (i < hi) Quick<Descending>(r, i, hi);
      hi = j;
    }
  }
}

}  // namespace

void SortRecords(SortRecord* records, int64_t count, bool descending) {
  if (count <= 1) return;
  if (descending)
    Quick<true>(records, 0, count - 1);
  else
    Quick<false>(records, 0, count - 1);
}

}  // namespace tidylist
