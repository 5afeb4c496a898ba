#include "sort.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "console.h"

namespace tidylist {
namespace {

constexpr std::string_view kSortingByName = "Sorting By Name . . . . .";
constexpr std::string_view kSortingByAscendingDate = "Sorting By Ascending Date. . . . .";
constexpr std::string_view kSortingByDescendingDate = "Sorting By Descending Date. . . . .";
constexpr std::string_view kDone = "DONE!\n";

constexpr size_t kNameKeyBytes = 12;

// The date field MM/DD/YY at offsets 23 to 30, read in the order YY/MM/DD.
constexpr uint32_t kDateOffsets[8] = {29, 30, 25, 23, 24, 28, 26, 27};

// A key ends at its first NUL byte, and an ended key counts as zeros from
// there; clearing the rest makes a plain memcmp give that order.
void ZeroFromFirstNul(uint8_t* key, size_t size) {
  size_t k = 0;
  while (k < size && key[k] != 0) ++k;
  for (; k < size; ++k) key[k] = 0;
}

// Keys compare as unsigned bytes from the first on. Loaded as big-endian
// words the same order is two integer comparisons, with no library call.
inline uint64_t Word64(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return __builtin_bswap64(w);
}
inline uint32_t Word32(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return __builtin_bswap32(w);
}

// Both keys are compared over 12 bytes: the record holds zeros behind the
// shorter date key, and zeros are equal in every key.
struct KeyWords {
  uint64_t head;
  uint32_t tail;
};

inline KeyWords Load(const uint8_t* key) { return {Word64(key), Word32(key + 8)}; }

template <bool Descending>
inline bool Before(const KeyWords& a, const KeyWords& b) {
  if (Descending) return a.head != b.head ? a.head > b.head : a.tail > b.tail;
  return a.head != b.head ? a.head < b.head : a.tail < b.tail;
}

// Quicksort around a copy of the middle key. Both scans stop on a key equal
// to the pivot and need no bound test: the pivot's own entry, and later the
// pair just exchanged, stops them. The order of equal keys follows from these
// exact steps, so they must not change.
template <bool Descending>
void Quick(Entry* entries, int64_t lo, int64_t hi) {
  while (lo < hi) {
    const KeyWords pivot = Load(entries[lo + (hi - lo) / 2].key);
    int64_t i = lo;
    int64_t j = hi;
    do {
      while (Before<Descending>(Load(entries[i].key), pivot)) ++i;
      while (Before<Descending>(pivot, Load(entries[j].key))) --j;
      if (i <= j) {
        if (i != j) std::swap(entries[i], entries[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // The two ranges are disjoint, so their order of sorting does not matter.
    // Recursing into the smaller one only keeps the depth below log2(count)
    // even for inputs that split off one entry per level.
    if (j - lo < hi - i) {
      if (lo < j) Quick<Descending>(entries, lo, j);
      lo = i;
    } else {
      if (i < hi) Quick<Descending>(entries, i, hi);
      hi = j;
    }
  }
}

}  // namespace

void MakeNameKey(const uint8_t* line, uint32_t length, uint8_t key[16]) {
  for (size_t k = 0; k < 16; ++k) key[k] = k < kNameKeyBytes && k < length ? line[k] : 0;
  ZeroFromFirstNul(key, kNameKeyBytes);
}

// A line too short for a complete date field gives its bytes at the date
// offsets it has and zeros for the rest, so the key depends on the line alone
// and compares the same way throughout the sort: it sorts as the date cut
// short, before every complete date that begins with the same bytes.
void MakeDateKey(const uint8_t* line, uint32_t length, uint8_t key[16]) {
  std::memset(key, 0, 16);  // 9 bytes: the century byte, then the date; zeros behind them
  for (size_t k = 0; k < 8; ++k) {
    const uint32_t at = kDateOffsets[k];
    key[1 + k] = at < length ? line[at] : 0;
  }
  ZeroFromFirstNul(key + 1, 8);
  // Two-digit years 00 to 79 are 2000 to 2079 and follow 80 to 99; anything
  // that is not two digits stays with the 1900s.
  const uint8_t tens = key[1];
  const uint8_t units = key[2];
  const bool next = tens >= '0' && tens <= '7' && units >= '0' && units <= '9';
  key[0] = next ? '2' : '1';
}

void SortName(Entry* entries, int64_t count) {
  if (count > 1) Quick<false>(entries, 0, count - 1);
}

void SortDateA(Entry* entries, int64_t count) {
  if (count > 1) Quick<false>(entries, 0, count - 1);
}

void SortDateD(Entry* entries, int64_t count) {
  if (count > 1) Quick<true>(entries, 0, count - 1);
}

void SortEntries(EntryTable& table, SortMode mode) {
  std::string_view text = kSortingByName;
  void (*makeKey)(const uint8_t*, uint32_t, uint8_t*) = MakeNameKey;
  void (*sort)(Entry*, int64_t) = SortName;
  if (mode == SortMode::DateAscending) {
    text = kSortingByAscendingDate;
    makeKey = MakeDateKey;
    sort = SortDateA;
  } else if (mode == SortMode::DateDescending) {
    text = kSortingByDescendingDate;
    makeKey = MakeDateKey;
    sort = SortDateD;
  }
  dos::ConsoleWrite(text);
  dos::ConsoleFlush();

  // Keys are copied once; the lines themselves are only read.
  const EntryTable& lines = table;
  for (Entry& e : table.file) makeKey(lines.line(e), e.lineLength, e.key);
  sort(table.file.data(), static_cast<int64_t>(table.file.size()));

  dos::ConsoleWrite(kDone);
}

}  // namespace tidylist
