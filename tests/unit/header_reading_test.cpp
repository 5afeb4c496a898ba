// The configuration's header as TIDYLIST reads it against the way the
// other programs read it: the sort mode, and where the area lines begin.
#include "header_reading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "test_file.h"
#include "text_mode.h"

namespace listchk {
namespace {

// A string literal with every byte, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

TEST(ReadHeader, SortModeAsTidylistReadsIt) {
  struct Case {
    std::string config;
    bool byDate;
  };
  const Case cases[] = {
      {"My BBS\nSysop\nDATE-D\nAREA1\n", true},
      {"My BBS\nSysop\nDATE-A\nAREA1\n", true},
      {"My BBS\nSysop\ndate-a\nAREA1\n", true},
      {"My BBS\nSysop\nDate-D\n", true},
      {"My BBS\nSysop\nNAME\nAREA1\n", false},
      {"My BBS\nSysop\nDATE-D \nAREA1\n", false},
      {"My BBS\nSysop\n DATE-D\nAREA1\n", false},
      {"My BBS\nSysop\nDATE-D", false},  // compared with its line feed
      {Bytes("My BBS\nSysop\nDATE-D\0X\nAREA1\n"), false},  // up to the NUL
      {"My BBS\nSysop\n", false},  // TIDYLIST stops: no sort mode at all
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    const HeaderReading h = ReadHeader(c.config);
    EXPECT_EQ(h.byDate, c.byDate);
    EXPECT_FALSE(h.differs);
  }
}

TEST(ReadHeader, HeaderLinesOverTidylistsBounds) {
  const std::string h48(48, 'h'), h49(49, 'h'), s18(18, 's'), s19(19, 's');
  struct Case {
    std::string what, config, detail;  // empty detail: the tools agree
    bool byDate;
    uint64_t line;  // of the finding
  };
  const Case cases[] = {
      {"every line at its longest", h48 + "\n" + s18 + "\n" + "DATE-D\nAREA1\n", "", true, 0},
      {"line 1 one too long", h49 + "\n" + "Sysop\nDATE-D\nAREA1\n",
       "(line 1: 49 characters, over 48: TIDYLIST's areas begin at line 3, the others' at line 4)", false, 1},
      {"line 2 one too long", "My BBS\n" + s19 + "\nDATE-D\nAREA1\n",
       "(line 2: 19 characters, over 18: TIDYLIST's areas begin at line 3, the others' at line 4)", false, 2},
      {"line 3 too long", "My BBS\nSysop\nDATE-D" + std::string(20, ' ') + "\nAREA1\n",
       "(line 3: 26 characters, over 18: TIDYLIST's areas begin in the middle of line 3, the others' at line 4)",
       false, 3},
      {"line 1 three reads long", std::string(100, 'h') + "\nSysop\nDATE-A\nAREA1\n",
       "(line 1: 100 characters, over 48: TIDYLIST's areas begin in the middle of line 1, the others' at line 4)",
       false, 1},
      {"line 1 over every bound", std::string(160, 'h') + "\nSysop\nDATE-A\nAREA1\n",
       "(line 1: 160 characters, over 48: TIDYLIST's areas begin in the middle of line 1, the others' at line 3)",
       false, 1},
      {"no area lines for the others", h49 + "\nSysop\nDATE-D\n",
       "(line 1: 49 characters, over 48: TIDYLIST's areas begin at line 3, the others find none)", false, 1},
      {"the sort mode as line 3 of TIDYLIST's reading", h49 + "\nDATE-D\nSysop\nAREA1\n",
       "(line 1: 49 characters, over 48: TIDYLIST's areas begin at line 3, the others' at line 4)", true, 1},
      {"TIDYLIST stops within its header", h49 + "\n", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HeaderReading h = ReadHeader(c.config);
    EXPECT_EQ(h.differs, !c.detail.empty());
    EXPECT_EQ(h.detail, c.detail);
    EXPECT_EQ(h.byDate, c.byDate);
    EXPECT_EQ(h.line, c.line);
  }
}

// Bytes from memory, in blocks of a few bytes, for the text-mode reader.
struct MemorySource {
  explicit MemorySource(std::string bytes) : file(std::move(bytes), 7) {}
  testing_support::TestFile file;
};

// What DOS text mode reads of `raw`: every CR dropped, nothing from the first 0x1A on.
std::string TextModeOf(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    if (c == '\x1A') break;
    if (c != '\r') out.push_back(c);
  }
  return out;
}

TEST(ReadHeader, AgreesWithTheReadsItStandsFor) {
  // Random configurations through the real text-mode reads: TIDYLIST's three
  // with 50, 20, 20 (any of them at the end stops it), the others' with 150.
  std::mt19937 rng(11);
  const int lengths[] = {0, 5, 17, 18, 19, 47, 48, 49, 50, 147, 148, 149, 150, 200};
  const char* sortLines[] = {"DATE-D", "date-a", "DATE-A ", "NAME"};
  for (int round = 0; round < 3000; ++round) {
    std::string raw;
    const int lines = std::uniform_int_distribution<int>(0, 5)(rng);
    for (int k = 0; k < lines; ++k) {
      if (rng() % 4 == 0) {
        raw += sortLines[rng() % 4];
      } else {
        raw.append(static_cast<size_t>(lengths[rng() % 14]), static_cast<char>('a' + k));
      }
      if (rng() % 8 != 0) raw += rng() % 2 ? "\r\n" : "\n";
    }
    if (rng() % 10 == 0) raw.insert(rng() % (raw.size() + 1), "\x1A");

    const std::string config = TextModeOf(raw);

    char buffer[152];
    MemorySource forTidylist(raw);
    platform::TextReader tidylist(forTidylist.file);
    long taken = 0;
    bool stopped = false, byDate = false;
    const int bounds[3] = {50, 20, 20};
    for (int k = 0; k < 3 && !stopped; ++k) {
      const long n = tidylist.ReadLine(buffer, bounds[k]);
      stopped = n == 0;
      taken += n;
      if (k == 2 && !stopped) {
        const std::string sort(buffer, strnlen(buffer, static_cast<size_t>(n)));
        byDate = sort == "DATE-D\n" || sort == "date-a\n" || sort == "DATE-A\n";
      }
    }
    MemorySource forOthers(raw);
    platform::TextReader others(forOthers.file);
    long skipped = 0;
    for (int k = 0; k < 3; ++k) skipped += others.ReadLine(buffer, 150);

    SCOPED_TRACE(raw);
    const HeaderReading h = ReadHeader(config);
    EXPECT_EQ(h.differs, !stopped && taken != skipped);
    EXPECT_EQ(h.byDate, byDate);
    EXPECT_EQ(h.detail.empty(), !h.differs);
    for (char c : h.detail) EXPECT_TRUE(c >= 0x20 && c <= 0x7E);
  }
}

TEST(ReadHeader, FourReadsOfTheStartAreEnough) {
  // LISTCHK hands over only the header and the start of the first area line.
  const std::string config = std::string(49, 'h') + "\nSysop\nDATE-D\n" + std::string(200, 'a') + "\nB\n";
  const std::string start = config.substr(0, 50 + 6 + 7 + 149);
  EXPECT_EQ(ReadHeader(start).detail, ReadHeader(config).detail);
  EXPECT_TRUE(ReadHeader(start).differs);
}

}  // namespace
}  // namespace listchk
