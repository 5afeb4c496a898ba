// Unit tests of sorting: the name and date keys, the exact order the middle
// pivot quicksort leaves (equal keys included), the bounded recursion depth,
// and SortEntries (texts, untouched lines, the order it leaves in
// table.order, entries written whole in that order).
//
// The order of equal keys is checked against a literal model of the
// quicksort below, over the key bytes themselves, which also logs its
// exchanges and its recursion depth.

#include "sort.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <array>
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

#include "entry_table.h"
#include "sort_mode.h"
#include "sort_records.h"
#include "test_file.h"
#include "text_mode.h"
#include "write_entries.h"

namespace {

using tidylist::Entry;
using tidylist::EntryTable;
using tidylist::MakeDateKey;
using tidylist::MakeNameKey;
using tidylist::SortMode;
using tidylist::SortRecord;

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

using Key = std::array<uint8_t, 12>;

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
    e.lineLength = line.size();
    table.text.insert(table.text.end(), line.begin(), line.end());
    table.file.push_back(e);
  }
  return table;
}

bool IsDate(SortMode mode) { return mode != SortMode::Name; }

Key KeyOf(const uint8_t* line, uint64_t length, SortMode mode) {
  Key key;
  (IsDate(mode) ? MakeDateKey : MakeNameKey)(line, length, key.data());
  return key;
}

Key KeyOf(const EntryTable& table, const Entry& e, SortMode mode) { return KeyOf(table.line(e), e.lineLength, mode); }

SortRecord RecordOf(const Key& key, uint32_t index) {
  SortRecord r;
  const tidylist::SortKey w = tidylist::KeyWords(key.data());
  r.head = w.head;
  r.tail = w.tail;
  r.index = index;
  return r;
}

// The records that SortEntries makes of the table, in list order.
std::vector<SortRecord> Records(const EntryTable& table, SortMode mode) {
  std::vector<SortRecord> out;
  for (size_t n = 0; n < table.file.size(); ++n)
    out.push_back(RecordOf(KeyOf(table, table.file[n], mode), static_cast<uint32_t>(n)));
  return out;
}

std::vector<uint32_t> Indexes(const std::vector<SortRecord>& records) {
  std::vector<uint32_t> out;
  for (const SortRecord& r : records) out.push_back(r.index);
  return out;
}

void SortRecordsOf(SortRecord* records, int64_t count, SortMode mode) {
  switch (mode) {
    case SortMode::Name: tidylist::SortName(records, count); break;
    case SortMode::DateAscending: tidylist::SortDateA(records, count); break;
    case SortMode::DateDescending: tidylist::SortDateD(records, count); break;
  }
}

// The name field of each entry in the order of the table, up to its first
// blank or line feed.
std::vector<std::string> Names(const EntryTable& table) {
  std::vector<std::string> out;
  for (size_t n = 0; n < table.file.size(); ++n) {
    const Entry& e = table.at(n);
    std::string_view line(reinterpret_cast<const char*>(table.line(e)), e.lineLength);
    out.emplace_back(line.substr(0, std::min(line.find_first_of(" \n"), line.size())));
  }
  return out;
}

std::vector<int> Order(const EntryTable& table) { return std::vector<int>(table.order.begin(), table.order.end()); }

// Writes `value` as `width` decimal digits.
void PutDigits(uint8_t* at, int value, int width) {
  for (int k = width - 1; k >= 0; --k, value /= 10) at[k] = static_cast<uint8_t>('0' + value % 10);
}

// ---- a literal model of the quicksort ---------------------------------------

struct Keyed {
  Key key;
  uint32_t index;
};

std::vector<Keyed> KeyedOf(const EntryTable& table, SortMode mode) {
  std::vector<Keyed> out;
  for (size_t n = 0; n < table.file.size(); ++n) out.push_back({KeyOf(table, table.file[n], mode), static_cast<uint32_t>(n)});
  return out;
}

std::vector<SortRecord> RecordsOf(const std::vector<Keyed>& keyed) {
  std::vector<SortRecord> out;
  for (const Keyed& k : keyed) out.push_back(RecordOf(k.key, k.index));
  return out;
}

std::vector<uint32_t> Indexes(const std::vector<Keyed>& keyed) {
  std::vector<uint32_t> out;
  for (const Keyed& k : keyed) out.push_back(k.index);
  return out;
}

struct Model {
  explicit Model(SortMode mode) : descending(mode == SortMode::DateDescending) {}

  bool Before(const Key& a, const Key& b) const {
    const int c = std::memcmp(a.data(), b.data(), a.size());
    return descending ? c > 0 : c < 0;
  }

  void Quick(std::vector<Keyed>& e, int64_t lo, int64_t hi, int depth = 1) {
    maxDepth = std::max(maxDepth, depth);
    int64_t i = lo, j = hi;
    const Key pivot = e[static_cast<size_t>((lo + hi) / 2)].key;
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

  void Sort(std::vector<Keyed>& e) {
    if (e.size() > 1) Quick(e, 0, static_cast<int64_t>(e.size()) - 1);
  }

  bool descending;
  std::vector<std::pair<int64_t, int64_t>> exchanges;
  int maxDepth = 0;
};

// ---- worked examples -------------------------------------------------------

TEST(SortOrder, NameExampleGivesItsExchangesAndOrder) {
  EntryTable table = MakeTable({EntryLine("PAINT.ZIP", "01/01/94"), EntryLine("CHESS.ZIP", "01/01/94"),
                                EntryLine("MODEM.ZIP", "01/01/94"), EntryLine("ZIPLIST.TXT", "01/01/94"),
                                EntryLine("ANSI.ZIP", "01/01/94")});

  // The model makes exactly these exchanges: 0 and 4, 2 with itself, then 0
  // with itself in the call for 0..1, and 3 and 4 in the call for 3..4.
  Model model(SortMode::Name);
  std::vector<Keyed> copy = KeyedOf(table, SortMode::Name);
  model.Sort(copy);
  const std::vector<std::pair<int64_t, int64_t>> exchanges = {{0, 4}, {2, 2}, {0, 0}, {3, 4}};
  EXPECT_EQ(model.exchanges, exchanges);

  std::vector<SortRecord> records = Records(table, SortMode::Name);
  tidylist::SortName(records.data(), 5);
  EXPECT_EQ(Indexes(records), Indexes(copy));

  tidylist::SortEntries(table, SortMode::Name);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"ANSI.ZIP", "CHESS.ZIP", "MODEM.ZIP", "PAINT.ZIP", "ZIPLIST.TXT"}));
  EXPECT_EQ(Order(table), (std::vector<int>{4, 1, 2, 0, 3}));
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
    tidylist::SortEntries(table, c.mode);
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
      tidylist::SortEntries(table, mode);
      EXPECT_EQ(Order(table), want);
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
      std::vector<Keyed> expected = KeyedOf(table, mode);
      Model(mode).Sort(expected);
      std::vector<SortRecord> records = Records(table, mode);
      SortRecordsOf(records.data(), static_cast<int64_t>(count), mode);
      ASSERT_EQ(Indexes(records), Indexes(expected)) << ModeName(mode) << ", round " << round;
      tidylist::SortEntries(table, mode);
      ASSERT_EQ(table.order, Indexes(expected)) << ModeName(mode) << ", round " << round;
    }
  }
}

// ---- keys ------------------------------------------------------------------

// The words of a key compare as its bytes do, unsigned and from the first on.
TEST(KeyWords, CompareAsTheKeyBytes) {
  std::mt19937 rng(437);
  const uint8_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    Key a, b;
    for (size_t k = 0; k < a.size(); ++k) a[k] = b[k] = values[rng() % 6];
    // Often equal up to a late byte, so that the tail word decides.
    const size_t differ = rng() % 13;
    if (differ < b.size()) b[differ] = values[rng() % 6];
    const SortRecord ra = RecordOf(a, 0), rb = RecordOf(b, 0);
    const int bytes = std::memcmp(a.data(), b.data(), a.size());
    const int words = ra.head != rb.head ? (ra.head < rb.head ? -1 : 1) : ra.tail != rb.tail ? (ra.tail < rb.tail ? -1 : 1) : 0;
    ASSERT_EQ(words, bytes < 0 ? -1 : bytes > 0 ? 1 : 0) << round;
  }
}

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
      // 0x80 and above follow 0x7F: the bytes are unsigned.
      {"high bytes", {EntryLine("~.ZIP", "01/01/94"), "\x7F" "DEL.ZIP\n", "\x80" "C.ZIP\n", "\xFF" "Y.ZIP\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> want = c.lines;
    std::vector<std::string> input(want.rbegin(), want.rend());
    std::rotate(input.begin(), input.begin() + 1, input.end());
    for (const std::vector<std::string>& lines : {input, want}) {
      EntryTable table = MakeTable(lines);
      tidylist::SortEntries(table, SortMode::Name);
      std::vector<std::string> got;
      for (size_t n = 0; n < table.file.size(); ++n)
        got.emplace_back(reinterpret_cast<const char*>(table.line(table.at(n))), table.at(n).lineLength);
      EXPECT_EQ(got, want);
    }
  }
}

TEST(NameKey, TakesTwelveBytesOrTheWholeShortLineAndEndsAtNul) {
  struct Case {
    std::string line;
    std::string key;  // 12 bytes
  };
  const Case cases[] = {
      {EntryLine("PKZ204G.EXE", "01/01/94"), std::string("PKZ204G.EXE ", 12)},
      {"LONGNAME.ZIPX more", std::string("LONGNAME.ZIP", 12)},
      {"README\n", std::string("README\n\0\0\0\0\0", 12)},
      {"R", std::string("R\0\0\0\0\0\0\0\0\0\0\0", 12)},
      {"", std::string(12, '\0')},
      {std::string("AB\0CD.ZIP   X", 13), std::string("AB\0\0\0\0\0\0\0\0\0\0", 12)},
  };
  for (const Case& c : cases) {
    // Exactly the line's bytes on the heap, so that reading past it is caught.
    std::unique_ptr<uint8_t[]> line(new uint8_t[c.line.size() + (c.line.empty() ? 1 : 0)]);
    std::memcpy(line.get(), c.line.data(), c.line.size());
    uint8_t key[16];
    std::memset(key, 0xA5, sizeof key);
    MakeNameKey(line.get(), c.line.size(), key);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), 12), c.key) << c.line;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key) + 12, 4), std::string(4, '\xA5')) << "12 bytes, no more";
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
    MakeDateKey(reinterpret_cast<const uint8_t*>(line.data()), line.size(), key);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), 9), c.key) << c.date;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key) + 9, 3), std::string(3, '\0')) << c.date;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key) + 12, 4), std::string(4, '\xA5')) << "12 bytes, no more";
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
      tidylist::SortEntries(table, mode);
      const std::vector<std::string> want = mode == SortMode::DateAscending
                                                ? std::vector<std::string>{"EARLIER.ZIP", "LATER.ZIP", "LATER.ZIP"}
                                                : std::vector<std::string>{"LATER.ZIP", "LATER.ZIP", "EARLIER.ZIP"};
      EXPECT_EQ(Names(table), want) << ModeName(mode);
    }
  }
  // The same date is the same key, whatever else the lines hold.
  const std::string one = EntryLine("ONE.ZIP", "06/30/93", "first");
  const std::string two = EntryLine("TWO.ARC", "06/30/93", "second, longer");
  EXPECT_EQ(KeyOf(reinterpret_cast<const uint8_t*>(one.data()), one.size(), SortMode::DateAscending),
            KeyOf(reinterpret_cast<const uint8_t*>(two.data()), two.size(), SortMode::DateAscending));
}

// Lines without a complete date field: every length from 0 to 31, each on
// the heap at exactly its length, so that a read past its end is caught.
TEST(DateKey, ShortLinesGetAKeyOfTheirOwnBytes) {
  const std::string full = EntryLine("SHORT.ZIP", "12/25/93");
  for (uint64_t length = 0; length <= 31; ++length) {
    SCOPED_TRACE(length);
    std::unique_ptr<uint8_t[]> line(new uint8_t[length ? length : 1]);
    std::memcpy(line.get(), full.data(), length);
    uint8_t key[12], again[12];
    std::memset(key, 0xA5, sizeof key);
    std::memset(again, 0x5A, sizeof again);
    MakeDateKey(line.get(), length, key);
    MakeDateKey(line.get(), length, again);
    EXPECT_EQ(std::memcmp(key, again, 12), 0);
    std::string want;
    if (length == 31) want = "193/12/25";
    else if (length == 30) want = std::string("19\0\0\0\0\0\0\0", 9);  // only the year's tens
    else want = std::string("1\0\0\0\0\0\0\0\0", 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), 9), want);
  }
  // A NUL inside the field ends the key like a missing byte.
  std::string nul = EntryLine("NUL.ZIP", "12/25/93");
  nul[26] = '\0';  // day, tens: key byte 7
  uint8_t key[12];
  MakeDateKey(reinterpret_cast<const uint8_t*>(nul.data()), nul.size(), key);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), 12), std::string("193/12/\0\0\0\0\0", 12));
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
    const common::Bytes text = table.text;
    tidylist::SortEntries(table, mode);
    EXPECT_EQ(table.text, text);
    // The short lines all have the smallest key: first ascending, last descending.
    std::vector<bool> isShort;
    for (size_t n = 0; n < table.file.size(); ++n) isShort.push_back(table.at(n).lineLength < 31);
    if (mode == SortMode::DateDescending) std::reverse(isShort.begin(), isShort.end());
    EXPECT_TRUE(std::is_partitioned(isShort.begin(), isShort.end(), [](bool b) { return b; }));
    for (size_t k = 1; k < table.file.size(); ++k) {
      const Key a = KeyOf(table, table.at(k - 1), mode), b = KeyOf(table, table.at(k), mode);
      EXPECT_TRUE(mode == SortMode::DateAscending ? a <= b : a >= b) << k;
    }
  }
}

// ---- depth and size --------------------------------------------------------

// Keys for which the middle entry of every range is the largest of it (the
// smallest for the descending order), so that each partition splits off one
// entry: simulate the partitions with a pivot that moves to the range's end.
std::vector<Keyed> WorstCaseForMiddlePivot(int64_t count, SortMode mode) {
  std::vector<int64_t> at(static_cast<size_t>(count));  // at[p]: original entry now at position p
  for (int64_t p = 0; p < count; ++p) at[static_cast<size_t>(p)] = p;
  std::vector<int64_t> rank(static_cast<size_t>(count));
  for (int64_t hi = count - 1; hi > 0; --hi) {
    rank[static_cast<size_t>(at[static_cast<size_t>(hi / 2)])] = hi;
    std::swap(at[static_cast<size_t>(hi / 2)], at[static_cast<size_t>(hi)]);
  }
  rank[static_cast<size_t>(at[0])] = 0;

  std::vector<Keyed> entries(static_cast<size_t>(count));
  for (int64_t p = 0; p < count; ++p) {
    Keyed& e = entries[static_cast<size_t>(p)];
    e.key.fill(0);
    const int64_t r = mode == SortMode::DateDescending ? count - 1 - rank[static_cast<size_t>(p)] : rank[static_cast<size_t>(p)];
    if (IsDate(mode)) {
      e.key[0] = '1';
      PutDigits(e.key.data() + 1, static_cast<int>(r), 8);
    } else {
      PutDigits(e.key.data(), static_cast<int>(r), 12);
    }
    e.index = static_cast<uint32_t>(p);
  }
  return entries;
}

bool Ordered(const std::vector<SortRecord>& records, SortMode mode) {
  for (size_t k = 1; k < records.size(); ++k) {
    const SortRecord& a = records[k - 1];
    const SortRecord& b = records[k];
    const bool ascending = a.head != b.head ? a.head < b.head : a.tail <= b.tail;
    const bool descending = a.head != b.head ? a.head > b.head : a.tail >= b.tail;
    if (mode == SortMode::DateDescending ? !descending : !ascending) return false;
  }
  return true;
}

// Every index from 0 to count - 1 once.
bool IsPermutation(std::vector<uint32_t> indexes) {
  std::sort(indexes.begin(), indexes.end());
  for (size_t k = 0; k < indexes.size(); ++k)
    if (indexes[k] != k) return false;
  return true;
}

TEST(SortDepth, WorstCaseInputIsWorstCaseForTheModel) {
  for (SortMode mode : kAllModes) {
    std::vector<Keyed> entries = WorstCaseForMiddlePivot(300, mode);
    const std::vector<SortRecord> before = RecordsOf(entries);
    Model model(mode);
    model.Sort(entries);
    EXPECT_EQ(model.maxDepth, 299) << ModeName(mode);
    EXPECT_TRUE(Ordered(RecordsOf(entries), mode)) << ModeName(mode);
    std::vector<SortRecord> records = before;
    SortRecordsOf(records.data(), 300, mode);
    EXPECT_EQ(Indexes(records), Indexes(entries)) << ModeName(mode);
  }
}

struct SortJob {
  std::vector<SortRecord>* records;
  SortMode mode;
};

void* RunSortJob(void* arg) {
  SortJob* job = static_cast<SortJob*>(arg);
  SortRecordsOf(job->records->data(), static_cast<int64_t>(job->records->size()), job->mode);
  return nullptr;
}

// Recursing once per entry would need far more than this stack.
TEST(SortDepth, WorstCaseFitsInASmallStack) {
  constexpr int64_t kCount = 10000;
  for (SortMode mode : kAllModes) {
    SCOPED_TRACE(ModeName(mode));
    std::vector<SortRecord> records = RecordsOf(WorstCaseForMiddlePivot(kCount, mode));
    SortJob job{&records, mode};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, std::max<size_t>(64 * 1024, PTHREAD_STACK_MIN)), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, RunSortJob, &job), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(Ordered(records, mode));
    EXPECT_TRUE(IsPermutation(Indexes(records)));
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
    e.lineLength = model.size();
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
    const common::Bytes text = table.text;
    tidylist::SortEntries(table, c.mode);
    ASSERT_EQ(table.order.size(), static_cast<size_t>(kCount));
    std::vector<SortRecord> inOrder;
    for (uint32_t index : table.order) inOrder.push_back(RecordOf(KeyOf(table, table.file[index], c.mode), index));
    EXPECT_TRUE(Ordered(inOrder, c.mode));
    EXPECT_TRUE(table.text == text);  // not printed: 39 MB
    EXPECT_TRUE(IsPermutation(table.order)) << "every entry is still there once";
    if (c.mode == SortMode::Name && !c.allEqual) {
      const auto name = [&](size_t n) { return std::string(reinterpret_cast<const char*>(table.line(table.at(n))), 12); };
      EXPECT_EQ(name(0), "F0000000.ZIP");
      EXPECT_EQ(name(kCount - 1), "F0999999.ZIP");
    }
  }
}

// ---- SortEntries -----------------------------------------------------------

TEST(SortEntries, PrintsNothingAndEachModeHasItsText) {
  struct Case {
    SortMode mode;
    const char* text;
  };
  const Case cases[] = {
      {SortMode::Name, "Sorting By Name . . . . ."},
      {SortMode::DateAscending, "Sorting By Ascending Date. . . . ."},
      {SortMode::DateDescending, "Sorting By Descending Date. . . . ."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tidylist::SortingText(c.mode), c.text);
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}}) {
      SCOPED_TRACE(std::string(ModeName(c.mode)) + ", " + std::to_string(count) + " entries");
      std::vector<std::string> lines;
      for (size_t k = 0; k < count; ++k) lines.push_back(EntryLine("FILE" + std::to_string(count - k), "01/01/94"));
      EntryTable table = MakeTable(lines);
      testing::internal::CaptureStdout();
      tidylist::SortEntries(table, c.mode);
      std::fflush(stdout);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      EXPECT_EQ(table.file.size(), count);
      EXPECT_EQ(table.order.size(), count);
    }
  }
}

// The lines are only read and the entries stay where they are: the new order
// is table.order alone, and each entry is written whole in it, its
// continuation lines behind its entry line.
TEST(SortEntries, LeavesTextAndEntriesAsTheyWereAndWritesWholeRecordsInTheNewOrder) {
  std::vector<std::string> lines = {EntryLine("ZED.ZIP", "03/01/00"), EntryLine("ALPHA.ZIP", "12/25/93"),
                                    EntryLine("MID.ZIP", "06/30/93"), EntryLine("SHORT", "1"),
                                    EntryLine("ALPHA.ZIP", "12-25-93")};
  lines.push_back(std::string("EMB\0DDED.ZIP", 12) + "   12,345  01/0\0/94 Odd\n");
  lines.push_back(EntryLine("LAST.ZIP", "07/04/95", "No line feed"));
  lines.back().pop_back();
  for (SortMode mode : kAllModes) {
    SCOPED_TRACE(ModeName(mode));
    EntryTable table = MakeTable(lines);
    // k % 3 continuation lines for entry k, after all entry lines in the text.
    std::vector<std::string> records(table.file.size());
    for (size_t k = 0; k < table.file.size(); ++k) {
      Entry& e = table.file[k];
      records[k] = std::string(reinterpret_cast<const char*>(table.line(e)), e.lineLength);
      if (records[k].back() != '\n') records[k] += '\n';
      e.firstContinuation = static_cast<uint32_t>(table.continuations.size());
      e.continuationCount = static_cast<uint32_t>(k % 3);
      for (size_t c = 0; c < k % 3; ++c) {
        const std::string more = "\x02" "continues " + std::to_string(k) + "." + std::to_string(c) + "\n";
        table.continuations.push_back({table.text.size(), more.size()});
        table.text.insert(table.text.end(), more.begin(), more.end());
        records[k] += more;
      }
    }
    const common::Bytes textBefore = table.text;
    const auto before = table.file;
    tidylist::SortEntries(table, mode);
    EXPECT_EQ(table.text, textBefore);
    ASSERT_EQ(table.file.size(), before.size());
    for (size_t k = 0; k < before.size(); ++k) {
      EXPECT_EQ(table.file[k].lineOffset, before[k].lineOffset);
      EXPECT_EQ(table.file[k].lineLength, before[k].lineLength);
      EXPECT_EQ(table.file[k].firstContinuation, before[k].firstContinuation);
      EXPECT_EQ(table.file[k].continuationCount, before[k].continuationCount);
    }
    ASSERT_TRUE(IsPermutation(table.order));

    std::string expected;
    for (uint32_t index : table.order) expected += records[index];
    std::string crlf;
    for (char ch : expected) {
      if (ch == '\n') crlf += '\r';
      crlf += ch;
    }
    testing_support::TestFile file;
    platform::TextWriter writer(file, 7);
    tidylist::WriteEntries(table, writer);
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(file.written, crlf);
  }
}

}  // namespace
