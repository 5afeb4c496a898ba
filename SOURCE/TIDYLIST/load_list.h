// Reading one area's list into the entry table.
#pragma once

#include <cstdint>
#include <vector>

#include "entry_table.h"

namespace tidylist {

// Turns the list's raw bytes into its text as DOS text mode reads it: the
// first 0x1A ends it and every CR before it is dropped. What follows the
// 0x1A is kept in table.afterEof when it holds anything but line ends.
void TakeListText(bbs::Bytes&& raw, EntryTable& table);

// Files every line of table.text by its class: an entry line, tidied, starts
// an entry; a continuation line, capitalized, joins the current one; an
// empty line is dropped; every other line passes through to the top of the
// new list. Prints nothing.
void LoadList(EntryTable& table, bool reformat, bool capitalize);

// Releases every line, continuation list and record of the table.
void FreeEntries(EntryTable& table);

}  // namespace tidylist
