// The entry table of one area: every line is a span of the list's bytes,
// which stay in one buffer for the whole area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bytes.h"

namespace tidylist {

struct LineSpan {
  uint64_t offset = 0;  // first byte in EntryTable::text
  uint64_t length = 0;  // bytes of the line, its line feed included when it has one
};

// One file entry: its entry line and the range of its continuation lines,
// which always follow each other in EntryTable::continuations.
struct Entry {
  uint64_t lineOffset = 0;
  uint64_t lineLength = 0;
  uint32_t firstContinuation = 0;
  uint32_t continuationCount = 0;
};

struct EntryTable {
  common::Bytes text;                      // the list as DOS text mode reads it
  std::vector<uint8_t> afterEof;        // what followed its first 0x1A, kept as it stood (empty: nothing worth keeping)
  std::vector<LineSpan> passThrough;    // header lines, in list order: written first
  common::LargeVector<Entry> file;      // entries in list order
  common::LargeVector<LineSpan> continuations;  // every entry's continuation lines, contiguous per entry
  std::vector<uint32_t> order;          // after sorting: the entries' indexes in the new order

  const uint8_t* line(const Entry& e) const { return text.data() + e.lineOffset; }
  uint8_t* line(const Entry& e) { return text.data() + e.lineOffset; }
  // The entry at position n of the order in which they are written.
  const Entry& at(size_t n) const { return order.empty() ? file[n] : file[order[n]]; }
};

}  // namespace tidylist
