// The counts as both outputs say them, so that the page and the text list
// agree word for word: "12 files, 3,456,789 bytes, 2 of unknown size".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "area_listing.h"

namespace listall {

// 3456789 as "3,456,789".
std::string Grouped(uint64_t n);

// "1 file", "2 files": the count and the word, made plural where it is not one.
std::string Counted(uint64_t n, std::string_view word);

// "12 files, 3,456,789 bytes", then ", 2 of unknown size" where there are any.
std::string TallyText(const Tally& tally);

// TallyText and ", newest 06/15/94" where a date could be read.
std::string AreaTallyText(const Tally& tally);

// "2 areas, 12 files, 3,456,789 bytes": the totals.
std::string TotalsText(uint64_t areas, const Tally& tally);

// "Area 3: FILES\UPLOADS", with the area folder as the configuration names it.
std::string AreaTitle(long number, std::string_view folder);

// "All Files As Of 06/15/2024", or "New Files Of The Last 7 Days As Of ...".
std::string ListTitle(int year, int month, int day, const int* newDays);

// The line that stands for an area without a list.
inline constexpr std::string_view kNoList = "(no list)";

}  // namespace listall
