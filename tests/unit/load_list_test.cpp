#include "load_list.h"

#include <gtest/gtest.h>

#include "memory_file.h"
#include "process_area.h"

namespace tidylist {
namespace {

struct Filed {
  std::string passThrough;  // what reached the temporary file while loading
  std::string entries;      // the entries as WriteEntries writes them
  size_t entryCount = 0;
};

Filed Load(const std::string& list, bool reformat = false, bool capitalize = false) {
  EntryTable table;
  table.text.assign(list.begin(), list.end());
  testing_support::MemoryFile pass, rest;
  FileLines(table, pass, reformat, capitalize);
  WriteEntries(table, rest);
  return {pass.written, rest.written, table.file.size()};
}

TEST(FileLines, ClassesByFirstByte) {
  struct Case {
    std::string first;
    const char* cls;
  } cases[] = {
      {" ", "entry"}, {"A", "entry"}, {"~", "entry"}, {"!", "entry"},
      {"\x7F", "pass"}, {"\x80", "pass"}, {"\xFF", "pass"}, {"\x1F", "pass"},
      {"\x01", "pass"}, {"\x09", "pass"}, {std::string(1, '\0'), "pass"},
  };
  for (const Case& c : cases) {
    Filed f = Load("X.ZIP first\n" + c.first + "line\n");
    std::string line = c.first + "line\r\n";
    if (std::string(c.cls) == "entry") {
      EXPECT_EQ(f.entryCount, 2u);
      EXPECT_EQ(f.entries, "X.ZIP first\r\n" + line);
    } else {
      EXPECT_EQ(f.passThrough, line);
      EXPECT_EQ(f.entries, "X.ZIP first\r\n");
    }
  }
}

TEST(FileLines, ContinuationsFollowTheirEntryAndEmptyLinesGo) {
  Filed f = Load("\x02orphan\nA first\n\n\x02one\n\x01head\n\x02two\nB second\n\x02three");
  EXPECT_EQ(f.passThrough, "\x02orphan\r\n\x01head\r\n");
  EXPECT_EQ(f.entries, "A first\r\n\x02one\r\n\x02two\r\nB second\r\n\x02three\r\n");
}

TEST(FileLines, EmptyAndBlankOnlyLists) {
  for (std::string list : {std::string(), std::string("\n\n\n")}) {
    Filed f = Load(list);
    EXPECT_EQ(f.entryCount, 0u);
    EXPECT_EQ(f.passThrough + f.entries, "");
  }
}

TEST(FileLines, TidiesEntryAndContinuationLines) {
  // Entry lines are capitalized from offset 32, continuation lines from the start.
  // (a word at offset 32 itself keeps its case)
  std::string entry = "GAME.ZIP        12345  01/01/94 a nice game\n";
  Filed f = Load(entry + "\x02the best\n", true, true);
  EXPECT_EQ(f.entries, "GAME.ZIP       12,345  01/01/94 a Nice Game\r\n\x02The Best\r\n");
}

}  // namespace
}  // namespace tidylist
