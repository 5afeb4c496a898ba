// Sorting of the entry table by name, ascending date or descending date.
#pragma once

#include <cstdint>
#include <string_view>

#include "entry_table.h"
#include "sort_mode.h"
#include "sort_records.h"

namespace tidylist {

// The text that a caller prints while the table is sorted in `mode`.
std::string_view SortingText(SortMode mode);

// Puts the entries in the order of `mode` (table.order); the lines stay as
// they are. Prints nothing. A pool of threads shares out a large table; the
// order is the same with or without one.
void SortEntries(EntryTable& table, SortMode mode, common::WorkPool* pool = nullptr);

// The keys, 12 bytes each: the name key, or the date key read as YY/MM/DD
// behind a century byte; zeros behind the key's end.
void MakeNameKey(const uint8_t* line, uint64_t length, uint8_t key[12]);
void MakeDateKey(const uint8_t* line, uint64_t length, uint8_t key[12]);

// The three sorts of the records, each in its own order.
void SortName(SortRecord* records, int64_t count, common::WorkPool* pool = nullptr);
void SortDateA(SortRecord* records, int64_t count, common::WorkPool* pool = nullptr);
void SortDateD(SortRecord* records, int64_t count, common::WorkPool* pool = nullptr);

}  // namespace tidylist
