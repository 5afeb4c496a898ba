// A description's text, as an archive's FILE_ID.DIZ or a folder's
// DESCRIPT.ION or FILES.BBS gives it, made into the lines of a new entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace listadd {

// The lines with text that are taken; the empty lines between them do not count.
inline constexpr size_t kMaxTextLines = 10;

// The widest line that a new entry gets past its entry line, in bytes before
// its CR LF: where an ANSI cursor movement stops.
inline constexpr size_t kLineWidth = 79;

// The rules, in order:
// - the text ends at its first 0x1A;
// - a text that is valid UTF-8, holds a character of more than one byte and
//   has only characters of code page 437 is converted to it (a byte order
//   mark in front of it goes); any other text stays the bytes it is, bytes
//   above 0x7F being code page 437;
// - lines end at LF, CR LF or a lone CR;
// - an ANSI sequence (ESC [, parameters, intermediate bytes, a final byte
//   from 0x40 to 0x7E) goes whole, but for a cursor movement forward,
//   ESC [ n C, which becomes n blanks (1 without n) up to kLineWidth bytes
//   of the line; an ESC that begins no whole sequence becomes a blank;
// - the other control bytes (below 0x20 but the tab, and 0x7F) become blanks;
// - trailing blanks and tabs go;
// - the first kMaxTextLines lines with text are taken, each run of empty lines
//   between two of them as one empty line: no empty line is first or last.
std::vector<std::string> CleanDescription(std::string_view raw);

}  // namespace listadd
