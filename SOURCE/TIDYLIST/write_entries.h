// Writing the new list: the pass-through lines, then every entry with its
// continuation lines, then what followed the old list's end-of-file mark.
#pragma once

#include "entry_table.h"
#include "file_system.h"
#include "sort.h"
#include "text_mode.h"
#include "tuning.h"

namespace common {
class WorkPool;
}

namespace tidylist {

// Every entry in the order of the table, its first line first.
void WriteEntries(const EntryTable& table, platform::TextWriter& out);

// The whole new list.
void WriteNewList(const EntryTable& table, platform::TextWriter& out);

// The whole new list into `file`: formatted in blocks on the pool's threads
// and written in order by this one, while another thread makes what is
// written durable every so often, so that little is left for the last sync.
// With `sorting`, each block waits for its part of the order, and the
// threads that wait sort meanwhile. The same bytes as WriteNewList. The
// first failure of a write or a sync.
using common::tuning::kEntriesPerBlock;
platform::Status WriteNewListInBlocks(const EntryTable& table, platform::File& file, common::WorkPool* pool,
                                      size_t entriesPerBlock = kEntriesPerBlock, SortingEntries* sorting = nullptr);

}  // namespace tidylist
