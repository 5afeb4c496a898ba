// What a line of a list is, decided by its first byte: the rule by which
// TIDYLIST files the lines and LISTCHK finds the entries.
#pragma once

#include <cstdint>

namespace common {

enum class LineClass { Entry, Continuation, Empty, PassThrough };

// The first byte is taken as a signed byte, so 0x80 to 0xFF never start an
// entry line.
inline LineClass ClassOf(uint8_t first) {
  if (first >= 0x20 && first <= 0x7E) return LineClass::Entry;
  if (first == 0x02) return LineClass::Continuation;
  if (first == 0x0A) return LineClass::Empty;
  return LineClass::PassThrough;
}

}  // namespace common
