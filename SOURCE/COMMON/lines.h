// The physical lines of a text in memory: each line runs to and includes its
// line feed; the last one may have none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace common {

// Calls visit(offset, length) for every line of text[begin, end), in order;
// offsets count from text. `begin` must be the start of a line.
template <typename Visit>
void ForEachLine(const uint8_t* text, uint64_t begin, uint64_t end, Visit&& visit) {
  uint64_t pos = begin;
  while (pos < end) {
    const void* lf = std::memchr(text + pos, '\n', static_cast<size_t>(end - pos));
    const uint64_t length = lf ? static_cast<uint64_t>(static_cast<const uint8_t*>(lf) - (text + pos)) + 1 : end - pos;
    visit(pos, length);
    pos += length;
  }
}

template <typename Visit>
void ForEachLine(const uint8_t* text, uint64_t size, Visit&& visit) {
  ForEachLine(text, 0, size, visit);
}

}  // namespace common
