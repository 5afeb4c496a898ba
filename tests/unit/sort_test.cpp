// Unit tests of sorting: the name and date keys, the exact order the middle
// pivot quicksort leaves (equal keys included), the bounded recursion depth,
// and SortEntries (texts, untouched lines, records moving whole).
//
// The order of equal keys is checked against a literal model of the
// quicksort below, which also logs its exchanges and its recursion depth.

#include "sort.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console.h"
#include "entry_table.h"
#include "sort_mode.h"

namespace {

using tidylist::Entry;
using tidylist::EntryTable;
using tidylist::MakeDateKey;
using tidylist::MakeNameKey;
using tidylist::SortMode;

constexpr SortMode kAllModes[] = {SortMode::Name, SortMode::DateAscending, SortMode::DateDescending};

const char* ModeName(SortMode mode) {
  switch (mode) {
    case SortMode::Name: return "Name";
    case SortMode::DateAscending: return "DateAscending";
    case SortMode::DateDescending: return "DateDescending";
  }
  return "?";
}

// ---- building tables -------------------------------------------------------

// An entry line with its fields where the list keeps them: name at 0..11,
// size at 13..20, MM/DD/YY at 23..30, description from 32.
std::string EntryLine(std::string_view name, std::string_view date, std::string_view desc = "A file") {
  std::string s(name);
  s.resize(12, ' ');
  s += "   12,345  ";
  s += date;
  s += ' ';
  s += desc;
  s += '\n';
  return s;
}

// A table whose entries are the given lines, in this order, laid out one
// after another in the text as the loader leaves them.
EntryTable MakeTable(const std::vector<std::string>& lines) {
  EntryTable table;
  for (const std::string& line : lines) {
    Entry e;
    e.lineOffset = table.text.size();
    e.lineLength = static_cast<uint32_t>(line.size());
    table.text.insert(table.text.end(), line.begin(), line.end());
    table.file.push_back(e);
  }
  return table;
}

// Original (0-based) positions of the entries, in their present order;
// offsets grow with the original position.
std::vector<int> Positions(const EntryTable& table, const std::vector<uint64_t>& originalOffsets) {
  std::vector<int> out;
  for (const Entry& e : table.file) {
    auto it = std::lower_bound(originalOffsets.begin(), originalOffsets.end(), e.lineOffset);
    out.push_back(static_cast<int>(it - originalOffsets.begin()));
  }
  return out;
}

std::vector<uint64_t> Offsets(const EntryTable& table) {
  std::vector<uint64_t> out;
  for (const Entry& e : table.file) out.push_back(e.lineOffset);
  return out;
}

// The name field of each entry, up to its first blank or line feed.
std::vector<std::string> Names(const EntryTable& table) {
  std::vector<std::string> out;
  for (const Entry& e : table.file) {
    std::string_view line(reinterpret_cast<const char*>(table.line(e)), e.lineLength);
    out.emplace_back(line.substr(0, std::min(line.find_first_of(" \n"), line.size())));
  }
  return out;
}

// Writes `value` as `width` decimal digits.
void PutDigits(uint8_t* at, int value, int width) {
  for (int k = width - 1; k >= 0; --k, value /= 10) at[k] = static_cast<uint8_t>('0' + value % 10);
}

bool IsDate(SortMode mode) { return mode != SortMode::Name; }

void MakeKeys(EntryTable& table, SortMode mode) {
  for (Entry& e : table.file) (IsDate(mode) ? MakeDateKey : MakeNameKey)(table.line(e), e.lineLength, e.key);
}

void SortRecords(Entry* entries, int64_t count, SortMode mode) {
  switch (mode) {
    case SortMode::Name: tidylist::SortName(entries, count); break;
    case SortMode::DateAscending: tidylist::SortDateA(entries, count); break;
    case SortMode::DateDescending: tidylist::SortDateD(entries, count); break;
  }
}

// Runs SortEntries and returns what it printed.
std::string SortAndCapture(EntryTable& table, SortMode mode) {
  testing::internal::CaptureStdout();
  tidylist::SortEntries(table, mode);
  dos::ConsoleFlush();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// ---- a literal model of the quicksort ---------------------------------------

struct Model {
  explicit Model(SortMode mode) : bytes(IsDate(mode) ? 9 : 12), descending(mode == SortMode::DateDescending) {}

  bool Before(const uint8_t* a, const uint8_t* b) const {
    const int c = std::memcmp(a, b, bytes);
    return descending ? c > 0 : c < 0;
  }

  void Quick(std::vector<Entry>& e, int64_t lo, int64_t hi, int depth = 1) {
    maxDepth = std::max(maxDepth, depth);
    int64_t i = lo, j = hi;
    uint8_t pivot[16];
    std::memcpy(pivot, e[static_cast<size_t>((lo + hi) / 2)].key, sizeof pivot);
    do {
      while (Before(e[static_cast<size_t>(i)].key, pivot)) ++i;
      while (Before(pivot, e[static_cast<size_t>(j)].key)) --j;
      if (i <= j) {
        exchanges.emplace_back(i, j);
        std::swap(e[static_cast<size_t>(i)], e[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) Quick(e, lo, j, depth + 1);
    if (i < hi) Quick(e, i, hi, depth + 1);
  }

  void Sort(std::vector<Entry>& e) {
    if (e.size() > 1) Quick(e, 0, static_cast<int64_t>(e.size()) - 1);
  }

  size_t bytes;
  bool descending;
  std::vector<std::pair<int64_t, int64_t>> exchanges;
  int maxDepth = 0;
};

// ---- worked examples -------------------------------------------------------

TEST(SortOrder, NameExampleGivesItsExchangesAndOrder) {
  EntryTable table = MakeTable({EntryLine("PAINT.ZIP", "01/01/94"), EntryLine("CHESS.ZIP", "01/01/94"),
                                EntryLine("MODEM.ZIP", "01/01/94"), EntryLine("ZIPLIST.TXT", "01/01/94"),
                                EntryLine("ANSI.ZIP", "01/01/94")});
  MakeKeys(table, SortMode::Name);

  // The model makes exactly these exchanges: 0 and 4, 2 with itself, then 0
  // with itself in the call for 0..1, and 3 and 4 in the call for 3..4.
  Model model(SortMode::Name);
  std::vector<Entry> copy = table.file;
  model.Sort(copy);
  const std::vector<std::pair<int64_t, int64_t>> exchanges = {{0, 4}, {2, 2}, {0, 0}, {3, 4}};
  EXPECT_EQ(model.exchanges, exchanges);

  tidylist::SortName(table.file.data(), 5);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"ANSI.ZIP", "CHESS.ZIP", "MODEM.ZIP", "PAINT.ZIP", "ZIPLIST.TXT"}));
  for (size_t k = 0; k < copy.size(); ++k) EXPECT_EQ(table.file[k].lineOffset, copy[k].lineOffset);
}

TEST(SortOrder, DateExampleGivesBothOrders) {
  const std::vector<std::string> lines = {EntryLine("CHESS.ZIP", "12/25/93"), EntryLine("GAMES.ZIP", "01/05/94"),
                                          EntryLine("UTIL.ZIP", "06/30/93"), EntryLine("NEWS.TXT", "01/05/94"),
                                          EntryLine("CAL2000.ZIP", "03/01/00")};
  struct Case {
    SortMode mode;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {SortMode::DateAscending, {"UTIL.ZIP", "CHESS.ZIP", "NEWS.TXT", "GAMES.ZIP", "CAL2000.ZIP"}},
      {SortMode::DateDescending, {"CAL2000.ZIP", "NEWS.TXT", "GAMES.ZIP", "CHESS.ZIP", "UTIL.ZIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ModeName(c.mode));
    EntryTable table = MakeTable(lines);
    SortAndCapture(table, c.mode);
    EXPECT_EQ(Names(table), c.names);
  }
}

// ---- equal keys ------------------------------------------------------------

// Keys equal in every mode: the names agree in their first 12 bytes and
// differ only behind them, and the dates are the same.
TEST(SortOrder, EqualKeysComeOutInTheQuicksortsOrder) {
  const std::vector<std::vector<int>> expected = {
      {1, 0},           // two entries: 2, 1
      {2, 1, 0},        // three: 3, 2, 1
      {2, 3, 0, 1},     // four: 3, 4, 1, 2
      {3, 4, 2, 0, 1},  // five: 4, 5, 3, 1, 2
  };
  for (SortMode mode : kAllModes) {
    for (const std::vector<int>& want : expected) {
      SCOPED_TRACE(std::string(ModeName(mode)) + ", " + std::to_string(want.size()) + " entries");
      std::vector<std::string> lines;
      for (size_t k = 0; k < want.size(); ++k) {
        std::string line = EntryLine("SAMENAME.ZIP", "07/04/95", "Copy " + std::to_string(k));
        line[12] = static_cast<char>('a' + k);  // behind the 12-byte name field
        lines.push_back(line);
      }
      EntryTable table = MakeTable(lines);
      const std::vector<uint64_t> offsets = Offsets(table);
      SortAndCapture(table, mode);
      EXPECT_EQ(Positions(table, offsets), want);
    }
  }
}

// Many small tables full of equal keys, against the model: the order must be
// the one the stated steps give, however the implementation arranges its
// recursion.
TEST(SortOrder, MatchesTheModelOnTablesWithManyEqualKeys) {
  std::mt19937 rng(1995);
  const char* names[] = {"A.ZIP", "B.ZIP", "C.ZIP", "B.ZIPX"};
  const char* dates[] = {"01/05/94", "12/25/93", "03/01/00", "01-05-94", "01/05/94"};
  for (int round = 0; round < 400; ++round) {
    const size_t count = 1 + rng() % 40;
    std::vector<std::string> lines;
    for (size_t k = 0; k < count; ++k) lines.push_back(EntryLine(names[rng() % 4], dates[rng() % 5]));
    for (SortMode mode : kAllModes) {
      EntryTable table = MakeTable(lines);
      MakeKeys(table, mode);
      std::vector<Entry> expected = table.file;
      Model(mode).Sort(expected);
      SortRecords(table.file.data(), static_cast<int64_t>(count), mode);
      std::vector<uint64_t> want;
      for (const Entry& e : expected) want.push_back(e.lineOffset);
      ASSERT_EQ(Offsets(table), want) << ModeName(mode) << ", round " << round;
    }
  }
}

// ---- keys ------------------------------------------------------------------

TEST(NameKey, OrdersBytesWithoutFolding) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // in the order expected after sorting
  };
  const Case cases[] = {
      {"blank, full stop, digit, capital, small",
       {EntryLine(" LEADING.ZIP", "01/01/94"), EntryLine("A.ZIP", "01/01/94"), EntryLine("A1.ZIP", "01/01/94"),
        EntryLine("AB.ZIP", "01/01/94"), EntryLine("Z.ZIP", "01/01/94"), EntryLine("a.zip", "01/01/94")}},
      // A line without a line feed ends the key earliest, then the line feed
      // (0x0A) comes before the full stop.
      {"short names", {"README", "README\n", EntryLine("README.TXT", "01/01/94")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> want = c.lines;
    std::vector<std::string> input(want.rbegin(), want.rend());
    std::rotate(input.begin(), input.begin() + 1, input.end());
    for (const std::vector<std::string>& lines : {input, want}) {
      EntryTable table = MakeTable(lines);
      SortAndCapture(table, SortMode::Name);
      std::vector<std::string> got;
      for (const Entry& e : table.file) got.emplace_back(reinterpret_cast<const char*>(table.line(e)), e.lineLength);
      EXPECT_EQ(got, want);
    }
  }
}

TEST(NameKey, TakesTwelveBytesOrTheWholeShortLineAndEndsAtNul) {
  struct Case {
    std::string line;
    std::string key;  // 16 bytes
  };
  const Case cases[] = {
      {EntryLine("PKZ204G.EXE", "01/01/94"), std::string("PKZ204G.EXE \0\0\0\0", 16)},
      {"LONGNAME.ZIPX more", std::string("LONGNAME.ZIP\0\0\0\0", 16)},
      {"README\n", std::string("README\n\0\0\0\0\0\0\0\0\0", 16)},
      {"R", std::string("R\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)},
      {"", std::string(16, '\0')},
      {std::string("AB\0CD.ZIP   X", 13), std::string("AB\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)},
  };
  for (const Case& c : cases) {
    // Exactly the line's bytes on the heap, so that reading past it is caught.
    std::unique_ptr<uint8_t[]> line(new uint8_t[c.line.size() + (c.line.empty() ? 1 : 0)]);
    std::memcpy(line.get(), c.line.data(), c.line.size());
    uint8_t key[16];
    std::memset(key, 0xA5, sizeof key);
    MakeNameKey(line.get(), static_cast<uint32_t>(c.line.size()), key);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), 16), c.key) << c.line;
  }
}

TEST(DateKey, IsCenturyThenYearSeparatorMonthSeparatorDay) {
  struct Case {
    const char* date;
    std::string key;  // 9 bytes
  };
  const Case cases[] = {
      {"12/25/93", "193/12/25"}, {"03/01/00", "200/03/01"}, {"12/31/79", "279/12/31"},
      {"01/01/80", "180/01/01"}, {"12-31-93", "193-12-31"}, {"01/01/ 5", "1 5/01/01"},
      {"01/01/7A", "17A/01/01"}, {"01/01/A0", "1A0/01/01"},
  };
  for (const Case& c : cases) {
    const std::string line = EntryLine("FILE.ZIP", c.date);
    uint8_t key[16];
    std::memset(key, 0xA5, sizeof key);
    MakeDateKey(reinterpret_cast<const uint8_t*>(line.data()), static_cast<uint32_t>(line.size()), key);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), 9), c.key) << c.date;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key) + 9, 7), std::string(7, '\0')) << c.date;
  }
}

// Each pair: the first sorts before the second in ascending order and after
// it in descending order.
TEST(DateKey, OrdersYearFirstThenSeparatorsAndCentury) {
  struct Case {
    const char* earlier;
    const char* later;
  };
  const Case cases[] = {
      {"12/31/92", "01/01/93"},  // the year decides first
      {"12-31-93", "01/05/93"},  // a hyphen is smaller than a slash
      {"12/25/93", "03/01/00"},  // 00 is the year 2000
      {"12/31/99", "01/01/79"},  // 79 is still the 2000s
      {"01/01/80", "12/31/99"},  // 80 is the 1980s
      {"12/31/7A", "01/01/00"},  // a year that is not two digits stays with the 1900s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.earlier) + " before " + c.later);
    for (SortMode mode : {SortMode::DateAscending, SortMode::DateDescending}) {
      EntryTable table = MakeTable({EntryLine("LATER.ZIP", c.later), EntryLine("EARLIER.ZIP", c.earlier),
                                    EntryLine("LATER.ZIP", c.later)});
      SortAndCapture(table, mode);
      const std::vector<std::string> want = mode == SortMode::DateAscending
                                                ? std::vector<std::string>{"EARLIER.ZIP", "LATER.ZIP", "LATER.ZIP"}
                                                : std::vector<std::string>{"LATER.ZIP", "LATER.ZIP", "EARLIER.ZIP"};
      EXPECT_EQ(Names(table), want) << ModeName(mode);
    }
  }
  // The same date is the same key, whatever else the lines hold.
  uint8_t a[16], b[16];
  const std::string one = EntryLine("ONE.ZIP", "06/30/93", "first");
  const std::string two = EntryLine("TWO.ARC", "06/30/93", "second, longer");
  MakeDateKey(reinterpret_cast<const uint8_t*>(one.data()), static_cast<uint32_t>(one.size()), a);
  MakeDateKey(reinterpret_cast<const uint8_t*>(two.data()), static_cast<uint32_t>(two.size()), b);
  EXPECT_EQ(std::memcmp(a, b, 16), 0);
}

// Lines without a complete date field: every length from 0 to 31, each on
// the heap at exactly its length, so that a read past its end is caught.
TEST(DateKey, ShortLinesGetAKeyOfTheirOwnBytes) {
  const std::string full = EntryLine("SHORT.ZIP", "12/25/93");
  for (uint32_t length = 0; length <= 31; ++length) {
    SCOPED_TRACE(length);
    std::unique_ptr<uint8_t[]> line(new uint8_t[length ? length : 1]);
    std::memcpy(line.get(), full.data(), length);
    uint8_t key[16], again[16];
    std::memset(key, 0xA5, sizeof key);
    std::memset(again, 0x5A, sizeof again);
    MakeDateKey(line.get(), length, key);
    MakeDateKey(line.get(), length, again);
    EXPECT_EQ(std::memcmp(key, again, 16), 0);
    std::string want;
    if (length == 31) want = "193/12/25";
    else if (length == 30) want = std::string("19\0\0\0\0\0\0\0", 9);  // only the year's tens
    else want = std::string("1\0\0\0\0\0\0\0\0", 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), 9), want);
  }
  // A NUL inside the field ends the key like a missing byte.
  std::string nul = EntryLine("NUL.ZIP", "12/25/93");
  nul[26] = '\0';  // day, tens: key byte 7
  uint8_t key[16];
  MakeDateKey(reinterpret_cast<const uint8_t*>(nul.data()), static_cast<uint32_t>(nul.size()), key);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), 16), std::string("193/12/\0\0\0\0\0\0\0\0\0", 16));
}

TEST(DateKey, ShortLinesSortConsistentlyAmongFullOnes) {
  const std::string full = EntryLine("X.ZIP", "12/25/93");
  std::vector<std::string> lines;
  for (int k = 0; k < 40; ++k) {
    static const char* dates[] = {"12/25/93", "03/01/00", "06/30/89"};
    lines.push_back(EntryLine("FULL.ZIP", dates[k % 3]));
    if (k % 4 == 0) lines.push_back(full.substr(0, static_cast<size_t>(k % 29) + 1));  // 1 to 29 bytes
  }
  for (SortMode mode : {SortMode::DateAscending, SortMode::DateDescending}) {
    SCOPED_TRACE(ModeName(mode));
    EntryTable table = MakeTable(lines);
    const std::vector<uint8_t> text = table.text;
    SortAndCapture(table, mode);
    EXPECT_EQ(table.text, text);
    // The short lines all have the smallest key: first ascending, last descending.
    std::vector<bool> isShort;
    for (const Entry& e : table.file) isShort.push_back(e.lineLength < 31);
    if (mode == SortMode::DateDescending) std::reverse(isShort.begin(), isShort.end());
    EXPECT_TRUE(std::is_partitioned(isShort.begin(), isShort.end(), [](bool b) { return b; }));
    for (size_t k = 1; k < table.file.size(); ++k) {
      const int c = std::memcmp(table.file[k - 1].key, table.file[k].key, 9);
      EXPECT_TRUE(mode == SortMode::DateAscending ? c <= 0 : c >= 0) << k;
    }
  }
}

// ---- depth and size --------------------------------------------------------

// Keys for which the middle entry of every range is the largest of it (the
// smallest for the descending order), so that each partition splits off one
// entry: simulate the partitions with a pivot that moves to the range's end.
std::vector<Entry> WorstCaseForMiddlePivot(int64_t count, SortMode mode) {
  std::vector<int64_t> at(static_cast<size_t>(count));  // at[p]: original entry now at position p
  for (int64_t p = 0; p < count; ++p) at[static_cast<size_t>(p)] = p;
  std::vector<int64_t> rank(static_cast<size_t>(count));
  for (int64_t hi = count - 1; hi > 0; --hi) {
    rank[static_cast<size_t>(at[static_cast<size_t>(hi / 2)])] = hi;
    std::swap(at[static_cast<size_t>(hi / 2)], at[static_cast<size_t>(hi)]);
  }
  rank[static_cast<size_t>(at[0])] = 0;

  std::vector<Entry> entries(static_cast<size_t>(count));
  for (int64_t p = 0; p < count; ++p) {
    Entry& e = entries[static_cast<size_t>(p)];
    const int64_t r = mode == SortMode::DateDescending ? count - 1 - rank[static_cast<size_t>(p)] : rank[static_cast<size_t>(p)];
    if (IsDate(mode)) {
      e.key[0] = '1';
      PutDigits(e.key + 1, static_cast<int>(r), 8);
    } else {
      PutDigits(e.key, static_cast<int>(r), 12);
    }
    e.lineOffset = static_cast<uint64_t>(p);
  }
  return entries;
}

struct SortJob {
  std::vector<Entry>* entries;
  SortMode mode;
};

void* RunSortJob(void* arg) {
  SortJob* job = static_cast<SortJob*>(arg);
  SortRecords(job->entries->data(), static_cast<int64_t>(job->entries->size()), job->mode);
  return nullptr;
}

bool Ordered(const std::vector<Entry>& entries, SortMode mode) {
  const size_t bytes = IsDate(mode) ? 9 : 12;
  for (size_t k = 1; k < entries.size(); ++k) {
    const int c = std::memcmp(entries[k - 1].key, entries[k].key, bytes);
    if (mode == SortMode::DateDescending ? c < 0 : c > 0) return false;
  }
  return true;
}

TEST(SortDepth, WorstCaseInputIsWorstCaseForTheModel) {
  for (SortMode mode : kAllModes) {
    std::vector<Entry> entries = WorstCaseForMiddlePivot(300, mode);
    Model model(mode);
    model.Sort(entries);
    EXPECT_EQ(model.maxDepth, 299) << ModeName(mode);
    EXPECT_TRUE(Ordered(entries, mode)) << ModeName(mode);
  }
}

// Recursing once per entry would need far more than this stack.
TEST(SortDepth, WorstCaseFitsInASmallStack) {
  constexpr int64_t kCount = 10000;
  for (SortMode mode : kAllModes) {
    SCOPED_TRACE(ModeName(mode));
    std::vector<Entry> entries = WorstCaseForMiddlePivot(kCount, mode);
    SortJob job{&entries, mode};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, std::max<size_t>(64 * 1024, PTHREAD_STACK_MIN)), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, RunSortJob, &job), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(Ordered(entries, mode));
    std::vector<uint64_t> offsets;
    for (const Entry& e : entries) offsets.push_back(e.lineOffset);
    std::sort(offsets.begin(), offsets.end());
    for (int64_t p = 0; p < kCount; ++p) ASSERT_EQ(offsets[static_cast<size_t>(p)], static_cast<uint64_t>(p));
  }
}

// `count` entry lines named F0000000.ZIP upwards (or downwards), with dates
// rising with the name through 1980 to 2073, 32 entries sharing each date.
EntryTable NumberedTable(int count, bool ascending, bool allEqual) {
  const std::string model = EntryLine("F0000000.ZIP", "01/01/80");
  EntryTable table;
  table.text.resize(model.size() * static_cast<size_t>(count));
  table.file.resize(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    const int n = allEqual ? 0 : ascending ? k : count - 1 - k;
    Entry& e = table.file[static_cast<size_t>(k)];
    e.lineOffset = model.size() * static_cast<size_t>(k);
    e.lineLength = static_cast<uint32_t>(model.size());
    uint8_t* line = table.text.data() + e.lineOffset;
    std::memcpy(line, model.data(), model.size());
    PutDigits(line + 1, n, 7);
    const int day = n / 32;
    PutDigits(line + 23, day / 28 % 12 + 1, 2);
    PutDigits(line + 26, day % 28 + 1, 2);
    PutDigits(line + 29, (day / 336 + 80) % 100, 2);
  }
  return table;
}

TEST(SortSize, MillionEntriesInOrderReversedAndEqual) {
  constexpr int kCount = 1000000;
  struct Case {
    const char* what;
    SortMode mode;
    bool ascendingInput;
    bool allEqual;
  };
  const Case cases[] = {
      {"by name, already in order", SortMode::Name, true, false},
      {"by name, reversed", SortMode::Name, false, false},
      {"by name, all equal", SortMode::Name, true, true},
      {"descending date, ascending input", SortMode::DateDescending, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryTable table = NumberedTable(kCount, c.ascendingInput, c.allEqual);
    const std::vector<uint8_t> text = table.text;
    SortAndCapture(table, c.mode);
    EXPECT_TRUE(Ordered(table.file, c.mode));
    EXPECT_TRUE(table.text == text);  // not printed: 39 MB
    // Every entry is still there once.
    const uint64_t lineLength = table.file[0].lineLength;
    std::vector<uint8_t> seen(kCount);
    for (const Entry& e : table.file) ++seen[e.lineOffset / lineLength];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kCount);
    if (c.mode == SortMode::Name && !c.allEqual) {
      const auto name = [&](const Entry& e) { return std::string(reinterpret_cast<const char*>(table.line(e)), 12); };
      EXPECT_EQ(name(table.file.front()), "F0000000.ZIP");
      EXPECT_EQ(name(table.file.back()), "F0999999.ZIP");
    }
  }
}

// ---- SortEntries -----------------------------------------------------------

TEST(SortEntries, PrintsTheModesTextThenDoneForAnyTable) {
  struct Case {
    SortMode mode;
    const char* text;
  };
  const Case cases[] = {
      {SortMode::Name, "Sorting By Name . . . . .DONE!\n"},
      {SortMode::DateAscending, "Sorting By Ascending Date. . . . .DONE!\n"},
      {SortMode::DateDescending, "Sorting By Descending Date. . . . .DONE!\n"},
  };
  for (const Case& c : cases) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}}) {
      SCOPED_TRACE(std::string(ModeName(c.mode)) + ", " + std::to_string(count) + " entries");
      std::vector<std::string> lines;
      for (size_t k = 0; k < count; ++k) lines.push_back(EntryLine("FILE" + std::to_string(count - k), "01/01/94"));
      EntryTable table = MakeTable(lines);
      EXPECT_EQ(SortAndCapture(table, c.mode), c.text);
      EXPECT_EQ(table.file.size(), count);
    }
  }
}

// The lines are only read, and each record moves as a whole: its entry line
// and its continuation lines stay together.
TEST(SortEntries, LeavesTheTextAsItWasAndMovesWholeRecords) {
  std::string text;
  std::vector<std::string> lines = {EntryLine("ZED.ZIP", "03/01/00"), EntryLine("ALPHA.ZIP", "12/25/93"),
                                    EntryLine("MID.ZIP", "06/30/93"), EntryLine("SHORT", "1"),
                                    EntryLine("ALPHA.ZIP", "12-25-93")};
  lines.push_back(std::string("EMB\0DDED.ZIP", 12) + "   12,345  01/0\0/94 Odd\n");
  lines.push_back(EntryLine("LAST.ZIP", "07/04/95", "No line feed"));
  lines.back().pop_back();
  for (SortMode mode : kAllModes) {
    SCOPED_TRACE(ModeName(mode));
    EntryTable table = MakeTable(lines);
    for (size_t k = 0; k < table.file.size(); ++k) {
      table.file[k].firstContinuation = static_cast<uint32_t>(3 * k);
      table.file[k].continuationCount = static_cast<uint32_t>(k % 3);
    }
    const std::vector<Entry> before = table.file;
    const std::vector<uint8_t> textBefore = table.text;
    SortAndCapture(table, mode);
    EXPECT_EQ(table.text, textBefore);
    ASSERT_EQ(table.file.size(), before.size());
    std::vector<bool> seen(before.size());
    for (const Entry& e : table.file) {
      auto it = std::find_if(before.begin(), before.end(), [&](const Entry& b) { return b.lineOffset == e.lineOffset; });
      ASSERT_NE(it, before.end());
      const size_t k = static_cast<size_t>(it - before.begin());
      EXPECT_FALSE(seen[k]);
      seen[k] = true;
      EXPECT_EQ(e.lineLength, it->lineLength);
      EXPECT_EQ(e.firstContinuation, it->firstContinuation);
      EXPECT_EQ(e.continuationCount, it->continuationCount);
    }
  }
}

}  // namespace
