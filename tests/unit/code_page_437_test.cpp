// Code page 437 to Unicode: the table against the characters themselves,
// written out here as the page shows them, and the two conversions.
#include "code_page_437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "skips.h"

namespace {

using testing_support::Skip;

// 0x80 to 0xFF as they look, sixteen a row; the last one is a no-break space.
const char* const kUpperHalf[8] = {
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", "áíóúñÑªº¿⌐¬½¼¡«»", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "αßΓπΣσµτΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

// A decoder of our own for the UTF-8 above and for what the converter gives.
std::vector<char32_t> DecodeUtf8(const std::string& s) {
  // Takes whole, well-formed sequences only. It checks neither the lead byte nor the ones that
  // follow, which is enough for the literals above and for converter output that is correct.
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte alone decides the length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, otherwise four.
    const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    // Each further byte adds its low six bits. For E2 96 A0 the lead gives 2, then 2 * 64 + 0x16
    // is 0x96, and 0x96 * 64 + 0x20 is 0x25A0, the square that byte 0xFE shows.
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

// The position of a byte equals its value, so substr(0, 0x80) is the ASCII half and substr(0x80)
// the upper half. The first byte is a NUL, so a conversion that stopped at NULs would return
// nothing.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// The index into the result is the byte, and the value is its character; the lower half stands for
// itself, control bytes included.
std::vector<char32_t> Expected() {
  std::vector<char32_t> expected;
  for (char32_t c = 0; c < 0x80; ++c) expected.push_back(c);
  for (const char* row : kUpperHalf) {
    const std::vector<char32_t> decoded = DecodeUtf8(row);
    // A character missing from one row would shift all rows after it, so each row is counted by
    // itself and a failure names the row.
    EXPECT_EQ(decoded.size(), 16u) << row;
    expected.insert(expected.end(), decoded.begin(), decoded.end());
  }
  return expected;
}

TEST(CodePage437, EveryByteShowsItsCharacter) {
  const std::vector<char32_t> expected = Expected();
  // The loop indexes up to 255, so a table of the wrong size must end the test here.
  ASSERT_EQ(expected.size(), 256u);
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(static_cast<char32_t>(platform::CodePage437ToUnicode(static_cast<uint8_t>(b))), expected[b])
        << "byte 0x" << std::hex << b;
}

// These code points are written as numbers, so they hold even if the literal table or the decoder
// above is wrong.
TEST(CodePage437, SpotChecks) {
  const std::map<uint8_t, char32_t> spots = {
      {0xB3, 0x2502}, {0xC4, 0x2500}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0x9B, 0x00A2}, {0xFE, 0x25A0},
      {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xC9, 0x2554}, {0xFF, 0x00A0}, {0x0A, 0x000A}, {0x7F, 0x007F},
  };
  // The plus turns the byte into an int; without it the stream would print a character and not its
  // number.
  for (const auto& [byte, codePoint] : spots)
    EXPECT_EQ(static_cast<char32_t>(platform::CodePage437ToUnicode(byte)), codePoint) << "byte 0x" << std::hex << +byte;
}

// The screen font's pictures of the control bytes, 0x00 (a blank) to 0x1F, and 0x7F.
const char* const kControlGlyphs = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";

TEST(CodePage437, GlyphsDrawTheControlBytesAndOtherwiseShowTheCharacter) {
  const std::vector<char32_t> controls = DecodeUtf8(kControlGlyphs);
  ASSERT_EQ(controls.size(), 32u);
  const std::vector<char32_t> expected = Expected();
  std::map<char32_t, int> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t glyph = platform::CodePage437Glyph(static_cast<uint8_t>(b));
    // Glyphs differ from the plain conversion in 33 places only: the 32 bytes below 0x20, and
    // 0x7F, which is drawn as a house.
    const char32_t want = b < 0x20 ? controls[b] : b == 0x7F ? U'\u2302' : expected[b];
    EXPECT_EQ(glyph, want) << "byte 0x" << std::hex << b;
    EXPECT_GE(glyph, 0x20u) << "byte 0x" << std::hex << b << " is still a control";
    ++seen[glyph];
  }
  // Only the blank is drawn twice: by 0x00 and by 0x20.
  EXPECT_EQ(seen.size(), 255u);
  // Looked up after the size is checked, since operator[] would add a missing blank to the map and
  // change the count.
  EXPECT_EQ(seen[U' '], 2);
}

TEST(CodePage437, AsciiIsUnchanged) {
  const std::string ascii = AllBytes().substr(0, 0x80);
  EXPECT_EQ(platform::CodePage437ToUtf8(ascii), ascii);
  const std::u16string utf16 = platform::CodePage437ToUtf16(ascii);
  ASSERT_EQ(utf16.size(), ascii.size());
  for (size_t i = 0; i < ascii.size(); ++i) EXPECT_EQ(utf16[i], static_cast<char16_t>(i));
  EXPECT_EQ(platform::CodePage437ToUtf8(""), "");
  EXPECT_EQ(platform::CodePage437ToUtf16(""), u"");
}

TEST(CodePage437, AllBytesGoThereAndBack) {
  const std::vector<char32_t> expected = Expected();
  std::map<char32_t, int> back;
  for (int b = 0; b < 256; ++b) back[expected[b]] = b;
  // The reverse map is usable only if no two bytes share a character. A shared one would overwrite
  // its entry and leave fewer than 256.
  ASSERT_EQ(back.size(), 256u) << "two bytes show the same character";

  const std::string bytes = AllBytes();
  const std::string utf8 = platform::CodePage437ToUtf8(bytes);
  std::string fromUtf8;
  // at() throws for a character that is not in the page, so a stray one fails the test instead of
  // being taken for byte 0.
  for (char32_t c : DecodeUtf8(utf8)) fromUtf8.push_back(static_cast<char>(back.at(c)));
  EXPECT_EQ(fromUtf8, bytes);

  const std::u16string utf16 = platform::CodePage437ToUtf16(bytes);
  std::string fromUtf16;
  // One unit is one character here, because no character of the page lies above U+FFFF and
  // surrogate pairs cannot occur.
  for (char16_t c : utf16) fromUtf16.push_back(static_cast<char>(back.at(c)));
  EXPECT_EQ(fromUtf16, bytes);
}

TEST(CodePage437, TextConvertedInPiecesEqualsTheWhole) {
  std::string text;
  for (int k = 0; k < 40; ++k) text += "\xFE Loading \xB3\xC4\x9B" + std::to_string(k) + "\xE1\n";
  const std::string whole = platform::CodePage437ToUtf8(text);
  for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{64}}) {
    std::string joined;
    for (size_t at = 0; at < text.size(); at += piece) {
      const size_t n = std::min(piece, text.size() - at);
      // 64 is the largest piece tried, so the buffer holds the worst case of each. A larger piece
      // in the list needs a larger buffer.
      char out[64 * platform::kUtf8PerCodePage437Byte];
      // This overload returns how many bytes it wrote, and only that many are appended.
      joined.append(out, platform::CodePage437ToUtf8(text.data() + at, n, out));
    }
    EXPECT_EQ(joined, whole) << "pieces of " << piece;
  }
  EXPECT_EQ(platform::CodePage437ToUtf8("\xFE USAGE"), "\xE2\x96\xA0 USAGE");
}

// The way back, from UTF-8: every character of the page and ASCII, and
// nothing else.
TEST(CodePage437, FromUtf8) {
  const std::string bytes = AllBytes();
  std::string out;
  // Control bytes travel as the control characters themselves, not as their glyphs. So U+0001
  // comes back as 0x01, while U+263A, the picture of 0x01, is refused below.
  ASSERT_TRUE(platform::Utf8ToCodePage437(platform::CodePage437ToUtf8(bytes), out));
  EXPECT_EQ(out, bytes);

  struct Case {
    const char* what;
    std::string utf8;
    bool converts;
    std::string cp437;
  } cases[] = {
      {"nothing", "", true, ""},
      {"box drawing and a letter", "\xE2\x94\x80\xE2\x94\x82 caf\xC3\xA9", true, "\xC4\xB3 caf\x82"},
      {"a control glyph: the page shows U+263A only for 0x01", "\xE2\x98\xBA", false, ""},
      {"the house glyph of 0x7F", "\xE2\x8C\x82", false, ""},
      {"a character the page lacks", "\xE4\xB8\xAD", false, ""},
      {"a C1 control", "\xC2\x85", false, ""},
      {"an emoji of four bytes", "\xF0\x9F\x98\x80", false, ""},
      {"an overlong slash", "\xC0\xAF", false, ""},
      {"an overlong form of three bytes", "\xE0\x80\xAF", false, ""},
      {"a surrogate", "\xED\xA0\x80", false, ""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, ""},
      {"a sequence cut short", "ok \xE2\x94", false, ""},
      {"a continuation byte alone", "\x80", false, ""},
      {"code page 437 bytes themselves", "\xC9\xCD\xCD\xBB", false, ""},
  };
  for (const Case& c : cases) {
    std::string got;
    EXPECT_EQ(platform::Utf8ToCodePage437(c.utf8, got), c.converts) << c.what;
    // After a refusal the output is not compared, so callers get no promise from this test about
    // what it then holds.
    if (c.converts) {
      EXPECT_EQ(got, c.cp437) << c.what;
    }
  }
}

// The C library's own table, where it has one, agrees on every upper byte.
TEST(CodePage437, AgreesWithTheSystemConverter) {
  const iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) SKIP_BECAUSE(Skip::NoConverter) << "no IBM437 converter on this system";
  std::string in = AllBytes().substr(0x80);
  // Four bytes for each input byte is the most that UTF-8 can need for one character, so the
  // converter cannot run out of room.
  std::string out(in.size() * 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t fromLeft = in.size(), toLeft = out.size();
  const size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
  // Closed before the assertion, because a failing ASSERT returns from the test at once and would
  // leave the converter open.
  iconv_close(cd);
  ASSERT_NE(done, static_cast<size_t>(-1));
  // iconv counts toLeft down as it writes, so what is left of it is the unused tail of the buffer.
  out.resize(out.size() - toLeft);
  EXPECT_EQ(platform::CodePage437ToUtf8(AllBytes().substr(0x80)), out);
}

}  // namespace
