// The readers of a folder's DESCRIPT.ION and FILES.BBS: which line describes
// which file, and with what text.

#include "description_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using listadd::FileDescriptions;
using listadd::ParseDescriptIon;
using listadd::ParseFilesBbs;

// LF line ends as they are, and the same text with CR LF: both read alike.
void ExpectBoth(FileDescriptions (*parse)(std::string_view), const std::string& lf, const FileDescriptions& want,
                const char* what) {
  // Takes the parser as a pointer, so both formats share the check. Each text is written with LF
  // only and converted below, and the two runs must give equal maps.
  EXPECT_EQ(parse(lf), want) << what << " (LF)";
  std::string crlf;
  // Both branches give a std::string, as the conditional needs one common type for a pair of
  // characters and a single one.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(parse(crlf), want) << what << " (CR LF)";
}

TEST(DescriptIon, Lines) {
  // The keys are upper-cased, so two spellings of a name meet in one entry and the first line
  // keeps it. In the TC.ZIP case the \\n is a backslash and an n, which stay as two characters;
  // the description stops before 0x04, and the bytes behind it are dropped. An unclosed quote
  // costs its own line only, and the next one is read as usual.
  struct Case {
    const char* what;
    std::string text;
    FileDescriptions want;
  } cases[] = {
      {"a name, a blank, the description", "TOOL.ZIP Great tool v2.0\n", {{"TOOL.ZIP", "Great tool v2.0"}}},
      {"the name in another case: found by the upper-cased name", "tool.zip great tool\n", {{"TOOL.ZIP", "great tool"}}},
      {"several blanks or a tab after the name", "A.ZIP    x  y\nB.ZIP\tz\n", {{"A.ZIP", "x  y"}, {"B.ZIP", "z"}}},
      {"a quoted name with blanks", "\"my long name.zip\" described\n", {{"MY LONG NAME.ZIP", "described"}}},
      {"a quoted name that is a DOS name", "\"GAME.ZIP\" a game\n", {{"GAME.ZIP", "a game"}}},
      {"an unclosed quote names nothing", "\"BROKEN.ZIP a game\nOK.ZIP fine\n", {{"OK.ZIP", "fine"}}},
      {"0x04 ends the description", "TC.ZIP first\\nsecond\x04\xC2" "more\n", {{"TC.ZIP", "first\\nsecond"}}},
      {"a name without a description", "BARE.ZIP\n", {{"BARE.ZIP", ""}}},
      {"the first line of a name counts", "A.ZIP one\na.zip two\n", {{"A.ZIP", "one"}}},
      {"no line end at the end", "A.ZIP last", {{"A.ZIP", "last"}}},
      {"a line of blanks and empty lines name nothing", "\n   \nA.ZIP a\n\n", {{"A.ZIP", "a"}}},
      {"a byte order mark in front", "\xEF\xBB\xBF" "A.ZIP caf\xC3\xA9\n", {{"A.ZIP", "caf\xC3\xA9"}}},
      {"0x1A ends the file", "A.ZIP a\n\x1A" "B.ZIP b\n", {{"A.ZIP", "a"}}},
      {"code page 437 stays", "BOX.ZIP \xC9\xCD\xBB\n", {{"BOX.ZIP", "\xC9\xCD\xBB"}}},
  };
  for (const Case& c : cases) ExpectBoth(ParseDescriptIon, c.text, c.want, c.what);
  // The text has no line feed at all, so two entries can come out only if the CR alone separates
  // the lines.
  EXPECT_EQ(ParseDescriptIon("A.ZIP one\rB.ZIP two"), (FileDescriptions{{"A.ZIP", "one"}, {"B.ZIP", "two"}}))
      << "a lone CR ends a line";
}

TEST(FilesBbs, Lines) {
  // 30 columns is the least indent that continues a description; the case with 29 shows the other
  // side. Tabs count by column: three reach 24, and six blanks more make 30.
  const std::string indent30(30, ' ');
  // A size and date, or a date alone, are dropped only when text follows them; otherwise they are
  // the description. A number without a date behind it is text, so "3 levels of fun" stays whole.
  // "12,34" is no size, and so the date behind it stays as well.
  struct Case {
    const char* what;
    std::string text;
    FileDescriptions want;
  } cases[] = {
      {"a name and its description", "TOOL.ZIP  Great tool v2.0\n", {{"TOOL.ZIP", "Great tool v2.0"}}},
      {"the name in another case", "tool.zip  great\n", {{"TOOL.ZIP", "great"}}},
      {"size and date in front", "PKZ204G.EXE  202574  02-01-93  PKZIP v2.04g\n", {{"PKZ204G.EXE", "PKZIP v2.04g"}}},
      {"a size with commas, a date with slashes and a 4-digit year",
       "A.ZIP 1,202,574 02/01/1993 the tool\n", {{"A.ZIP", "the tool"}}},
      {"a date alone in front", "A.ZIP  12-31-99  party\n", {{"A.ZIP", "party"}}},
      {"a number alone is the description's first word", "GAME.ZIP 3 levels of fun\n", {{"GAME.ZIP", "3 levels of fun"}}},
      {"size and date with nothing after them stay", "A.ZIP 123 01-02-93\n", {{"A.ZIP", "123 01-02-93"}}},
      {"a date with nothing after it stays", "A.ZIP 01-02-93\n", {{"A.ZIP", "01-02-93"}}},
      {"no size: a comma in the wrong place", "A.ZIP 12,34 01-02-93 x\n", {{"A.ZIP", "12,34 01-02-93 x"}}},
      {"continuation lines with | and +",
       "TOOL.ZIP  first line\n   | second line\n\t+ third line\n  |fourth\n",
       {{"TOOL.ZIP", "first line\nsecond line\nthird line\nfourth"}}},
      {"continuation lines of 30 or more blanks", "TOOL.ZIP  first\n" + indent30 + "second\n", {{"TOOL.ZIP", "first\nsecond"}}},
      {"a tab counts to the next multiple of 8", "T.ZIP  a\n\t\t\t      b\n", {{"T.ZIP", "a\nb"}}},
      {"29 blanks are no continuation, and end the entry",
       "T.ZIP  a\n" + std::string(29, ' ') + "header\n   | after it\n", {{"T.ZIP", "a"}}},
      {"an empty line ends the entry", "T.ZIP  a\n\n   | not its own\n", {{"T.ZIP", "a"}}},
      {"a continuation line before any entry belongs to none", "   | lost\nA.ZIP a\n", {{"A.ZIP", "a"}}},
      {"a name's second entry and its lines count for nothing", "A.ZIP one\n  | more\na.zip two\n  | other\n",
       {{"A.ZIP", "one\nmore"}}},
      {"headers name what they begin with", "=== Area 1 ===\nA.ZIP a\n", {{"===", "Area 1 ==="}, {"A.ZIP", "a"}}},
      {"a name alone", "BARE.ZIP\n  | then this\n", {{"BARE.ZIP", "\nthen this"}}},
  };
  // Continuation lines are joined with a line feed, without their marker and indent. They go to
  // the entry just above: those under a repeated name are dropped with it, not added to the first
  // entry, and any line that ends an entry leaves later ones without an owner. A name alone still
  // has an empty first line, hence the leading line feed for BARE.ZIP.
  for (const Case& c : cases) ExpectBoth(ParseFilesBbs, c.text, c.want, c.what);
}

}  // namespace
