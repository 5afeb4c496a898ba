// Turning a file into the lines of its new entry, in the form that TIDYLIST's
// tidying leaves, so that a later TIDYLIST run changes none of their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listadd {

// The description of every entry that has none of its own.
inline constexpr std::string_view kNoDescription = "No Description Available";

// The size field holds 8 digits.
inline constexpr uint64_t kLargestSize = 99'999'999;

// 1 to 8 bytes, optionally a dot and 1 to 3 more, each of A-Z a-z 0-9 and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~ : the names that fit the 12-byte name field.
bool IsDosName(std::string_view name);

// A calendar date in full (year 1994, month 1 to 12, day 1 to 31), as the
// file's modification time gives it in local time.
struct Date {
  int year;
  int month;
  int day;
};

// The list's two-digit years reach from 1980 to 2079. A date outside is
// written as the nearest end: 01/01/80 before, 12/31/79 after.
enum class DateFit { Fits, BeforeRange, AfterRange };
struct FittedDate {
  Date date;  // the date that is written
  DateFit fit;
};
FittedDate FitDate(Date date);

// The most lines of one new entry, its entry line included.
inline constexpr size_t kMaxEntryLines = 30;

struct NewEntry {
  std::string lines;         // every line ending in CR LF; empty: no entry
  bool textLeftOut = false;  // the description went past kMaxEntryLines lines
};

// The bytes to append for one file. The entry line holds the name
// upper-cased, the size, the date as FitDate gives it and the first
// description line; where that line would pass the 256 bytes that TIDYLIST
// cuts at, it is broken at its last blank before them (hard where there is
// none), and the rest goes on in continuation lines. Every further
// description line becomes continuation lines of at most 79 bytes before the
// CR LF, "\x02 " included, broken at the last blank within them, hard at 79
// where there is none. No description lines: kNoDescription. Every line is
// tidied as TIDYLIST tidies it (capitalized only with `capitalize`), so that
// a TIDYLIST run with the same capitalizing changes none of their bytes.
// No entry for a name that is not a DOS name or a size above kLargestSize:
// the caller skips such a file.
NewEntry FormatEntry(std::string_view name, uint64_t size, Date date, const std::vector<std::string>& description,
                     bool capitalize = true);

}  // namespace listadd
