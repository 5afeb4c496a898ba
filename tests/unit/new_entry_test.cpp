// The lines of a new entry: which names fit, which dates fit, the entry and
// continuation lines, and that a later TIDYLIST pass changes none of them.

#include "new_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "description.h"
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

constexpr Date kDay{1994, 1, 15};

std::string Show(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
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
std::string TidylistPass(const std::string& list) {
  tidylist::EntryTable table;
  tidylist::TakeListText(common::Bytes(list.begin(), list.end()), table);
  tidylist::LoadList(table, true, true);
  testing_support::TestFile out;
  platform::TextWriter writer(out);
  tidylist::WriteNewList(table, writer);
  writer.Flush();
  return out.written;
}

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

TEST(FitDate, TwoDigitYearsReachFrom1980To2079) {
  struct Case {
    Date in;
    Date written;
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
    const std::string got = FormatEntry(c.name, c.size, c.date, c.description);
    EXPECT_EQ(Show(got), Show(c.want)) << c.what;
  }
}

TEST(FormatEntry, LongDescriptionsAreWrappedAndCutAsTidylistDoes) {
  // Wrapped with break bytes, no line longer than 256 bytes before its line end.
  const std::string words = "falling blocks.  great fun for the whole family, with high scores saved to "
                            "disk and a two player mode";
  EXPECT_EQ(Show(FormatEntry("BLOCKS.ZIP", 9012, {1994, 1, 5}, {words})),
            Show("BLOCKS.ZIP      9,012  01/05/94  Falling Blocks.  Great Fun For The Whole\x02"
                 "Family, With High Scores Saved To Disk\x02"
                 "And A Two Player Mode\r\n"));

  const std::string cut = FormatEntry("A", 12345678, kDay, {std::string(300, 'y')});
  EXPECT_EQ(cut.size(), 256u + 2);
  EXPECT_EQ(cut.substr(254), "yy\r\n");
}

TEST(FormatEntry, RefusesWhatTheFieldsCannotHold) {
  EXPECT_EQ(FormatEntry("A", listadd::kLargestSize + 1, kDay, {"x"}), "");
  EXPECT_EQ(FormatEntry("A", UINT64_MAX, kDay, {"x"}), "");
  EXPECT_NE(FormatEntry("A", listadd::kLargestSize, kDay, {"x"}), "");
  EXPECT_EQ(FormatEntry("TOO LONG.NAME", 1, kDay, {"x"}), "");
  EXPECT_EQ(FormatEntry("", 1, kDay, {"x"}), "");
}

// ---- a later TIDYLIST pass changes nothing ---------------------------------

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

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
    for (uint32_t k = 1; k < digits; ++k) low *= 10, high = high * 10 + 9;
    if (digits == 1) low = 0;
    switch (Below(4)) {
      case 0: return low;
      case 1: return high;
      default: return std::uniform_int_distribution<uint64_t>(low, high)(rng_);
    }
  }

  Date AnyDate() { return {1960 + static_cast<int>(Below(160)), 1 + static_cast<int>(Below(12)), 1 + static_cast<int>(Below(31))}; }

  // A raw description file: words of letters, digits, punctuation, code
  // page 437 (box drawing and letters), tabs, runs of blanks, control bytes
  // and line ends of every kind; short lines mostly, some far too long.
  std::string RawDescription() {
    static const std::string punctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    std::string raw;
    const uint32_t lines = Below(16);
    for (uint32_t l = 0; l < lines; ++l) {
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
      for (uint32_t k = Below(4) == 0 ? Below(300) : Below(60); k > 0; --k) {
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
  int wrapped = 0, eightDigits = 0, cut = 0;
  for (int n = 0; n < kCases; ++n) {
    const std::string name = g.Name();
    const uint64_t size = g.Size();
    const Date date = g.AnyDate();
    const Lines description = n % 4 == 3 ? g.RawLines() : listadd::CleanDescription(g.RawDescription());
    const std::string entry = FormatEntry(name, size, date, description);
    ASSERT_FALSE(entry.empty()) << name << " " << size;
    ASSERT_EQ(Show(TidylistPass(entry)), Show(entry)) << "case " << n;

    // Every line ends in CR LF and holds no other CR, LF or 0x1A.
    size_t lines = 0;
    for (size_t at = 0; at < entry.size(); ++lines) {
      const size_t end = entry.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      const std::string line = entry.substr(at, end - at);
      ASSERT_EQ(line.find_first_of(std::string("\r\n\x1A\0", 4)), std::string::npos) << Show(line);
      if (lines == 0) {
        wrapped += line.find('\x02') != std::string::npos;
        cut += line.size() == 256;
      } else {
        ASSERT_EQ(line.substr(0, 2), "\x02 ");
      }
      at = end + 2;
    }
    EXPECT_EQ(lines, std::max<size_t>(description.size(), 1));
    eightDigits += size >= 10'000'000;
  }
  // The generator reaches every path of the tidying.
  EXPECT_GT(wrapped, kCases / 20);
  EXPECT_GT(eightDigits, kCases / 20);
  EXPECT_GT(cut, 0);
}

}  // namespace
