// The size and the date of an entry line, read as a person reads them: the
// size from the digits and commas at 13 to 20, the date from MM/DD/YY at 23
// to 30 with the lists' year window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace listall {

// Days since 01/01/1970 of a date of the Gregorian calendar.
int64_t DayNumber(int year, int month, int day);

// The size field: its digits, when its bytes are digits, commas and blanks
// and no blank stands between two digits: "2345,678", "  9,012", "12345678",
// and ",177" or ",  1" as TIDYLIST leaves small sizes. `line` may hold its
// line feed; a field that the line end cuts short is read as far as it goes.
std::optional<uint64_t> ReadSize(std::string_view line);

// The date as a day number, when MM/DD/YY stands whole at 23 to 30 and is a
// day of the calendar (02/29 only in a leap year).
std::optional<int64_t> ReadDate(std::string_view line);

}  // namespace listall
