// Sorting of the entry table by name, ascending date or descending date.
#pragma once

#include <cstdint>
#include <string_view>

#include <memory>
#include <optional>
#include <vector>

#include "bytes.h"
#include "entry_table.h"
#include "sort_mode.h"
#include "sort_in_order.h"
#include "sort_records.h"
#include "work_pool.h"

namespace tidylist {

// The text that a caller prints while the table is sorted in `mode`.
std::string_view SortingText(SortMode mode);

// Puts the entries in the order of `mode` (table.order) on a pool of threads
// while the caller goes on: what comes first in the order is final first,
// so the new list can be written from its start meanwhile. Without a pool
// (or for a small table) it is sorted at once. The lines stay as they are;
// prints nothing; the order is the same with or without a pool.
class SortingEntries {
 public:
  SortingEntries(EntryTable& table, SortMode mode, common::WorkPool* pool);
  ~SortingEntries();  // the sort ends first
  SortingEntries(const SortingEntries&) = delete;
  SortingEntries& operator=(const SortingEntries&) = delete;

  // Returns once the first n entries of table.order are final, sorting
  // meanwhile on this thread too.
  void WaitFor(size_t n);

 private:
  std::vector<SortRecord, common::DefaultInitAllocator<SortRecord>> records_;
  std::unique_ptr<SortInOrder> sort_;
  std::optional<common::TaskGroup> workers_;
};

// The same, waited for.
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
