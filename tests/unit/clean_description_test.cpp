// The cleaning of a description file's text into at most 10 lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "description.h"

namespace {

using listadd::CleanDescription;
using Lines = std::vector<std::string>;

// Each raw text goes through all the rules at once, so a case can touch several. In "a\r\r\nb" the
// first CR ends "a", and the CR LF behind it is a single line end, which leaves one empty line.
TEST(CleanDescription, Rules) {
  struct Case {
    const char* what;
    // A std::string, not a pointer, so that a case can hold a NUL; that case gives its length of
    // 13 bytes for the same reason.
    std::string raw;
    Lines want;
  } cases[] = {
      {"nothing", "", {}},
      {"only line ends and blanks", "\r\n \n\t\r  \r\n", {}},
      {"LF, CR LF and a lone CR all end a line", "one\ntwo\r\nthree\rfour", {"one", "two", "three", "four"}},
      {"CR CR LF is an empty line between", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"trailing blanks and tabs go, leading ones stay", "  a \t \r\n\tb\t", {"  a", "\tb"}},
      {"empty lines at the start and end go, in the middle they stay", "\r\n\r\n a\r\n\r\n\r\nb\r\n\r\n", {" a", "", "", "b"}},
      {"control bytes become blanks, tab stays", std::string("a\x01" "b\x1B[0m\x7F" "c\td\0e", 13),
       {"a b [0m c\td e"}},
      {"a line of control bytes only is empty", "a\r\n\x01\x07\x7F\r\nb", {"a", "", "b"}},
      {"0x1A ends the text", "a\r\nb\x1A" "SAUCE00 garbage\r\nmore", {"a", "b"}},
      {"0x1A first: nothing", "\x1A" "a", {}},
      {"code page 437 stays", "\xC9\xCD\xCD\xBB\r\n\xBA \x82t\xE9 \xBA\r\n\xC8\xCD\xCD\xBC",
       {"\xC9\xCD\xCD\xBB", "\xBA \x82t\xE9 \xBA", "\xC8\xCD\xCD\xBC"}},
      {"a 200-byte line stays whole", std::string(200, 'x'), {std::string(200, 'x')}},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanDescription(c.raw), c.want) << c.what;
}

TEST(CleanDescription, TheFirstTenLinesAfterTheEmptyOnesAtTheStartAndEndGo) {
  std::string twenty = "\r\n\r\n";
  Lines want;
  for (int k = 1; k <= 20; ++k) {
    twenty += "line " + std::to_string(k) + "\r\n";
    if (k <= 10) want.push_back("line " + std::to_string(k));
  }
  EXPECT_EQ(CleanDescription(twenty), want);

  // Empty lines in the middle count among the ten, and are taken in the
  // given order: an empty tenth line stays when text follows it.
  EXPECT_EQ(CleanDescription("1\n2\n3\n4\n5\n6\n7\n8\n9\n\n11\n"),
            (Lines{"1", "2", "3", "4", "5", "6", "7", "8", "9", ""}));
  // Nothing but empty lines follows the ninth, so they count as the end of the text and go.
  EXPECT_EQ(CleanDescription("1\n2\n3\n4\n5\n6\n7\n8\n9\n\n\n\n"),
            (Lines{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  // The empty lines are trimmed before the cut to ten, not again after it: the "2" keeps them in
  // the middle, and the result may end in nine empty lines.
  EXPECT_EQ(CleanDescription("1\n\n\n\n\n\n\n\n\n\n\n\n2"), (Lines{"1", "", "", "", "", "", "", "", "", ""}));
}

}  // namespace
