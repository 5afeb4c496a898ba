// The read bounds of the configuration file's lines, and what they allow.
#pragma once

#include <cstddef>

namespace common {

// TIDYLIST reads the three header lines with these bounds (a read with bound
// n takes at most n - 1 bytes); every other line, and every line for
// CLEARSAV, LISTCHK and LISTADD, with kAreaLineBound.
inline constexpr int kTitleBound = 50;
inline constexpr int kSysopBound = 20;
inline constexpr int kSortModeBound = 20;
inline constexpr int kAreaLineBound = 150;
inline constexpr int kHeaderLines = 3;

// An area line of up to this many characters and its line feed is read whole.
inline constexpr size_t kMaxAreaLine = kAreaLineBound - 2;  // 148
// The area directory with its separator; the longest name, "00000001.TMP",
// still fits the 152-byte path buffers of the original.
inline constexpr size_t kMaxAreaDirectory = 139;

}  // namespace common
