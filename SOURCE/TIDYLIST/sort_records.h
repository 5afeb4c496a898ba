// The quicksort of the entry table, over small records that hold a copy of
// each entry's key: an exchange moves 16 bytes, a comparison is two integer
// comparisons.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tidylist {

struct SortRecord {
  uint64_t head = 0;   // key bytes 0 to 7, as one big-endian word
  uint32_t tail = 0;   // key bytes 8 to 11
  uint32_t index = 0;  // the entry's index in the table
};

// A 12-byte key as words that compare as its bytes do, unsigned, from the
// first on, whatever the host's byte order.
inline void KeyWords(const uint8_t key[12], uint64_t& head, uint32_t& tail) {
  std::memcpy(&head, key, 8);
  std::memcpy(&tail, key + 8, 4);
  if constexpr (std::endian::native == std::endian::little) {
    head = __builtin_bswap64(head);
    tail = __builtin_bswap32(tail);
  }
}

// Sorts records[0, count) in ascending or descending order of their keys,
// with the exact steps that decide the order of equal keys.
void SortRecords(SortRecord* records, int64_t count, bool descending);

}  // namespace tidylist
