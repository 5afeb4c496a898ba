// LISTALL's reading of an entry line's size and date, and the pieces and
// counts of an area's list with and without a window of days.
#include "entry_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "area_listing.h"
#include "new_entry.h"
#include "tally_text.h"

namespace {

using listall::AreaListing;
using listall::DayNumber;
using listall::DayWindow;
using listall::ListArea;
using listall::PieceKind;
using listall::ReadDate;
using listall::ReadSize;

// An entry line with the size field and the date as given, each in its place.
std::string Entry(const std::string& name, const std::string& size, const std::string& date,
                  const std::string& description = "a file") {
  // The name is cut or padded to 13 bytes, so the size field begins at offset 13 whatever the
  // name's length.
  std::string line = name;
  line.resize(13, ' ');
  // Right-aligns the size in offsets 13 to 20: "9,012" gets three blanks before it and ends at 20.
  // The length test keeps the unsigned subtraction from wrapping when a size has more than 8
  // characters.
  line += std::string(size.size() < 8 ? 8 - size.size() : 0, ' ') + size;
  // With a size of at most 8 characters the date stands at 23 to 30 and the description begins at
  // 33. The line brings its own line feed, so entries can be strung together into a list.
  line += "  " + date + "  " + description + "\n";
  return line;
}

// The field is read as digits with commas left out and blanks allowed on either side. A blank
// between digits spoils it, as does any other byte.
TEST(ReadSize, DigitsAndCommasInTheSizeField) {
  struct Case {
    std::string line;
    // No value means that the field holds no readable size, which differs from a size of 0:
    // ZERO.ZIP expects 0, NOSIZE.ZIP expects nothing.
    std::optional<uint64_t> size;
  };
  // The blanks in ",  1" follow a comma but no digit, so they still count as leading blanks and
  // the size is 1. In "1, 2" a digit stands before the blank, and the field is refused. The
  // over-long name puts "AME.ZIP" at offset 13, so the 1234 behind it is not looked at.
  const std::vector<Case> cases = {
      {Entry("TIDIED.ZIP", "2345,678", "01/05/94"), 2345678},  // TIDYLIST's comma at 17
      {Entry("SMALL.ZIP", "9,012", "01/05/94"), 9012},
      {Entry("UNTIDY.ZIP", "123456", "12/25/93"), 123456},
      {Entry("EIGHT.ZIP", "99999999", "12/25/93"), 99999999},
      {Entry("ZERO.ZIP", "0", "12/25/93"), 0},
      {Entry("GROUPED.ZIP", "1,234,56", "12/25/93"), 123456},  // commas anywhere
      {Entry("TIDIED.ZIP", ",177", "01/05/94"), 177},  // small sizes as TIDYLIST leaves them
      {Entry("TIDIED.ZIP", ",  1", "01/05/94"), 1},
      {"LEFT.ZIP     1234     01/05/94  left-aligned\n", 1234},
      {"SHORT.ZIP    12345", 12345},     // the line ends within the field
      {"SHORT.ZIP    12345\n", 12345},
      {Entry("NOSIZE.ZIP", "", "01/05/94"), std::nullopt},
      {Entry("WORD.ZIP", "big", "01/05/94"), std::nullopt},
      {Entry("HOLE.ZIP", "12 345", "01/05/94"), std::nullopt},
      {Entry("HOLE.ZIP", "1, 2", "01/05/94"), std::nullopt},
      {Entry("COMMAS.ZIP", ",,,", "01/05/94"), std::nullopt},
      {Entry("MINUS.ZIP", "-12", "01/05/94"), std::nullopt},
      {"A-VERY-LONG-NAME.ZIP 1234  01/05/94  the name runs into the size\n", std::nullopt},
      {"NAME.ZIP\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSize(c.line), c.size) << c.line;
}

TEST(ReadDate, TheYearWindowAndTheCalendar) {
  struct Case {
    // Eight characters each, shorter dates filled up with blanks, so that Entry puts every byte of
    // the field at 23 to 30.
    std::string date;
    std::optional<int64_t> day;
  };
  // Years 80 to 99 belong to 1980 to 1999 and 00 to 79 to 2000 to 2079. Days are checked against
  // the month's real length: 02/29/81 and 04/31/94 give no date, where a mere range of 1 to 31
  // would accept both.
  const std::vector<Case> cases = {
      {"01/01/80", DayNumber(1980, 1, 1)},   // the window's first day
      {"12/31/99", DayNumber(1999, 12, 31)},
      {"01/01/00", DayNumber(2000, 1, 1)},
      {"12/31/79", DayNumber(2079, 12, 31)},  // its last day
      {"02/29/80", DayNumber(1980, 2, 29)},   // leap years, 2000 among them
      {"02/29/00", DayNumber(2000, 2, 29)},
      {"02/29/24", DayNumber(2024, 2, 29)},
      {"02/29/81", std::nullopt},
      {"02/30/00", std::nullopt},
      {"04/31/94", std::nullopt},
      {"00/10/94", std::nullopt},
      {"13/01/94", std::nullopt},
      {"01/00/94", std::nullopt},
      {"01/32/94", std::nullopt},
      {"1/5/94  ", std::nullopt},
      {"01-05-94", std::nullopt},
      {"01/05/9x", std::nullopt},
      {"        ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDate(Entry("FILE.ZIP", "100", c.date)), c.day) << c.date;
  const std::string line = Entry("FILE.ZIP", "100", "01/05/94");
  // Thirty bytes are offsets 0 to 29, so the last digit of the year is missing; the 31 bytes of
  // the next check just reach it.
  EXPECT_EQ(ReadDate(line.substr(0, 30)), std::nullopt) << "cut short";
  EXPECT_EQ(ReadDate(line.substr(0, 31)), DayNumber(1994, 1, 5)) << "no line feed";
}

TEST(DayNumber, CountsFromTheFirstOf1970) {
  // Day 0 is 1970-01-01 and earlier days are negative. 2000 has a February 29, so two days lie
  // between February 28 and March 1; 2100 has none, so there is one.
  EXPECT_EQ(DayNumber(1970, 1, 1), 0);
  EXPECT_EQ(DayNumber(1969, 12, 31), -1);
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);
  EXPECT_EQ(DayNumber(2100, 3, 1) - DayNumber(2100, 2, 28), 1);
  EXPECT_EQ(DayNumber(2023, 11, 14), 19675);
}

// What LISTADD writes, LISTALL reads back: every year of the window, and the
// sizes of every length.
TEST(ReadDate, ReadsWhatListaddWrites) {
  // The years run past both ends of the 1980 to 2079 window. The remainders keep the month in 1 to
  // 12 and the day in 1 to 28, so each date exists: 1975 gives August 16.
  for (int year = 1975; year <= 2085; ++year) {
    const listadd::Date date{year, year % 12 + 1, year % 28 + 1};
    const std::string line = listadd::FormatEntry("FILE.ZIP", 1234, date, {"a file"}).lines;
    // The expected day comes from the fitted date, not from the original one, because two digits
    // cannot name a year outside the window, such as 1975 or 2085.
    const listadd::Date fitted = listadd::FitDate(date).date;
    EXPECT_EQ(ReadDate(line), DayNumber(fitted.year, fitted.month, fitted.day)) << line;
  }
  // Takes one size of each length from 1 to 7 digits: 1, 17, 177 and so on to 1777777. The next
  // value, 17777777, ends the loop.
  for (uint64_t size = 1; size <= 9'999'999; size = size * 10 + 7) {
    const std::string line = listadd::FormatEntry("FILE.ZIP", size, {1994, 1, 5}, {"a file"}).lines;
    EXPECT_EQ(ReadSize(line), size) << line;
  }
}

// Turns the pieces into strings that can be compared at a glance. `text` must be the very list
// that was given to ListArea, since a piece holds only offsets into it, with `end` one past its
// last byte.
std::vector<std::string> PieceTexts(const AreaListing& listing, const std::string& text) {
  std::vector<std::string> out;
  // Indexed by the numeric value of PieceKind, so the order here must follow that of the enum.
  const char* kinds[] = {"other: ", "entry: ", "more: "};
  for (const listall::Piece& p : listing.pieces)
    out.push_back(kinds[static_cast<int>(p.kind)] + text.substr(p.begin, p.end - p.begin));
  return out;
}

// A list with a heading, an orphan, an entry with its lines, a heading
// between an entry and one of its continuation lines, an empty line, and an
// entry of each kind of date.
const std::string kList = std::string("\xB0 Heading\n") + "\x02 orphan\n" +
                          Entry("NEW.ZIP", "1,000", "11/14/23", "new today") + "\x02 new more\n" + "\tbetween\n" +
                          "\x02 new after heading\n" + "\n" + Entry("OLD.ZIP", "2,000", "11/07/23", "a week old") +
                          "\x02 old more\n" + Entry("FUTURE.ZIP", "3,000", "11/15/23", "tomorrow") +
                          Entry("BAD.ZIP", "??", "02/30/23", "no such day") + Entry("EDGE.ZIP", "5", "11/08/23", "six days");

// The date of NEW.ZIP; OLD.ZIP is seven days older, EDGE.ZIP six, and FUTURE.ZIP is one day ahead.
const int64_t kToday = DayNumber(2023, 11, 14);

TEST(ListArea, EveryLineInItsPieceWithoutAWindow) {
  const AreaListing all = ListArea(kList, kToday, std::nullopt);
  // The heading and the orphan after it share one piece. The tab line ends the piece of NEW.ZIP,
  // so the continuation line below it needs a piece of its own, of the kind "more".
  const std::vector<std::string> want = {
      "other: \xB0 Heading\n\x02 orphan\n",
      "entry: " + Entry("NEW.ZIP", "1,000", "11/14/23", "new today") + "\x02 new more\n",
      "other: \tbetween\n",
      "more: \x02 new after heading\n",
      "other: \n",
      "entry: " + Entry("OLD.ZIP", "2,000", "11/07/23", "a week old") + "\x02 old more\n",
      "entry: " + Entry("FUTURE.ZIP", "3,000", "11/15/23", "tomorrow"),
      "entry: " + Entry("BAD.ZIP", "??", "02/30/23", "no such day"),
      "entry: " + Entry("EDGE.ZIP", "5", "11/08/23", "six days"),
  };
  EXPECT_EQ(PieceTexts(all, kList), want);
  std::string joined;
  for (const listall::Piece& p : all.pieces) joined += kList.substr(p.begin, p.end - p.begin);
  EXPECT_EQ(joined, kList) << "every line once, in order";
  EXPECT_EQ(all.tally.files, 5u);
  EXPECT_EQ(all.tally.bytes, 6005u);
  EXPECT_EQ(all.tally.unknownSize, 1u);
  EXPECT_EQ(all.tally.newest, "11/14/23") << "a future date is not the newest";
  EXPECT_EQ(listall::AreaTallyText(all.tally), "5 files, 6,005 bytes, 1 of unknown size, newest 11/14/23");
}

TEST(ListArea, AWindowKeepsItsEntriesWithAllTheirContinuationLines) {
  // Seven days: 11/08 to 11/14; the week-old entry, the future one and the
  // invalid date are never new.
  const AreaListing week = ListArea(kList, kToday, DayWindow{kToday - 7, kToday});
  // The window leaves out its first day and includes its last: OLD.ZIP lies exactly on kToday - 7
  // and drops out, EDGE.ZIP on kToday - 6 stays. The "more" piece goes with NEW.ZIP although a
  // heading parts them; headings and empty lines go.
  const std::vector<std::string> want = {
      "entry: " + Entry("NEW.ZIP", "1,000", "11/14/23", "new today") + "\x02 new more\n",
      "more: \x02 new after heading\n",
      "entry: " + Entry("EDGE.ZIP", "5", "11/08/23", "six days"),
  };
  EXPECT_EQ(PieceTexts(week, kList), want);
  EXPECT_EQ(listall::AreaTallyText(week.tally), "2 files, 1,005 bytes, newest 11/14/23");

  const AreaListing today = ListArea(kList, kToday, DayWindow{kToday - 1, kToday});
  EXPECT_EQ(today.tally.files, 1u);
  // With no entry in the window there are no pieces at all, not even for the headings.
  EXPECT_TRUE(ListArea(kList, kToday - 400, DayWindow{kToday - 500, kToday - 400}).pieces.empty());
}

TEST(TallyText, CountsAndTheirWords) {
  // One tally is changed step by step, so each check builds on the fields set before it. Parts
  // with nothing to tell are left out: no unknown sizes, no newest date.
  listall::Tally t;
  EXPECT_EQ(listall::AreaTallyText(t), "0 files, 0 bytes");
  t.files = 1;
  t.bytes = 1;
  EXPECT_EQ(listall::TallyText(t), "1 file, 1 byte");
  t.files = 12;
  t.bytes = 3456789;
  t.unknownSize = 2;
  EXPECT_EQ(listall::TallyText(t), "12 files, 3,456,789 bytes, 2 of unknown size");
  EXPECT_EQ(listall::TotalsText(1000, t), "1,000 areas, 12 files, 3,456,789 bytes, 2 of unknown size");
  // The largest 64-bit value: 20 digits, so the first group has two.
  EXPECT_EQ(listall::Grouped(18446744073709551615ULL), "18,446,744,073,709,551,615");
  // ListTitle takes the number of days by pointer; null asks for the title of the full list, and a
  // 1 is worded without its number.
  const int week = 7, day = 1;
  EXPECT_EQ(listall::ListTitle(2024, 6, 5, nullptr), "All Files As Of 06/05/2024");
  EXPECT_EQ(listall::ListTitle(2024, 6, 5, &week), "New Files Of The Last 7 Days As Of 06/05/2024");
  EXPECT_EQ(listall::ListTitle(2024, 6, 5, &day), "New Files Of The Last Day As Of 06/05/2024");
}

}  // namespace
