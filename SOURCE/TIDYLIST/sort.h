// Sorting of the entry table by name, ascending date or descending date.
#pragma once

#include <cstdint>

#include "entry_table.h"
#include "sort_mode.h"

namespace tidylist {

// Prints the mode's text, puts the records of table.file in order, prints "DONE!\n".
void SortEntries(EntryTable& table, SortMode mode);

// The steps below work on the records and their copied keys only.
void MakeNameKey(const uint8_t* line, uint32_t length, uint8_t key[16]);
void MakeDateKey(const uint8_t* line, uint32_t length, uint8_t key[16]);
void SortName(Entry* entries, int64_t count);
void SortDateA(Entry* entries, int64_t count);
void SortDateD(Entry* entries, int64_t count);

}  // namespace tidylist
