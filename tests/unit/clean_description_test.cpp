// The cleaning of a description's text into the lines of a new entry.

#include "clean_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using listadd::CleanDescription;
using Lines = std::vector<std::string>;

// Both ends of the range are included, and the end string follows the last line as well:
// Numbered(3, 14, "\r\n\r\n") leaves an empty line behind each numbered one.
std::string Numbered(int from, int to, const char* end = "\r\n") {
  std::string s;
  for (int k = from; k <= to; ++k) s += "line " + std::to_string(k) + end;
  return s;
}
Lines NumberedLines(int from, int to) {
  Lines lines;
  for (int k = from; k <= to; ++k) lines.push_back("line " + std::to_string(k));
  return lines;
}

// The conversion from UTF-8 is all or nothing for a text. One character that the page lacks keeps
// the bytes of the whole text, even those of a box line that would convert alone, and a byte order
// mark stays with them.
TEST(CleanDescription, Rules) {
  const std::string wide(252, 'w');
  const std::string longer(300, 'c');
  // Literals are split after a hex escape where the next character is a hex digit too, as in
  // "\x01" "b", because the escape would take that digit in. Texts with a NUL inside are given
  // their length, or the string would end at the NUL.
  struct Case {
    const char* what;
    std::string raw;
    Lines want;
  } cases[] = {
      {"nothing", "", {}},
      {"only line ends and blanks", "\r\n \n\t\r  \r\n", {}},
      {"LF, CR LF and a lone CR all end a line", "one\ntwo\r\nthree\rfour", {"one", "two", "three", "four"}},
      {"CR CR LF is an empty line between", "a\r\r\nb", {"a", "", "b"}},
      {"trailing blanks and tabs go, leading ones and tabs inside stay", "  a \t \r\n\tb\tc\t", {"  a", "\tb\tc"}},
      {"empty lines at the start and end go", "\r\n\r\n a\r\nb\r\n\r\n", {" a", "b"}},
      {"a run of empty lines between two with text is one", "a\r\n\r\n\r\n\r\nb\r\n\r\nc", {"a", "", "b", "", "c"}},
      {"the first line may be long: the cleaning keeps it whole", wide + "\r\nnext", {wide, "next"}},
      {"so may a continuation line", "first\r\n" + longer, {"first", longer}},
      {"control bytes become blanks, the tab stays", std::string("a\x01" "b\x7F" "c\td\0e", 9), {"a b c\td e"}},
      {"a line of control bytes only is empty", "a\r\n\x01\x07\x7F\r\nb", {"a", "", "b"}},
      {"0x1A ends the text", "a\r\nb\x1A" "SAUCE00 garbage\r\nmore", {"a", "b"}},
      {"0x1A first: nothing", "\x1A" "a", {}},
      // Ten lines with text, the empty ones between them not counted.
      {"20 lines: the first 10", Numbered(1, 20), NumberedLines(1, 10)},
      {"an empty 10th line: the text after it is the 10th",
       Numbered(1, 9) + "\r\nthe name of the product\r\nline 11\r\n",
       [] {
         Lines l = NumberedLines(1, 9);
         l.insert(l.end(), {"", "the name of the product"});
         return l;
       }()},
      {"14 lines of text with empty ones among them: 10 of text",
       "logo 1\r\n\r\nlogo 2\r\n\r\n\r\n" + Numbered(3, 14, "\r\n\r\n"),
       [] {
         Lines l = {"logo 1", "", "logo 2"};
         for (int k = 3; k <= 10; ++k) l.insert(l.end(), {"", "line " + std::to_string(k)});
         return l;
       }()},
      // Code page 437 as it is; UTF-8 converted where the page has it all.
      {"code page 437 stays", "\xC9\xCD\xCD\xBB\r\n\xBA \x82t\xE9 \xBA\r\n\xC8\xCD\xCD\xBC",
       {"\xC9\xCD\xCD\xBB", "\xBA \x82t\xE9 \xBA", "\xC8\xCD\xCD\xBC"}},
      {"UTF-8 box drawing and letters",
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 caf\xC3\xA9\r\n\xE2\x94\x80\xE2\x94\x80 \xC2\xBD \xCF\x80",
       {"\xC9\xCD\xBB caf\x82", "\xC4\xC4 \xAB \xE3"}},
      {"UTF-8 behind a byte order mark", "\xEF\xBB\xBFplain text", {"plain text"}},
      {"UTF-8 with a character the page lacks: its bytes as they are", "\xE2\x94\x80 \xE4\xB8\xAD",
       {"\xE2\x94\x80 \xE4\xB8\xAD"}},
      {"UTF-8 of a control glyph (U+263A) is no character of the page: kept",
       "\xE2\x98\xBA smile \xE2\x94\x80", {"\xE2\x98\xBA smile \xE2\x94\x80"}},
      {"a byte order mark before code page 437 stays", "\xEF\xBB\xBF\xC9\xCD", {"\xEF\xBB\xBF\xC9\xCD"}},
      // ANSI sequences.
      {"colours go whole", "\x1B[1;37mGreat Tool\x1B[0m v2", {"Great Tool v2"}},
      {"cursor forward becomes blanks", "a\x1B[5Cb\x1B[Cc\x1B[0Cd", {"a     b c d"}},
      {"cursor forward stops at the 79th byte", std::string(75, 'x') + "\x1B[20Cy", {std::string(79, 'x').replace(75, 4, "    ") + "y"}},
      {"cursor forward at the end of a line is a trailing blank", "text\x1B[10C", {"text"}},
      {"a line of cursor movements only is empty", "a\r\n\x1B[12C\x1B[K\r\nb", {"a", "", "b"}},
      {"other sequences with intermediate bytes and private parameters",
       "\x1B[?25lhidden\x1B[2 qcursor\x1B[s\x1B[1;1H.", {"hiddencursor."}},
      {"a lone ESC becomes a blank", "a\x1B" "b", {"a b"}},
      {"an unfinished sequence: the ESC becomes a blank", "a\x1B[12", {"a [12"}},
      {"a sequence broken by a line end", "a\x1B[1\r\n;2mb", {"a [1", ";2mb"}},
      {"a sequence broken by a control byte", std::string("a\x1B[1\x07m", 6), {"a [1 m"}},
  };
  // Cursor movements are turned into blanks before trailing blanks are cut, which is why one at
  // the end of a line leaves nothing. A count of 0 or none moves by one. From byte 75 a move of 20
  // gives only four blanks, up to 79, and the y then stands as the 80th byte. A broken sequence is
  // not removed: its ESC becomes a blank and the rest stays as text.
  for (const Case& c : cases) EXPECT_EQ(CleanDescription(c.raw), c.want) << c.what;
}

}  // namespace
