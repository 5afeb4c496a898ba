// The lines of a new entry: which names fit, which dates fit, the entry and
// continuation lines, and that a later TIDYLIST pass changes none of them.

#include "new_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "clean_description.h"
#include "load_list.h"
#include "test_file.h"
#include "write_entries.h"
#include "process_area.h"

namespace {

using listadd::Date;
using listadd::DateFit;
using listadd::FitDate;
using listadd::FormatEntry;
using listadd::IsDosName;
using Lines = std::vector<std::string>;

// The date of the cases that test something else; the expected lines show it as 01/15/94.
constexpr Date kDay{1994, 1, 15};

// Maps bytes to text one to one: printable ASCII stands for itself, anything else and the
// backslash become \xNN. Two strings therefore show alike just when their bytes are equal, so the
// checks can compare shown text instead of raw bytes. For 0xB3, c >> 4 is 11 and picks 'B', c & 15
// is 3 and picks '3'.
std::string Show(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The byte has to be unsigned: as a signed char 0xB3 would be negative, and hex[c >> 4] would
  // index before the table.
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// What a TIDYLIST run makes of these list bytes: read in text mode (CRs
// dropped, nothing from a 0x1A on), each line filed and tidied by the
// loader, the entries written back with CR LF.
std::string TidylistPass(const std::string& list, bool capitalize = true) {
  tidylist::EntryTable table;
  tidylist::TakeListText(common::Bytes(list.begin(), list.end()), table);
  tidylist::LoadList(table, true, capitalize);
  testing_support::TestFile out;
  platform::TextWriter writer(out);
  tidylist::WriteNewList(table, writer);
  writer.Flush();
  return out.written;
}

// The limits are one to eight characters, then, if there is a dot, one to three more and no second
// dot. "12345678.123" just fits, "123456789" is one too long, and "GAME." has a dot with nothing
// behind it. Either letter case is accepted; blanks, control bytes and bytes from 0x7F up are not.
TEST(IsDosName, NamesThatFitTheNameField) {
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"A", true},           {"GAME.ZIP", true},     {"game.zip", true},     {"12345678.123", true},
      {"NOEXT", true},       {"A.B", true},          {"!#$%&'()", true},     {"-@^_`{}~.!#$", true},
      {"MiXeD.ZiP", true},   {"", false},            {".ZIP", false},        {"GAME.", false},
      {"123456789", false},  {"GAME.ZIPX", false},   {"123456789.ZIP", false}, {"A.B.C", false},
      {"GAME..ZIP", false},  {"MY GAME.ZIP", false}, {"G\xC4ME.ZIP", false}, {"GAME.Z\xFF", false},
      {"A+B.ZIP", false},    {"A,B.ZIP", false},     {"A;B", false},         {"A=B", false},
      {"A[1].ZIP", false},   {"A*.ZIP", false},      {"A?.ZIP", false},      {"DIR\\A.ZIP", false},
      {"DIR/A.ZIP", false},  {"A\"B", false},        {"A<B", false},         {"A|B", false},
      {std::string("A\0B", 3), false}, {"A\tB", false}, {"A\x7F", false},     {"A.\x01", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDosName(c.name), c.valid) << Show(c.name);
}

// Two digits name one year each in a window of a hundred: 80 is 1980 and 79 is 2079. A date
// outside is moved to the nearest end as a whole, not just in its year: 1979-12-31 becomes
// 1980-01-01, and 2106-02-07 becomes 2079-12-31.
TEST(FitDate, TwoDigitYearsReachFrom1980To2079) {
  struct Case {
    Date in;
    Date written;
    // Tells a moved date from one that was in range to begin with, and to which side it lay.
    DateFit fit;
  } cases[] = {
      {{1980, 1, 1}, {1980, 1, 1}, DateFit::Fits},          {{2079, 12, 31}, {2079, 12, 31}, DateFit::Fits},
      {{1999, 12, 31}, {1999, 12, 31}, DateFit::Fits},      {{2000, 2, 29}, {2000, 2, 29}, DateFit::Fits},
      {{1979, 12, 31}, {1980, 1, 1}, DateFit::BeforeRange}, {{1970, 1, 1}, {1980, 1, 1}, DateFit::BeforeRange},
      {{2080, 1, 1}, {2079, 12, 31}, DateFit::AfterRange},  {{2106, 2, 7}, {2079, 12, 31}, DateFit::AfterRange},
  };
  for (const Case& c : cases) {
    const listadd::FittedDate got = FitDate(c.in);
    EXPECT_EQ(got.fit, c.fit) << c.in.year;
    EXPECT_EQ(got.date.year, c.written.year);
    EXPECT_EQ(got.date.month, c.written.month);
    EXPECT_EQ(got.date.day, c.written.day);
  }
}

TEST(FormatEntry, EntryAndContinuationLines) {
  struct Case {
    const char* what;
    std::string name;
    uint64_t size;
    Date date;
    Lines description;
    std::string want;
  } cases[] = {
      {"name upper-cased and padded, comma at 17, description from 33, capitalized",
       "game.zip", 12345, kDay, {"a nice game (for kids), o'clock"},
       "GAME.ZIP       12,345  01/15/94  A Nice Game (For Kids), O'clock\r\n"},
      {"further lines are continuation lines; an empty one is the break byte and a blank",
       "GAME.ZIP", 12345, kDay, {"first", "", "the best (and only) one", "\xB3 box \xB3"},
       "GAME.ZIP       12,345  01/15/94  First\r\n\x02 \r\n\x02 The Best (And Only) One\r\n\x02 \xB3 Box \xB3\r\n"},
      {"no description: the placeholder", "A", 0, {2001, 9, 9}, {},
       "A                ,  0  09/09/01  No Description Available\r\n"},
      {"an empty first line: nothing after the date", "A", 5, kDay, {"", "then this"},
       "A                ,  5  01/15/94\r\n\x02 Then This\r\n"},
      {"seven digits", "A", 9999999, kDay, {"x"}, "A            9999,999  01/15/94  X\r\n"},
      {"eight digits: no comma", "BIG.ISO", 12345678, kDay, {"x"}, "BIG.ISO      12345678  01/15/94  X\r\n"},
      {"eight digits: no wrapping either",
       "BIG.ISO", 99999999, kDay, {std::string(20, 'a') + " " + std::string(60, 'b') + " end"},
       "BIG.ISO      99999999  01/15/94  A" + std::string(19, 'a') + " B" + std::string(59, 'b') + " End\r\n"},
      {"a date outside the list's years", "OLD.TXT", 100, {1975, 6, 1}, {"x"},
       "OLD.TXT          ,100  01/01/80  X\r\n"},
      {"a date after them", "NEW.TXT", 100, {2090, 6, 1}, {"x"}, "NEW.TXT          ,100  12/31/79  X\r\n"},
      {"control bytes left in a line become blanks, tabs stay",
       "A", 1, kDay, {std::string("a\rb\nc\x1A" "d\0e\tf", 11), "x\x7Fy"},
       "A                ,  1  01/15/94  A B C D E\tF\r\n\x02 X Y\r\n"},
  };
  for (const Case& c : cases) {
    const listadd::NewEntry got = FormatEntry(c.name, c.size, c.date, c.description);
    EXPECT_EQ(Show(got.lines), Show(c.want)) << c.what;
    EXPECT_FALSE(got.textLeftOut) << c.what;
  }
}

// The lines of an entry: the entry line's description from offset 33 on,
// each continuation line's from offset 2 on.
std::vector<std::string> EntryLines(const std::string& entry) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < entry.size();) {
    const size_t end = entry.find("\r\n", at);
    lines.push_back(entry.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The words of the description that an entry holds, break bytes taken for blanks.
std::vector<std::string> WordsOfEntry(const std::string& entry) {
  std::string text;
  const std::vector<std::string> lines = EntryLines(entry);
  for (size_t k = 0; k < lines.size(); ++k) text += (k == 0 ? lines[k].substr(std::min<size_t>(33, lines[k].size())) : lines[k].substr(2)) + " ";
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\x02') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}
std::vector<std::string> WordsOf(const Lines& lines) {
  std::string all = "x" + std::string(32, ' ');
  for (size_t k = 0; k < lines.size(); ++k) all += (k ? "\x02 " : "") + lines[k] + "\r\n";
  return WordsOfEntry(all);
}

TEST(FormatEntry, LongDescriptionsAreWrappedAsTidylistWrapsThem) {
  const std::string words = "falling blocks.  great fun for the whole family, with high scores saved to "
                            "disk and a two player mode";
  EXPECT_EQ(Show(FormatEntry("BLOCKS.ZIP", 9012, {1994, 1, 5}, {words}).lines),
            Show("BLOCKS.ZIP      9,012  01/05/94  Falling Blocks.  Great Fun For The Whole\x02"
                 "Family, With High Scores Saved To Disk\x02"
                 "And A Two Player Mode\r\n"));
}

// Nothing is cut: what would pass TIDYLIST's 256 bytes of an entry line, and
// every description line longer than a continuation line's 79 bytes, goes on
// in continuation lines, broken at a blank where there is one.
TEST(FormatEntry, NothingIsCut) {
  std::string real;  // words of 1 to 9 letters, 252 bytes in all
  for (int k = 0; real.size() < 252; ++k) real += (k ? " " : "") + std::string(1 + k * 7 % 9, static_cast<char>('a' + k % 26));
  real.resize(252);
  real.back() = 'x';
  const std::string noBlank(224, 'z');
  std::string continuation;
  for (int k = 0; continuation.size() < 300; ++k) continuation += "word" + std::to_string(k) + " ";
  continuation.resize(300);
  const std::string huge = [] {
    std::string s;
    while (s.size() < 5001) s += "abcdefghij ";
    return s.substr(0, 5001);
  }();
  struct Case {
    const char* what;
    uint64_t size;
    Lines description;
    size_t lines;  // written
    bool leftOut;
  } cases[] = {
      {"a first line of 252 bytes", 9012, {real}, 2, false},
      {"a first line of 252 bytes, an eight-digit size: no wrapping", 12345678, {real}, 2, false},
      {"a first line of 224 bytes without a blank", 9012, {noBlank}, 2, false},
      {"a first line of exactly the 223 bytes that fit", 9012, {std::string(223, 'f')}, 1, false},
      {"a continuation line of 300 bytes", 9012, {"first", continuation}, 5, false},
      {"a continuation line of 5,001 bytes: 30 lines, the rest left out", 9012, {"first", huge}, 30, true},
      {"19 lines of 79 bytes after the first: two each, 30 in all",
       9012, Lines(20, std::string(39, 'q') + " " + std::string(39, 'r')), 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const listadd::NewEntry entry = FormatEntry("LONG.ZIP", c.size, kDay, c.description, false);
    const std::vector<std::string> lines = EntryLines(entry.lines);
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(entry.textLeftOut, c.leftOut);
    EXPECT_LE(lines[0].size(), 256u);
    for (size_t k = 1; k < lines.size(); ++k) {
      EXPECT_LE(lines[k].size(), 79u) << Show(lines[k]);
      EXPECT_NE(lines[k].back(), ' ') << Show(lines[k]);
    }
    const std::vector<std::string> written = WordsOfEntry(entry.lines), given = WordsOf(c.description);
    if (!c.leftOut) {
      // Every word, and every byte but the blanks at the breaks.
      if (c.description[0] != noBlank) {
        EXPECT_EQ(written, given);
      }
    } else {
      ASSERT_LT(written.size(), given.size());
      EXPECT_EQ(written, std::vector<std::string>(given.begin(), given.begin() + static_cast<long>(written.size())));
    }
    EXPECT_EQ(Show(TidylistPass(entry.lines, false)), Show(entry.lines));
  }

  // The line without a blank is broken hard: 223 bytes on the entry line, one on the next.
  const std::vector<std::string> hard = EntryLines(FormatEntry("A", 1, kDay, {noBlank}, false).lines);
  ASSERT_EQ(hard.size(), 2u);
  EXPECT_EQ(hard[0].substr(33), noBlank.substr(0, 223));
  EXPECT_EQ(hard[1], "\x02 z");
  // Broken at the last blank within the 79 bytes, hard where there is none.
  EXPECT_EQ(Show(FormatEntry("A", 1, kDay, {"x", std::string(70, 'a') + " " + std::string(20, 'b'), std::string(80, 'c')}, false).lines),
            Show("A                ,  1  01/15/94  x\r\n\x02 " + std::string(70, 'a') + "\r\n\x02 " + std::string(20, 'b') +
                 "\r\n\x02 " + std::string(77, 'c') + "\r\n\x02 ccc\r\n"));
}

// /NC: the new entry keeps the letter case of its description, wrapped all the same.
TEST(FormatEntry, WithoutCapitalizing) {
  const std::string art = "bRAINLEZ cODERS present diP v1.0 - see http://example.org/dip for the whole story of it";
  EXPECT_EQ(Show(FormatEntry("dip.zip", 1234, kDay, {art, "greetz to all"}, false).lines),
            Show("DIP.ZIP         1,234  01/15/94  bRAINLEZ cODERS present diP v1.0 - see\x02"
                 "http://example.org/dip for the whole\x02story of it\r\n\x02 greetz to all\r\n"));
  EXPECT_EQ(Show(FormatEntry("dip.zip", 1234, kDay, {}, false).lines),
            Show("DIP.ZIP         1,234  01/15/94  No Description Available\r\n"));
}

TEST(FormatEntry, RefusesWhatTheFieldsCannotHold) {
  EXPECT_EQ(FormatEntry("A", listadd::kLargestSize + 1, kDay, {"x"}).lines, "");
  EXPECT_EQ(FormatEntry("A", UINT64_MAX, kDay, {"x"}).lines, "");
  EXPECT_NE(FormatEntry("A", listadd::kLargestSize, kDay, {"x"}).lines, "");
  EXPECT_EQ(FormatEntry("TOO LONG.NAME", 1, kDay, {"x"}).lines, "");
  EXPECT_EQ(FormatEntry("", 1, kDay, {"x"}).lines, "");
}

// ---- a later TIDYLIST pass changes nothing ---------------------------------

class Generator {
 public:
  // A fixed seed repeats the same cases on a given standard library. What uniform_int_distribution
  // draws is left to the implementation, so another library may give other cases.
  explicit Generator(uint32_t seed) : rng_(seed) {}

  // Gives 0 to n - 1. n must be at least 1, since n - 1 wraps around for 0.
  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

  // Builds names inside the limits of IsDosName, one to eight bytes and for three in four an
  // extension of one to three, so FormatEntry has no reason to refuse them.
  std::string Name() {
    static const std::string bytes =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'()-@^_`{}~";
    std::string name;
    for (uint32_t k = 1 + Below(8); k > 0; --k) name += bytes[Below(static_cast<uint32_t>(bytes.size()))];
    if (Below(4) != 0) {
      name += '.';
      for (uint32_t k = 1 + Below(3); k > 0; --k) name += bytes[Below(static_cast<uint32_t>(bytes.size()))];
    }
    return name;
  }

  // Every digit count equally often, its smallest and largest value among them.
  uint64_t Size() {
    const uint32_t digits = 1 + Below(8);
    uint64_t low = 1, high = 9;
    // For three digits low goes 1, 10, 100 and high goes 9, 99, 999.
    for (uint32_t k = 1; k < digits; ++k) low *= 10, high = high * 10 + 9;
    // Lets a size of 0 occur, which has one digit too.
    if (digits == 1) low = 0;
    switch (Below(4)) {
      case 0: return low;
      case 1: return high;
      default: return std::uniform_int_distribution<uint64_t>(low, high)(rng_);
    }
  }

  // Years run from 1960 to 2119 and so leave the list's range on both sides. The day is drawn
  // without regard to the month, so a February 31 can come up.
  Date AnyDate() { return {1960 + static_cast<int>(Below(160)), 1 + static_cast<int>(Below(12)), 1 + static_cast<int>(Below(31))}; }

  // A raw description file: words of letters, digits, punctuation, code
  // page 437 (box drawing and letters), tabs, runs of blanks, control bytes
  // and line ends of every kind; short lines mostly, some far too long.
  std::string RawDescription() {
    static const std::string punctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    std::string raw;
    const uint32_t lines = Below(16);
    for (uint32_t l = 0; l < lines; ++l) {
      // One line in eight has 60 to 319 bytes, enough to need wrapping or cutting; the others have
      // at most 49.
      const uint32_t length = Below(8) == 0 ? 60 + Below(260) : Below(50);
      for (uint32_t k = 0; k < length; ++k) {
        const uint32_t pick = Below(100);
        if (pick < 50) raw += static_cast<char>((Below(2) ? 'a' : 'A') + Below(26));
        else if (pick < 65) raw += ' ';
        else if (pick < 70) raw += static_cast<char>('0' + Below(10));
        else if (pick < 80) raw += punctuation[Below(static_cast<uint32_t>(punctuation.size()))];
        else if (pick < 88) raw += static_cast<char>(0xB0 + Below(0x30));  // box drawing
        else if (pick < 93) raw += static_cast<char>(0x80 + Below(0x80));
        else if (pick < 96) raw += '\t';
        else raw += static_cast<char>(Below(2) ? Below(0x20) : 0x7F);  // control, line ends and 0x1A too
      }
      static const char* ends[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
      raw += ends[Below(4)];
    }
    return raw;
  }

  // Lines handed over without cleaning, as a careless caller might.
  Lines RawLines() {
    Lines lines;
    for (uint32_t l = Below(12); l > 0; --l) {
      std::string line;
      const uint32_t length = Below(40) == 0 ? Below(3000) : Below(4) == 0 ? Below(300) : Below(60);
      for (uint32_t k = length; k > 0; --k) {
        const uint32_t pick = Below(10);
        line += pick < 2 ? ' ' : pick < 3 ? static_cast<char>(Below(256)) : static_cast<char>('a' + Below(26));
      }
      lines.push_back(line);
    }
    return lines;
  }

 private:
  std::mt19937 rng_;
};

TEST(FormatEntry, ATidylistPassChangesNoByteOfAnyNewEntry) {
  Generator g(20260922);
  constexpr int kCases = 20000;
  int wrapped = 0, eightDigits = 0, broken = 0, leftOut = 0, plain = 0;
  for (int n = 0; n < kCases; ++n) {
    const std::string name = g.Name();
    const uint64_t size = g.Size();
    const Date date = g.AnyDate();
    const Lines description = n % 4 == 3 ? g.RawLines() : listadd::CleanDescription(g.RawDescription());
    // With /NC on both sides as well.
    const bool capitalize = n % 3 != 0;
    plain += !capitalize;
    const listadd::NewEntry entry = FormatEntry(name, size, date, description, capitalize);
    ASSERT_FALSE(entry.lines.empty()) << name << " " << size;
    ASSERT_EQ(Show(TidylistPass(entry.lines, capitalize)), Show(entry.lines)) << "case " << n;

    // Every line ends in CR LF and holds no other CR, LF or 0x1A; no more
    // than 30 lines, none past 79 bytes but the entry line.
    size_t lines = 0;
    for (size_t at = 0; at < entry.lines.size(); ++lines) {
      const size_t end = entry.lines.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      const std::string line = entry.lines.substr(at, end - at);
      ASSERT_EQ(line.find_first_of(std::string("\r\n\x1A\0", 4)), std::string::npos) << Show(line);
      if (lines == 0) {
        wrapped += line.find('\x02') != std::string::npos;
        ASSERT_LE(line.size(), 256u);
      } else {
        ASSERT_EQ(line.substr(0, 2), "\x02 ");
        ASSERT_LE(line.size(), 79u);
      }
      at = end + 2;
    }
    ASSERT_LE(lines, listadd::kMaxEntryLines);
    if (!entry.textLeftOut) {
      EXPECT_GE(lines, std::max<size_t>(description.size(), 1));
    }
    broken += lines > std::max<size_t>(description.size(), 1);
    leftOut += entry.textLeftOut;
    eightDigits += size >= 10'000'000;
  }
  // The generator reaches every path of the tidying and the breaking.
  EXPECT_GT(wrapped, kCases / 20);
  EXPECT_GT(eightDigits, kCases / 20);
  EXPECT_GT(broken, kCases / 20);
  EXPECT_GT(leftOut, 0);
  EXPECT_GT(plain, kCases / 4);
}

}  // namespace
