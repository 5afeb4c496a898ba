/*
 * Turns the fixed columns of an entry line into numbers: a size, and a date as a day count. Both
 * readers drop the line feed, check the line's length before they touch a column, and return
 * nothing for a field that breaks their rules. ReadDate settles that the day exists before it
 * calls DayNumber, which checks nothing itself.
 */
#include "entry_fields.h"

#include "entry_layout.h"
#include "list_date.h"

namespace listall {
namespace {

namespace layout = common::layout;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Two digits at `at`, or -1.
int TwoDigits(std::string_view line, size_t at) {
  // Both bytes are read unchecked: the caller has made sure that the line reaches at + 1.
  if (!IsDigit(line[at]) || !IsDigit(line[at + 1])) return -1;
  return (line[at] - '0') * 10 + (line[at + 1] - '0');
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  // `month` indexes the table, so it must already be known to be 1 to 12.
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

}  // namespace

int64_t DayNumber(int year, int month, int day) {
  // Counted from 03/01/0000, so that the leap day ends a year.
  const int64_t y = month <= 2 ? year - 1 : year;
  // Rounds down for years before 0 too, which keeps yearOfEra within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 01/01/1970, y is 1969, era 4, yearOfEra 369 and dayOfYear 306; dayOfEra is then 135080,
  // and 584388 + 135080 - 719468 gives 0.
  return era * 146097 + dayOfEra - 719468;
}

std::optional<uint64_t> ReadSize(std::string_view line) {
  line = WithoutLineEnd(line);
  if (line.size() <= layout::kSizeBegin) return std::nullopt;
  const std::string_view field = line.substr(layout::kSizeBegin, layout::kSizeEnd - layout::kSizeBegin);
  // Commas anywhere, even in front of the digits: TIDYLIST puts its comma at
  // 17 before a size of three digits or fewer too (",  1", ",177").
  uint64_t size = 0;
  bool digits = false, ended = false;  // ended: a blank came after the digits
  for (char c : field) {
    if (c == ',') continue;
    if (c == ' ') {
      // Blanks in front of the first digit leave `ended` false; "12 34" sets it, and the 3 is then
      // refused.
      ended = digits;
      continue;
    }
    if (!IsDigit(c) || ended) return std::nullopt;
    digits = true;
    size = size * 10 + static_cast<uint64_t>(c - '0');
  }
  if (!digits) return std::nullopt;
  return size;
}

std::optional<int64_t> ReadDate(std::string_view line) {
  line = WithoutLineEnd(line);
  if (line.size() < layout::kDateBegin + layout::kDateBytes) return std::nullopt;
  if (line[layout::kFirstSlash] != '/' || line[layout::kSecondSlash] != '/') return std::nullopt;
  const int month = TwoDigits(line, layout::kMonth);
  const int day = TwoDigits(line, layout::kDay);
  const int twoDigitYear = TwoDigits(line, layout::kYear);
  // The -1 of TwoDigits fails these tests as well, and DaysInMonth below gets a month it can index
  // with.
  if (month < 1 || month > 12 || day < 1 || twoDigitYear < 0) return std::nullopt;
  const int year = common::FullListYear(twoDigitYear);
  if (day > DaysInMonth(year, month)) return std::nullopt;
  return DayNumber(year, month, day);
}

}  // namespace listall
