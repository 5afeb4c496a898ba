#include "sort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "entry_layout.h"
#include "bytes.h"
#include "parallel.h"
#include "tuning.h"

namespace tidylist {
namespace {

using namespace common::layout;

// The date field MM/DD/YY at offsets 23 to 30, read in the order YY/MM/DD.
constexpr size_t kDateOffsets[8] = {kYear, kYear + 1, kFirstSlash, kMonth, kMonth + 1, kSecondSlash, kDay, kDay + 1};

// A key ends at its first NUL byte, and an ended key counts as zeros from
// there; clearing the rest makes the comparison of words give that order.
void ZeroFromFirstNul(uint8_t* key, size_t size) {
  size_t k = 0;
  while (k < size && key[k] != 0) ++k;
  for (; k < size; ++k) key[k] = 0;
}

}  // namespace

std::string_view SortingText(SortMode mode) {
  switch (mode) {
    case SortMode::DateAscending:
      return "Sorting By Ascending Date. . . . .";
    case SortMode::DateDescending:
      return "Sorting By Descending Date. . . . .";
    case SortMode::Name:
      break;
  }
  return "Sorting By Name . . . . .";
}

void MakeNameKey(const uint8_t* line, uint64_t length, uint8_t key[12]) {
  for (size_t k = 0; k < 12; ++k) key[k] = k < kNameBytes && k < length ? line[k] : 0;
  ZeroFromFirstNul(key, kNameBytes);
}

// A line too short for a complete date field gives its bytes at the date
// offsets it has and zeros for the rest, so the key depends on the line alone
// and compares the same way throughout the sort: it sorts as the date cut
// short, before every complete date that begins with the same bytes.
void MakeDateKey(const uint8_t* line, uint64_t length, uint8_t key[12]) {
  std::memset(key, 0, 12);  // 9 bytes: the century byte, then the date; zeros behind them
  for (size_t k = 0; k < kDateBytes; ++k) {
    const size_t at = kDateOffsets[k];
    key[1 + k] = at < length ? line[at] : 0;
  }
  ZeroFromFirstNul(key + 1, kDateBytes);
  // Two-digit years 00 to 79 are 2000 to 2079 and follow 80 to 99; anything
  // that is not two digits stays with the 1900s.
  const uint8_t tens = key[1];
  const uint8_t units = key[2];
  const bool next = tens >= '0' && tens <= '7' && units >= '0' && units <= '9';
  key[0] = next ? '2' : '1';
}

void SortName(SortRecord* records, int64_t count, common::WorkPool* pool) { SortRecords(records, count, false, pool); }
void SortDateA(SortRecord* records, int64_t count, common::WorkPool* pool) { SortRecords(records, count, false, pool); }
void SortDateD(SortRecord* records, int64_t count, common::WorkPool* pool) { SortRecords(records, count, true, pool); }

SortingEntries::SortingEntries(EntryTable& table, SortMode mode, common::WorkPool* pool) {
  const bool byName = mode == SortMode::Name;
  const size_t count = table.file.size();
  // Every record is made below: no need to clear them first.
  records_.resize(count);
  // The keys, in parts: each one reads its line, wherever it lies.
  using common::tuning::kKeysPerPart;
  const size_t parts = (count + kKeysPerPart - 1) / kKeysPerPart;
  common::ForEachPart(count >= 2 * kKeysPerPart ? pool : nullptr, parts, [&](size_t part) {
    const size_t end = std::min(count, (part + 1) * kKeysPerPart);
    for (size_t n = part * kKeysPerPart; n < end; ++n) {
      const Entry& e = table.file[n];
      uint8_t key[12];
      if (byName)
        MakeNameKey(table.line(e), e.lineLength, key);
      else
        MakeDateKey(table.line(e), e.lineLength, key);
      const SortKey words = KeyWords(key);
      records_[n] = SortRecord{words.head, words.tail, static_cast<uint32_t>(n)};
    }
  });
  table.order.resize(count);
  sort_ = std::make_unique<SortInOrder>(records_.data(), static_cast<int64_t>(count), mode == SortMode::DateDescending,
                                        table.order.data());
  // The caller's thread sorts too, as it waits for the order.
  if (pool && pool->threads() > 1 && static_cast<int64_t>(count) > 2 * kSortTaskMin) {
    workers_.emplace(*pool);
    for (unsigned k = 1; k < pool->threads(); ++k) {
      try {
        workers_->Run([this] { sort_->Work(); });
      } catch (const std::bad_alloc&) {
        break;  // fewer threads, the same order
      }
    }
  } else {
    sort_->Work();
  }
}

SortingEntries::~SortingEntries() {
  if (workers_) workers_->Wait();
}

void SortingEntries::WaitFor(size_t n) { sort_->WaitFor(static_cast<int64_t>(std::min<size_t>(n, INT64_MAX))); }

void SortEntries(EntryTable& table, SortMode mode, common::WorkPool* pool) {
  SortingEntries sorting(table, mode, pool);
  sorting.WaitFor(table.file.size());
}

}  // namespace tidylist
