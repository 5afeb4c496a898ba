// Where the fields of an entry line stand: 0-based byte offsets, the one
// home of them for tidying, sorting, checking and adding entries.
//
//   0         1         2         3
//   0123456789012345678901234567890123
//   NAME.EXT     1234,567  MM/DD/YY  Description...
#pragma once

#include <cstddef>
#include <cstdint>

namespace common::layout {

inline constexpr size_t kNameBytes = 12;      // the file name, offsets 0 to 11
inline constexpr size_t kSizeBegin = 13;      // the size, right-aligned in 13 to 20
inline constexpr size_t kSizeEnd = 21;        // one past the size field
inline constexpr size_t kSeparator = 17;      // the comma of a tidied size
inline constexpr size_t kDropped = 13;        // the byte that the separator step drops
inline constexpr size_t kDateBegin = 23;      // MM/DD/YY in 23 to 30
inline constexpr size_t kDateBytes = 8;
inline constexpr size_t kMonth = 23, kFirstSlash = 25, kDay = 26, kSecondSlash = 28, kYear = 29;
inline constexpr size_t kDescription = 32;    // first offset that capitalizing looks at
inline constexpr size_t kNewDescription = 33;  // where a description is written in a new entry
inline constexpr uint64_t kCutLength = 257;   // a line this long or longer (line feed included) is cut
inline constexpr uint64_t kCutOffset = 256;   // where a cut line gets its line feed
inline constexpr size_t kMinReformat = 18;    // fewer bytes before the line end: too short to reformat

inline constexpr uint8_t kBreak = 0x02;  // begins a continuation line; stands where wrapping broke a line
inline constexpr uint8_t kComma = 0x2C;
inline constexpr uint8_t kBlank = 0x20;

}  // namespace common::layout
