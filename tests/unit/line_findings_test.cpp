// LISTCHK's line findings: which lines of a list TIDYLIST would change in a
// way the sysop probably does not want, the header that TIDYLIST reads in
// other places than CLEARSAV, and that a list TIDYLIST has just rewritten
// gives none of them.
#include "line_findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "header_reading.h"
#include "load_list.h"
#include "test_file.h"
#include "write_entries.h"
#include "process_area.h"
#include "sort.h"
#include "text_mode.h"

namespace listchk {
namespace {

// An entry line with its fields where TIDYLIST looks for them: the name in
// 0 to 11, `field` (8 bytes) at 13 to 20, `date` at 23 to 30, the
// description from 32 on.
std::string E(const std::string& name, const std::string& field, const std::string& date, const std::string& desc) {
  // Each resize both pads and cuts, so a later field keeps its offset whatever the length of those
  // before it. The result has 32 bytes plus the description and no line feed; tests that count
  // bytes rely on that, such as 224 bytes of description for a line of exactly 256.
  std::string line = name;
  line.resize(12, ' ');
  // The blank at offset 12 parts name and field. An 8-byte field then fills 13 to 20, and a
  // shorter one is left-aligned and padded by the next resize.
  line += ' ' + field;
  line.resize(23, ' ');
  line += date;
  line.resize(31, ' ');
  return line + ' ' + desc;
}
// A string literal with every byte, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // The length comes from the array type, less the closing NUL. Building the string from the
  // pointer alone would stop at the first NUL and lose what these cases are about.
  return std::string(literal, N - 1);
}

// Takes at most 8 digits, as the unsigned subtraction would wrap beyond that. An empty string
// gives eight blanks, an entry without a size.
std::string Size(const std::string& digits) { return std::string(8 - digits.size(), ' ') + digits; }
// An entry that draws no finding while its description has at most 224 bytes; one byte more makes
// it a CUT.
std::string Good(const std::string& name, const std::string& desc = "A file for the callers") {
  return E(name, Size("1234"), "01/02/95", desc);
}

// Gives the short names that the expected tags are written in. A tag without a case comes out as
// "?", so a new LineTag needs its line here before a test can expect it.
const char* Name(LineTag tag) {
  switch (tag) {
    case LineTag::Heading:
      return "HEADING";
    case LineTag::Size:
      return "SIZE";
    case LineTag::Date:
      return "DATE";
    case LineTag::Cut:
      return "CUT";
    case LineTag::AfterEof:
      return "AFTER-EOF";
    case LineTag::Orphan:
      return "ORPHAN";
    case LineTag::Moved:
      return "MOVED";
    case LineTag::Empty:
      return "EMPTY";
  }
  return "?";
}

// "TAG line" for every finding, in the order given.
std::vector<std::string> Tags(const std::vector<LineFinding>& findings) {
  std::vector<std::string> out;
  for (const LineFinding& f : findings) out.push_back(std::string(Name(f.tag)) + " " + std::to_string(f.line));
  return out;
}

// Each detail must be one parenthesised run of printable ASCII, whatever bytes the list holds.
// Quoted bytes from a list therefore have to be replaced first, as the byte 0x84 is by "?" in the
// CUT detail below.
void ExpectPrintable(const std::vector<LineFinding>& findings) {
  for (const LineFinding& f : findings) {
    EXPECT_EQ(f.detail.substr(0, 1), "(") << f.detail;
    EXPECT_EQ(f.detail.back(), ')') << f.detail;
    for (char c : f.detail) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << f.detail;
  }
}

TEST(LineFindings, EachLineAfterAnEntry) {
  // Each line stands as line 2, below an ordinary entry, in an area sorted by date.
  const std::string long300 = Good("LONG.ZIP", std::string(268, 'x'));
  struct Case {
    std::string what, line, tag;
  };
  // Size and date together decide the tag. With neither, the line is a HEADING, even at 300 bytes;
  // a date with a bad size is SIZE; a size without a date is DATE. CUT goes before SIZE when a
  // line is too long as well. A comma already at 17 marks a tidied line, which is neither cut nor
  // given a second comma, so 300 bytes of description pass there. A blank size field beside a good
  // date is accepted too.
  std::vector<Case> cases = {
      {"a tidied entry", E("FOO.ZIP", "   1,234", "01/02/95", "Desc"), ""},
      {"a blank size field", E("FOO.ZIP", "", "12/31/99", "Desc"), ""},
      {"a comma at 17 keeps an 8-digit size", E("FOO.ZIP", "1234,567", "01/02/95", "Desc"), ""},
      {"a comma at 17 keeps a long line", "FOO.ZIP         1,234  01/02/95  " + std::string(300, 'x'), ""},
      {"a line of 256 bytes keeps them all", Good("FOO.ZIP", std::string(224, 'x')), ""},
      {"a continuation line", "\x02" "  more about it", ""},
      {"a continuation line holding nothing else", "\x02", ""},
      {"a blank name field is NO-NAME's", "             Games and more", ""},
      {"a blank name field with a bad size too", E("", " 123456 ", "", "x"), ""},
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
  // Adds 28 clean cases, seven widths by four dates. Seven digits is the widest size that leaves
  // offset 13 blank, which the comma needs; the name changes with the width, so 4 digits go with
  // "A.B".
  for (int digits = 1; digits <= 7; ++digits)
    for (const char* date : {"01/01/80", "12/31/79", "02/29/00", "10/15/95"})
      cases.push_back({"a size of " + std::to_string(digits) + " digits",
                       E(names[digits % 4], Size(std::string("1234567").substr(0, digits)), date, "Desc"), ""});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The entry above gives the continuation-line cases something to belong to; without it they
    // would be orphans. The entry below shows that the line's trouble does not spread to its
    // neighbour.
    const std::string list = Good("FIRST.ZIP") + "\n" + c.line + "\n" + Good("LAST.ZIP") + "\n";
    // The empty second argument says that nothing follows an end-of-file mark; `true` says that
    // the area is sorted by date.
    const std::vector<LineFinding> found = FindLineFindings(list, {}, true);
    ExpectPrintable(found);
    // The whole vector is compared, so a second finding on the same line fails the test as well.
    EXPECT_EQ(Tags(found), c.tag.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.tag + " 2"});
    // DATE needs an area sorted by date; the others do not.
    const std::vector<LineFinding> byName = FindLineFindings(list, {}, false);
    // Sorted by name, a bad date does no harm, so the finding must vanish altogether and not turn
    // into another tag.
    if (c.tag == "DATE")
      EXPECT_TRUE(byName.empty());
    else
      EXPECT_EQ(Tags(byName), Tags(found));
  }
}

// Checks the full wording, one finding to a list. The text must match what TIDYLIST does to that
// very line: whether it gets a comma, is cut, or is too short for either.
TEST(LineFindings, DetailsSayWhatTidylistDoes) {
  struct Case {
    std::string list, detail;
  };
  // How " 123456 " becomes "1234,56 ": the blank at 13 goes, the digits 1234 move one place left
  // to 13 to 16, the comma takes 17, and "56 " stays at 18 to 20. The CUT details quote up to
  // three words of the lost text: blanks before them are skipped, runs of blanks become one, a
  // very long word is shortened with dots and unprintable bytes show as "?". The byte count is of
  // the raw tail, so " tail of the", the byte 0x84 and "line and more" make 12 + 1 + 13 = 26.
  const Case cases[] = {
      {"Files for the Games area\n" + Good("A.ZIP"),
       "(line 1: no size at offsets 13 to 20 and no date at 23 to 30, yet TIDYLIST takes it for an entry: it gets a "
       "comma at offset 17 and is sorted among the entries; to keep it at the top as it is, begin it with a "
       "pass-through byte such as a box-drawing byte or a tab)"},
      {Good("A.ZIP") + "\nShareware Collection\n",
       "(line 2: no size at offsets 13 to 20 and no date at 23 to 30, yet TIDYLIST takes it for an entry: it gets "
       "no comma (byte 13 is not blank) and is sorted among the entries; a heading between entries cannot keep its "
       "place: begun with a box-drawing byte or a tab, it moves to the top of the list)"},
      {Good("A.ZIP") + "\n" + std::string(260, 'h') + "\n",
       "(line 2: no size at offsets 13 to 20 and no date at 23 to 30, yet TIDYLIST takes it for an entry: it is "
       "cut to 256 bytes, it gets no comma (byte 13 is not blank) and is sorted among the entries; a heading "
       "between entries cannot keep its place: begun with a box-drawing byte or a tab, it moves to the top of the "
       "list)"},
      {"Games\n",
       "(line 1: no size at offsets 13 to 20 and no date at 23 to 30, yet TIDYLIST takes it for an entry: it stays "
       "as it is (shorter than 18 bytes) and is sorted among the entries; to keep it at the top as it is, begin it "
       "with a pass-through byte such as a box-drawing byte or a tab)"},
      {E("FOO.ZIP", " 123456 ", "01/02/95", "Desc"),
       "(line 1: the size field \" 123456 \" becomes \"1234,56 \": TIDYLIST puts its comma at offset 17 whatever "
       "the digits; right-align the size to end at offset 20)"},
      {E("FOO.ZIP", "12345678", "01/02/95", "Desc"),
       "(line 1: the size field \"12345678\" does not begin with a blank at offset 13: TIDYLIST leaves this line "
       "without a comma in its size and does not wrap it; a size of at most 7 digits ending at offset 20 gets its "
       "comma)"},
      {Good("FOO.ZIP", std::string(224, 'x') + " tail of the\x84line and more"),
       "(line 1: 26 bytes past the first 256 are cut off by TIDYLIST, from \"tail of the?line\"; put them on "
       "continuation lines (first byte 0x02) below it)"},
      {Good("FOO.ZIP", std::string(224, 'x') + "\t \x01\xC4" + std::string(30, 'w') + " b  c d"),
       "(line 1: 41 bytes past the first 256 are cut off by TIDYLIST, from \"??wwwwwwwwwwwwwwwwww... b c\"; put "
       "them on continuation lines (first byte 0x02) below it)"},
      {Good("FOO.ZIP", std::string(225, 'x')),
       "(line 1: 1 byte past the first 256 are cut off by TIDYLIST, from \"x\"; put them on continuation lines "
       "(first byte 0x02) below it)"},
      {E("FOO.ZIP", Size("1"), "1/2/95", "Desc"),
       "(line 1: \"1/2/95  \" at offsets 23 to 30 is no date MM/DD/YY: sorting by date, TIDYLIST places this entry "
       "by whatever bytes stand there; write its date there as MM/DD/YY)"},
      {E("FOO.ZIP", Size("1"), "13/02/95", "Desc"),
       "(line 1: \"13/02/95\" at offsets 23 to 30 is no date (month 01 to 12, day 01 to 31): sorting by date, "
       "TIDYLIST places this entry by whatever bytes stand there; write its date there as MM/DD/YY)"},
      {E("FOO.ZIP", Size("1234"), "01/02", "").substr(0, 28),
       "(line 1: the line ends before offset 31, so it has no date: sorting by date, TIDYLIST places this entry by "
       "whatever bytes stand there; write its date there as MM/DD/YY)"},
      {"\x02orphan\n" + Good("A.ZIP"),
       "(line 1: a continuation line (first byte 0x02) above the first entry line belongs to no entry: TIDYLIST "
       "leaves it at the top, apart from the entries; put it below the entry it describes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const std::vector<LineFinding> found = FindLineFindings(c.list, {}, true);
    ExpectPrintable(found);
    // Stops the test here when the count is wrong, as found[0] must exist for the next check.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].detail, c.detail);
  }
}

TEST(LineFindings, HeadingsAtTheTopAndBelowTheEntries) {
  // Pass-through lines and continuation lines at the top are where they stay;
  // headings and nameless lines above the first entry leave it the top.
  const std::string list = "\xC9\xCD\xBB\n"
                           "\tBoxed in by a tab\n"
                           "Files for the Games area\n"
                           "                 heading with a blank name field\n"
                           "Updated weekly\n" +
                           Good("DOOM.ZIP") + "\n" + "\x02 more about doom\n" + "More games\n";
  const std::vector<LineFinding> found = FindLineFindings(list, {}, true);
  EXPECT_EQ(Tags(found), (std::vector<std::string>{"HEADING 3", "HEADING 5", "HEADING 8"}));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_NE(found[1].detail.find("to keep it at the top as it is"), std::string::npos);
  EXPECT_NE(found[2].detail.find("cannot keep its place"), std::string::npos);
}

TEST(LineFindings, OrphansComeBeforeTheFirstEntryOnly) {
  const std::string list = "\x02 first\n\xC9\xCD\xBB\n\x02 second\n\n\x02 third\n" + Good("A.ZIP") +
                           "\n\x02 belongs to A\n\xC4\xC4\n\x02 belongs to A too\n";
  EXPECT_EQ(Tags(FindLineFindings(list, {}, false)),
            (std::vector<std::string>{"ORPHAN 1", "ORPHAN 3", "EMPTY 4", "ORPHAN 5", "MOVED 8"}));
  // A nameless entry line is an entry all the same: its continuation lines follow it.
  EXPECT_TRUE(FindLineFindings("             \n\x02 more\n", {}, false).empty());
}

// However many lines are moved or dropped, the list gets one MOVED and one EMPTY finding, placed
// at the first such line. The detail names up to three lines and counts the rest.
TEST(LineFindings, MovedAndEmptyAreOneFindingPerList) {
  const std::string box = "\xC4\xC4\xC4";
  struct Case {
    std::string what, list;
    std::vector<std::string> tags;
    std::string detail;  // of the MOVED or EMPTY finding
  };
  const Case cases[] = {
      {"pass-through lines above the first entry stay", box + "\n\x01\n\x7F\n" + Good("A.ZIP"), {}, ""},
      {"one moved line", Good("A.ZIP") + "\n" + box + "\n" + Good("B.ZIP"), {"MOVED 2"},
       "(line 2: a pass-through line below an entry line: TIDYLIST moves it to the top of the list, with /NS too; "
       "only at the top can such a line keep its place)"},
      {"three moved lines",
       Good("A.ZIP") + "\n" + box + "\n\x80\n" + Good("B.ZIP") + "\n" + std::string(1, '\0') + "NUL\n",
       {"MOVED 2"},
       "(lines 2, 3, 5: pass-through lines below entry lines: TIDYLIST moves them to the top of the list, with /NS "
       "too; only at the top can such a line keep its place)"},
      {"six moved lines", box + "\n" + Good("A.ZIP") + "\n" + box + "\n" + box + "\n" + box + "\n" + box + "\n" + box +
                              "\n" + box + "\n",
       {"MOVED 3"},
       "(lines 3, 4, 5 and 3 more: pass-through lines below entry lines: TIDYLIST moves them to the top of the "
       "list, with /NS too; only at the top can such a line keep its place)"},
      {"one empty line", "\n" + Good("A.ZIP"), {"EMPTY 1"},
       "(line 1: an empty line: TIDYLIST drops it; a line holding only a tab stays, above the first entry only)"},
      {"empty lines anywhere", Good("A.ZIP") + "\n\n\n" + Good("B.ZIP") + "\n\n", {"EMPTY 2"},
       "(lines 2, 3, 5: empty lines: TIDYLIST drops them; a line holding only a tab stays, above the first entry "
       "only)"},
      {"five empty lines", "\n\n\n\n\n", {"EMPTY 1"},
       "(lines 1, 2, 3 and 2 more: empty lines: TIDYLIST drops them; a line holding only a tab stays, above the "
       "first entry only)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<LineFinding> found = FindLineFindings(c.list, {}, false);
    EXPECT_EQ(Tags(found), c.tags);
    // The detail is compared only when it is the sole finding, since found[0] is then sure to be
    // the one meant.
    if (!c.tags.empty() && found.size() == 1) {
      EXPECT_EQ(found[0].detail, c.detail);
    }
  }
}

TEST(LineFindings, AllFindingsInLineOrder) {
  // The list-wide findings stand at their first line, after that line's own;
  // AFTER-EOF comes last, on the line of the mark.
  const std::string list = "Heading\n" + Good("A.ZIP") + "\n\xC4\xC4\n\n" +
                           E("B.ZIP", " 123456 ", "01/02/95", "x") + "\n\n\xC4\xC4\n" + E("C.ZIP", Size("1"), "", "");
  EXPECT_EQ(Tags(FindLineFindings(list, "later\n", true)),
            (std::vector<std::string>{"HEADING 1", "MOVED 3", "EMPTY 4", "SIZE 5", "DATE 8", "AFTER-EOF 8"}));
}

TEST(LineFindings, TextAfterTheEndOfFileMark) {
  struct Case {
    std::string what, text, afterEof;
    // The line on which the mark stands: 3 when two full lines come before it, 1 when the text
    // before it is empty or is a single line without its line feed.
    uint64_t line;  // of the finding; 0 for none
    std::string detail;
  };
  const std::string two = Good("A.ZIP") + "\n" + Good("B.ZIP") + "\n";
  // In the case that expects 3 lines, "C", the NUL and the "D" behind a second mark count; the
  // empty line and the line holding only a mark do not. The literal is split before the D, which
  // would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"nothing behind the mark", two, "", 0, ""},
      {"line ends and more marks only", two, "\r\n\x1A\x1A\n\r\r\x1A", 0, ""},
      {"one line", two, Good("C.ZIP") + "\r\n", 3,
       "(line 3: 1 line after the end-of-file mark 0x1A: TIDYLIST keeps it behind the mark, unseen by DOS "
       "programs; remove the mark to make it part of the list)"},
      {"lines holding anything but line ends count, the last without its line feed", two,
       Bytes("C\r\n\r\n\x1A\r\n\0\r\n\x1A" "D"), 3,
       "(line 3: 3 lines after the end-of-file mark 0x1A: TIDYLIST keeps them behind the mark, unseen by DOS "
       "programs; remove the mark to make them part of the list)"},
      {"the mark within the last line", Good("A.ZIP"), "rest\n", 1, ""},
      {"the mark at the start of the list", "", "everything\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<LineFinding> found = FindLineFindings(c.text, c.afterEof, false);
    if (c.line == 0) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].tag, LineTag::AfterEof);
    EXPECT_EQ(found[0].line, c.line);
    // An empty detail means that the wording is not checked for this case, not that it should be
    // empty.
    if (!c.detail.empty()) {
      EXPECT_EQ(found[0].detail, c.detail);
    }
  }
}

TEST(LineFindings, AfterFirstEof) {
  // A text without a mark and a text ending in its mark both give an empty string, so a caller
  // cannot tell them apart, and need not.
  EXPECT_EQ(AfterFirstEof(""), "");
  EXPECT_EQ(AfterFirstEof("A\r\nB\r\n"), "");
  EXPECT_EQ(AfterFirstEof("\r\n\x1A"), "");
  // Only the first mark splits the text; later ones remain in the result. The literals are broken
  // up because B and C are hex digits and would extend the escape.
  EXPECT_EQ(AfterFirstEof("\r\n\x1A" "B\x1A" "C"), "B\x1A" "C");
}

TEST(LineFindings, AnyBytesGiveOrderedOneLineDetails) {
  // Lines of random bytes, line feeds and the bytes that decide a line's
  // class made frequent.
  std::mt19937 rng(7);
  // Purely random bytes would seldom form short lines, commas at the right place or continuation
  // lines, so a third of the bytes is drawn from this list.
  const uint8_t frequent[] = {'\n', ' ', 0x02, ',', '/', '0', '9', 'A', 0x00, 0xC4};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 900)(rng);
    for (int k = 0; k < length; ++k) {
      const unsigned r = rng();
      // The lowest bits decide which source is used and the bits from 8 up choose the byte, so
      // that the choice of source does not limit which bytes can come out.
      text.push_back(static_cast<char>(r % 3 == 0 ? frequent[(r >> 8) % sizeof frequent] : (r >> 8) & 0xFF));
    }
    // One more than the line feeds: text may follow the last one, and an end-of-file mark behind a
    // final line feed stands on that extra line.
    const uint64_t lines = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    // The two remainders pair each kind of sorting with and without text behind the mark.
    const std::vector<LineFinding> found = FindLineFindings(text, round % 2 ? "x" : "", round % 3 == 0);
    ExpectPrintable(found);
    for (size_t k = 0; k < found.size(); ++k) {
      EXPECT_GE(found[k].line, 1u);
      EXPECT_LE(found[k].line, lines);
      // Equal numbers are allowed, as one line can carry several findings; only a step backwards
      // is an error.
      if (k > 0) {
        EXPECT_LE(found[k - 1].line, found[k].line);
      }
    }
  }
}

// ---- The header as TIDYLIST reads it ----------------------------------------

TEST(ReadHeader, SortModeAsTidylistReadsIt) {
  struct Case {
    std::string config;
    bool byDate;
  };
  // The third line must match whole, line feed included and letter case aside. A blank before or
  // behind the word, or a missing line feed, means no sorting by date.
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
    // None of these headers exceeds a bound, so both readings must agree on where the areas begin,
    // even when the header is incomplete.
    EXPECT_FALSE(h.differs);
  }
}

TEST(ReadHeader, HeaderLinesOverTidylistsBounds) {
  // The longest text that fits a read and one character more: a bound of 50 takes 48 characters
  // with their line feed, a bound of 20 takes 18.
  const std::string h48(48, 'h'), h49(49, 'h'), s18(18, 's'), s19(19, 's');
  struct Case {
    std::string what, config, detail;  // empty detail: the tools agree
    bool byDate;
  };
  const Case cases[] = {
      {"every line at its longest", h48 + "\n" + s18 + "\n" + "DATE-D\nAREA1\n", "", true},
      {"line 1 one too long", h49 + "\n" + "Sysop\nDATE-D\nAREA1\n",
       "(line 1 holds 49 characters, more than the 48 that TIDYLIST reads as that line: TIDYLIST takes its area "
       "lines from line 3 on, CLEARSAV and LISTCHK from line 4 on; shorten line 1 to 48 characters)",
       false},
      {"line 2 one too long", "My BBS\n" + s19 + "\nDATE-D\nAREA1\n",
       "(line 2 holds 19 characters, more than the 18 that TIDYLIST reads as that line: TIDYLIST takes its area "
       "lines from line 3 on, CLEARSAV and LISTCHK from line 4 on; shorten line 2 to 18 characters)",
       false},
      {"line 3 too long", "My BBS\nSysop\nDATE-D" + std::string(20, ' ') + "\nAREA1\n",
       "(line 3 holds 26 characters, more than the 18 that TIDYLIST reads as that line: TIDYLIST takes its area "
       "lines from the middle of line 3 on, CLEARSAV and LISTCHK from line 4 on; shorten line 3 to 18 characters)",
       false},
      {"line 1 three reads long", std::string(100, 'h') + "\nSysop\nDATE-A\nAREA1\n",
       "(line 1 holds 100 characters, more than the 48 that TIDYLIST reads as that line: TIDYLIST takes its area "
       "lines from the middle of line 1 on, CLEARSAV and LISTCHK from line 4 on; shorten line 1 to 48 characters)",
       false},
      {"line 1 over every bound", std::string(160, 'h') + "\nSysop\nDATE-A\nAREA1\n",
       "(line 1 holds 160 characters, more than the 48 that TIDYLIST reads as that line: TIDYLIST takes its area "
       "lines from the middle of line 1 on, CLEARSAV and LISTCHK from line 3 on; shorten line 1 to 48 characters)",
       false},
      {"no area lines for the others", h49 + "\nSysop\nDATE-D\n",
       "(line 1 holds 49 characters, more than the 48 that TIDYLIST reads as that line: TIDYLIST takes its area "
       "lines from line 3 on, CLEARSAV and LISTCHK find none; shorten line 1 to 48 characters)",
       false},
      {"the sort mode as line 3 of TIDYLIST's reading", h49 + "\nDATE-D\nSysop\nAREA1\n",
       "(line 1 holds 49 characters, more than the 48 that TIDYLIST reads as that line: TIDYLIST takes its area "
       "lines from line 3 on, CLEARSAV and LISTCHK from line 4 on; shorten line 1 to 48 characters)",
       true},
      {"TIDYLIST stops within its header", h49 + "\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HeaderReading h = ReadHeader(c.config);
    // The flag and the detail go together: a detail exists exactly when the readings differ.
    EXPECT_EQ(h.differs, !c.detail.empty());
    EXPECT_EQ(h.detail, c.detail);
    EXPECT_EQ(h.byDate, c.byDate);
  }
}

// Bytes from memory, in blocks of a few bytes, for the text-mode reader.
struct MemorySource {
  // The block size of 7 is smaller than most lines here, so a line has to be put together from
  // several blocks, and a CR and its LF can fall into different ones.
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

// Compares ReadHeader, which works on the finished text, with the reads themselves. The raw bytes
// go to the readers and their text-mode form to ReadHeader, so both sides see the same characters.
TEST(ReadHeader, AgreesWithTheReadsItStandsFor) {
  // Random configurations through the real text-mode reads: TIDYLIST's three
  // with 50, 20, 20 (any of them at the end stops it), the others' with 150.
  std::mt19937 rng(11);
  // Lengths just below, at and just above what the bounds 20, 50 and 150 let through, where an
  // error of one would show.
  const int lengths[] = {0, 5, 17, 18, 19, 47, 48, 49, 50, 147, 148, 149, 150, 200};
  const char* sortLines[] = {"DATE-D", "date-a", "DATE-A ", "NAME"};
  for (int round = 0; round < 3000; ++round) {
    std::string raw;
    const int lines = std::uniform_int_distribution<int>(0, 5)(rng);
    for (int k = 0; k < lines; ++k) {
      if (rng() % 4 == 0) {
        raw += sortLines[rng() % 4];
      } else {
        // Each line has its own letter, so a failing configuration in the trace shows where one
        // line stops and the next begins.
        raw.append(static_cast<size_t>(lengths[rng() % 14]), static_cast<char>('a' + k));
      }
      // One line in eight stays without an end and runs into the next, which makes further lengths
      // and joined sort lines.
      if (rng() % 8 != 0) raw += rng() % 2 ? "\r\n" : "\n";
    }
    // Adding 1 to the size lets the mark fall behind the last byte too, and keeps the remainder
    // defined for an empty text.
    if (rng() % 10 == 0) raw.insert(rng() % (raw.size() + 1), "\x1A");

    const std::string config = TextModeOf(raw);

    char buffer[152];
    MemorySource forTidylist(raw);
    platform::TextReader tidylist(forTidylist.file);
    long taken = 0;
    bool stopped = false, byDate = false;
    const int bounds[3] = {50, 20, 20};
    // A read that returns 0 found the end. The loop then stops with byDate still false, as
    // TIDYLIST gets no sort mode from such a header.
    for (int k = 0; k < 3 && !stopped; ++k) {
      const long n = tidylist.ReadLine(buffer, bounds[k]);
      stopped = n == 0;
      taken += n;
      if (k == 2 && !stopped) {
        // Ends at the first NUL within the n bytes read, the line feed included if it was read.
        const std::string sort(buffer, strnlen(buffer, static_cast<size_t>(n)));
        // Exact spellings are enough here because sortLines offers no others; a new mixture of
        // cases there has to be added here too.
        byDate = sort == "DATE-D\n" || sort == "date-a\n" || sort == "DATE-A\n";
      }
    }
    MemorySource forOthers(raw);
    platform::TextReader others(forOthers.file);
    long skipped = 0;
    // These reads do not stop at the end: a read there adds 0, and the sum remains the offset at
    // which the area lines begin.
    for (int k = 0; k < 3; ++k) skipped += others.ReadLine(buffer, 150);

    SCOPED_TRACE(raw);
    const HeaderReading h = ReadHeader(config);
    // Bytes taken are compared, not line numbers: the readings differ when the area lines begin at
    // different offsets, unless TIDYLIST stopped before it reached any.
    EXPECT_EQ(h.differs, !stopped && taken != skipped);
    EXPECT_EQ(h.byDate, byDate);
    EXPECT_EQ(h.detail.empty(), !h.differs);
    for (char c : h.detail) EXPECT_TRUE(c >= 0x20 && c <= 0x7E);
  }
}

TEST(ReadHeader, FourReadsOfTheStartAreEnough) {
  // LISTCHK hands over only the header and the start of the first area line.
  const std::string config = std::string(49, 'h') + "\nSysop\nDATE-D\n" + std::string(200, 'a') + "\nB\n";
  // The three header lines with their line feeds take 50, 6 and 7 bytes; 149 is the most that one
  // read with a bound of 150 takes of the line after them.
  const std::string start = config.substr(0, 50 + 6 + 7 + 149);
  EXPECT_EQ(ReadHeader(start).detail, ReadHeader(config).detail);
  // Without this check the comparison above would also hold if both details were empty.
  EXPECT_TRUE(ReadHeader(start).differs);
}

// ---- A list that TIDYLIST has just rewritten ---------------------------------

// Well-formed entries as a sysop writes them: 8.3 names, sizes of 1 to 7
// digits right-aligned or none, real dates, descriptions of any length, and
// continuation lines; between them box-drawing lines and empty lines that
// TIDYLIST moves and drops.
std::string WellFormedList(std::mt19937& rng) {
  // Both ends are included, so pick(0, 3) == 0 is true once in four times.
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Appends 1 to 12 characters, about one in five a digit and the others small letters, with no
  // blank at the end.
  auto word = [&](std::string& to) {
    const int n = pick(1, 12);
    for (int k = 0; k < n; ++k) to.push_back(static_cast<char>(pick(0, 4) == 0 ? pick('0', '9') : pick('a', 'z')));
  };
  // Adds words until `length` is reached, so the text can run up to 13 bytes over it. It ends in
  // one or two blanks, and a length of 0 gives an empty text.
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
  // The count may be 0, so lists without an entry, and wholly empty ones, are tried too.
  for (int e = pick(0, 40); e > 0; --e) {
    std::string name;
    // Up to 8 letters, a dot and up to 3 more make at most 12 characters, which just fill offsets
    // 0 to 11.
    for (int k = pick(1, 8); k > 0; --k) name.push_back(static_cast<char>(pick('A', 'Z')));
    if (pick(0, 3) > 0) {
      name += '.';
      for (int k = pick(0, 3); k > 0; --k) name.push_back(static_cast<char>(pick('A', 'Z')));
    }
    // Stays empty about once in ten entries; Size then gives a blank field, which is no finding
    // beside a good date.
    std::string size;
    if (pick(0, 9) > 0)
      for (int k = pick(1, 7); k > 0; --k) size.push_back(static_cast<char>(pick('0', '9')));
    // Eight characters and the closing NUL.
    char date[9];
    // Days go up to 31 in each month, so 02/31 can occur. That is still no DATE finding, which
    // looks at the ranges of month and day and not at the calendar.
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", pick(1, 12), pick(1, 31), pick(0, 99));
    // A description of more than 224 bytes takes the line over 256, so part of this longer quarter
    // gives the CUT findings that the test below expects of its input.
    const int length = pick(0, 3) == 0 ? pick(200, 420) : pick(0, 120);
    list += E(name, Size(size), date, words(static_cast<size_t>(length))) + "\n";
    for (int k = pick(0, 2); k > 0; --k) list += "\x02" + words(static_cast<size_t>(pick(1, 60))) + "\n";
    // Written below an entry, this line has to move to the top and gives MOVED; the empty line
    // after it gives EMPTY.
    if (pick(0, 9) == 0) list += "\xC4\xC4 Section\n";
    if (pick(0, 9) == 0) list += "\n";
  }
  return list;
}

// TIDYLIST's loading, tidying, sorting and writing, in memory; the result as
// text mode reads it back.
std::string Rewrite(const std::string& list, tidylist::SortMode mode) {
  // The order matters: the text is taken into the table, loaded into entries, then sorted, and
  // only then written. All steps share this one table, which is new for each call, so nothing
  // carries over between modes.
  tidylist::EntryTable table;
  tidylist::TakeListText(common::Bytes(list.begin(), list.end()), table);
  tidylist::LoadList(table, true, true);
  tidylist::SortEntries(table, mode);
  testing_support::TestFile out;
  platform::TextWriter writer(out);
  tidylist::WriteNewList(table, writer);
  // Must come before `out.written` is read, or output still held by the writer could be missing
  // from the result.
  writer.Flush();
  std::string text;
  // Drops the CRs but leaves a 0x1A in place, so that AfterFirstEof can still find text behind a
  // mark in the rewritten list.
  for (char c : out.written)
    if (c != '\r') text.push_back(c);
  return text;
}

TEST(LineFindings, NothingInAListThatTidylistJustRewrote) {
  std::mt19937 rng(20240615);
  // Gathered over all rounds, since a single random list, perhaps without entries, need not have
  // each kind.
  bool inputHadCut = false, inputHadMoved = false, inputHadEmpty = false;
  for (int round = 0; round < 300; ++round) {
    const std::string list = WellFormedList(rng);
    for (const LineFinding& f : FindLineFindings(list, {}, true)) {
      inputHadCut |= f.tag == LineTag::Cut;
      inputHadMoved |= f.tag == LineTag::Moved;
      inputHadEmpty |= f.tag == LineTag::Empty;
      // Guards the generator: any other tag would mean that the list was not well formed, and a
      // finding after the rewrite would then prove nothing.
      ASSERT_TRUE(f.tag == LineTag::Cut || f.tag == LineTag::Moved || f.tag == LineTag::Empty) << f.detail;
    }
    for (tidylist::SortMode mode :
         {tidylist::SortMode::Name, tidylist::SortMode::DateAscending, tidylist::SortMode::DateDescending}) {
      // Each mode starts from the original list and not from the previous rewrite, so every one
      // has to do the mending itself.
      const std::string rewritten = Rewrite(list, mode);
      // The last argument follows the mode, so dates are checked only after a sort that uses them.
      const std::vector<LineFinding> found =
          FindLineFindings(rewritten, AfterFirstEof(rewritten), mode != tidylist::SortMode::Name);
      // found[0] is read only when the assertion fails, and then the vector is not empty.
      ASSERT_TRUE(found.empty()) << found[0].detail << "\n" << rewritten;
    }
  }
  // The lists gave TIDYLIST something to mend.
  EXPECT_TRUE(inputHadCut);
  EXPECT_TRUE(inputHadMoved);
  EXPECT_TRUE(inputHadEmpty);
}

}  // namespace
}  // namespace listchk
