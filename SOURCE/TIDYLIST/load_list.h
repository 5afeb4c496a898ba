// Reading one area's list into the entry table.
#pragma once

#include <cstdint>
#include <vector>

#include "bytes.h"
#include "entry_table.h"
#include "tuning.h"

namespace common {
class WorkPool;
}

namespace tidylist {

using common::tuning::kLoadPartBytes;

// Keeps the list's raw bytes up to its first 0x1A, where DOS text mode ends
// it; what follows the 0x1A is kept in table.afterEof when it holds anything
// but line ends.
void TakeListText(common::Bytes&& raw, EntryTable& table, common::WorkPool* pool = nullptr,
                  uint64_t partBytes = kLoadPartBytes);
// The same, where the first 0x1A is known to stand at `end` (the size: none).
void TakeListTextTo(common::Bytes&& raw, uint64_t end, EntryTable& table);

// Files every line of table.text by its class, each line read as DOS text
// mode reads it (its CRs dropped, in place): an entry line, tidied, starts
// an entry; a continuation line, capitalized, joins the current one; an
// empty line is dropped; every other line passes through to the top of the
// new list. Prints nothing. A pool shares the lines out; the table is the
// same with or without one.
void LoadList(EntryTable& table, bool reformat, bool capitalize, common::WorkPool* pool = nullptr,
              uint64_t partBytes = kLoadPartBytes);

// Releases every line, continuation list and record of the table.
void FreeEntries(EntryTable& table);

}  // namespace tidylist
