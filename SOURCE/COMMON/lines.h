// The physical lines of a text in memory: each line runs to and includes its
// line feed; the last one may have none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bbs {

// Calls visit(offset, length) for every line of [text, text + size), in order.
template <typename Visit>
void ForEachLine(const uint8_t* text, uint64_t size, Visit&& visit) {
  uint64_t pos = 0;
  while (pos < size) {
    const void* lf = std::memchr(text + pos, '\n', static_cast<size_t>(size - pos));
    const uint64_t length = lf ? static_cast<uint64_t>(static_cast<const uint8_t*>(lf) - (text + pos)) + 1 : size - pos;
    visit(pos, length);
    pos += length;
  }
}

}  // namespace bbs
