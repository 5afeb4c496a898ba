// Reading one area's list into the entry table.
#pragma once

#include "dos_file.h"
#include "entry_table.h"

namespace tidylist {

enum class LoadResult { Loaded, ReadError, OutOfMemory };

// Reads `in` to its end (and closes it), writes every pass-through line to
// `out` at once, and fills `table` with the entries in list order, tidied.
LoadResult LoadList(std::unique_ptr<dos::File>& in, dos::File& out, bool reformat, bool capitalize,
                    EntryTable& table);

// Splits the list's bytes into lines and files each by its class. Separate from
// the file reading so that it can be driven from memory.
void FileLines(EntryTable& table, dos::File& out, bool reformat, bool capitalize);

// Releases every line, continuation list and record of the table.
void FreeEntries(EntryTable& table);

}  // namespace tidylist
