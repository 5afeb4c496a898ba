// The findings of a list, from its bytes as they stand on disk: which lines
// a TIDYLIST run with given options would change in a way the sysop
// probably does not want, which of them damage the list, and that a list
// TIDYLIST has just rewritten gives none of them.
#include "list_findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "load_list.h"
#include "process_area.h"
#include "sort.h"
#include "test_file.h"
#include "text_mode.h"
#include "work_pool.h"
#include "write_entries.h"

namespace common {
namespace {

// An entry line with its fields where TIDYLIST looks for them: the name in
// 0 to 11, `field` (8 bytes) at 13 to 20, `date` at 23 to 30, the
// description from 32 on.
std::string E(const std::string& name, const std::string& field, const std::string& date, const std::string& desc) {
  std::string line = name;
  line.resize(12, ' ');
  line += ' ' + field;
  line.resize(23, ' ');
  line += date;
  line.resize(31, ' ');
  return line + ' ' + desc;
}
// A string literal with every byte, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

std::string Size(const std::string& digits) { return std::string(8 - digits.size(), ' ') + digits; }
std::string Good(const std::string& name, const std::string& desc = "A file for the callers") {
  return E(name, Size("1234"), "01/02/95", desc);
}

TidyRun ByDate() {
  TidyRun run;
  run.byDate = true;
  return run;
}
TidyRun ByName() { return TidyRun(); }

const char* Name(ListTag tag) {
  switch (tag) {
    case ListTag::NoName:
      return "NO-NAME";
    case ListTag::Heading:
      return "HEADING";
    case ListTag::Size:
      return "SIZE";
    case ListTag::Date:
      return "DATE";
    case ListTag::Cut:
      return "CUT";
    case ListTag::AfterEof:
      return "AFTER-EOF";
    case ListTag::Orphan:
      return "ORPHAN";
    case ListTag::Moved:
      return "MOVED";
    case ListTag::Empty:
      return "EMPTY";
    case ListTag::Format:
      return "FORMAT";
  }
  return "?";
}

// "TAG line" for every finding, in the order given.
std::vector<std::string> Tags(const std::vector<ListFinding>& findings) {
  std::vector<std::string> out;
  for (const ListFinding& f : findings) out.push_back(std::string(Name(f.tag)) + " " + std::to_string(f.line));
  return out;
}

// What LISTCHK prints behind the list's path: "(line 12: ...)".
std::string Shown(const ListFinding& f) {
  return "(" + (f.lines.empty() ? "line " + std::to_string(f.line) : f.lines) + ": " + f.detail + ")";
}

// One line of printable ASCII, short enough to read beside a path.
void ExpectPrintable(const std::vector<ListFinding>& findings) {
  for (const ListFinding& f : findings) {
    EXPECT_FALSE(f.detail.empty());
    for (char c : f.detail + f.lines) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << f.detail;
    EXPECT_LE(Shown(f).size(), 120u) << Shown(f);
  }
}

TEST(ListFindings, EachLineAfterAnEntry) {
  // Each line stands as line 2, below an ordinary entry, in an area sorted by date.
  struct Case {
    std::string what, line, tag;
  };
  std::vector<Case> cases = {
      {"a tidied entry", E("FOO.ZIP", "   1,234", "01/02/95", "Desc"), ""},
      {"a blank size field", E("FOO.ZIP", "", "12/31/99", "Desc"), ""},
      {"a comma at 17 keeps an 8-digit size", E("FOO.ZIP", "1234,567", "01/02/95", "Desc"), ""},
      {"a comma at 17 keeps a long line", "FOO.ZIP         1,234  01/02/95  " + std::string(300, 'x'), ""},
      {"a line of 256 bytes keeps them all", Good("FOO.ZIP", std::string(224, 'x')), ""},
      {"a continuation line", "\x02" "  more about it", ""},
      {"a continuation line holding nothing else", "\x02", ""},
      {"a blank name field", "             Games and more", "NO-NAME"},
      {"a blank name field with a bad size too", E("", " 123456 ", "", "x"), "NO-NAME"},
      {"a short line of blanks", "   ", "NO-NAME"},
      {"text like a heading", "Files for the Games area", "HEADING"},
      {"a short heading", "Games", "HEADING"},
      {"a heading with a letter at 13", "Shareware Collection, volume one", "HEADING"},
      {"a heading longer than 256 bytes", std::string(300, 'h'), "HEADING"},
      {"a size one column to the left", E("FOO.ZIP", " 123456 ", "01/02/95", "Desc"), "SIZE"},
      {"a size with a unit", E("FOO.ZIP", "  1.2 MB", "01/02/95", "Desc"), "SIZE"},
      {"a size that runs on past 20", E("FOO.ZIP", " 1234567", "01/02/95", "Desc").replace(21, 1, "8"), "SIZE"},
      {"an eight-digit size", E("FOO.ZIP", "12345678", "01/02/95", "Desc"), "SIZE"},
      {"a name running into byte 13", E("LONGFILENAME", Size("123"), "01/02/95", "Desc").replace(12, 2, "XY"),
       "SIZE"},
      {"a size short of offset 20 and no date", "FOO.ZIP       1234", "HEADING"},
      {"a line of 257 bytes", Good("FOO.ZIP", std::string(225, 'x')), "CUT"},
      {"a long line with a bad size is cut first", E("FOO.ZIP", " 123456 ", "01/02/95", std::string(300, 'x')),
       "CUT"},
      {"a long line with byte 13 not blank is cut all the same",
       E("FOO.ZIP", "12345678", "01/02/95", std::string(300, 'x')), "CUT"},
      {"a date of one-digit fields", E("FOO.ZIP", Size("1"), "1/2/95", "Desc"), "DATE"},
      {"month 13", E("FOO.ZIP", Size("1"), "13/01/95", "Desc"), "DATE"},
      {"month 00", E("FOO.ZIP", Size("1"), "00/01/95", "Desc"), "DATE"},
      {"day 32", E("FOO.ZIP", Size("1"), "01/32/95", "Desc"), "DATE"},
      {"day 00", E("FOO.ZIP", Size("1"), "01/00/95", "Desc"), "DATE"},
      {"dashes", E("FOO.ZIP", Size("1"), "01-02-95", "Desc"), "DATE"},
      {"no date, a size", E("FOO.ZIP", Size("1234"), "", ""), "DATE"},
      {"a comma at 17 and no date", "FOO.ZIP         1,234  no date here", "DATE"},
  };
  // 8.3 names with every size width, in every month and on the last days.
  const char* names[] = {"A.B", "ABCDEFGH.ZIP", "X1", "READ_ME.TXT"};
  for (int digits = 1; digits <= 7; ++digits)
    for (const char* date : {"01/01/80", "12/31/79", "02/29/00", "10/15/95"})
      cases.push_back({"a size of " + std::to_string(digits) + " digits",
                       E(names[digits % 4], Size(std::string("1234567").substr(0, digits)), date, "Desc"), ""});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string list = Good("FIRST.ZIP") + "\n" + c.line + "\n" + Good("LAST.ZIP") + "\n";
    const std::vector<ListFinding> found = FindListFindings(list, ByDate());
    ExpectPrintable(found);
    EXPECT_EQ(Tags(found), c.tag.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.tag + " 2"});
    // DATE needs an area sorted by date; the others do not.
    const std::vector<ListFinding> byName = FindListFindings(list, ByName());
    if (c.tag == "DATE")
      EXPECT_TRUE(byName.empty());
    else
      EXPECT_EQ(Tags(byName), Tags(found));
  }
}

TEST(ListFindings, DetailsSayWhatTidylistDoes) {
  struct Case {
    std::string list, shown;
  };
  const Case cases[] = {
      {"Files for the Games area\n" + Good("A.ZIP"),
       "(line 1: no size or date, yet an entry: comma at offset 17, sorted among the entries)"},
      {Good("A.ZIP") + "\nShareware Collection\n", "(line 2: no size or date, yet an entry: sorted among the entries)"},
      {Good("A.ZIP") + "\n" + std::string(260, 'h') + "\n",
       "(line 2: no size or date, yet an entry: 4 bytes cut, sorted among the entries)"},
      {Good("A.ZIP") + "\n" + "Games" + std::string(20, ' ') + std::string(240, 'h') + "\n",
       "(line 2: no size or date, yet an entry: 9 bytes cut, comma at offset 17, sorted among the entries)"},
      {"Games\n", "(line 1: no size or date, yet an entry: sorted among the entries)"},
      {"              Games and more\n",
       "(line 1: an entry without a name: comma at offset 17, sorted among the entries)"},
      {"             Games and more\n", "(line 1: an entry without a name: sorted among the entries)"},
      {"              " + std::string(250, 'x') + "\n",
       "(line 1: an entry without a name: 8 bytes cut, comma at offset 17, sorted among the entries)"},
      {E("", "   1,234", "01/02/95", "nameless but tidied") + "\n",
       "(line 1: an entry without a name: sorted among the entries)"},
      {E("FOO.ZIP", " 123456 ", "01/02/95", "Desc"),
       "(line 1: size field \" 123456 \" becomes \"1234,56 \"; right-align it to end at offset 20)"},
      {E("FOO.ZIP", "12345678", "01/02/95", "Desc"),
       "(line 1: size field \"12345678\" begins at offset 13: no comma, no wrapping)"},
      {Good("FOO.ZIP", std::string(224, 'x') + " tail of the\x84line and more"),
       "(line 1: 26 bytes past the first 256 cut off, from \"tail of the?line and mor...\")"},
      {Good("FOO.ZIP", std::string(224, 'x') + "\t \x01\xC4" + std::string(30, 'w') + " b  c d"),
       "(line 1: 41 bytes past the first 256 cut off, from \"??wwwwwwwwwwwwwwwwwwwwww...\")"},
      {Good("FOO.ZIP", std::string(225, 'x')), "(line 1: 1 byte past the first 256 cut off, from \"x\")"},
      {E("FOO.ZIP", Size("1"), "1/2/95", "Desc"),
       "(line 1: \"1/2/95  \" at offsets 23 to 30 is no date MM/DD/YY: sorted by these bytes)"},
      {E("FOO.ZIP", Size("1"), "13/02/95", "Desc"),
       "(line 1: \"13/02/95\" at offsets 23 to 30 is no valid date: sorted by these bytes)"},
      {E("FOO.ZIP", Size("1234"), "01/02", "").substr(0, 28),
       "(line 1: ends before offset 31, so no date: sorted by whatever bytes stand there)"},
      {"\x02orphan\n" + Good("A.ZIP"),
       "(line 1: a continuation line above the first entry: it stays at the top, apart from the entries)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const std::vector<ListFinding> found = FindListFindings(c.list, ByDate());
    ExpectPrintable(found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(Shown(found[0]), c.shown);
  }
}

TEST(ListFindings, HeadingsAndNamelessLinesAtTheTopAndBelowTheEntries) {
  // Pass-through lines and continuation lines at the top are where they stay;
  // headings and nameless lines above the first entry leave it the top.
  const std::string list = "\xC9\xCD\xBB\n"
                           "\tBoxed in by a tab\n"
                           "Files for the Games area\n"
                           "                 heading with a blank name field\n"
                           "Updated weekly\n" +
                           Good("DOOM.ZIP") + "\n" + "\x02 more about doom\n" + "More games\n";
  EXPECT_EQ(Tags(FindListFindings(list, ByDate())),
            (std::vector<std::string>{"HEADING 3", "NO-NAME 4", "HEADING 5", "HEADING 8"}));
}

TEST(ListFindings, OrphansComeBeforeTheFirstEntryOnly) {
  const std::string list = "\x02 first\n\xC9\xCD\xBB\n\x02 second\n\n\x02 third\n" + Good("A.ZIP") +
                           "\n\x02 belongs to A\n\xC4\xC4\n\x02 belongs to A too\n";
  EXPECT_EQ(Tags(FindListFindings(list, ByName())),
            (std::vector<std::string>{"ORPHAN 1", "ORPHAN 3", "EMPTY 4", "ORPHAN 5", "MOVED 8"}));
  // A nameless entry line is an entry all the same: its continuation lines follow it.
  EXPECT_EQ(Tags(FindListFindings("             \n\x02 more\n", ByName())), std::vector<std::string>{"NO-NAME 1"});
}

TEST(ListFindings, MovedAndEmptyAreOneFindingPerList) {
  const std::string box = "\xC4\xC4\xC4";
  struct Case {
    std::string what, list;
    std::vector<std::string> tags;
    std::string shown;  // of the MOVED or EMPTY finding
  };
  const Case cases[] = {
      {"pass-through lines above the first entry stay", box + "\n\x01\n\x7F\n" + Good("A.ZIP"), {}, ""},
      {"one moved line", Good("A.ZIP") + "\n" + box + "\n" + Good("B.ZIP"), {"MOVED 2"},
       "(line 2: a pass-through line below an entry: TIDYLIST moves it to the top)"},
      {"three moved lines",
       Good("A.ZIP") + "\n" + box + "\n\x80\n" + Good("B.ZIP") + "\n" + std::string(1, '\0') + "NUL\n",
       {"MOVED 2"},
       "(lines 2, 3, 5: pass-through lines below entries: TIDYLIST moves them to the top)"},
      {"six moved lines", box + "\n" + Good("A.ZIP") + "\n" + box + "\n" + box + "\n" + box + "\n" + box + "\n" + box +
                              "\n" + box + "\n",
       {"MOVED 3"},
       "(lines 3, 4, 5 and 3 more: pass-through lines below entries: TIDYLIST moves them to the top)"},
      {"one empty line", "\n" + Good("A.ZIP"), {"EMPTY 1"}, "(line 1: an empty line: TIDYLIST drops it)"},
      {"empty lines anywhere", Good("A.ZIP") + "\n\n\n" + Good("B.ZIP") + "\n\n", {"EMPTY 2"},
       "(lines 2, 3, 5: empty lines: TIDYLIST drops them)"},
      {"five empty lines", "\n\n\n\n\n", {"EMPTY 1"}, "(lines 1, 2, 3 and 2 more: empty lines: TIDYLIST drops them)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ListFinding> found = FindListFindings(c.list, ByName());
    EXPECT_EQ(Tags(found), c.tags);
    if (!c.tags.empty() && found.size() == 1) {
      EXPECT_EQ(Shown(found[0]), c.shown);
    }
  }
}

TEST(ListFindings, AllFindingsInLineOrder) {
  // The list-wide findings stand at their first line, after that line's own;
  // AFTER-EOF comes last, on the line of the mark.
  const std::string list = "Heading\n" + Good("A.ZIP") + "\n\xC4\xC4\n\n" + E("B.ZIP", " 123456 ", "01/02/95", "x") +
                           "\n\n\xC4\xC4\n" + "             nameless\n" + E("C.ZIP", Size("1"), "", "") + "\x1A" +
                           "later\n";
  EXPECT_EQ(Tags(FindListFindings(list, ByDate())),
            (std::vector<std::string>{"HEADING 1", "MOVED 3", "EMPTY 4", "SIZE 5", "NO-NAME 8", "DATE 9",
                                      "AFTER-EOF 9"}));
}

// A list kept in another board's format: each entry's description on
// indented lines of their own, which TIDYLIST takes for nameless entries.
std::string IndentedList(int entries, int indented) {
  std::string list = "\xC9\xCD\xCD\xBB\n";
  for (int e = 0; e < entries; ++e) {
    list += E("FILE" + std::to_string(e) + ".ZIP", Size("1234"), "01/02/95", "First line") + "\n";
    for (int k = 0; k < indented; ++k) list += std::string(31, ' ') + "more about file " + std::to_string(e) + "\n";
  }
  return list;
}

TEST(ListFindings, AListOfIndentedDescriptionsIsOneFormatFinding) {
  struct Case {
    std::string what, list;
    TidyRun run;
    std::vector<std::string> tags;
  };
  TidyRun noSort, noTidy, neither;
  noSort.sort = false;
  noTidy.reformat = false;
  neither.sort = neither.reformat = false;
  const Case cases[] = {
      {"six indented lines an entry", IndentedList(3, 6), ByName(), {"FORMAT 3"}},
      {"half the lines after the first entry is not more", IndentedList(2, 1) + Good("LAST.ZIP") + "\n", ByName(),
       {"NO-NAME 3", "NO-NAME 5"}},
      {"one indented line an entry", IndentedList(2, 1), ByName(), {"FORMAT 3"}},
      {"two of three lines", IndentedList(2, 2), ByName(), {"FORMAT 3"}},
      {"one entry and one indented line", IndentedList(1, 1), ByName(), {"FORMAT 3"}},
      {"without the tidy the lines are still sorted away", IndentedList(2, 2), noTidy, {"FORMAT 3"}},
      // Unsorted they stay with their entries, but get a comma.
      {"with /NS each line gets its comma", IndentedList(1, 2), noSort, {"NO-NAME 3", "NO-NAME 4"}},
      {"with /NS /NT nothing happens to them", IndentedList(2, 2), neither, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ListFinding> found = FindListFindings(c.list, c.run);
    ExpectPrintable(found);
    EXPECT_EQ(Tags(found), c.tags);
  }
  // The lines counted across the parts of a list shared out over threads.
  WorkPool pool(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Tags(FindListFindings(c.list, c.run, Details::Full, &pool, 40)), c.tags);
  }
  const std::vector<ListFinding> format = FindListFindings(IndentedList(3, 6), ByName());
  ASSERT_EQ(format.size(), 1u);
  EXPECT_EQ(format[0].detail,
            "not an SFFILES.BBS list: its descriptions are indented lines, which TIDYLIST would separate from their "
            "files");
  EXPECT_TRUE(Damages(format[0]));
}

// What each finding becomes under the run's options, and whether it holds
// a careful run back: the rules of a run with /NT, /NS or both.
TEST(ListFindings, TheRunsOptionsDecideTheFindings) {
  const std::string top = Good("FIRST.ZIP") + "\n";
  struct Case {
    std::string what, line;  // the line stands as line 2
    // The finding of line 2 by date, with no option, /NT, /NS, /NT /NS; "-" for none.
    const char* tags[4];
    // What the finding says under each, "-" for none.
    const char* shown[4];
  };
  const std::string heading = "Files for the Games area and more";
  const Case cases[] = {
      {"a heading", heading,
       {"HEADING", "HEADING", "HEADING", "-"},
       {"comma at offset 17, sorted among the entries", "sorted among the entries", "comma at offset 17", "-"}},
      {"a short heading", "Games", {"HEADING", "HEADING", "-", "-"},
       {"sorted among the entries", "sorted among the entries", "-", "-"}},
      {"a long heading", "Games" + std::string(20, ' ') + std::string(240, 'h'),
       {"HEADING", "HEADING", "HEADING", "-"},
       {"9 bytes cut, comma at offset 17, sorted among the entries", "sorted among the entries",
        "9 bytes cut, comma at offset 17", "-"}},
      {"a nameless line", "              Games and more", {"NO-NAME", "NO-NAME", "NO-NAME", "-"},
       {"comma at offset 17, sorted among the entries", "sorted among the entries", "comma at offset 17", "-"}},
      {"a size one column off", E("FOO.ZIP", " 123456 ", "01/02/95", "Desc"), {"SIZE", "-", "SIZE", "-"}, {}},
      {"a line of 257 bytes", Good("FOO.ZIP", std::string(225, 'x')), {"CUT", "-", "CUT", "-"}, {}},
      // Without the cut, what else is wrong with the line counts.
      {"a long line with no date", E("FOO.ZIP", Size("1"), "", std::string(260, 'x')), {"CUT", "DATE", "CUT", "-"},
       {}},
      {"a bad date", E("FOO.ZIP", Size("1"), "13/01/95", "Desc"), {"DATE", "DATE", "-", "-"}, {}},
      {"an orphan", "\x02 lost", {"-", "-", "-", "-"}, {}},
  };
  TidyRun runs[4];
  for (TidyRun& r : runs) r.byDate = true;
  runs[1].reformat = runs[3].reformat = false;
  runs[2].sort = runs[3].sort = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const std::vector<ListFinding> found = FindListFindings(top + c.line + "\n" + Good("LAST.ZIP") + "\n", runs[k]);
      ExpectPrintable(found);
      const std::string tag = c.tags[k];
      EXPECT_EQ(Tags(found), tag == "-" ? std::vector<std::string>{} : std::vector<std::string>{tag + " 2"});
      if (c.shown[0] && !found.empty()) {
        const std::string& detail = found[0].detail;
        EXPECT_EQ(detail.substr(detail.find(": ") + 2), c.shown[k]);
      }
      // The same findings without their texts.
      EXPECT_EQ(Tags(FindListFindings(top + c.line + "\n" + Good("LAST.ZIP") + "\n", runs[k], Details::None)),
                Tags(found));
    }
  }
  // An orphan and the list-wide findings whatever the options: MOVED with /NS
  // too, since pass-through lines go to the top of the new list anyway.
  const std::string list = "\x02 lost\n" + top + "\n\xC4\xC4\n" + Good("B.ZIP") + "\n\x1A" "tail\n";
  for (const TidyRun& run : runs)
    EXPECT_EQ(Tags(FindListFindings(list, run)),
              (std::vector<std::string>{"ORPHAN 1", "EMPTY 3", "MOVED 4", "AFTER-EOF 6"}));
}

TEST(ListFindings, WhatDamagesAList) {
  // Lost bytes, a line torn from its entry, a comma in what is no size.
  struct Case {
    std::string what, list;
    const char* tag;
    bool damages;
  };
  const std::string first = Good("FIRST.ZIP") + "\n";
  const Case cases[] = {
      {"a cut", first + Good("FOO.ZIP", std::string(225, 'x')) + "\n", "CUT 2", true},
      {"a nameless line", first + "              Games and more\n" + first, "NO-NAME 2", true},
      {"a heading", "Files for the Games area\n" + first, "HEADING 1", true},
      {"a comma in the wrong place", first + E("FOO.ZIP", " 123456 ", "01/02/95", "Desc") + "\n", "SIZE 2", true},
      {"a size field that begins at offset 13 is left as it is",
       first + E("FOO.ZIP", "12345678", "01/02/95", "Desc") + "\n", "SIZE 2", false},
      {"a moved line", first + "\xC4\xC4\n", "MOVED 2", true},
      {"another format", IndentedList(2, 3), "FORMAT 3", true},
      {"a bad date", first + E("FOO.ZIP", Size("1"), "13/01/95", "Desc") + "\n", "DATE 2", false},
      {"an empty line", first + "\n" + first, "EMPTY 2", false},
      {"an orphan", "\x02 lost\n" + first, "ORPHAN 1", false},
      {"text after the mark", first + "\x1A" "later\n", "AFTER-EOF 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Details details : {Details::Full, Details::None}) {
      const std::vector<ListFinding> found = FindListFindings(c.list, ByDate(), details);
      ASSERT_EQ(Tags(found), std::vector<std::string>{c.tag});
      EXPECT_EQ(Damages(found[0]), c.damages);
    }
  }
}

TEST(ListFindings, TextAfterTheEndOfFileMark) {
  struct Case {
    std::string what, raw;
    uint64_t line;  // of the finding; 0 for none
    std::string shown;
  };
  const std::string two = Good("A.ZIP") + "\n" + Good("B.ZIP") + "\n";
  const Case cases[] = {
      {"nothing behind the mark", two + "\x1A", 0, ""},
      {"line ends and more marks only", two + "\x1A" "\r\n\x1A\x1A\n\r\r\x1A", 0, ""},
      {"one line", two + "\x1A" + Good("C.ZIP") + "\r\n", 3,
       "(line 3: 1 line after the end-of-file mark 0x1A: kept behind it, unseen by DOS programs)"},
      {"lines holding anything but line ends count, the last without its line feed",
       two + "\x1A" + Bytes("C\r\n\r\n\x1A\r\n\0\r\n\x1A" "D"), 3,
       "(line 3: 3 lines after the end-of-file mark 0x1A: kept behind it, unseen by DOS programs)"},
      {"the mark within the last line", Good("A.ZIP") + "\x1A" "rest\n", 1, ""},
      {"the mark after CRs that end no line", two + "\r\r\x1A" "rest\n", 3, ""},
      {"the mark at the start of the list", "\x1A" "everything\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ListFinding> found = FindListFindings(c.raw, ByName());
    if (c.line == 0) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].tag, ListTag::AfterEof);
    EXPECT_EQ(found[0].line, c.line);
    if (!c.shown.empty()) {
      EXPECT_EQ(Shown(found[0]), c.shown);
    }
  }
}

TEST(ListFindings, AfterFirstEof) {
  EXPECT_EQ(AfterFirstEof(""), "");
  EXPECT_EQ(AfterFirstEof("A\r\nB\r\n"), "");
  EXPECT_EQ(AfterFirstEof("\r\n\x1A"), "");
  EXPECT_EQ(AfterFirstEof("\r\n\x1A" "B\x1A" "C"), "B\x1A" "C");
}

// What DOS text mode reads of `raw`: every CR dropped, nothing from the first 0x1A on.
std::string TextModeOf(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    if (c == '\x1A') break;
    if (c != '\r') out.push_back(c);
  }
  return out;
}

TEST(ListFindings, AnyBytesGiveOrderedOneLineFindingsAsTextModeReadsThem) {
  // Lines of random bytes, line feeds, CRs and the bytes that decide a
  // line's class made frequent. A CR anywhere, as DOS text mode drops it,
  // changes nothing: the findings of the raw bytes are those of the text
  // that text mode reads, whatever the options, and with the lines shared
  // out over threads.
  std::mt19937 rng(7);
  WorkPool pool(4);
  const uint8_t frequent[] = {'\n', ' ', 0x02, ',', '/', '0', '9', 'A', 0x00, 0xC4, '\r', '\r'};
  int withCr = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string raw;
    const int length = std::uniform_int_distribution<int>(0, 900)(rng);
    for (int k = 0; k < length; ++k) {
      const unsigned r = rng();
      raw.push_back(static_cast<char>(r % 3 == 0 ? frequent[(r >> 8) % sizeof frequent] : (r >> 8) & 0xFF));
    }
    if (round % 2) raw += "\x1A" "x";
    TidyRun run;
    run.byDate = round % 3 == 0;
    run.sort = round % 5 != 0;
    run.reformat = round % 7 != 0;
    const std::string text = TextModeOf(raw);
    withCr += text.size() + 1 < raw.size();
    const std::vector<ListFinding> found = FindListFindings(raw, run);
    ExpectPrintable(found);
    const uint64_t lines = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (size_t k = 0; k < found.size(); ++k) {
      EXPECT_GE(found[k].line, 1u);
      EXPECT_LE(found[k].line, lines);
      if (k > 0) {
        EXPECT_LE(found[k - 1].line, found[k].line);
      }
    }
    // Shared out over threads in parts of a few lines, the same findings.
    const std::vector<ListFinding> inParts = FindListFindings(raw, run, Details::Full, &pool, 16);
    ASSERT_EQ(Tags(inParts), Tags(found)) << raw;
    for (size_t k = 0; k < found.size(); ++k) {
      EXPECT_EQ(inParts[k].detail, found[k].detail);
      EXPECT_EQ(inParts[k].lines, found[k].lines);
      EXPECT_EQ(Damages(inParts[k]), Damages(found[k]));
    }
    // The text as text mode reads it, with what followed the mark.
    const std::string afterMark = raw.find('\x1A') == std::string::npos ? "" : raw.substr(raw.find('\x1A'));
    const std::vector<ListFinding> ofText = FindListFindings(text + afterMark, run);
    ASSERT_EQ(found.size(), ofText.size()) << raw;
    for (size_t k = 0; k < found.size(); ++k) {
      EXPECT_EQ(Tags({found[k]}), Tags({ofText[k]}));
      EXPECT_EQ(found[k].detail, ofText[k].detail);
      EXPECT_EQ(Damages(found[k]), Damages(ofText[k]));
    }
  }
  EXPECT_GT(withCr, 1000);
}

// Well-formed entries as a sysop writes them: 8.3 names, sizes of 1 to 7
// digits right-aligned or none, real dates, descriptions of any length, and
// continuation lines; between them box-drawing lines and empty lines that
// TIDYLIST moves and drops.
std::string WellFormedList(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto word = [&](std::string& to) {
    const int n = pick(1, 12);
    for (int k = 0; k < n; ++k) to.push_back(static_cast<char>(pick(0, 4) == 0 ? pick('0', '9') : pick('a', 'z')));
  };
  auto words = [&](size_t length) {
    std::string out;
    while (out.size() < length) {
      word(out);
      out.append(static_cast<size_t>(pick(1, 2)), ' ');
    }
    return out;
  };
  std::string list;
  for (int k = pick(0, 2); k > 0; --k) list += "\xC9\xCD\xCD\xBB\n";
  for (int e = pick(0, 40); e > 0; --e) {
    std::string name;
    for (int k = pick(1, 8); k > 0; --k) name.push_back(static_cast<char>(pick('A', 'Z')));
    if (pick(0, 3) > 0) {
      name += '.';
      for (int k = pick(0, 3); k > 0; --k) name.push_back(static_cast<char>(pick('A', 'Z')));
    }
    std::string size;
    if (pick(0, 9) > 0)
      for (int k = pick(1, 7); k > 0; --k) size.push_back(static_cast<char>(pick('0', '9')));
    char date[9];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", pick(1, 12), pick(1, 31), pick(0, 99));
    const int length = pick(0, 3) == 0 ? pick(200, 420) : pick(0, 120);
    list += E(name, Size(size), date, words(static_cast<size_t>(length))) + "\n";
    for (int k = pick(0, 2); k > 0; --k) list += "\x02" + words(static_cast<size_t>(pick(1, 60))) + "\n";
    if (pick(0, 9) == 0) list += "\xC4\xC4 Section\n";
    if (pick(0, 9) == 0) list += "\n";
  }
  return list;
}

// TIDYLIST's loading, tidying, sorting and writing, in memory; the new list's
// bytes as they would stand on disk.
std::string Rewrite(const std::string& list, tidylist::SortMode mode) {
  tidylist::EntryTable table;
  tidylist::TakeListText(common::Bytes(list.begin(), list.end()), table);
  tidylist::LoadList(table, true, true);
  tidylist::SortEntries(table, mode);
  testing_support::TestFile out;
  platform::TextWriter writer(out);
  tidylist::WriteNewList(table, writer);
  writer.Flush();
  return out.written;
}

TEST(ListFindings, NothingInAListThatTidylistJustRewrote) {
  std::mt19937 rng(20240615);
  bool inputHadCut = false, inputHadMoved = false, inputHadEmpty = false;
  for (int round = 0; round < 300; ++round) {
    const std::string list = WellFormedList(rng);
    for (const ListFinding& f : FindListFindings(list, ByDate())) {
      inputHadCut |= f.tag == ListTag::Cut;
      inputHadMoved |= f.tag == ListTag::Moved;
      inputHadEmpty |= f.tag == ListTag::Empty;
      ASSERT_TRUE(f.tag == ListTag::Cut || f.tag == ListTag::Moved || f.tag == ListTag::Empty) << f.detail;
    }
    for (tidylist::SortMode mode :
         {tidylist::SortMode::Name, tidylist::SortMode::DateAscending, tidylist::SortMode::DateDescending}) {
      // The new list as it stands on disk, CR LF and all.
      const std::string rewritten = Rewrite(list, mode);
      TidyRun run;
      run.byDate = mode != tidylist::SortMode::Name;
      const std::vector<ListFinding> found = FindListFindings(rewritten, run);
      ASSERT_TRUE(found.empty()) << found[0].detail << "\n" << rewritten;
    }
  }
  // The lists gave TIDYLIST something to mend.
  EXPECT_TRUE(inputHadCut);
  EXPECT_TRUE(inputHadMoved);
  EXPECT_TRUE(inputHadEmpty);
}

}  // namespace
}  // namespace common
