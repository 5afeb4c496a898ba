// Writing the new list: the pass-through lines, then every entry with its
// continuation lines, then what followed the old list's end-of-file mark.
#pragma once

#include "entry_table.h"
#include "text_mode.h"

namespace tidylist {

// Every entry in the order of the table, its first line first.
void WriteEntries(const EntryTable& table, dos::TextWriter& out);

// The whole new list.
void WriteNewList(const EntryTable& table, dos::TextWriter& out);

}  // namespace tidylist
