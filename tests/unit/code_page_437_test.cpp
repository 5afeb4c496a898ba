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
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

std::vector<char32_t> Expected() {
  std::vector<char32_t> expected;
  for (char32_t c = 0; c < 0x80; ++c) expected.push_back(c);
  for (const char* row : kUpperHalf) {
    const std::vector<char32_t> decoded = DecodeUtf8(row);
    EXPECT_EQ(decoded.size(), 16u) << row;
    expected.insert(expected.end(), decoded.begin(), decoded.end());
  }
  return expected;
}

TEST(CodePage437, EveryByteShowsItsCharacter) {
  const std::vector<char32_t> expected = Expected();
  ASSERT_EQ(expected.size(), 256u);
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(static_cast<char32_t>(platform::CodePage437ToUnicode(static_cast<uint8_t>(b))), expected[b])
        << "byte 0x" << std::hex << b;
}

TEST(CodePage437, SpotChecks) {
  const std::map<uint8_t, char32_t> spots = {
      {0xB3, 0x2502}, {0xC4, 0x2500}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0x9B, 0x00A2}, {0xFE, 0x25A0},
      {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xC9, 0x2554}, {0xFF, 0x00A0}, {0x0A, 0x000A}, {0x7F, 0x007F},
  };
  for (const auto& [byte, codePoint] : spots)
    EXPECT_EQ(static_cast<char32_t>(platform::CodePage437ToUnicode(byte)), codePoint) << "byte 0x" << std::hex << +byte;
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
  ASSERT_EQ(back.size(), 256u) << "two bytes show the same character";

  const std::string bytes = AllBytes();
  const std::string utf8 = platform::CodePage437ToUtf8(bytes);
  std::string fromUtf8;
  for (char32_t c : DecodeUtf8(utf8)) fromUtf8.push_back(static_cast<char>(back.at(c)));
  EXPECT_EQ(fromUtf8, bytes);

  const std::u16string utf16 = platform::CodePage437ToUtf16(bytes);
  std::string fromUtf16;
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
      char out[64 * platform::kUtf8PerCodePage437Byte];
      joined.append(out, platform::CodePage437ToUtf8(text.data() + at, n, out));
    }
    EXPECT_EQ(joined, whole) << "pieces of " << piece;
  }
  EXPECT_EQ(platform::CodePage437ToUtf8("\xFE USAGE"), "\xE2\x96\xA0 USAGE");
}

// The C library's own table, where it has one, agrees on every upper byte.
TEST(CodePage437, AgreesWithTheSystemConverter) {
  const iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) SKIP_BECAUSE(Skip::NoConverter) << "no IBM437 converter on this system";
  std::string in = AllBytes().substr(0x80);
  std::string out(in.size() * 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t fromLeft = in.size(), toLeft = out.size();
  const size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
  iconv_close(cd);
  ASSERT_NE(done, static_cast<size_t>(-1));
  out.resize(out.size() - toLeft);
  EXPECT_EQ(platform::CodePage437ToUtf8(AllBytes().substr(0x80)), out);
}

}  // namespace
