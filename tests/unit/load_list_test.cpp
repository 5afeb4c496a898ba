// Loading one area's list: its raw bytes taken in DOS text mode, every line
// filed by its class, and the new list written from the table.
#include "load_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "test_file.h"
#include "text_mode.h"
#include "work_pool.h"
#include "write_entries.h"

namespace tidylist {
namespace {

template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

template <typename Bytes>
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Span(const EntryTable& table, const LineSpan& s) {
  return std::string(reinterpret_cast<const char*>(table.text.data() + s.offset), s.length);
}

// What DOS text mode reads of a file: nothing from the first 0x1A on, no CR.
std::string TextModeOf(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    if (c == '\x1A') break;
    if (c != '\r') out.push_back(c);
  }
  return out;
}

EntryTable Taken(const std::string& raw) {
  EntryTable table;
  TakeListText(common::Bytes(raw.begin(), raw.end()), table);
  return table;
}

// Every line of a loaded table, in the order of the list: what text mode
// reads of it, but for the empty lines, which are dropped.
std::string LinesInListOrder(const EntryTable& table) {
  std::vector<LineSpan> all = table.passThrough;
  for (const Entry& e : table.file) all.push_back(LineSpan{e.lineOffset, e.lineLength});
  all.insert(all.end(), table.continuations.begin(), table.continuations.end());
  std::sort(all.begin(), all.end(), [](const LineSpan& a, const LineSpan& b) { return a.offset < b.offset; });
  std::string out;
  for (const LineSpan& s : all) out += Span(table, s);
  return out;
}

std::string WithoutEmptyLines(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (!(end == at + 1 && text[at] == '\n')) out += text.substr(at, end - at);
    at = end;
  }
  return out;
}

TEST(TakeListText, EndsAtTheFirst0x1AAndLoadingDropsEveryCr) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i) + (i % 7 ? "\r\n" : "\r\r\n");
  const std::vector<std::string> inputs = {"", "ab\r\ncd", "\r\r\r", "x\r\ny\x1Az\r\n", Bytes("\0\r\n\0"), big,
                                           big + "\x1A" + big, "\x1A" "all after the mark", "a\rb\r\r\nc\r"};
  for (const std::string& input : inputs) {
    EntryTable table = Taken(input);
    EXPECT_EQ(Text(table.text), input.substr(0, input.find('\x1A'))) << "input size " << input.size();
    LoadList(table, false, false);
    EXPECT_EQ(LinesInListOrder(table), WithoutEmptyLines(TextModeOf(input))) << "input size " << input.size();
  }
}

TEST(TakeListText, KeepsWhatFollowsTheMarkOnlyWhenItHoldsMoreThanLineEnds) {
  struct Case {
    std::string raw;
    std::string text;
    std::string afterEof;
  } cases[] = {
      {"A\r\n", "A\r\n", ""},                                     // no mark
      {"A\r\n\x1A", "A\r\n", ""},                                 // the usual mark at the end
      {"A\r\n\x1A\r\n\x1A\x1A\n\r", "A\r\n", ""},                 // line ends and marks only
      {"A\r\n\x1A" "B\r\n", "A\r\n", "B\r\n"},                    // kept as it stood, CRs and all
      {"A\x1A\r\n\x1A junk\x1A", "A", "\r\n\x1A junk\x1A"},       // from the byte after the first mark
      {Bytes("A\r\n\x1A\0"), "A\r\n", Bytes("\0")},               // a NUL is more than a line end
      {"\x1A\xFE", "", "\xFE"},
      {"A\r\n\x1A\t", "A\r\n", "\t"},                             // so is any other control byte
  };
  for (const Case& c : cases) {
    const EntryTable table = Taken(c.raw);
    EXPECT_EQ(Text(table.text), c.text) << c.raw;
    EXPECT_EQ(Text(table.afterEof), c.afterEof) << c.raw;
  }
  // A table used before keeps nothing of its old rest.
  EntryTable table = Taken("A\x1A" "rest");
  TakeListText(common::Bytes{'B'}, table);
  EXPECT_EQ(Text(table.text), "B");
  EXPECT_TRUE(table.afterEof.empty());
}

struct Filed {
  std::vector<std::string> passThrough;  // table.passThrough, in list order
  std::string entries;                   // the entries as WriteEntries writes them
  std::string newList;                   // the whole new list as WriteNewList writes it
  size_t entryCount = 0;
};

Filed Load(const std::string& raw, bool reformat = false, bool capitalize = false) {
  EntryTable table = Taken(raw);
  LoadList(table, reformat, capitalize);
  Filed f;
  for (const LineSpan& s : table.passThrough) f.passThrough.push_back(Span(table, s));
  f.entryCount = table.file.size();
  testing_support::TestFile entries, whole;
  platform::TextWriter entryWriter(entries, 5), wholeWriter(whole, 5);
  WriteEntries(table, entryWriter);
  WriteNewList(table, wholeWriter);
  EXPECT_TRUE(entryWriter.Flush());
  EXPECT_TRUE(wholeWriter.Flush());
  f.entries = entries.written;
  f.newList = whole.written;
  return f;
}

TEST(LoadList, ClassesByFirstByte) {
  struct Case {
    std::string first;
    const char* cls;
  } cases[] = {
      {" ", "entry"}, {"A", "entry"}, {"~", "entry"}, {"!", "entry"},
      {"\x7F", "pass"}, {"\x80", "pass"}, {"\xFF", "pass"}, {"\x1F", "pass"},
      {"\x01", "pass"}, {"\x09", "pass"}, {std::string(1, '\0'), "pass"},
  };
  for (const Case& c : cases) {
    Filed f = Load("X.ZIP first\r\n" + c.first + "line\r\n");
    std::string line = c.first + "line\r\n";
    if (std::string(c.cls) == "entry") {
      EXPECT_EQ(f.entryCount, 2u);
      EXPECT_TRUE(f.passThrough.empty());
      EXPECT_EQ(f.entries, "X.ZIP first\r\n" + line);
    } else {
      EXPECT_EQ(f.passThrough, std::vector<std::string>{c.first + "line\n"});
      EXPECT_EQ(f.entries, "X.ZIP first\r\n");
      EXPECT_EQ(f.newList, line + "X.ZIP first\r\n") << "pass-through lines are written first";
    }
  }
}

TEST(LoadList, ContinuationsFollowTheirEntryAndEmptyLinesGo) {
  // A continuation line before any entry has none to belong to: it goes with
  // the pass-through lines.
  Filed f = Load("\x02orphan\nA first\n\n\x02one\n\x01head\n\x02two\nB second\n\x02three");
  EXPECT_EQ(f.passThrough, (std::vector<std::string>{"\x02orphan\n", "\x01head\n"}));
  EXPECT_EQ(f.entries, "A first\r\n\x02one\r\n\x02two\r\nB second\r\n\x02three\r\n");
  EXPECT_EQ(f.newList, "\x02orphan\r\n\x01head\r\n" + f.entries);
  EXPECT_EQ(f.entryCount, 2u);

  // Capitalized are the continuation lines of entries only: the orphan passes
  // through as it stood, however the list is split into parts.
  for (uint64_t partBytes : {kLoadPartBytes, uint64_t{1}, uint64_t{9}}) {
    common::WorkPool pool(3);
    EntryTable table = Taken("\x02orphan one\nA first\n\x02one two\n");
    LoadList(table, false, true, &pool, partBytes);
    ASSERT_EQ(table.passThrough.size(), 1u);
    EXPECT_EQ(Span(table, table.passThrough[0]), "\x02orphan one\n") << partBytes;
    ASSERT_EQ(table.continuations.size(), 1u);
    EXPECT_EQ(Span(table, table.continuations[0]), "\x02One Two\n") << partBytes;
  }
}

TEST(LoadList, EmptyAndBlankOnlyLists) {
  for (std::string list : {std::string(), std::string("\n\n\n"), std::string("\r\n\r\n\x1A")}) {
    Filed f = Load(list);
    EXPECT_EQ(f.entryCount, 0u);
    EXPECT_TRUE(f.passThrough.empty());
    EXPECT_EQ(f.newList, "");
  }
}

TEST(LoadList, TidiesEntryAndContinuationLines) {
  // Entry lines are capitalized from offset 32, continuation lines from the start.
  // (a word at offset 32 itself keeps its case)
  std::string entry = "GAME.ZIP        12345  01/01/94 a nice game\n";
  Filed f = Load(entry + "\x02the best\n", true, true);
  EXPECT_EQ(f.entries, "GAME.ZIP       12,345  01/01/94 a Nice Game\r\n\x02The Best\r\n");
  // Pass-through lines are never touched.
  Filed p = Load("\x01the header  12345\n" + entry, true, true);
  EXPECT_EQ(p.passThrough, std::vector<std::string>{"\x01the header  12345\n"});
  Filed plain = Load(entry + "\x02the best\n", false, false);
  EXPECT_EQ(plain.entries, "GAME.ZIP        12345  01/01/94 a nice game\r\n\x02the best\r\n");
}

TEST(LoadList, ALoadedTableTakesNothingOfAnEarlierOne) {
  EntryTable table = Taken("\x01head\nA one\n\x02more\nB two\n");
  LoadList(table, false, false);
  table.order = {1, 0};
  TakeListText(common::Bytes{'C', '\n'}, table);
  LoadList(table, false, false);
  EXPECT_EQ(table.file.size(), 1u);
  EXPECT_TRUE(table.continuations.empty());
  EXPECT_TRUE(table.passThrough.empty());
  EXPECT_TRUE(table.order.empty());
}

TEST(WriteNewList, WritesTheRestBehindOneMarkWhenThereIsOne) {
  struct Case {
    std::string raw;
    std::string written;
  } cases[] = {
      {"\x01head\r\nB two\r\nA one\r\n\x1A", "\x01head\r\nB two\r\nA one\r\n"},
      {"A one\r\n\x1A\r\n\x1A", "A one\r\n"},
      {"A one\r\n\x1A" "kept\nas it\r\nstood", "A one\r\n\x1A" "kept\nas it\r\nstood"},
      {"A one\x1A\x1A" "x", "A one\r\n\x1A\x1A" "x"},
      {"\x1A" "only a rest", "\x1A" "only a rest"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.raw).newList, c.written) << c.raw;
  }
}

TEST(FreeEntries, ReleasesEverything) {
  EntryTable table = Taken("\x01head\r\nA one\r\n\x02more\r\n\x1A" "rest");
  LoadList(table, true, true);
  table.order = {0};
  FreeEntries(table);
  EXPECT_EQ(table.text.capacity(), 0u);
  EXPECT_EQ(table.afterEof.capacity(), 0u);
  EXPECT_EQ(table.passThrough.capacity(), 0u);
  EXPECT_EQ(table.file.capacity(), 0u);
  EXPECT_EQ(table.continuations.capacity(), 0u);
  EXPECT_EQ(table.order.capacity(), 0u);
}

}  // namespace
}  // namespace tidylist
