// The two-digit years of the lists: 80 to 99 are 1980 to 1999, 00 to 79 are
// 2000 to 2079. LISTADD writes no date outside; LISTALL reads them so.
#pragma once

namespace common {

inline constexpr int kFirstListYear = 1980;
inline constexpr int kLastListYear = 2079;

// The full year of a list's two-digit year (0 to 99).
inline constexpr int FullListYear(int twoDigits) { return twoDigits >= 80 ? 1900 + twoDigits : 2000 + twoDigits; }

}  // namespace common
