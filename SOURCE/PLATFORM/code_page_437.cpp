/*
 * Converts between code page 437 bytes and Unicode. Going out, a byte below 0x80 is its own code
 * point and the others index kUpperHalf; the UTF-8 and UTF-16 forms both build on that step.
 * Coming back, Utf8ToCodePage437 decodes and checks a sequence, then searches kReverse, the same
 * table sorted by code point. The glyph tables serve CodePage437Glyph alone, so pictures of
 * control bytes have no way back.
 */
#include "code_page_437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {
namespace {

// 0x80 to 0xFF: accented letters, currency, Greek and mathematical signs,
// and the box-drawing and block characters.
constexpr char16_t kUpperHalf[128] = {
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The upper half by code point, for the way back.
using Reverse = std::array<std::pair<char16_t, uint8_t>, 128>;
// Evaluated at compile time from kUpperHalf, so the two directions cannot drift apart. Pairs sort
// by code point first, which the binary search in UpperHalfByte relies on.
constexpr Reverse MakeReverse() {
  Reverse r{};
  for (unsigned k = 0; k < 128; ++k) r[k] = {kUpperHalf[k], static_cast<uint8_t>(0x80 + k)};
  std::sort(r.begin(), r.end());
  return r;
}
constexpr Reverse kReverse = MakeReverse();

bool UpperHalfByte(char32_t c, uint8_t& byte) {
  // Must come before the narrowing to 16 bits: U+100E9 would otherwise be cut to 0x00E9 and found
  // as byte 0x82.
  if (c > 0xFFFF) return false;
  // Byte 0 in the key sorts before any stored byte, so the search lands on the entry with this
  // code point if there is one, and otherwise on the next higher one or the end.
  const auto at = std::lower_bound(kReverse.begin(), kReverse.end(), std::pair<char16_t, uint8_t>{static_cast<char16_t>(c), 0});
  if (at == kReverse.end() || at->first != c) return false;
  byte = at->second;
  return true;
}

// 0x00 to 0x1F as the screen font draws them.
constexpr char16_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kDeleteGlyph = 0x2302;

}  // namespace

char16_t CodePage437ToUnicode(uint8_t byte) { return byte < 0x80 ? char16_t{byte} : kUpperHalf[byte - 0x80]; }

char16_t CodePage437Glyph(uint8_t byte) {
  if (byte < 0x20) return kControlGlyphs[byte];
  if (byte == 0x7F) return kDeleteGlyph;
  return CodePage437ToUnicode(byte);
}

// Takes one to three bytes by the size of the code point: 0x00E9 becomes C3 A9, and 0x2592 becomes
// E2 96 92. Surrogates are not checked for; the tables here hold none.
size_t Utf8Of(char16_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

size_t CodePage437ToUtf8(const char* in, size_t n, char* out) {
  char* const start = out;
  for (size_t i = 0; i < n; ++i) out += Utf8Of(CodePage437ToUnicode(static_cast<uint8_t>(in[i])), out);
  return static_cast<size_t>(out - start);
}

std::string CodePage437ToUtf8(std::string_view bytes) {
  // Sized for the worst case of three bytes per character, then cut to the length that was really
  // written.
  std::string out(bytes.size() * kUtf8PerCodePage437Byte, '\0');
  out.resize(CodePage437ToUtf8(bytes.data(), bytes.size(), out.data()));
  return out;
}

void CodePage437ToUtf16(const char* in, size_t n, char16_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = CodePage437ToUnicode(static_cast<uint8_t>(in[i]));
}

std::u16string CodePage437ToUtf16(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  CodePage437ToUtf16(bytes.data(), bytes.size(), out.data());
  return out;
}

// Decodes one sequence per turn. For C3 A9 the lead gives 3, the next byte makes it (3 << 6) |
// 0x29 = 0xE9, and the lookup yields byte 0x82. On failure `out` keeps the part converted so far.
bool Utf8ToCodePage437(std::string_view utf8, std::string& out) {
  out.clear();
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // The length, the bits of the lead byte, and the least code point of that
    // length (below it the form is overlong).
    size_t length;
    // The lead ranges leave out 0x80 to 0xBF, which are continuation bytes, 0xC0 and 0xC1, which
    // could start nothing but overlong forms, and those above 0xF4, which lie beyond U+10FFFF.
    char32_t c, least;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07, least = 0x10000;
    else return false;
    // Checked before the loop below reads ahead, so a sequence cut short at the end of the text is
    // refused without reading past it.
    if (utf8.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const uint8_t next = static_cast<uint8_t>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule out every bad form: E0 82 A9 decodes to 0xA9, which is
    // below 0x800 and so overlong.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    uint8_t byte = 0;
    // A valid four-byte sequence ends here too, since its code point is above 0xFFFF.
    if (!UpperHalfByte(c, byte)) return false;
    out.push_back(static_cast<char>(byte));
    i += length;
  }
  return true;
}

}  // namespace platform
