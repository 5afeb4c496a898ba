// A list's bytes as the text of a web page: code page 437 as UTF-8, every
// byte that could start markup escaped, so that no description can add an
// element or a script to the page.
#pragma once

#include <string>
#include <string_view>

#include "entry_layout.h"

namespace listall {

// The description column, where the text goes on after a break byte.
inline constexpr size_t kDescriptionColumn = common::layout::kNewDescription;

// Appends `bytes` to `out`: < > & " ' as character references, control bytes
// as the screen font draws them, a tab kept (the browser keeps the DOS tab
// stops of 8), and the break byte 0x02 as a line break followed by blanks up
// to the description column.
void AppendPageText(std::string& out, std::string_view bytes);

// One line of a list without its line feed. A break byte that begins it (a
// continuation line) already stands on a line of its own: it becomes the
// blanks alone.
void AppendPageLine(std::string& out, std::string_view line);

}  // namespace listall
