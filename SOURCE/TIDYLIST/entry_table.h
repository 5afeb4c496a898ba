// The entry table of one area: every entry line and continuation line is a
// span of the list's bytes, which stay in one buffer for the whole area.
#pragma once

#include <cstdint>
#include <vector>

namespace tidylist {

struct LineSpan {
  uint64_t offset = 0;  // first byte in EntryTable::text
  uint32_t length = 0;  // bytes of the line, its line feed included when it has one
  uint32_t reserved = 0;
};

// One file entry. The sort key is copied into the record once, so that an
// exchange moves this small record only and a comparison is one memcmp.
struct Entry {
  uint8_t key[16] = {};  // name key (12 bytes) or date key (9 bytes), zero padded
  uint64_t lineOffset = 0;  // the entry line, a span of EntryTable::text
  uint32_t lineLength = 0;
  uint32_t firstContinuation = 0;  // index into EntryTable::continuations
  uint32_t continuationCount = 0;  // continuation lines of this entry
  uint32_t reserved = 0;
};

struct EntryTable {
  std::vector<uint8_t> text;          // the list as read in text mode
  std::vector<Entry> file;            // entries in list order, until sorted
  std::vector<LineSpan> continuations;  // every entry's continuation lines, contiguous per entry

  int64_t lastEntry() const { return static_cast<int64_t>(file.size()) - 1; }
  const uint8_t* line(const Entry& e) const { return text.data() + e.lineOffset; }
  uint8_t* line(const Entry& e) { return text.data() + e.lineOffset; }
};

}  // namespace tidylist
