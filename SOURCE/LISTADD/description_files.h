// The descriptions that a folder keeps for its files in a file of its own:
// DESCRIPT.ION, as file managers write it, and FILES.BBS, in the common
// "NAME description" form of other BBS software. Only read: LISTADD never
// writes either.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace listadd {

// By the name upper-cased (a to z only), the description's raw text, its lines
// ending in LF, for CleanDescription. The first line that names a file counts.
using FileDescriptions = std::map<std::string, std::string, std::less<>>;

// Lines ending in LF, CR LF or a lone CR; the text ends at its first 0x1A, and
// a UTF-8 byte order mark in front of it is no part of the first name.
//
// DESCRIPT.ION: each line is a name, in double quotes where it holds blanks,
// then blanks, then the description up to the line's end; a 0x04 byte ends
// the description (what follows it is the file manager's own).
FileDescriptions ParseDescriptIon(std::string_view text);

// FILES.BBS: a line that begins with a byte other than a blank or a tab
// begins an entry: the name up to the first blank, blanks, then the
// description. A size of digits (with or without thousands commas) followed
// by a date (MM-DD-YY or MM/DD/YY, the year of 2 or 4 digits) stands in
// front of some descriptions, a date alone in front of others: they are
// taken off where more text follows them. A line that begins with blanks and
// then "|" or "+", or with 30 or more blanks (a tab reaching the next multiple
// of 8), continues the entry above it, one more line of its description;
// any other line ends it.
FileDescriptions ParseFilesBbs(std::string_view text);

}  // namespace listadd
