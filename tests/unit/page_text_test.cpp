// A list's bytes on their way into the web page: escaped so that no line can
// add markup, converted from code page 437, the control bytes drawn, the
// break byte turned into the description column.
#include "page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using listall::AppendPageLine;
using listall::AppendPageText;

std::string Page(const std::string& bytes) {
  std::string out;
  AppendPageText(out, bytes);
  return out;
}

const std::string kColumn(listall::kDescriptionColumn, ' ');

TEST(PageText, EscapesConvertsAndDraws) {
  struct Case {
    std::string bytes;
    std::string page;
  };
  const std::vector<Case> cases = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"&amp;", "&amp;amp;"},
      {"\"double\" 'single'", "&quot;double&quot; &#39;single&#39;"},
      {"<img src=x onerror=\"alert(1)\">", "&lt;img src=x onerror=&quot;alert(1)&quot;&gt;"},
      {"]]> <!-- --> </pre>", "]]&gt; &lt;!-- --&gt; &lt;/pre&gt;"},
      {"plain text 0-9 ~", "plain text 0-9 ~"},
      // Control bytes as the screen font draws them; a tab stays a tab, and
      // the break byte goes on in the description column on a new line.
      {std::string("\x00\x01\x03\x07\x08", 5), " ☺♥•◘"},
      {"\x0A\x0B\x0C\x0D\x0E\x0F", "◙♂♀♪♫☼"},
      {"\x10\x11\x12\x13\x14\x15\x16\x17", "►◄↕‼¶§▬↨"},
      {"\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F", "↑↓→←∟↔▲▼"},
      {"a\tb", "a\tb"},
      {"one\x02two", "one\n" + kColumn + "two"},
      {"\x7F", "⌂"},
      // Shades, boxes and blocks: 0xB0 to 0xDF.
      {"\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"},
      {"\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF", "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"},
      {"\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"},
      {"\x80\x9B\xE1\xFE\xFF", "Ç¢ß■\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Page(c.bytes), c.page) << c.page;
}

// Whatever the bytes, nothing in the text can open or close an element, an
// attribute or a reference: only the references we write have an "&".
TEST(PageText, NoByteReachesThePageAsMarkup) {
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  const std::string page = Page(every + every);
  for (char c : {'<', '>', '"', '\''}) EXPECT_EQ(page.find(c), std::string::npos) << c;
  size_t amp = 0, references = 0;
  while ((amp = page.find('&', amp)) != std::string::npos) {
    const size_t end = page.find(';', amp);
    ASSERT_NE(end, std::string::npos);
    const std::string ref = page.substr(amp, end - amp + 1);
    EXPECT_TRUE(ref == "&lt;" || ref == "&gt;" || ref == "&amp;" || ref == "&quot;" || ref == "&#39;") << ref;
    ++references;
    amp = end;
  }
  EXPECT_EQ(references, 10u);
  for (unsigned char c : page) EXPECT_TRUE(c >= 0x20 || c == '\t' || c == '\n') << "control byte " << +c;
}

TEST(PageText, AContinuationLineKeepsItsOwnLine) {
  std::string out;
  AppendPageLine(out, "\x02 more <b>\x02 and more");
  EXPECT_EQ(out, kColumn + " more &lt;b&gt;\n" + kColumn + " and more");
  out.clear();
  AppendPageLine(out, "ENTRY.ZIP");
  EXPECT_EQ(out, "ENTRY.ZIP");
}

}  // namespace
