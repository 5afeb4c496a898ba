// Code page 437, the character set of the programs' texts, as Unicode: for
// a terminal that shows UTF-8 and for the Windows console's UTF-16. The
// lower half is ASCII; its control bytes (0x00..0x1F, 0x7F) stay controls,
// since a terminal needs its line feed and the programs print no other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The code point that code page 437 shows for `byte`.
char16_t CodePage437ToUnicode(uint8_t byte);

// What the screen draws for `byte`: as CodePage437ToUnicode, but the control
// bytes 0x01 to 0x1F and 0x7F as the pictures of the screen font (a smiling
// face, a heart, a note, arrows, a house), 0x00 as a blank: for showing a
// list's bytes as they look rather than handing them to a terminal.
char16_t CodePage437Glyph(uint8_t byte);

// One character as UTF-8 into out[0, 3); returns the bytes written.
size_t Utf8Of(char16_t c, char* out);

// The most UTF-8 bytes that one byte becomes (every character of the page
// lies below U+10000).
inline constexpr size_t kUtf8PerCodePage437Byte = 3;

// The n bytes at `in` as UTF-8 into `out`, which has room for
// kUtf8PerCodePage437Byte * n bytes; returns the bytes written. A byte is one
// character, so a text may be cut anywhere and converted piece by piece.
size_t CodePage437ToUtf8(const char* in, size_t n, char* out);
std::string CodePage437ToUtf8(std::string_view bytes);

// The n bytes at `in` as UTF-16, one unit per byte, into out[0, n): what
// WriteConsoleW is given.
void CodePage437ToUtf16(const char* in, size_t n, char16_t* out);
std::u16string CodePage437ToUtf16(std::string_view bytes);

// The other way: `utf8` as code page 437 into `out`, when it is valid UTF-8
// (no sequence cut short, no overlong form, no surrogate) and every character
// is one that the page shows: ASCII as it is, any other as its byte of the
// upper half. A character that the page has only as the glyph of a control
// byte (U+263A for 0x01, say) is none of them. False otherwise, `out` then
// holding no meaning. The result is shorter than `utf8` exactly when it held
// a character of more than one byte.
bool Utf8ToCodePage437(std::string_view utf8, std::string& out);

}  // namespace platform
